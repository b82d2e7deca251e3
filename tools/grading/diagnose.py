"""Where a submission went wrong. A submission that crashed, or whose
picture is not the expected one, is built again with the compiler's checks
(a null pointer used, an index out of an array's bounds, a signed
overflow, a division by zero, a shift out of range, a missing return, ...,
and the memory checks: an index past a block of new[] or a std::vector,
memory used after delete, a double delete, ...) and line tables
(builds.py), and the same script is replayed once more in the same sandbox
and limits (with room for what ASan reserves). Its report
(fault_report_native.cpp) names the fault; addr2line, in the sandbox too,
turns the calls into files and lines; the student reads one line, as the
studio says it:

  stopped: array index 10 out of bounds for an array of 10, in pick at
  helper.cpp:3:12, called from main at main.cpp:12
  built with checks, it stops: memory freed at helper.cpp:6 read again (4
  bytes of a 16-byte block made by new at helper.cpp:5), in value_at at
  helper.cpp:7, called from main at main.cpp:11

A run stopped at its time limit says where it was busy, from the graded
run's own report (busy_place):

  still running in spin at main.cpp:12, called from main at main.cpp:30

Only the submission's own files are named, never the grader's paths.
The verdict stays what the graded run gave; this adds the place."""

import copy
import os
import re
import shlex
import shutil
import subprocess
import tempfile
import threading

import builds
import sandbox

# The checks' handlers; the report, and the words of a memory fault it
# uses (with their header).
HANDLERS = "fault_checks.cpp"
REPORT_SOURCES = ("fault_report_native.cpp", "memory_words.cpp")
RUNTIME = (HANDLERS,) + REPORT_SOURCES + ("memory_words.h",)
REPORT = "fault.txt"
# The report's kind for a run stopped at its processor time limit.
STILL_RUNNING = "still running"
MAX_FRAMES = 100
MAX_KIND = 600
MAX_TEXT = 600
# The report's words for where a block was made and freed, filled in with
# the place: " at helper.cpp:5", or nothing.
STORY_MARKERS = (("{made}", "made"), ("{freed}", "freed"))

# The graded run's endings worth a second look: a crash, an exit with an
# error, no picture, a wrong picture. A time, memory, process or file limit
# met, a forbidden access or a script that cannot be played is not looked at
# again (it would only meet it once more).
LOOKED_AT = re.compile(r"^(crashed|exited with code|no picture: the replay wrote none)")


def runtime_folder():
    """The folder holding the checks' handlers and the report: beside the
    grader where the package installs it, else in the source tree."""
    here = os.path.dirname(os.path.abspath(__file__))
    for folder in (here, os.path.join(here, "..", "..", "platform", "faults")):
        if all(os.path.isfile(os.path.join(folder, f)) for f in RUNTIME):
            return os.path.normpath(folder)
    return None


def worth_a_look(result):
    if result["result"] == "different":
        return True
    return result["result"] == "no picture" and bool(LOOKED_AT.match(result.get("reason", "")))


_runtime_lock = threading.Lock()
_runtime_objects = {}  # work folder: the handlers' objects, compiled once


def _compile(sources, folder, target):
    """Compiles the package's `sources` in `folder` (without the checks)
    into the one object `target`: several are joined into one (ld -r), so
    that every build links the report as one file. True when it built."""
    objects = []
    for i, name in enumerate(sources):
        objects.append(target if len(sources) == 1 else "%s.%d.o" % (target, i))
        done = subprocess.run([builds.COMPILER] + builds.HANDLERS_FLAGS +
                              ["-c", "-o", objects[-1], os.path.join(folder, name)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            return False
    if len(objects) > 1:
        done = subprocess.run([builds.COMPILER, "-r", "-nostdlib", "-o", target] + objects,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for path in objects:
            os.remove(path)
        return done.returncode == 0
    return True


def runtime_objects(work):
    """The checks' handlers and the report compiled (without the checks)
    once for all the submissions graded in `work`: {"handlers": path,
    "report": path}, or None when they cannot be. They are the package's
    own files, not a submission's."""
    with _runtime_lock:
        if work not in _runtime_objects:
            folder, objects = runtime_folder(), {}
            target = os.path.join(work, "fault-runtime")
            os.makedirs(target, exist_ok=True)
            for key, sources in (("handlers", (HANDLERS,)), ("report", REPORT_SOURCES)):
                objects[key] = os.path.join(target, key + ".o")
                if not folder or not _compile(sources, folder, objects[key]):
                    objects = {}
                    break
            _runtime_objects[work] = objects or None
        return _runtime_objects[work]


# A program with the memory checks that says how much address space it has
# once started: ASan reserves its shadow of all memory and its allocator's
# space as it starts (terabytes, nearly all never used), and its stack for
# the locals of functions that have returned as a function first has one.
PROBE = r"""
#include <cstdio>
#include <cstring>
static int first(const volatile int *cells) { return cells[0]; }
int main() {
    volatile int cells[4] = {1, 2, 3, 4};
    char line[256];
    std::FILE *status = std::fopen("/proc/self/status", "r");
    while (status && std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "VmSize:", 7) == 0)
            std::printf("%s", line + 7);
    }
    return first(cells) == 1 ? 0 : 1;
}
"""

_reserved_lock = threading.Lock()
_reserved = []  # once known: [megabytes, or None]


def address_space_reserved_mb():
    """The address space (MB) a program with the memory checks holds as it
    starts, or None where the memory checks cannot be built here (the
    checked build then has the others alone)."""
    with _reserved_lock:
        if not _reserved:
            _reserved.append(_probe_reserved_mb() if builds.memory_checks() else None)
        return _reserved[0]


def _probe_reserved_mb():
    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "probe")
        done = subprocess.run([builds.COMPILER] + builds.GRADED + builds.checks(True) +
                              ["-x", "c++", "-", "-o", program] + builds.address_link(),
                              input=PROBE.encode(), stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        if done.returncode != 0:
            return None
        done = subprocess.run([program], env={"ASAN_OPTIONS": address_options(sandbox.Limits())},
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        m = re.match(r"\s*(\d+) kB", done.stdout)
        return -(-int(m.group(1)) // 1024) if done.returncode == 0 and m else None


def address_options(limits):
    """ASAN_OPTIONS for a checked run under `limits`."""
    return ":".join([
        "halt_on_error=1",
        "detect_leaks=0",  # memory never freed changes no picture
        "detect_stack_use_after_return=1",
        "symbolize=0",  # addr2line names the places, in the sandbox
        # The report's own handlers name a null pointer, the stack
        # overflowing, abort(), a failed assert and an exception nothing
        # caught, as in the graded build: ASan installs none of its own.
        "handle_segv=0", "handle_sigbus=0", "handle_sigfpe=0", "handle_sigill=0",
        "handle_abort=0",
        # The memory limit: a block larger than the graded run could have is
        # refused (malloc gives null; new ends the run, where the graded
        # run's would throw std::bad_alloc), and the whole, with ASan's
        # redzones, shadow and quarantine of freed memory, may take twice
        # the graded run's (ASan looks ten times a second). A run ended so
        # is reported by no one: it is no fault of the program's.
        "allocator_may_return_null=1",
        "max_allocation_size_mb=%d" % limits.memory_mb,
        "quarantine_size_mb=%d" % min(256, limits.memory_mb // 4),
        "hard_rss_limit_mb=%d" % (2 * limits.memory_mb),
    ])


def checked_limits(limits, reserved_mb):
    """A checked run's limits: the graded run's, the address space raised by
    what ASan reserves (`reserved_mb`; None: no ASan) and by the room its
    checks take (address_options), which ASan's own limits bound."""
    if reserved_mb is None:
        return limits
    raised = copy.copy(limits)
    raised.address_space_mb = reserved_mb + 2 * limits.memory_mb
    return raised


def build_checked(setup, slot, slot_dir, sources, program_out, messages_out, memory):
    """Builds the submission (its source files, as the sandbox sees them)
    with the checks (the memory checks too when `memory`) into
    `program_out`; True when it built."""
    runtime = runtime_objects(setup.work)
    if runtime is None:
        return False
    inside = sandbox.seen_as(slot_dir)
    os.makedirs(os.path.join(slot_dir, "checks"), exist_ok=True)
    handlers = []
    for key in ("handlers", "report"):
        shutil.copyfile(runtime[key], os.path.join(slot_dir, "checks", key + ".o"))
        handlers.append("%s/checks/%s.o" % (inside, key))
    commands = builds.checked_commands(inside + "/checked", sources, inside + "/checks", handlers,
                                       setup.compile_flags, memory)
    # One run of the sandbox for all of it: each start of one costs more
    # than compiling a student's file.
    with open(os.path.join(slot_dir, "checks", "build.sh"), "w") as f:
        f.write("set -e\n" + "".join(" ".join(shlex.quote(a) for a in c) + "\n" for c in commands))
    sandbox.give(os.path.join(slot_dir, "checks"), slot)
    with open(messages_out, "wb") as messages:
        outcome = sandbox.run(slot, slot_dir, ["sh", inside + "/checks/build.sh"], setup.build_limits,
                              read_only=[setup.package_bind] if setup.package_bind else [],
                              stdout=messages, stderr=subprocess.STDOUT)
    if outcome.timed_out or outcome.exit_code != 0:
        return False
    built = os.path.join(slot_dir, "checked")
    if not os.path.isfile(built) or os.path.islink(built):
        return False
    shutil.copyfile(built, program_out, follow_symlinks=False)
    os.chmod(program_out, 0o755)
    return True


def _addresses(text):
    return [a for a in text.split() if re.fullmatch(r"[0-9a-f]{1,16}", a)][:MAX_FRAMES]


def read_report(path, owner):
    """The run's report as (kind, place or None, [addresses], stories), or
    None; `stories` holds the addresses of the calls that made and freed
    the memory of a memory fault ({"made": [...], "freed": [...]}). It is
    the run's own file, read only when it is a plain file of its user."""
    data = sandbox.read_runs_file(path, 16384, owner)
    if data is None:
        return None
    text = data.decode("utf-8", "replace")
    kind, place, addresses, stories = None, None, [], {}
    for line in text.splitlines():
        word, _, rest = line.partition(" ")
        if word == "kind" and kind is None:
            kind = rest.strip()[:MAX_KIND]
        elif word == "at" and place is None:
            m = re.match(r"^(.*) (\d+) (\d+)$", rest)
            if m:
                place = (m.group(1), int(m.group(2)), int(m.group(3)))
        elif word == "frames" and not addresses:
            addresses = _addresses(rest)
        elif word in ("made", "freed") and word not in stories:
            stories[word] = _addresses(rest)
    return (kind, place, addresses, stories) if kind else None


def short_name(name):
    """A function's name without its parameters, nor a template's return
    type: "Scene::draw(int) const" -> "Scene::draw", "int halve<int>(int,
    int)" -> "halve<int>"."""
    depth, start, end = 0, 0, len(name)
    for i, c in enumerate(name):
        before = name[:i]
        operator = re.search(r"\boperator[<>=-]*$", before) is not None
        if (c == "<" and not operator) or c == "{":
            depth += 1
        elif ((c == ">" and not operator) or c == "}") and depth > 0:
            depth -= 1
        elif c == " " and depth == 0 and not before.endswith("operator"):
            start = i + 1
        elif c == "(" and depth == 0 and i > 0 and not before.endswith("operator"):
            end = i
            break
    return name[start:end]


def student_file(path, prefix):
    """The name of a submission's file as the student knows it, or None
    when the path is not one of theirs."""
    if path.startswith(prefix) and ".." not in path[len(prefix):].split("/"):
        return path[len(prefix):]
    return None


def parse_addr2line_groups(text, prefix):
    """The student's places from `addr2line -a -f -i -C` output, one list
    for each address it was given (innermost first, where a call was
    inlined into another): [[{function, file, line, column}]]."""
    groups = []
    lines = text.splitlines()
    i = 0
    while i < len(lines):
        if re.fullmatch(r"0x[0-9a-f]+", lines[i].strip()):
            groups.append([])
            i += 1
            continue
        if i + 1 >= len(lines):
            break
        function, where = lines[i].strip(), lines[i + 1].strip()
        i += 2
        m = re.match(r"^(.*):(\d+)(?: \(discriminator \d+\))?$", where)
        if not m or m.group(2) == "0":
            continue
        file = student_file(m.group(1), prefix)
        if file is None:
            continue
        if not groups:
            groups.append([])
        groups[-1].append({"function": short_name(function) if function != "??" else None,
                           "file": file, "line": int(m.group(2)), "column": 0})
    return groups


def parse_addr2line(text, prefix):
    """The student's frames from `addr2line -a -f -i -C` output, innermost
    first: [{function, file, line, column}]."""
    return [place for group in parse_addr2line_groups(text, prefix) for place in group]


def where(place):
    text = "%s:%d" % (place["file"], place["line"])
    return text + (":%d" % place["column"] if place["column"] else "")


def fault_text(kind, places):
    """The one line: "KIND, in f at a.cpp:3:12, called from main at
    main.cpp:4". A run of calls from one place (recursion) is written once."""
    parts = [kind]
    for i, place in enumerate(places):
        if i > 0 and places[i - 1] == place:
            if not parts[-1].endswith("(again and again)"):
                parts[-1] += " (again and again)"
            continue
        name = place["function"] + " " if place["function"] else ""
        if i == 0:
            parts.append("%sat %s" % ("in " + name if name else "", where(place)))
        else:
            parts.append("called from %sat %s" % (name, where(place)))
    text = ", ".join(parts)
    return text if len(text) <= MAX_TEXT else text[:MAX_TEXT - 3] + "..."


def plain_kind(kind, output):
    """The kind, with what the program's own last words tell: the assert
    that failed, the exception nothing caught."""
    if kind.startswith("abort()"):
        m = re.search(r"Assertion [`'](.{1,200}?)' failed", output)
        if m:
            return "assert(%s) failed" % m.group(1)
        m = re.search(r"terminate called after throwing an instance of '(.{1,120}?)'"
                      r"(?:\s+what\(\):\s+(.{0,160}))?", output)
        if m:
            what = (m.group(2) or "").strip()
            return "an exception nothing caught: %s%s" % (m.group(1), " (%s)" % what if what else "")
    return kind


def with_story(kind, stories):
    """The kind with where its memory was made and freed: each marker
    ("{made}") becomes " at FILE:LINE", the first of the student's places
    among those calls (`stories`: {"made": [places]}), or nothing."""
    for marker, key in STORY_MARKERS:
        places = stories.get(key) or []
        kind = kind.replace(marker, " at %s:%d" % (places[0]["file"], places[0]["line"])
                            if places else "")
    return kind


def name_places(slot, slot_dir, report, program, folder, limits):
    """The places of a run's report: the check's own place first, then the
    calls, as the student's files and lines; and the places of its stories
    ({"made": [places], "freed": [places]}). addr2line reads `program` (the
    checked build, copied into a fresh slot: the run may have changed its
    own copy) in the sandbox, once for all of them; what it writes goes to
    `folder`, out of the run's reach."""
    kind, place, addresses, stories = report
    inside = sandbox.seen_as(slot_dir)
    prefix = inside + "/src/"
    asked = [("frames", a) for a in addresses]
    asked += [(key, a) for key, _ in sorted(stories.items()) for a in stories[key]]
    named = {key: [] for key, _ in asked}
    if asked:
        sandbox.prepare_slot(slot_dir, slot)
        shutil.copyfile(program, os.path.join(slot_dir, "program"))
        sandbox.give(os.path.join(slot_dir, "program"), slot)
        path = os.path.join(folder, ".frames.txt")
        with open(path, "wb") as out:
            sandbox.run(slot, slot_dir,
                        ["addr2line", "-a", "-f", "-i", "-C", "-e", inside + "/program"] +
                        ["0x" + a for _, a in asked], limits, stdout=out, stderr=subprocess.DEVNULL)
        with open(path, "rb") as f:
            groups = parse_addr2line_groups(f.read(1 << 20).decode("utf-8", "replace"), prefix)
        os.remove(path)
        if len(groups) == len(asked):
            for (key, _), group in zip(asked, groups):
                named[key] += group
    story_places = {key: named.get(key, []) for key in stories}
    return with_check_place(named.get("frames", []), place, prefix), story_places


def with_check_place(places, place, prefix):
    """The frames with a failed check's own place (file, line, column) in
    front: it is exact, its column too, where the first frame (the function
    it lies in) has only the line."""
    file = student_file(place[0], prefix) if place else None
    if file is None:
        return places
    first = places[0] if places else None
    return [{"function": first["function"] if first else None, "file": file,
             "line": place[1], "column": place[2]}] + places[1:]


def busy_text(places):
    """Where a program stopped at its time limit was busy: "still running
    in spin at main.cpp:12, called from main at main.cpp:30" (lines only),
    or None when no place is the student's."""
    if not places:
        return None
    return "still running " + fault_text("", [dict(p, column=0) for p in places]).lstrip(", ")


def busy_place(slot, slot_dir, report, program, folder, limits):
    """The graded run's report (read_report) of a run stopped at its time
    limit, as busy_text: `program` is the graded build. None for any other
    report."""
    if report is None or report[0] != STILL_RUNNING:
        return None
    return busy_text(name_places(slot, slot_dir, report, program, folder, limits)[0])


def run_checked(setup, slot, slot_dir, program, script_path, folder, reserved_mb):
    """Replays a script through the checked build `program` (with the
    memory checks unless `reserved_mb`, what they reserve, is None); the
    fault it stopped at, in one line without its verdict, or None when it
    ran to its end."""
    sandbox.prepare_slot(slot_dir, slot)
    for name, source in (("program", program), ("script.scr", script_path)):
        shutil.copyfile(source, os.path.join(slot_dir, name))
        sandbox.give(os.path.join(slot_dir, name), slot)
    os.chmod(os.path.join(slot_dir, "program"), 0o755)
    inside = sandbox.seen_as(slot_dir)
    env = {
        "DOVRA_REPLAY": inside + "/script.scr",
        "DOVRA_REPLAY_PICTURE": inside + "/picture.png",
        "DOVRA_FAULT_REPORT": inside + "/" + REPORT,
    }
    if reserved_mb is not None:
        env["ASAN_OPTIONS"] = address_options(setup.limits)
    output_path = os.path.join(folder, ".checked-output.txt")
    with open(output_path, "wb") as output:
        sandbox.run(slot, slot_dir, [inside + "/program"],
                    checked_limits(setup.limits, reserved_mb),
                    read_only=[setup.package_bind] if setup.package_bind else [],
                    env=env, stdout=output, stderr=subprocess.STDOUT)
    with open(output_path, "rb") as f:
        said = f.read(65536).decode("utf-8", "replace")
    os.remove(output_path)
    report = read_report(os.path.join(slot_dir, REPORT), sandbox.FIRST_ID + slot)
    if report is None or report[0] == STILL_RUNNING:
        return None  # it ran to its end, or only met its time limit
    places, stories = name_places(slot, slot_dir, report, program, folder, setup.build_limits)
    return fault_text(with_story(plain_kind(report[0], said), stories), places)


def name_faults(setup, slot, slot_dir, folder, record, place_sources):
    """Adds to each result of `record` worth a second look the fault the
    checked build stops at, if it stops: result["fault"], one line. The
    verdict stays; a run that gave a picture gets the fault as a note.
    `place_sources(slot_dir)` puts the submission's files in the slot and
    names them as the sandbox sees them."""
    looked_at = [r for r in record["scripts"] if worth_a_look(r)]
    if not looked_at:
        return
    sandbox.prepare_slot(slot_dir, slot)
    sources = place_sources(slot_dir)
    program = os.path.join(folder, "checked")
    messages = os.path.join(folder, "checked-build.txt")
    reserved_mb = address_space_reserved_mb()
    try:
        if not sources or not build_checked(setup, slot, slot_dir, sources, program, messages,
                                            reserved_mb is not None):
            return
        scripts = dict(setup.scripts)
        for result in looked_at:
            text = run_checked(setup, slot, slot_dir, program, scripts[result["script"]], folder,
                               reserved_mb)
            if text:
                result["fault"] = ("stopped: " if result["result"] == "no picture"
                                   else "built with checks, it stops: ") + text
    finally:
        for path in (program, messages):
            if os.path.exists(path):
                os.remove(path)
