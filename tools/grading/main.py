"""dovra-grade class and dovra-grade merge: grading a whole class.

  dovra-grade class SUBMISSIONS --reference REF --scripts DIR --out REPORT
                    [-j N] [--tolerance PIXELS[,CHANNEL]] [--package PREFIX]
                    [--shard K/N]
  dovra-grade merge --out REPORT PART...
  dovra-grade gradescope --reference REF --scripts DIR --out autograder.zip [--points N]

With --shard K/N, only the K-th of N shares of the submissions is graded:
every machine that lists the same folder makes the same split, so N
machines (a Slurm job array, GNU parallel over ssh) grade the class between
them, and merge joins their reports into the one a single machine makes.

Exit code 0 when the report was written (whatever the grades), 2 when it
could not be (bad arguments, no sandbox, a reference without a picture)."""

import argparse
import filecmp
import glob
import os
import re
import shlex
import shutil
import subprocess
import sys

import assignment
import class_grade
import gradescope
import png
import report
import sandbox
import verdict


def fail(message):
    print("dovra-grade: " + message, file=sys.stderr)
    sys.exit(2)


def pkgconfig_dirs(prefix):
    """The folders under `prefix` that hold dovra.pc: lib/pkgconfig, or a
    multiarch library folder's (lib/x86_64-linux-gnu/pkgconfig under /usr,
    as the Debian package installs it)."""
    candidates = [os.path.join(prefix, "lib", "pkgconfig"), os.path.join(prefix, "lib64", "pkgconfig")]
    candidates += sorted(glob.glob(os.path.join(prefix, "lib", "*", "pkgconfig")))
    return [d for d in candidates if os.path.isfile(os.path.join(d, "dovra.pc"))]


def package_flags(prefix):
    """The compiler's flags for the installed package, from its pkg-config
    file, and the prefix the sandbox must see."""
    env = dict(os.environ)
    paths = pkgconfig_dirs(prefix) if prefix else []
    if env.get("PKG_CONFIG_PATH"):
        paths.append(env["PKG_CONFIG_PATH"])
    env["PKG_CONFIG_PATH"] = ":".join(paths)
    try:
        flags = subprocess.run(["pkg-config", "--cflags", "--libs", "dovra"], env=env,
                               capture_output=True, text=True, check=True).stdout.split()
        variable = subprocess.run(["pkg-config", "--variable=prefix", "dovra"], env=env,
                                  capture_output=True, text=True, check=True).stdout.strip()
        libdir = subprocess.run(["pkg-config", "--variable=libdir", "dovra"], env=env,
                                capture_output=True, text=True, check=True).stdout.strip()
    except (OSError, subprocess.CalledProcessError):
        fail("the installed DOVRA package is not found (pkg-config dovra); give --package PREFIX")
    # The verdict comes from the same package: the studio's Check runs its code too.
    try:
        verdict.load(verdict.library_in(libdir))
    except verdict.Missing as e:
        fail(str(e))
    return flags, os.path.realpath(variable)


def package_for_sandbox(package_prefix):
    """What the sandbox binds of the installed package: None when it lies
    in the system's folders, which every run sees, else (a readable copy,
    its own path)."""
    if package_prefix.startswith("/usr/"):
        return None
    try:
        return (sandbox.package_copy(package_prefix), package_prefix)
    except OSError as e:
        fail("the installed package at %s cannot be copied for the sandbox: %s"
             % (package_prefix, e))


def homes_to_protect(package_prefix):
    """The home folders a run may not look at: none when the package itself
    lies in one (a run must read it there)."""
    return [] if package_prefix.startswith(("/root/", "/home/")) else ["/root", "/home"]


def installed_prefix():
    """The prefix this command was installed under (bin/dovra-grade and
    share/dovra/grading/), if it was."""
    here = os.path.dirname(os.path.realpath(__file__))
    prefix = os.path.realpath(os.path.join(here, "..", "..", ".."))
    if pkgconfig_dirs(prefix):
        return prefix
    return None


def make_expected(setup, reference, out):
    """The expected picture of each script: from a folder of pictures, or by
    replaying a reference program (source or built) in the sandbox. A script
    without one is noted in `setup.ungradable`: every submission's result
    for it is "cannot grade"."""
    folder = os.path.join(out, "expected")
    os.makedirs(folder, exist_ok=True)
    if os.path.isdir(reference) and not any(
            f.endswith(class_grade.SOURCE_SUFFIXES) for f in os.listdir(reference)):
        for name, _ in setup.scripts:
            source = os.path.join(reference, name + ".png")
            try:
                png.read_png(source)
            except png.PictureError as e:
                setup.ungradable[name] = str(e)
                continue
            shutil.copyfile(source, os.path.join(folder, name + ".png"))
            drawings = os.path.join(reference, name + "-drawings.txt")
            if os.path.isfile(drawings):  # a reference run's list, kept beside its picture
                shutil.copyfile(drawings, os.path.join(folder, name + "-drawings.txt"))
        return
    work = os.path.join(setup.work, "reference")
    os.makedirs(os.path.join(out, ".work"), exist_ok=True)  # the reference's program and messages
    slot = sandbox.claim_slots(1)[0]
    program = os.path.join(out, ".work", "reference-program")
    if os.path.isfile(reference) and os.access(reference, os.X_OK) and \
            not reference.endswith(class_grade.SOURCE_SUFFIXES):
        shutil.copyfile(reference, program)
        os.chmod(program, 0o755)
    else:
        ok, detail = class_grade.build(setup, slot, work, reference, program,
                                       os.path.join(out, ".work", "reference-build.txt"))
        if not ok:
            fail("the reference %s: %s\n%s" % (reference, detail, class_grade.read_bounded(
                os.path.join(out, ".work", "reference-build.txt"), 4000)))
    scratch = os.path.join(out, ".work", "reference-pictures")
    os.makedirs(scratch, exist_ok=True)
    for name, path in setup.scripts:
        result = class_grade.replay(setup, slot, work, program, path, name, scratch, graded=False)
        if "got" not in result:
            setup.ungradable[name] = result.get("reason", "no picture")
            continue
        shutil.copyfile(os.path.join(scratch, result["got"]), os.path.join(folder, name + ".png"))
        if result.get("drawings"):
            shutil.copyfile(os.path.join(scratch, result["drawings"]),
                            os.path.join(folder, name + "-drawings.txt"))
    shutil.rmtree(os.path.join(out, ".work"), ignore_errors=True)


def parse_tolerance(text):
    try:
        parts = [int(p) for p in text.split(",")]
        if len(parts) > 2 or min(parts) < 0:
            raise ValueError
    except ValueError:
        fail("--tolerance takes PIXELS or PIXELS,CHANNEL (whole numbers from 0): %s" % text)
    return parts[0], parts[1] if len(parts) > 1 else 0


def setup_for_container(scripts, out, protected, limits, build_limits, tolerance):
    """A Setup for the grader in Gradescope's container, where setup.sh
    installed the package (under /usr/local, which every user may read)."""
    pixels, channel = parse_tolerance(tolerance)
    flags, prefix = package_flags(installed_prefix())
    package_bind = None if prefix.startswith("/usr/") else (prefix, prefix)
    return class_grade.Setup(package_bind=package_bind, compile_flags=flags, scripts=scripts,
                             out=out, protected=protected, limits=limits,
                             build_limits=build_limits, tolerance_pixels=pixels,
                             tolerance_channel=channel)


def parse_shard(text):
    """(K, N) from "K/N", 1 <= K <= N; (1, 1) for the whole class."""
    if not text:
        return 1, 1
    m = re.fullmatch(r"\s*(\d+)\s*/\s*(\d+)\s*", text)
    if not m or not 1 <= int(m.group(1)) <= int(m.group(2)):
        fail("--shard takes K/N with 1 <= K <= N (as 3/8): %s" % text)
    return int(m.group(1)), int(m.group(2))


def shard_of(submissions, keys, shard, shards):
    """The K-th of N shares: every N-th submission in name order, from the
    K-th, so that the shares are even and the same on every machine. The
    report's keys are made from the whole class first, so that two names
    that meet get the same keys whichever shard grades them."""
    return [(s, k) for i, (s, k) in enumerate(zip(submissions, keys)) if i % shards == shard - 1]


def grade_class(args):
    problem = sandbox.check_tools()
    if problem:
        fail(problem)
    for what, path in (("submissions", args.submissions), ("scripts", args.scripts)):
        if not os.path.isdir(path):
            fail("the %s folder %s is not there" % (what, path))
    if not os.path.exists(args.reference):
        fail("the reference %s is not there" % args.reference)
    pixels, channel = parse_tolerance(args.tolerance)
    shard = parse_shard(args.shard)
    prefix = os.path.realpath(args.package) if args.package else installed_prefix()
    flags, package_prefix = package_flags(prefix)
    scripts = class_grade.find_scripts(args.scripts)
    if not scripts:
        fail("no scripts (*.scr) in %s" % args.scripts)
    everyone = class_grade.find_submissions(args.submissions)
    submissions = shard_of(everyone, class_grade.unique_keys(everyone), *shard)
    out = os.path.realpath(args.out)
    os.makedirs(out, exist_ok=True)
    protected = [os.path.realpath(p) for p in (args.submissions, args.reference, args.scripts, out)]
    protected += homes_to_protect(package_prefix)
    package_bind = package_for_sandbox(package_prefix)
    try:
        grade_with(args, package_bind, flags, scripts, submissions, out, protected, pixels,
                   channel, shard, len(everyone))
    finally:
        if package_bind:
            shutil.rmtree(package_bind[0], ignore_errors=True)


def grade_with(args, package_bind, flags, scripts, submissions, out, protected, pixels, channel,
               shard, class_size):
    setup = class_grade.Setup(
        package_bind=package_bind,
        compile_flags=flags, scripts=scripts, out=out, protected=protected,
        limits=sandbox.replay_limits(args.time, args.memory),
        build_limits=sandbox.build_limits(args.build_time),
        tolerance_pixels=pixels, tolerance_channel=channel)
    jobs = args.jobs or os.cpu_count() or 1
    try:
        slots = sandbox.claim_slots(jobs)  # user ids of this grader's own, held to its end
        setup.work = sandbox.work_folder()
        # Other submissions lie beside each one: only namespaces keep them apart.
        print(sandbox.choose_isolation(slots[0], os.path.join(setup.work, "probe"),
                                       allow_user_ids=False))
    except OSError as e:
        fail("no sandbox to run in: %s" % e)
    try:
        make_expected(setup, os.path.realpath(args.reference), out)
        class_grade.grade_all(setup, submissions, jobs)
    finally:
        shutil.rmtree(setup.work, ignore_errors=True)
        shutil.rmtree(os.path.join(out, ".work"), ignore_errors=True)
    report.write_part(out, shard, class_size, [name for name, _ in scripts])
    records = report.write_report(out)
    counts = {}
    for r in records:
        for s in r["scripts"]:
            counts[s["result"]] = counts.get(s["result"], 0) + 1
    print("graded %d submissions%s x %d scripts: %s; report: %s" % (
        len(records), "" if shard == (1, 1) else " (share %d of %d)" % shard, len(scripts), ", ".join("%d %s" % (n, k) for k, n in sorted(counts.items())),
        os.path.join(out, "index.html")))


def make_assignment(args):
    """dovra-grade assignment FOLDER --out OUT: the student's assignment
    file, the Gradescope autograder and the class grader's folder, from a
    teacher's assignment folder (assignment.py)."""
    try:
        a = assignment.read(args.folder)
        if args.studio:
            assignment.studio_address(args.studio, os.devnull)  # a wrong address is said before the work
    except assignment.Problem as e:
        fail(str(e))
    problem = sandbox.check_tools()
    if problem:
        fail(problem)
    out = os.path.realpath(args.out)
    os.makedirs(out, exist_ok=True)
    prefix = os.path.realpath(args.package) if args.package else installed_prefix()
    flags, package_prefix = package_flags(prefix)
    class_folder = assignment.write_class_folder(a, out)
    # The expected pictures and drawings of the checks the students see, from
    # the reference, built and replayed in the sandbox as a class's are.
    made = os.path.join(out, ".expected")
    shutil.rmtree(made, ignore_errors=True)
    os.makedirs(made, mode=0o700)
    package_bind = package_for_sandbox(package_prefix)
    setup = class_grade.Setup(
        package_bind=package_bind, compile_flags=flags,
        scripts=[(c["name"], c["script"]) for c in a.visible], out=made,
        protected=[out, a.folder] + homes_to_protect(package_prefix),
        limits=sandbox.replay_limits(a.limits["time"], a.limits["memory"]),
        build_limits=sandbox.build_limits(a.limits["build_time"]),
        tolerance_pixels=0, tolerance_channel=0)
    try:
        slot = sandbox.claim_slots(1)[0]
        setup.work = sandbox.work_folder()
        print(sandbox.choose_isolation(slot, os.path.join(setup.work, "probe"), True))
        make_expected(setup, a.reference, made)
        for name, why in sorted(setup.ungradable.items()):
            fail("the reference gives no picture for the check %s: %s" % (name, why))
        student_file = os.path.join(out, assignment.file_name(a))
        assignment.write_student_file(a, os.path.join(made, "expected"), student_file)
        studio = assignment.studio_address(args.studio, student_file) if args.studio else None
    except assignment.Problem as e:
        fail(str(e))
    finally:
        if setup.work:
            shutil.rmtree(setup.work, ignore_errors=True)
        if package_bind:
            shutil.rmtree(package_bind[0], ignore_errors=True)
        shutil.rmtree(made, ignore_errors=True)
    print("wrote %s: \"%s\", %d starter files, %d checks for the students (%g points)" % (
        student_file, a.title, len(a.starter), len(a.visible), sum(c["points"] for c in a.visible)))
    gradescope.make_bundle(argparse.Namespace(
        reference=os.path.join(class_folder, "reference"), scripts=os.path.join(class_folder, "scripts"),
        out=os.path.join(out, "autograder.zip"), points=1, visibility="visible",
        tolerance=a.tolerance, time=a.limits["time"], build_time=a.limits["build_time"],
        memory=a.limits["memory"], points_by_script={c["name"]: c["points"] for c in a.checks},
        visibility_by_script={c["name"]: "after_published" for c in a.checks if c["hidden"]}),
        parse_tolerance)
    print("wrote %s: grade a class with\n  dovra-grade class SUBMISSIONS --reference %s "
          "--scripts %s --tolerance %s --time %g --memory %d --build-time %g --out REPORT" % (
              class_folder, shlex.quote(os.path.join(class_folder, "reference")),
              shlex.quote(os.path.join(class_folder, "scripts")), a.tolerance, a.limits["time"],
              a.limits["memory"], a.limits["build_time"]))
    if studio:
        inline, hosted = studio
        print("open the assignment in the studio (the file is in the address, %d characters):\n  %s\n"
              "or put %s beside the studio's page and give the shorter address:\n  %s" % (
                  len(inline), inline, os.path.basename(student_file), hosted))


def merge(args):
    """Joins reports of parts of one class. The parts must agree on what
    they graded against (the same scripts, the same expected pictures), and
    when they are shares (--shard) every share must be there once."""
    out = os.path.realpath(args.out)
    parts = [report.read_part(p) for p in args.parts]
    for path, part in zip(args.parts, parts):
        if part is None:
            fail("%s is not a grading report (no submissions folder)" % path)
    shares = [p for p in parts if p.get("shards")]
    if shares:
        counts = {p["shards"] for p in shares}
        if len(counts) > 1 or len(shares) != len(parts):
            fail("the parts were split differently: %s" % ", ".join(
                "share %s of %s" % (p.get("shard", "?"), p.get("shards", "?")) for p in parts))
        shards = counts.pop()
        given = sorted(p["shard"] for p in shares)
        twice = sorted({k for k in given if given.count(k) > 1})
        missing = [k for k in range(1, shards + 1) if k not in given]
        if twice:
            fail("share %s of %d is given twice" % (", ".join(map(str, twice)), shards))
        if missing:
            fail("share %s of %d is missing: merge all %d parts" % (
                ", ".join(map(str, missing)), shards, shards))
    script_lists = {tuple(p["scripts"]) for p in parts if p.get("scripts") is not None}
    if len(script_lists) > 1:
        fail("the parts were graded with different scripts")
    if os.path.isdir(os.path.join(out, "submissions")):
        shutil.rmtree(os.path.join(out, "submissions"))  # a merge made before
    os.makedirs(os.path.join(out, "submissions"))
    expected_out = os.path.join(out, "expected")
    for path in args.parts:
        expected = os.path.join(path, "expected")
        if not os.path.isdir(expected):
            continue
        os.makedirs(expected_out, exist_ok=True)
        for name in sorted(os.listdir(expected)):
            target = os.path.join(expected_out, name)
            if os.path.isfile(target) and not filecmp.cmp(target, os.path.join(expected, name),
                                                          shallow=False):
                fail("the parts were graded against different references (%s differs in %s)"
                     % (name, path))
            shutil.copyfile(os.path.join(expected, name), target)
    seen = {}
    for path in args.parts:
        for key in sorted(os.listdir(os.path.join(path, "submissions"))):
            if key in seen:
                fail("%s is in two parts: %s and %s" % (key, seen[key], path))
            seen[key] = path
            shutil.copytree(os.path.join(path, "submissions", key),
                            os.path.join(out, "submissions", key))
    report.write_part(out, (1, 1), shares[0].get("class_size", len(seen)) if shares else len(seen),
                      list(script_lists.pop()) if script_lists else None)
    records = report.write_report(out)
    print("merged %d submissions from %d parts; report: %s" % (
        len(records), len(parts), os.path.join(out, "index.html")))


def main(argv):
    parser = argparse.ArgumentParser(prog="dovra-grade")
    commands = parser.add_subparsers(dest="command", required=True)
    c = commands.add_parser("class", help="grade a folder of submissions")
    c.add_argument("submissions")
    c.add_argument("--reference", required=True,
                   help="a reference program (source or built) or a folder of pictures")
    c.add_argument("--scripts", required=True, help="a folder of scripts (*.scr)")
    c.add_argument("--out", required=True, help="the report's folder")
    c.add_argument("-j", "--jobs", type=int, default=0)
    c.add_argument("--tolerance", default="0", help="PIXELS[,CHANNEL] allowed to differ")
    c.add_argument("--package", help="the installed package's prefix")
    c.add_argument("--time", type=float, default=10.0, help="seconds of processor time per replay (rounded up to whole seconds)")
    c.add_argument("--build-time", type=float, default=120.0, help="wall seconds per build")
    c.add_argument("--memory", type=int, default=1024, help="MB of memory per run")
    c.add_argument("--shard", help="K/N: grade only the K-th of N shares of the submissions")
    m = commands.add_parser("merge", help="one report from several parts")
    m.add_argument("--out", required=True)
    m.add_argument("parts", nargs="+")
    g = commands.add_parser("gradescope", help="an autograder for Gradescope (a zip)")
    g.add_argument("--reference", required=True,
                   help="the teacher's program (a .cpp file or a folder of sources)")
    g.add_argument("--scripts", required=True, help="a folder of scripts (*.scr)")
    g.add_argument("--out", required=True, help="the zip to write (autograder.zip)")
    g.add_argument("--points", type=float, default=1, help="points per script (1)")
    g.add_argument("--visibility", default="visible", choices=gradescope.VISIBILITIES,
                   help="when students see each script's result (visible)")
    g.add_argument("--tolerance", default="0", help="PIXELS[,CHANNEL] allowed to differ")
    g.add_argument("--time", type=float, default=10.0, help="seconds of processor time per replay (rounded up to whole seconds)")
    g.add_argument("--build-time", type=float, default=120.0, help="wall seconds per build")
    g.add_argument("--memory", type=int, default=1024, help="MB of memory per run")
    a = commands.add_parser("assignment", help="an assignment for the studio, Gradescope and "
                                               "the class grader, from a teacher's folder")
    a.add_argument("folder", help="the assignment's folder (docs/assignments.md)")
    a.add_argument("--out", required=True, help="the folder to write the three into")
    a.add_argument("--package", help="the installed package's prefix")
    a.add_argument("--studio", metavar="URL",
                   help="the address where the course's studio is served: prints the address "
                        "that opens the assignment there")
    # The two halves that the bundle's setup.sh and run_autograder call.
    gs = commands.add_parser("gradescope-setup")
    gs.add_argument("source")
    gr = commands.add_parser("gradescope-run")
    gr.add_argument("source")
    gr.add_argument("--submission")
    gr.add_argument("--results")
    args = parser.parse_args(argv)
    if args.command == "class":
        if args.jobs < 0:
            fail("-j takes a number of jobs from 1")
        grade_class(args)
    elif args.command == "merge":
        merge(args)
    elif args.command == "assignment":
        make_assignment(args)
    elif args.command == "gradescope":
        gradescope.make_bundle(args, parse_tolerance)
    elif args.command == "gradescope-setup":
        gradescope.setup_in_container(args.source, setup_for_container, make_expected)
    else:
        gradescope.run_in_container(args.source, setup_for_container, args.submission,
                                    args.results)


if __name__ == "__main__":
    main(sys.argv[1:])
