#!/usr/bin/env python3
"""What the grader's diagnosing build costs, with the memory checks (ASan)
and without them: the checked build of the cone builder as a submission
(one start of the sandbox that compiles its files with the checks and links
them) and one replay of a script through it (a click and 20,000 ticks, in
the sandbox), each the median of RUNS, against the installed package. The
graded build's replay (under the trace of failed opens that grading adds,
which the checked replay has not) is given beside them. Needs root (the
sandbox).

Usage: sudo python3 bench/diagnosing_build.py [BUILD-DIR] [RUNS]
       (default build/linux, 7)"""

import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "build", "linux")
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 7
if os.geteuid() != 0:
    sys.exit("the sandbox needs root: run it with sudo")

work = tempfile.mkdtemp()
os.chmod(work, 0o755)
prefix = os.path.join(work, "prefix")
subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
               stdout=subprocess.DEVNULL)
sys.path.insert(0, os.path.join(prefix, "share", "dovra", "grading"))
import builds  # noqa: E402
import class_grade  # noqa: E402
import diagnose  # noqa: E402
import main  # noqa: E402
import sandbox  # noqa: E402

# The cone builder as a student hands it in: its files in one folder.
submission = os.path.join(work, "cone_builder")
os.makedirs(submission)
for path in glob.glob(os.path.join(root, "app", "*.[ch]*")):
    with open(path) as f:
        text = f.read().replace('#include "app/', '#include "')
    with open(os.path.join(submission, os.path.basename(path)), "w") as f:
        f.write(text)
script = os.path.join(work, "ticks.scr")
with open(script, "w") as f:
    f.write("DOVRA_MOUSE(100, 100);\nDOVRA_PERIODIC(20000);\n")

flags, package_prefix = main.package_flags(prefix)
package_bind = main.package_for_sandbox(package_prefix)
out = os.path.join(work, "out")
os.makedirs(out)
setup = class_grade.Setup(package_bind=package_bind, compile_flags=flags,
                          scripts=[("ticks", script)], out=out, protected=[],
                          limits=sandbox.replay_limits(10, 1024),
                          build_limits=sandbox.build_limits(120), tolerance_pixels=0,
                          tolerance_channel=0)
slot = sandbox.claim_slots(1)[0]
setup.work = sandbox.work_folder()
slot_dir = os.path.join(setup.work, "slot")
print(sandbox.choose_isolation(slot, os.path.join(setup.work, "probe"), allow_user_ids=False))
reserved = diagnose.address_space_reserved_mb()
if reserved is None:
    sys.exit("the memory checks cannot be built here (ASan's runtime: libclang-rt-14-dev)")


def timed(action):
    start = time.monotonic()
    action()
    return time.monotonic() - start


def median_ms(times):
    return "%.0f ms (%s)" % (1000 * statistics.median(times),
                             ", ".join("%.0f" % (1000 * t) for t in times))


try:
    graded = os.path.join(work, "graded")
    ok, detail = class_grade.build(setup, slot, slot_dir, submission, graded,
                                   os.path.join(work, "graded.txt"))
    if not ok:
        sys.exit("the cone builder does not build as a submission: %s" % detail)
    times = [timed(lambda: class_grade.replay(setup, slot, slot_dir, graded, script, "ticks", out,
                                              graded=False)) for _ in range(runs)]
    print("the graded build, one replay (traced, as grading traces it): %s" % median_ms(times))
    for memory in (False, True):
        name = "with the memory checks" if memory else "without the memory checks"
        program = os.path.join(work, "checked")
        builds_taken, replays = [], []
        for _ in range(runs):
            sandbox.prepare_slot(slot_dir, slot)
            sources = class_grade.place_sources(slot, slot_dir, submission)
            built = []
            builds_taken.append(timed(lambda: built.append(diagnose.build_checked(
                setup, slot, slot_dir, sources, program, os.path.join(work, "checked.txt"),
                memory))))
            if not built[0]:
                sys.exit("the checked build failed (%s):\n%s" % (name, open(
                    os.path.join(work, "checked.txt")).read()[-2000:]))
        for _ in range(runs):
            said = []
            replays.append(timed(lambda: said.append(diagnose.run_checked(
                setup, slot, slot_dir, program, script, out, reserved if memory else None))))
            if said[0]:
                sys.exit("the cone builder stops %s: %s" % (name, said[0]))
        print("the checked build %s: build (compile and link) %s; one replay %s"
              % (name, median_ms(builds_taken), median_ms(replays)))
finally:
    shutil.rmtree(setup.work, ignore_errors=True)
    if package_bind:
        shutil.rmtree(package_bind[0], ignore_errors=True)
    shutil.rmtree(work, ignore_errors=True)
