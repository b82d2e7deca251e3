"""dovra-grade gradescope: an autograder for Gradescope, and the two halves
of it that run in Gradescope's container.

  dovra-grade gradescope --reference TEACHER.cpp --scripts SCRIPTS/ --out autograder.zip
                         [--points N] [--visibility V] [--time S] [--memory MB]
                         [--tolerance PIXELS[,CHANNEL]]

The zip holds, at its root, what Gradescope runs: setup.sh (once, when it
builds the autograder's image: installs the tools with apt-get, builds and
installs the DOVRA package from the source in the zip, and makes the
expected pictures from the reference) and run_autograder (for each
submission: grades /autograder/submission and writes
/autograder/results/results.json, a test per script). Beside them: the
package's source (dovra/), the reference (reference/), the scripts
(scripts/) and the settings (config.json)."""

import json
import os
import random
import shutil
import stat
import sys
import tempfile
import time
import traceback
import zipfile

import class_grade
import report
import sandbox

# The package's source, as the bundle carries it: what building and
# installing the package needs, the grader included.
SOURCE_PARTS = ("CMakeLists.txt", "cmake", "dovra", "platform", "grading", "app", "examples",
                "tools/grade.sh", "tools/grading")
VISIBILITIES = ("visible", "hidden", "after_due_date", "after_published")
MAX_REFERENCE_BYTES = 20 * 1024 * 1024
# Where Gradescope puts things in its container.
AUTOGRADER = "/autograder"

SETUP_SH = r"""#!/usr/bin/env bash
# The autograder's setup, which Gradescope runs once, as root, when it
# builds the autograder's image (Ubuntu 22.04 or later, or Debian 12):
# installs what building and grading DOVRA programs needs, builds the DOVRA
# package from the source in this bundle and installs it, then makes the
# expected pictures from the teacher's reference. Made by dovra-grade
# gradescope.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends \
    cmake make gcc g++ clang pkg-config libfltk1.3-dev libfreetype-dev libfontconfig-dev \
    libpng-dev fonts-liberation2 fonts-dejavu-core python3 bubblewrap strace util-linux \
    </dev/null
# clang's AddressSanitizer runtime, for the memory checks of a submission's
# second look (where the image's release names it so; without it the other
# checks still run).
apt-get install -y -q --no-install-recommends libclang-rt-14-dev </dev/null || true
build=$(mktemp -d)
cmake -S "$here/dovra" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DDOVRA_BUILD_TESTS=OFF -DDOVRA_BUILD_BENCHMARKS=OFF
cmake --build "$build" -j "$(nproc)"
cmake --install "$build" --prefix /usr/local
rm -rf "$build"
/usr/local/bin/dovra-grade gradescope-setup "$here"
"""

RUN_AUTOGRADER = r"""#!/usr/bin/env bash
# Grades the submission in /autograder/submission and writes
# /autograder/results/results.json; Gradescope runs this for each
# submission. Made by dovra-grade gradescope.
exec /usr/local/bin/dovra-grade gradescope-run /autograder/source
"""


def fail(message):
    print("dovra-grade: " + message, file=sys.stderr)
    sys.exit(2)


def package_source():
    """The package's source: this tree when run from it, else the copy that
    the installed package keeps (share/dovra/source)."""
    here = os.path.dirname(os.path.realpath(__file__))
    for root in (os.path.join(here, "..", ".."), os.path.join(here, "..", "source")):
        root = os.path.realpath(root)
        if all(os.path.exists(os.path.join(root, part)) for part in SOURCE_PARTS):
            return root
    fail("the package's source is not found beside the grader (%s)" % here)


def _add_tree(archive, root, part, name):
    """Adds a file or folder of `root` under `name`, leaving out what a
    build leaves behind."""
    path = os.path.join(root, part)
    if os.path.isfile(path):
        _add_file(archive, path, name)
        return
    for folder, dirs, files in os.walk(path):
        dirs[:] = sorted(d for d in dirs if d != "__pycache__")
        for f in sorted(files):
            if not f.endswith(".pyc"):
                full = os.path.join(folder, f)
                _add_file(archive, full, name + "/" + os.path.relpath(full, path))


def _add_file(archive, path, name, text=None, executable=None):
    info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
    if executable is None:
        executable = path is not None and os.access(path, os.X_OK)
    info.external_attr = (0o100755 if executable else 0o100644) << 16
    info.compress_type = zipfile.ZIP_DEFLATED
    if text is None:
        with open(path, "rb") as f:
            text = f.read()
    archive.writestr(info, text)


def _reference_files(reference):
    """(path, name in the bundle) for the teacher's reference: a source
    file, a folder of sources (headers beside them), or a folder of expected
    pictures."""
    if os.path.isfile(reference):
        if not reference.endswith(class_grade.SOURCE_SUFFIXES):
            fail("the reference for Gradescope is a source file (.cpp) or a folder: %s"
                 % reference)
        return [(reference, os.path.basename(reference))]
    found, total = [], 0
    for folder, dirs, files in os.walk(reference):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for f in sorted(files):
            full = os.path.join(folder, f)
            if f.startswith(".") or not os.path.isfile(full) or os.path.islink(full):
                continue
            total += os.path.getsize(full)
            if total > MAX_REFERENCE_BYTES:
                fail("the reference folder holds more than 20 MB: %s" % reference)
            found.append((full, os.path.relpath(full, reference)))
    if not found:
        fail("the reference folder is empty: %s" % reference)
    return found


def make_bundle(args, parse_tolerance):
    if args.points < 0:
        fail("--points takes a number from 0")
    if not os.path.isdir(args.scripts):
        fail("the scripts folder %s is not there" % args.scripts)
    if not os.path.exists(args.reference):
        fail("the reference %s is not there" % args.reference)
    parse_tolerance(args.tolerance)  # refused here, not in the container
    scripts = class_grade.find_scripts(args.scripts)
    if not scripts:
        fail("no scripts (*.scr) in %s" % args.scripts)
    names = [name for name, _ in scripts]
    clashes = sorted({n for n in names if names.count(n) > 1})
    if clashes:
        fail("two scripts are named %s (names differ only in case?)" % ", ".join(clashes))
    reference = _reference_files(os.path.realpath(args.reference))
    source = package_source()
    number = lambda n: int(n) if float(n).is_integer() else n
    config = {
        "points": number(args.points),
        "visibility": args.visibility,
        "time": args.time,
        "build_time": args.build_time,
        "memory": args.memory,
        "tolerance": args.tolerance,
        "scripts": names,
    }
    # An assignment gives each check its own points and hides some of them.
    by_script = getattr(args, "points_by_script", None)
    if by_script:
        config["points"] = {name: number(by_script.get(name, args.points)) for name in names}
    hidden = getattr(args, "visibility_by_script", None)
    if hidden:
        config["visibility"] = {name: hidden.get(name, args.visibility) for name in names}
    out = os.path.realpath(args.out)
    os.makedirs(os.path.dirname(out), exist_ok=True)
    partial = out + ".partial"
    with zipfile.ZipFile(partial, "w") as archive:
        _add_file(archive, None, "setup.sh", SETUP_SH.encode(), executable=True)
        _add_file(archive, None, "run_autograder", RUN_AUTOGRADER.encode(), executable=True)
        _add_file(archive, None, "config.json",
                  (json.dumps(config, indent=1, sort_keys=True) + "\n").encode(), False)
        for part in SOURCE_PARTS:
            _add_tree(archive, source, part, "dovra/" + part)
        for path, name in reference:
            _add_file(archive, path, "reference/" + name, executable=False)
        for name, path in scripts:
            _add_file(archive, path, "scripts/%s.scr" % name, executable=False)
    os.replace(partial, out)
    points = config["points"]
    print("wrote %s: %d scripts, %s, reference %s; upload it as the assignment's "
          "autograder (Ubuntu 22.04 or later)" % (
              out, len(scripts), "%g points in all" % sum(points.values()) if isinstance(points, dict)
              else "%g points each" % args.points, args.reference))


def _load_config(source):
    with open(os.path.join(source, "config.json")) as f:
        return json.load(f)


def _reference_in(source):
    """The reference in the bundle, as make_expected takes it: the single
    source file, or the folder."""
    folder = os.path.join(source, "reference")
    entries = [e for e in os.listdir(folder) if not e.startswith(".")]
    if len(entries) == 1 and os.path.isfile(os.path.join(folder, entries[0])):
        return os.path.join(folder, entries[0])
    return folder


def _lock_down(path):
    """Only root may read `path` (the reference, the expected pictures, the
    results): without namespaces the runs see the whole file system, and
    their user ids keep them out of such folders only."""
    if os.path.isdir(path):
        os.chown(path, 0, 0)
        os.chmod(path, 0o700)


def _setup_for(source, config, out, protected, make_setup):
    return make_setup(
        scripts=[
            (name, os.path.join(source, "scripts", name + ".scr")) for name in config["scripts"]],
        out=out, protected=protected,
        limits=sandbox.replay_limits(config["time"], config["memory"]),
        build_limits=sandbox.build_limits(config["build_time"]),
        tolerance=config["tolerance"])


def setup_in_container(source, make_setup, make_expected):
    """setup.sh's last step: the expected pictures and drawings, made once
    from the reference with the package just installed, into
    source/expected; then the reference and everything else in the bundle
    is root's alone."""
    problem = sandbox.check_tools()
    if problem:
        fail(problem)
    source = os.path.realpath(source)
    config = _load_config(source)
    _lock_down(source)
    setup = _setup_for(source, config, source, [source], make_setup)
    slot = sandbox.claim_slots(1)[0]
    setup.work = sandbox.work_folder()
    try:
        print(sandbox.choose_isolation(slot, os.path.join(setup.work, "probe"), True))
        make_expected(setup, _reference_in(source), source)
    finally:
        shutil.rmtree(setup.work, ignore_errors=True)
    missing = [n for n in config["scripts"] if n in setup.ungradable]
    for name in missing:
        print("warning: the reference gives no picture for %s: %s" % (name, setup.ungradable[name]))
    print("expected pictures made for %d of %d scripts" % (
        len(config["scripts"]) - len(missing), len(config["scripts"])))


def _test_output(record, result, build):
    lines = [report.summary(result)]
    if report.detail_lines(result):
        lines += [""] + report.detail_lines(result)
    if not build.get("ok") and build.get("errors"):
        lines += ["", "The compiler's first messages:"] + build["errors"]
    if result.get("output") and result["result"] == "no picture" and build.get("ok"):
        lines += ["", "What the program said:"] + result["output"][:5]
    return "\n".join(lines)


def run_in_container(source, make_setup, submission=None, results=None):
    """run_autograder: grades the submission and writes results.json; a
    failure of the grader itself is written there too, so that the student
    sees a message and not an empty result."""
    submission = submission or os.path.join(AUTOGRADER, "submission")
    results = results or os.path.join(AUTOGRADER, "results")
    os.makedirs(results, exist_ok=True)
    started = time.monotonic()
    try:
        answer = _grade_one(os.path.realpath(source), make_setup, submission, results)
    except SystemExit as e:
        answer = {"score": 0, "output": "The autograder could not grade this submission: "
                                        "see its log.", "tests": []}
        if e.code not in (0, None):
            traceback.print_exc()
    except Exception:  # the grader's own fault: said, never a silent empty result
        traceback.print_exc()
        answer = {"score": 0, "output": "The autograder failed: %s" % traceback.format_exc(
            limit=1).strip().splitlines()[-1], "tests": []}
    answer["execution_time"] = round(time.monotonic() - started, 1)
    path = os.path.join(results, "results.json")
    with open(path + ".partial", "w") as f:
        json.dump(answer, f, indent=1)
    os.replace(path + ".partial", path)
    print("results: %s (score %g)" % (path, answer["score"]))


def _grade_one(source, make_setup, submission, results):
    problem = sandbox.check_tools()
    if problem:
        raise RuntimeError(problem)
    config = _load_config(source)
    for folder in (source, submission, results):
        _lock_down(folder)
    out = tempfile.mkdtemp(prefix="dovra-gradescope-")  # root's alone (0700)
    protected = [source, submission, results, out, "/root", "/home"]
    work = None
    try:
        os.symlink(os.path.join(source, "expected"), os.path.join(out, "expected"))
        setup = _setup_for(source, config, out, protected, make_setup)
        # Containers on one host share the kernel's count of each user id's
        # processes: a slot picked at random keeps clear of the others.
        slot = sandbox.claim_slots(1, start=random.randrange(sandbox.MAX_SLOTS))[0]
        setup.work = work = sandbox.work_folder()
        isolation = sandbox.choose_isolation(slot, os.path.join(work, "probe"), True)
        for name in config["scripts"]:
            if not os.path.isfile(os.path.join(source, "expected", name + ".png")):
                setup.ungradable[name] = "no expected picture (see the autograder's setup log)"
        record = class_grade.grade_submission(setup, slot, "submission", submission, "submission")
    finally:
        if work:
            shutil.rmtree(work, ignore_errors=True)
        shutil.rmtree(out, ignore_errors=True)
    def per_script(value, name):
        return value[name] if isinstance(value, dict) else value

    tests, total = [], 0
    for result in record["scripts"]:
        points = per_script(config["points"], result["script"])
        score = points if result["result"] == "equal" else 0
        total += score
        tests.append({"name": result["script"], "score": score, "max_score": points,
                      "output": _test_output(record, result, record["build"]),
                      "visibility": per_script(config["visibility"], result["script"])})
    return {"score": total, "output": isolation, "tests": tests}
