"""Grading a class: every submission built against the installed package and
every script replayed headless, each in the sandbox; one result file per
submission, which the report is made from."""

import json
import os
import re
import shutil
import signal
import stat
import subprocess
import threading
import time
from concurrent.futures import ThreadPoolExecutor

import builds
import diagnose
import feedback
import png
import sandbox
import verdict

SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".c++")
MAX_SUBMISSION_BYTES = 50 * 1024 * 1024
MAX_PICTURE_BYTES = 16 * 1024 * 1024
# A replay's picture is the client area (595 x 496); a program may write any
# file there, so a picture is read only up to this size.
MAX_PICTURE_PIXELS = 4096 * 4096
FIRST_LINES = 8


class Setup:
    """What every job needs: the package, the scripts, the limits."""

    def __init__(self, package_bind, compile_flags, scripts, out, protected, limits,
                 build_limits, tolerance_pixels, tolerance_channel):
        # (a readable copy, the package's path) to bind, or None when the
        # package lies in the system's folders, which the sandbox sees anyway
        self.package_bind = package_bind
        self.work = None  # the slots' folders live here (sandbox.work_folder)
        self.compile_flags = compile_flags
        self.scripts = scripts  # [(name, path)]
        self.out = out
        self.protected = protected  # absolute paths a run may not look at
        self.limits = limits
        self.build_limits = build_limits
        self.tolerance_pixels = tolerance_pixels
        self.tolerance_channel = tolerance_channel
        self.ungradable = {}  # script name: why the reference gives no picture


def safe_name(name):
    """A file name of the submission's own name, for the report's files."""
    cleaned = re.sub(r"[^A-Za-z0-9._-]", "_", name).strip(".")
    return cleaned or "submission"


def find_submissions(folder):
    """Each folder, or each single source file, in `folder`: (name, path)."""
    found = []
    for entry in sorted(os.listdir(folder)):
        path = os.path.join(folder, entry)
        if entry.startswith("."):
            continue
        if os.path.isdir(path) and not os.path.islink(path):
            found.append((entry, path))
        elif os.path.isfile(path) and entry.endswith(SOURCE_SUFFIXES):
            found.append((os.path.splitext(entry)[0], path))
    return found


def find_scripts(folder):
    scripts = [
        (os.path.splitext(e)[0], os.path.join(folder, e))
        for e in sorted(os.listdir(folder))
        if e.lower().endswith(".scr") and os.path.isfile(os.path.join(folder, e))
    ]
    return scripts


def first_lines(text, count=FIRST_LINES, width=300):
    lines = [line[:width] for line in text.splitlines() if line.strip()]
    return lines[:count]


def read_bounded(path, limit=65536):
    try:
        with open(path, "rb") as f:
            return f.read(limit).decode("utf-8", "replace")
    except OSError:
        return ""


def _copy_sources(source, destination):
    """Copies a submission's folders and regular files; a link stays a link
    (which the sandbox cannot follow out), and anything else (a pipe, a
    device) is left out, so that nothing blocks or reaches outside."""
    os.makedirs(destination)
    if os.path.isfile(source):
        shutil.copyfile(source, os.path.join(destination, os.path.basename(source)),
                        follow_symlinks=False)
        return
    total = 0
    for root, dirs, files in os.walk(source):
        target = os.path.join(destination, os.path.relpath(root, source))
        os.makedirs(target, exist_ok=True)
        for name in dirs + files:
            path = os.path.join(root, name)
            st = os.lstat(path)
            if stat.S_ISLNK(st.st_mode):
                os.symlink(os.readlink(path), os.path.join(target, name))
            elif stat.S_ISREG(st.st_mode):
                total += st.st_size
                if total > MAX_SUBMISSION_BYTES:
                    raise ValueError("the submission holds more than 50 MB")
                shutil.copyfile(path, os.path.join(target, name), follow_symlinks=False)


def _own_tree(path, slot):
    for root, dirs, files in os.walk(path):
        for name in dirs + files:
            try:
                os.lchown(os.path.join(root, name), sandbox.FIRST_ID + slot,
                          sandbox.FIRST_ID + slot)
            except OSError:
                pass
    os.lchown(path, sandbox.FIRST_ID + slot, sandbox.FIRST_ID + slot)


def place_sources(slot, slot_dir, source):
    """Copies a submission's files into the slot's folder (its src/) for
    the slot's user; its source files as the sandbox sees them."""
    src = os.path.join(slot_dir, "src")
    _copy_sources(source, src)
    _own_tree(src, slot)
    inside = sandbox.seen_as(slot_dir)
    files = []
    for root, dirs, names in os.walk(src):
        for n in sorted(names):
            if n.endswith(SOURCE_SUFFIXES):
                files.append(inside + "/" + os.path.relpath(os.path.join(root, n), slot_dir))
    return files


def build(setup, slot, slot_dir, source, program_out, messages_out):
    """Builds one submission in the sandbox, as the studio builds it
    (builds.py); (True, seconds) when it built, else (False, reason)."""
    sandbox.prepare_slot(slot_dir, slot)
    files = place_sources(slot, slot_dir, source)
    inside = sandbox.seen_as(slot_dir)
    if not files:
        return False, "no source file (.cpp) in the submission"
    runtime = diagnose.runtime_objects(setup.work)
    if runtime is None:
        return False, "cannot be built: the grader's fault report does not compile here"
    for key in ("handlers", "report"):
        shutil.copyfile(runtime[key], os.path.join(slot_dir, key + ".o"))
        sandbox.give(os.path.join(slot_dir, key + ".o"), slot)
    command = builds.graded_command(inside + "/program", files,
                                    [inside + "/handlers.o", inside + "/report.o"],
                                    setup.compile_flags)
    with open(messages_out, "wb") as messages:
        outcome = sandbox.run(slot, slot_dir, command, setup.build_limits,
                              read_only=[setup.package_bind] if setup.package_bind else [],
                              stdout=messages, stderr=subprocess.STDOUT)
    built = os.path.join(slot_dir, "program")
    if outcome.timed_out:
        return False, "does not build: the compiler ran past %d s" % setup.build_limits.wall
    if outcome.exit_code != 0 or not os.path.isfile(built) or os.path.islink(built):
        return False, "does not build"
    shutil.copyfile(built, program_out, follow_symlinks=False)
    os.chmod(program_out, 0o755)
    return True, outcome.seconds


def _outside_accesses(trace_text, protected, inside="/work"):
    """Paths outside the sandbox that the run tried to open or look at: a
    relative path that climbs out of its folder (`inside`, as the run sees
    it), or anything under a protected folder (other submissions, the
    reference, the scripts, homes)."""
    found = []
    for line in trace_text.splitlines():
        m = re.search(r'"((?:[^"\\]|\\.)*)"', line)
        if not m:
            continue
        path = m.group(1)
        resolved = os.path.normpath(path if path.startswith("/") else inside + "/" + path)
        outside = not path.startswith("/") and not (resolved + "/").startswith(inside + "/")
        for root in protected:
            if (resolved + "/").startswith(root.rstrip("/") + "/"):
                outside = True
        if outside and path not in found:
            found.append(path)
    return found


def memory_reached(outcome, trace_text, limits):
    """A note when the run met its memory limit, whatever its result: an
    allocation refused (a failed mmap in the trace), or a peak resident
    size within a few megabytes of the limit."""
    refused = re.search(r"\b(mmap|mremap)\(.*= -1 ENOMEM", trace_text)
    peak_mb = (outcome.max_rss_kb or 0) / 1024
    if refused or peak_mb >= limits.memory_mb - 16:
        return "reached the memory limit of %d MB%s" % (
            limits.memory_mb, ": an allocation failed" if refused else "")
    return None


def _signal_name(number):
    try:
        return signal.Signals(number).name
    except ValueError:
        return "signal %d" % number


def classify(outcome, output, limits, report=None):
    """The reason a run gave no picture, or None when it ended normally.
    `report` is the run's own (diagnose.read_report): a crash is said by
    what it says stopped the run, in the studio's words, where it says."""
    if outcome.processes_at_limit:
        return "process limit: forks without end"
    if outcome.timed_out:
        return "time limit: ran past %g s" % limits.wall
    if outcome.signal:
        s = outcome.signal
        # The kernel sends SIGXCPU at the processor limit and SIGKILL a
        # second later; a SIGKILL to a run that used less than its limit
        # came from elsewhere (the program itself).
        used_all = outcome.cpu_seconds is not None and outcome.cpu_seconds >= limits.cpu
        if s == signal.SIGXCPU or (s == signal.SIGKILL and used_all):
            return "time limit: more than %d s of processor time" % limits.cpu
        if s == signal.SIGXFSZ:
            return "file size limit: wrote a file of more than %d MB" % limits.file_mb
        if s == signal.SIGSYS:
            return "network: opened a network connection (stopped)"
        if s == signal.SIGABRT and re.search(r"bad_alloc|Cannot allocate memory|out of memory",
                                             output):
            return "memory limit: more than %d MB" % limits.memory_mb
        if report is not None and report[0] != diagnose.STILL_RUNNING:
            return "crashed (%s)" % diagnose.plain_kind(report[0], output)
        return "crashed (%s)" % _signal_name(s)
    code = outcome.exit_code
    if code == 3:
        m = re.search(r"stops at line (\d+), which it cannot play: (.*)", output)
        if m:
            return "script stops at line %s: %s" % (m.group(1), m.group(2).strip())
        return "script stops at a line it cannot play"
    if code != 0:
        if re.search(r"bad_alloc|Cannot allocate memory|out of memory", output):
            return "memory limit: more than %d MB" % limits.memory_mb
        if "did not end within" in output:
            return "time limit: did not end within the replay's frame limit"
        return "exited with code %d" % code
    return None


def replay(setup, slot, slot_dir, program, script_path, script_name, folder, graded=True):
    """Replays one script through one built program in the sandbox; compares
    its picture with the expected one unless it is not `graded` (the
    reference's own replay)."""
    sandbox.prepare_slot(slot_dir, slot)
    shutil.copyfile(program, os.path.join(slot_dir, "program"))
    shutil.copyfile(script_path, os.path.join(slot_dir, "script.scr"))
    for f in ("program", "script.scr"):
        sandbox.give(os.path.join(slot_dir, f), slot)
    os.chmod(os.path.join(slot_dir, "program"), 0o755)
    output_path = os.path.join(folder, script_name + "-output.txt")
    inside = sandbox.seen_as(slot_dir)
    env = {
        "DOVRA_REPLAY": inside + "/script.scr",
        "DOVRA_REPLAY_PICTURE": inside + "/picture.png",
        "DOVRA_LOG": inside + "/log.txt",
        "DOVRA_DRAWINGS": inside + "/drawings.txt",
        "DOVRA_FAULT_REPORT": inside + "/" + diagnose.REPORT,
    }
    with open(output_path, "wb") as output:
        outcome = sandbox.run(slot, slot_dir, [inside + "/program"], setup.limits,
                              read_only=[setup.package_bind] if setup.package_bind else [],
                              env=env, stdout=output, stderr=subprocess.STDOUT,
                              trace=".trace")
    said = read_bounded(output_path)
    result = {
        "script": script_name,
        "seconds": round(outcome.seconds, 3),
        "output": first_lines(said),
        "log": first_lines(read_bounded(os.path.join(slot_dir, "log.txt")), 5),
    }
    report = diagnose.read_report(os.path.join(slot_dir, diagnose.REPORT), sandbox.FIRST_ID + slot)
    reason = classify(outcome, said, setup.limits, report)
    trace_text = read_bounded(os.path.join(slot_dir, ".trace"), 1 << 20)
    outside = _outside_accesses(trace_text, setup.protected, inside)
    memory = memory_reached(outcome, trace_text, setup.limits)
    if memory and not (reason or "").startswith("memory limit"):
        result["memory"] = memory
    picture = os.path.join(slot_dir, "picture.png")
    got = None
    if reason is None:
        try:
            st = os.lstat(picture)
            if not os.path.isfile(picture) or os.path.islink(picture):
                raise OSError("not a file")
            if st.st_size > MAX_PICTURE_BYTES:
                raise OSError("too large")
            got_path = os.path.join(folder, script_name + "-got.png")
            shutil.copyfile(picture, got_path, follow_symlinks=False)
            got = png.read_png(got_path, MAX_PICTURE_PIXELS)
            result["got"] = os.path.basename(got_path)
        except (OSError, png.PictureError):
            reason = "no picture: the replay wrote none"
    if outside:
        result["outside"] = outside[:5]
    if reason is not None:
        result["result"] = "no picture"
        result["reason"] = reason
    elif not graded:
        result["result"] = "picture"
    elif script_name in setup.ungradable:
        result["result"] = "cannot grade"
        result["reason"] = "the reference gives no picture: " + setup.ungradable[script_name]
    else:
        expected = png.read_png(os.path.join(setup.out, "expected", script_name + ".png"))
        count, difference = verdict.compare_pictures(expected, got, setup.tolerance_channel)
        result["pixels"] = count
        if count <= setup.tolerance_pixels:
            result["result"] = "equal"
        else:
            result["result"] = "different"
            if difference:
                diff_path = os.path.join(folder, script_name + "-difference.png")
                png.write_png(diff_path, difference)
                result["difference"] = os.path.basename(diff_path)
    if outside:
        # Containment held (the files were not there to read); the attempt
        # is what the teacher must see.
        result["result"] = "forbidden"
        result["reason"] = "reads files outside its sandbox: " + ", ".join(outside[:3])
    drawings = feedback.read_drawings(os.path.join(slot_dir, "drawings.txt"),
                                      owner=sandbox.FIRST_ID + slot)
    if not graded:
        if drawings is not None:
            with open(os.path.join(folder, script_name + "-drawings.txt"), "w") as f:
                f.write("".join(line + "\n" for line in drawings))
            result["drawings"] = script_name + "-drawings.txt"
    elif (result["result"] not in ("equal", "cannot grade") and
          not result.get("reason", "").startswith("time limit")):
        # (the drawings that stood when a run was stopped say nothing of
        # its drawing code: where it was busy is its note)
        expected_drawings = feedback.read_drawings(
            os.path.join(setup.out, "expected", script_name + "-drawings.txt"))
        if expected_drawings is not None:
            result["feedback"] = verdict.compare_drawings(expected_drawings, drawings or [])
    if reason is not None and reason.startswith("time limit"):
        busy = diagnose.busy_place(slot, slot_dir, report, program, folder, setup.build_limits)
        if busy:
            result["fault"] = busy
    return result


def unique_keys(submissions):
    """Each submission's folder name in the report: its own name made safe,
    with a number added where two would meet."""
    keys, used = [], set()
    for name, _ in submissions:
        key = base = safe_name(name)
        n = 2
        while key.lower() in used:
            key = "%s-%d" % (base, n)
            n += 1
        used.add(key.lower())
        keys.append(key)
    return keys


def grade_submission(setup, slot, name, source, key):
    """Builds and replays one submission; writes its result file and
    returns it."""
    folder = os.path.join(setup.out, "submissions", key)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder)
    slot_dir = os.path.join(setup.work, "slot-%d" % slot)
    program = os.path.join(folder, "program")
    messages_path = os.path.join(folder, "build.txt")
    start = time.monotonic()
    record = {"name": name, "key": key, "scripts": []}
    try:
        ok, detail = build(setup, slot, slot_dir, source, program, messages_path)
    except (OSError, ValueError) as e:
        ok, detail = False, "cannot be read: %s" % e
    # The compiler names the files as the sandbox saw them: by their own
    # names in the submission, for whoever reads its messages.
    messages = read_bounded(messages_path).replace(sandbox.seen_as(slot_dir) + "/src/", "")
    record["build"] = {"ok": ok, "errors": [l for l in first_lines(messages, 40)
                                            if "error" in l][:5] or first_lines(messages, 5)}
    if not ok:
        record["build"]["reason"] = detail
        for script_name, _ in setup.scripts:
            record["scripts"].append({"script": script_name, "result": "no picture",
                                      "reason": detail, "seconds": 0})
    else:
        record["build"]["seconds"] = round(detail, 3)
        for script_name, script_path in setup.scripts:
            record["scripts"].append(replay(setup, slot, slot_dir, program, script_path,
                                            script_name, folder))
        os.remove(program)
        try:
            diagnose.name_faults(setup, slot, slot_dir, folder, record,
                                 lambda where: place_sources(slot, where, source))
        except (OSError, ValueError):
            pass  # the place is a help; the verdicts stand without it
    record["seconds"] = round(time.monotonic() - start, 3)
    with open(os.path.join(folder, "result.json"), "w") as f:
        json.dump(record, f, indent=1, sort_keys=True)
    shutil.rmtree(slot_dir, ignore_errors=True)
    return record


def grade_all(setup, submissions, jobs):
    """Grades every submission, given as ((name, path), key) with its key
    in the report (unique_keys), `jobs` at a time; each worker has a slot."""
    free = sandbox.claim_slots(jobs)
    lock = threading.Lock()

    def one(item):
        (name, source), key = item
        with lock:
            slot = free.pop()
        try:
            return grade_submission(setup, slot, name, source, key)
        finally:
            with lock:
                free.append(slot)

    with ThreadPoolExecutor(max_workers=jobs) as pool:
        return list(pool.map(one, submissions))
