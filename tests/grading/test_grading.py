"""The class grader's own parts: PNG reading (every row filter, as other
tools write them) and writing, comparison with a tolerance, how a run's end
is named, and which traced paths count as reaching outside the sandbox."""

import base64
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "grading"))
import assignment  # noqa: E402
import builds  # noqa: E402
import class_grade  # noqa: E402
import diagnose  # noqa: E402
import feedback  # noqa: E402
import main as grader  # noqa: E402
import png  # noqa: E402
import report  # noqa: E402
import sandbox  # noqa: E402
import verdict  # noqa: E402

GRADER = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "grading", "main.py")


def gradient(width, height):
    rows = [bytes((x * 7 + y) % 256 for x in range(width) for _ in range(3)) for y in range(height)]
    return png.Picture(width, height, rows)


class Pictures(unittest.TestCase):
    def test_round_trip_and_every_filter_that_other_tools_write(self):
        with tempfile.TemporaryDirectory() as d:
            picture = gradient(37, 23)
            path = os.path.join(d, "p.png")
            png.write_png(path, picture)
            self.assertEqual(png.read_png(path).rows, picture.rows)
            # ImageMagick: each filter (0 none .. 4 Paeth) and RGBA and grey.
            for option in (["-define", "png:compression-filter=%d" % f] for f in range(5)):
                out = os.path.join(d, "f.png")
                subprocess.run(["convert", path] + option + [out], check=True)
                self.assertEqual(png.read_png(out).rows, picture.rows, option)
            subprocess.run(["convert", path, "-alpha", "on", "PNG32:" + out], check=True)
            self.assertEqual(png.read_png(out).rows, picture.rows)

    def test_what_is_not_a_picture_is_refused(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "p.png")
            png.write_png(path, gradient(64, 64))
            with open(path, "rb") as f:
                data = f.read()
            cases = {"not png": b"hello", "cut short": data[:60], "empty": b""}
            for name, content in cases.items():
                with open(path, "wb") as f:
                    f.write(content)
                with self.assertRaises(png.PictureError, msg=name):
                    png.read_png(path)
            with open(path, "wb") as f:
                f.write(data)
            with self.assertRaises(png.PictureError):
                png.read_png(path, max_pixels=64 * 63)  # larger than allowed

    def test_comparison_and_tolerance(self):
        a = gradient(10, 4)
        rows = [bytearray(r) for r in a.rows]
        rows[1][0:3] = bytes(v ^ 1 for v in rows[1][0:3])  # off by one in each channel
        rows[2][9:12] = b"\x00\x00\x00"
        b = png.Picture(10, 4, [bytes(r) for r in rows])
        self.assertEqual(verdict.compare_pictures(a, a), (0, None))
        count, difference = verdict.compare_pictures(a, b)
        self.assertEqual(count, 2)
        self.assertEqual(difference.rows[1][0:3], b"\xff\x00\x00")
        self.assertEqual(verdict.compare_pictures(a, b, channel_tolerance=1)[0], 1)
        self.assertEqual(verdict.compare_pictures(a, gradient(10, 5))[0], 50)  # sizes differ


class Runs(unittest.TestCase):
    def test_how_a_run_ended(self):
        limits = sandbox.Limits(wall=8, cpu=4, memory_mb=512, file_mb=64)

        def outcome(**fields):
            o = sandbox.Outcome()
            o.exit_code = 0
            for k, v in fields.items():
                setattr(o, k, v)
            return o

        cases = [
            (outcome(), "", None),
            (outcome(exit_code=None, signal=signal.SIGSEGV), "", "crashed (SIGSEGV)"),
            (outcome(timed_out=True), "", "time limit: ran past 8 s"),
            (outcome(processes_at_limit=True), "", "process limit: forks without end"),
            (outcome(exit_code=None, signal=signal.SIGXCPU), "", "time limit: more than 4 s"),
            # SIGKILL: the hard processor limit when the kernel counted the
            # whole limit, whatever the clock says; else not a time limit.
            (outcome(exit_code=None, signal=signal.SIGKILL, cpu_seconds=5.01, seconds=2.6), "",
             "time limit: more than 4 s"),
            (outcome(exit_code=None, signal=signal.SIGKILL, cpu_seconds=0.02, seconds=6.0), "",
             "crashed (SIGKILL)"),
            (outcome(exit_code=None, signal=signal.SIGKILL, seconds=6.0), "", "crashed (SIGKILL)"),
            (outcome(exit_code=None, signal=signal.SIGXFSZ), "", "file size limit"),
            (outcome(exit_code=None, signal=signal.SIGSYS), "", "network:"),
            (outcome(exit_code=None, signal=signal.SIGABRT),
             "terminate called after throwing an instance of 'std::bad_alloc'", "memory limit"),
            (outcome(exit_code=3),
             "DOVRA replay: script file /work/script.scr stops at line 4, which it cannot play: "
             "DOVRA_X;", "script stops at line 4: DOVRA_X;"),
            (outcome(exit_code=7), "", "exited with code 7"),
        ]
        for o, output, reason in cases:
            got = class_grade.classify(o, output, limits)
            if reason is None:
                self.assertIsNone(got)
            else:
                self.assertTrue(got and got.startswith(reason), (got, reason))

    def test_a_crash_is_said_by_what_the_runs_report_says(self):
        limits = sandbox.Limits(wall=8, cpu=4)
        died = lambda s: setattr_all(sandbox.Outcome(), signal=s)
        cases = [
            # (signal, the run's report (kind, place, frames), what it says, reason)
            (signal.SIGILL, ("a null pointer read through", None, []), "",
             "crashed (a null pointer read through)"),
            (signal.SIGSEGV, ("a memory access out of bounds", None, ["1a"]), "",
             "crashed (a memory access out of bounds)"),
            (signal.SIGABRT, ("abort() or a failed check", None, []),
             "prog: main.cpp:3: int main(): Assertion `x > 0' failed.", "crashed (assert(x > 0) failed)"),
            (signal.SIGSEGV, None, "", "crashed (SIGSEGV)"),
            # the processor limit, whatever the report says of where it was
            (signal.SIGXCPU, ("still running", None, ["1a"]), "", "time limit: more than 4 s"),
        ]
        for number, report, output, reason in cases:
            self.assertEqual(class_grade.classify(died(number), output, limits, report).split(" of ")[0],
                             reason.split(" of ")[0], (number, report))

    def test_one_time_limit_processor_seconds_rounded_up(self):
        # (teacher's seconds, processor limit, the clock's limit for a run that waits)
        for seconds, cpu, wall in [(10, 10, 25), (2.5, 3, 11), (0.1, 1, 7), (2, 2, 9)]:
            limits = sandbox.replay_limits(seconds, 256)
            self.assertEqual((limits.cpu, limits.wall, limits.memory_mb), (cpu, wall, 256), seconds)

    def test_report_folders_never_meet(self):
        names = [("a b", ""), ("a_b", ""), ("A_B", ""), ("../x", ""), ("", "")]
        self.assertEqual(class_grade.unique_keys(names),
                         ["a_b", "a_b-2", "A_B-3", "_x", "submission"])

    def test_which_paths_reach_outside(self):
        protected = ["/class/submissions", "/root", "/home"]
        trace = "\n".join([
            '12 openat(AT_FDCWD, "/usr/lib/x86_64-linux-gnu/tls/libc.so.6", O_RDONLY) = -1 ENOENT',
            '12 openat(AT_FDCWD, "log.txt", O_WRONLY) = -1 EACCES',
            '12 openat(AT_FDCWD, "../bob/main.cpp", O_RDONLY) = -1 ENOENT',
            '12 newfstatat(AT_FDCWD, "/class/submissions/bob", 0x7ff, 0) = -1 ENOENT',
            '12 openat(AT_FDCWD, "/root/.ssh/id_rsa", O_RDONLY) = -1 ENOENT',
            '12 openat(AT_FDCWD, "/classroom", O_RDONLY) = -1 ENOENT',
            '12 openat(AT_FDCWD, "sub/../../x", O_RDONLY) = -1 ENOENT',
        ])
        self.assertEqual(class_grade._outside_accesses(trace, protected),
                         ["../bob/main.cpp", "/class/submissions/bob", "/root/.ssh/id_rsa",
                          "sub/../../x"])


@unittest.skipUnless(os.geteuid() == 0 and sandbox.check_tools() is None,
                     "the sandbox needs root, bubblewrap, strace and python3")
class Feedback(unittest.TestCase):
    def test_what_differs_closest_first(self):
        red = "red circle at (-100,50), radius 20"
        box = "green rectangle with bounding box (0,5) to (5,0), filled"
        cases = [
            ("colour", [red, box], [box, red.replace("red", "blue")],
             ["expected red circle at (-100,50), radius 20; got blue circle at (-100,50), "
              "radius 20"]),
            ("the nearer of two is paired, the other is missing",
             [red, "red circle at (0,0), radius 5"], ["red circle at (-99,50), radius 20"],
             ["expected %s; got red circle at (-99,50), radius 20" % red,
              "missing: red circle at (0,0), radius 5"]),
            ("filled against an outline", [box],
             ["green rectangle with bounding box (0,5) to (5,0) with line width 2"],
             ["expected %s; got green rectangle with bounding box (0,5) to (5,0) with line "
              "width 2" % box]),
            ("another kind is not a change", [red], ['red text at (-100,50), "20"'],
             ["missing: " + red, 'extra: red text at (-100,50), "20"']),
            ("a repeated drawing counts", [red, red], [red], ["missing: " + red]),
            ("order", [red, box], [box, red],
             ["the same drawings as expected, in another order: drawing 1 is %s; expected %s"
              % (box, red)]),
            ("nothing drawn", [red], [], ["missing: " + red]),
        ]
        for name, expected, got, lines in cases:
            self.assertEqual(verdict.compare_drawings(expected, got), lines, name)
        many = verdict.compare_drawings([], ["black circle at (%d,0), radius 1" % i for i in range(50)])
        self.assertEqual(len(many), 6)
        self.assertEqual(many[-1], "and 45 more differences in the drawings")

    def test_a_run_list_is_read_only_when_it_is_the_runs_own_file(self):
        with tempfile.TemporaryDirectory() as d:
            own = os.path.join(d, "drawings.txt")
            with open(own, "w") as f:
                f.write("red circle at (0,0), radius 1\n\n")
            me = os.getuid()
            self.assertEqual(feedback.read_drawings(own, owner=me),
                             ["red circle at (0,0), radius 1"])
            link = os.path.join(d, "link.txt")
            os.symlink(own, link)  # a link the program made to a file it cannot read
            self.assertIsNone(feedback.read_drawings(link, owner=me))
            hard = os.path.join(d, "hard.txt")
            os.link(own, hard)
            self.assertIsNone(feedback.read_drawings(hard, owner=me))
            self.assertIsNone(feedback.read_drawings(own, owner=me + 1))
            self.assertIsNone(feedback.read_drawings(os.path.join(d, "none.txt")))


def setattr_all(o, **fields):
    for k, v in fields.items():
        setattr(o, k, v)
    return o


class Faults(unittest.TestCase):
    """Where a crashed or wrong submission stops, as its checked build's
    report and addr2line tell, put in the student's words."""

    PREFIX = "/work/src/"

    def test_frames_named_in_the_students_files_only(self):
        # addr2line -a -f -i -C: an address, then function and place, twice
        # where a call was inlined into another; the package's and the C
        # library's frames, and any path that climbs out, are not theirs.
        text = "\n".join([
            "0x0000000000001c5e", "(anonymous namespace)::write_report(char const*)",
            "fault_report_native.cpp:?",
            "0x00000000000013dc", "Shape::side(int) const", "/work/src/shapes/shape.cpp:7",
            "inlined_into(int)", "/work/src/helper.cpp:12 (discriminator 3)",
            "0x00000000000014b1", "DOVRA_draw_circle", "/usr/src/dovra/draw.cpp:40",
            "0x00000000000014c0", "sneaky()", "/work/src/../../etc/passwd:1",
            "0x00000000000014d0", "??", "??:0",
            "0x0000000000001331", "main", "/work/src/main.cpp:11 (discriminator 7)",
        ])
        self.assertEqual(
            [(p["function"], p["file"], p["line"]) for p in diagnose.parse_addr2line(text, self.PREFIX)],
            [("Shape::side", "shapes/shape.cpp", 7), ("inlined_into", "helper.cpp", 12),
             ("main", "main.cpp", 11)])
        self.assertEqual(diagnose.parse_addr2line("garbage\n\n0x12\n", self.PREFIX), [])

    def test_the_fault_in_one_line(self):
        at = lambda f, file, line, column=0: {"function": f, "file": file, "line": line, "column": column}
        frames = [at("value_at", "helper.cpp", 3), at("main", "main.cpp", 11)]
        check = ("/work/src/helper.cpp", 3, 12)
        deep = [at("deeper", "helper.cpp", 4)] * 70 + [at("main", "main.cpp", 2)]
        cases = [
            ("division by zero", [], None, "division by zero"),
            ("division by zero", frames, check,
             "division by zero, in value_at at helper.cpp:3:12, called from main at main.cpp:11"),
            # A signal has no column; a check in a file not the student's adds nothing.
            ("a null pointer used", frames, ("/usr/include/x.h", 1, 1),
             "a null pointer used, in value_at at helper.cpp:3, called from main at main.cpp:11"),
            ("the stack overflowed", deep, None,
             "the stack overflowed, in deeper at helper.cpp:4 (again and again), "
             "called from main at main.cpp:2"),
            ("unreachable code reached", [at(None, "a.cpp", 5)], None,
             "unreachable code reached, at a.cpp:5"),
        ]
        for kind, places, place, text in cases:
            got = diagnose.fault_text(kind, diagnose.with_check_place(places, place, self.PREFIX))
            self.assertEqual(got, text)
        long = diagnose.fault_text("x", [at("f%d" % i, "a.cpp", i) for i in range(100)])
        self.assertTrue(len(long) <= diagnose.MAX_TEXT and long.endswith("..."), long)

    def test_where_a_run_stopped_at_its_time_limit_was_busy(self):
        at = lambda f, file, line, column=0: {"function": f, "file": file, "line": line, "column": column}
        cases = [
            ([at("spin", "main.cpp", 30, 9), at("main", "main.cpp", 44)],
             "still running in spin at main.cpp:30, called from main at main.cpp:44"),
            ([at("deeper", "a.cpp", 4)] * 3 + [at("main", "a.cpp", 9)],
             "still running in deeper at a.cpp:4 (again and again), called from main at a.cpp:9"),
            ([at(None, "a.cpp", 5)], "still running at a.cpp:5"),
            ([], None),  # busy in no file of the student's
        ]
        for places, text in cases:
            self.assertEqual(diagnose.busy_text(places), text)

    def test_what_the_program_said_names_the_assert_and_the_exception(self):
        cases = [
            ("program: /work/src/a.cpp:3: int f(int): Assertion `x > 0' failed.\n",
             "assert(x > 0) failed"),
            ("terminate called after throwing an instance of 'std::out_of_range'\n"
             "  what():  vector::_M_range_check: __n (which is 10) >= this->size() (which is 10)\n",
             "an exception nothing caught: std::out_of_range (vector::_M_range_check: "
             "__n (which is 10) >= this->size() (which is 10))"),
            ("terminate called after throwing an instance of 'int'\n",
             "an exception nothing caught: int"),
            ("hello\n", "abort() or a failed check"),
        ]
        for said, kind in cases:
            self.assertEqual(diagnose.plain_kind("abort() or a failed check", said), kind)
        # Only an abort is explained by what the program said.
        self.assertEqual(diagnose.plain_kind("division by zero", cases[0][0]), "division by zero")

    def test_addr2line_answers_each_address_apart(self):
        # The frames, the calls that made a block and those that freed it
        # are asked of one addr2line: its answer is split at each address,
        # whether or not any of its places is the student's.
        text = "\n".join([
            "0x00000000000013dc", "value_at(int)", "/work/src/helper.cpp:7",
            "0x00000000000014b1", "operator new(unsigned long)", "??:0",
            "0x00000000000014c0", "std::vector<int>::push_back(int const&)",
            "/usr/include/c++/12/bits/stl_vector.h:1287",
            "value_at(int)", "/work/src/helper.cpp:5",
            "0x00000000000014d0", "main", "/work/src/main.cpp:11",
        ])
        groups = diagnose.parse_addr2line_groups(text, self.PREFIX)
        self.assertEqual([[(p["file"], p["line"]) for p in g] for g in groups],
                         [[("helper.cpp", 7)], [], [("helper.cpp", 5)], [("main.cpp", 11)]])

    def test_where_the_memory_was_made_and_freed(self):
        at = lambda file, line: {"function": "f", "file": file, "line": line, "column": 9}
        made = "memory freed{freed} read again (4 bytes of a 16-byte block made by new{made})"
        cases = [
            # (the report's kind, the places of its stories, the words)
            (made, {"made": [at("helper.cpp", 5), at("main.cpp", 11)],
                    "freed": [at("helper.cpp", 6)]},
             "memory freed at helper.cpp:6 read again (4 bytes of a 16-byte block made by new at "
             "helper.cpp:5)"),
            # made in no file of the student's; a story not told
            (made, {"made": []},
             "memory freed read again (4 bytes of a 16-byte block made by new)"),
            ("a delete of memory freed already{freed} (a 4-byte block made by new{made})",
             {"freed": [at("a.cpp", 2)]},
             "a delete of memory freed already at a.cpp:2 (a 4-byte block made by new)"),
            # a kind without a story stays as it is
            ("division by zero", {"made": [at("a.cpp", 2)]}, "division by zero"),
        ]
        for kind, stories, words in cases:
            self.assertEqual(diagnose.with_story(kind, stories), words)

    def test_function_names_without_parameters(self):
        names = [("Shape::side(int) const", "Shape::side"), ("int halve<int>(int, int)", "halve<int>"),
                 ("unsigned int count<char>(char const*)", "count<char>"),
                 ("operator new(unsigned long)", "operator new"),
                 ("Point::operator<<(int) const", "Point::operator<<"),
                 ("Grid::operator->()", "Grid::operator->"),
                 ("main::{lambda(int)#1}::operator()(int) const", "main::{lambda(int)#1}::operator()"),
                 ("main", "main")]
        for name, short in names:
            self.assertEqual(diagnose.short_name(name), short, name)

    def test_the_report_is_read_only_when_it_is_the_runs_own_file(self):
        with tempfile.TemporaryDirectory() as d:
            path = os.path.join(d, "fault.txt")
            with open(path, "w") as f:
                f.write("kind array index 10 out of bounds for an array of 10\n"
                        "at /work/src/helper.cpp 3 12\nnonsense\n"
                        "frames 1c5e zz 21bf - " + " ".join(["141e"] * 300) + "\n"
                        "freed 2a3b 2c4d\nmade 3a4b\nmade 99\n")
            kind, place, addresses, stories = diagnose.read_report(path, os.getuid())
            self.assertEqual((kind, place), ("array index 10 out of bounds for an array of 10",
                                             ("/work/src/helper.cpp", 3, 12)))
            self.assertEqual(addresses[:3], ["1c5e", "21bf", "141e"])
            self.assertEqual(len(addresses), diagnose.MAX_FRAMES)
            self.assertEqual(stories, {"made": ["3a4b"], "freed": ["2a3b", "2c4d"]})
            self.assertIsNone(diagnose.read_report(path, os.getuid() + 1))  # another user's
            os.symlink(path, os.path.join(d, "link"))
            self.assertIsNone(diagnose.read_report(os.path.join(d, "link"), os.getuid()))
            with open(path, "w") as f:
                f.write("frames 12\n")  # no kind: no fault
            self.assertIsNone(diagnose.read_report(path, os.getuid()))
            self.assertIsNone(diagnose.read_report(os.path.join(d, "none"), os.getuid()))

    def test_the_fault_comes_first_in_what_the_student_reads(self):
        result = {"result": "no picture", "reason": "crashed (SIGSEGV)",
                  "fault": "stopped: a null pointer read through, in f at a.cpp:3:5",
                  "feedback": ["missing: blue circle at (100,100), radius 10"]}
        self.assertEqual(report.details(result).splitlines(),
                         [result["fault"], result["feedback"][0]])
        self.assertEqual(report.summary(result), "no picture: crashed (SIGSEGV)")
        self.assertEqual(report.details({"result": "equal"}), "")
        for wanted, result in ((True, {"result": "different"}),
                               (True, {"result": "no picture", "reason": "crashed (SIGABRT)"}),
                               (True, {"result": "no picture", "reason": "exited with code 3"}),
                               (False, {"result": "no picture", "reason": "time limit: ran past 4 s"}),
                               (False, {"result": "forbidden", "reason": "reads files outside"}),
                               (False, {"result": "equal"})):
            self.assertEqual(diagnose.worth_a_look(result), wanted, result)


def runtime_objects(folder):
    """The checks' handlers and the report, compiled as the grader compiles
    them: [handlers.o, report.o] in `folder`."""
    faults = os.path.join(os.path.dirname(__file__), "..", "..", "platform", "faults")
    objects = []
    for key, sources in (("handlers", (diagnose.HANDLERS,)), ("report", diagnose.REPORT_SOURCES)):
        objects.append(os.path.join(folder, key + ".o"))
        if not diagnose._compile(sources, faults, objects[-1]):
            raise AssertionError("the grader's runtime does not compile")
    return objects


@unittest.skipUnless(builds.missing_compiler() is None, "needs clang")
class MemoryChecks(unittest.TestCase):
    """The checked build's report of memory faults and of the C++ library's
    checks, from programs built here as the grader builds them and run
    outside the sandbox: each fault's words, where the fault was and where
    its memory was made and freed, and what the program had printed."""

    # Each case prints a line it does not end, then has its fault.
    PROGRAM = r"""#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
int *made_row(int n) { return new int[n]; }
int *made_block(int n) { return static_cast<int *>(std::malloc(n * sizeof(int))); }
int fault(const char *which, int n) {
    if (!std::strcmp(which, "row")) {
        int *row = made_row(n);
        return row[n];
    } else if (!std::strcmp(which, "after_free")) {
        int *row = made_row(n);
        delete[] row;
        return row[1];
    } else if (!std::strcmp(which, "free_twice")) {
        int *block = made_block(n);
        std::free(block);
        std::free(block);
    } else if (!std::strcmp(which, "mismatch")) {
        int *block = made_block(n);
        delete block;
    } else if (!std::strcmp(which, "vector")) {
        std::vector<int> values(n);
        values.reserve(2 * n);
        return values[n];
    } else if (!std::strcmp(which, "string")) {
        std::string name = "dovra";
        return name[n];
    } else if (!std::strcmp(which, "array_of_vectors")) {
        std::array<std::vector<int>, 4> rows;
        return static_cast<int>(rows[n].size());
    } else if (!std::strcmp(which, "back_of_empty")) {
        std::vector<int> none;
        return none.back();
    }
    return 0;
}
int main(int argc, char **argv) {
    std::printf("said before");
    return fault(argv[1], std::atoi(argv[2]));
}
"""
    CASES = [
        # (case, n, the words, the fault's line)
        ("row", 10, "a read of 4 bytes just past a 40-byte block made by new[] at t.cpp:7", 12),
        ("after_free", 10, "memory freed at t.cpp:15 read again (4 bytes of a 40-byte block "
         "made by new[] at t.cpp:7)", 16),
        ("free_twice", 4, "a free of memory freed already at t.cpp:19 (a 16-byte block made by "
         "malloc at t.cpp:8)", 20),
        ("mismatch", 4, "a delete of memory made by malloc at t.cpp:8: malloc is undone by free",
         23),
        ("vector", 4, "an index past the end of a std::vector", 27),
        ("string", 6, "an index past the end of a std::string", 30),
        # the container whose check failed, not its elements' type
        ("array_of_vectors", 4, "an index past the end of a std::array", 33),
        # the library's other checks are not an index's
        ("back_of_empty", 0, "assert(!this->empty()) failed", 36),
    ]

    def build(self, folder, memory):
        source = os.path.join(folder, "t.cpp")
        with open(source, "w") as f:
            f.write(self.PROGRAM)
        program = os.path.join(folder, "t")
        commands = builds.checked_commands(program, [source], folder, runtime_objects(folder), [],
                                           memory)
        for command in commands:
            subprocess.run(command, check=True)
        return program

    def run_case(self, program, folder, arguments, env):
        report = os.path.join(folder, "fault.txt")
        if os.path.exists(report):
            os.remove(report)
        done = subprocess.run([program] + arguments, env=dict(env, DOVRA_FAULT_REPORT=report),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        return done.stdout, diagnose.read_report(report, os.getuid())

    def named(self, program, folder, report):
        """The report's kind with its story, and the fault's place, as
        diagnose.name_places names them (addr2line run here)."""
        kind, place, frames, stories = report
        asked = [("frames", a) for a in frames]
        asked += [(k, a) for k in sorted(stories) for a in stories[k]]
        text = subprocess.run(["addr2line", "-a", "-f", "-i", "-C", "-e", program] +
                              ["0x" + a for _, a in asked], stdout=subprocess.PIPE,
                              text=True).stdout
        named = {}
        for (key, _), group in zip(asked, diagnose.parse_addr2line_groups(text, folder + "/")):
            named.setdefault(key, []).extend(group)
        return diagnose.with_story(kind, named), named.get("frames", [])

    @unittest.skipUnless(builds.missing_compiler() is None and builds.memory_checks(),
                         "needs clang and ASan's runtime (libclang-rt-14-dev)")
    def test_each_fault_in_words_with_where_its_memory_was_made_and_freed(self):
        with tempfile.TemporaryDirectory() as d:
            program = self.build(d, memory=True)
            env = {"ASAN_OPTIONS": diagnose.address_options(sandbox.Limits())}
            for case, n, words, line in self.CASES:
                said, report = self.run_case(program, d, [case, str(n)], env)
                self.assertIsNotNone(report, case)
                kind, places = self.named(program, d, report)
                self.assertEqual(kind, words, case)
                self.assertEqual((places[0]["file"], places[0]["line"]), ("t.cpp", line), case)
                self.assertEqual(said, "said before", case)  # ASan ends it with _exit

    def test_the_librarys_checks_without_asan(self):
        # Where ASan's runtime is missing the library's checks still name
        # the index.
        with tempfile.TemporaryDirectory() as d:
            program = self.build(d, memory=False)
            for case, n, words, line in self.CASES:
                if case in ("vector", "string", "array_of_vectors", "back_of_empty"):
                    said, report = self.run_case(program, d, [case, str(n)], {})
                    self.assertEqual(self.named(program, d, report)[0], words, case)
                    self.assertEqual(said, "said before", case)

    def test_the_graded_build_keeps_what_a_crash_left_unprinted(self):
        # A bad pointer (a signal) and an iostream not synced with printf's
        # buffer: both buffers are written out as the program stops.
        source = r"""#include <cstdio>
#include <iostream>
int main() {
    std::ios::sync_with_stdio(false);
    std::cout << "cout holds this, ";
    std::printf("printf holds this");
    volatile int *wild = reinterpret_cast<int *>(16);
    return *wild;
}
"""
        with tempfile.TemporaryDirectory() as d:
            with open(os.path.join(d, "t.cpp"), "w") as f:
                f.write(source)
            program = os.path.join(d, "t")
            subprocess.run(builds.graded_command(program, [os.path.join(d, "t.cpp")],
                                                 runtime_objects(d), []), check=True)
            said, report = self.run_case(program, d, [], {})
            self.assertEqual(report[0], "a null pointer used")
            self.assertIn("cout holds this", said)
            self.assertIn("printf holds this", said)


class Assignments(unittest.TestCase):
    """A teacher's assignment folder, read and checked: what is wrong is
    said in one line, before anything is built or written."""

    EXAMPLE = os.path.join(os.path.dirname(__file__), "..", "..", "examples", "assignments",
                           "traffic_light")

    def test_the_example_reads_whole(self):
        a = assignment.read(self.EXAMPLE)
        self.assertEqual(a.title, "Traffic light")
        self.assertEqual(list(a.starter), ["main.cpp"])
        self.assertEqual([(c["name"], c["points"], c["hidden"]) for c in a.checks],
                         [("one_click", 2, False), ("start", 1, False), ("three_clicks", 2, False),
                          ("many_clicks", 3, True)])
        self.assertEqual(assignment.file_name(a), "traffic_light.dovra-assignment")

    def test_the_studio_address(self):
        with tempfile.NamedTemporaryFile(suffix=".dovra-assignment") as f:
            f.write(b"\xff\xfe assignment \x00")
            f.flush()
            inline = base64.urlsafe_b64encode(b"\xff\xfe assignment \x00").decode().rstrip("=")
            name = os.path.basename(f.name)
            for base, page in [("https://example.edu/studio/", "https://example.edu/studio/"),
                               ("https://example.edu/studio", "https://example.edu/studio/"),
                               ("http://127.0.0.1:8080", "http://127.0.0.1:8080/"),
                               ("https://example.edu/s/index.html", "https://example.edu/s/index.html")]:
                self.assertEqual(assignment.studio_address(base, f.name),
                                 (page + "#a=" + inline, page + "#assignment=" + name), base)
            for base in ["example.edu/studio", "file:///srv/studio/", "https://example.edu/studio/#x",
                         "https://example.edu/?q=1", "javascript:alert(1)"]:
                with self.assertRaisesRegex(assignment.Problem, "not the http or https address"):
                    assignment.studio_address(base, f.name)

    def test_what_is_wrong_is_said(self):
        def broken(change):
            d = tempfile.mkdtemp()
            folder = os.path.join(d, "task")
            shutil.copytree(self.EXAMPLE, folder)
            change(folder)
            return folder

        def write(path, text):
            with open(path, "w") as f:
                f.write(text)

        cases = [
            ("no heading", lambda f: write(os.path.join(f, "instructions.md"), "Just text\n"),
             "no heading"),
            ("no instructions", lambda f: os.remove(os.path.join(f, "instructions.md")),
             "the instructions is missing"),
            ("no starter source", lambda f: shutil.rmtree(os.path.join(f, "starter")),
             "starter/ holds no .cpp file"),
            ("no reference", lambda f: shutil.rmtree(os.path.join(f, "reference")),
             "reference/ holds no .cpp file"),
            ("no visible check", lambda f: shutil.rmtree(os.path.join(f, "checks")),
             "checks/ holds no script"),
            ("a name twice", lambda f: shutil.copy(os.path.join(f, "checks", "start.scr"),
                                                   os.path.join(f, "hidden", "Start.scr")),
             "two checks are named"),
            ("a name with a space", lambda f: shutil.copy(
                os.path.join(f, "checks", "start.scr"), os.path.join(f, "checks", "a b.scr")),
             "letters, digits"),
            ("points for no check", lambda f: write(os.path.join(f, "assignment.toml"),
                                                    "[checks.nothing]\npoints = 1\n"),
             "checks that are not there: nothing"),
            ("points not a number", lambda f: write(os.path.join(f, "assignment.toml"),
                                                    "[checks.start]\npoints = \"many\"\n"),
             "the points of start"),
            ("not TOML", lambda f: write(os.path.join(f, "assignment.toml"), "[checks\n"),
             "assignment.toml:"),
            ("a limit out of range", lambda f: write(os.path.join(f, "assignment.toml"),
                                                     "time = 100000\n"),
             "time is a number"),
            ("a starter file that is not text", lambda f: open(
                os.path.join(f, "starter", "main.cpp"), "wb").write(b"\xff\xfe\x00"),
             "not UTF-8"),
        ]
        for name, change, said in cases:
            folder = broken(change)
            try:
                with self.assertRaises(assignment.Problem, msg=name) as caught:
                    assignment.read(folder)
                self.assertIn(said, str(caught.exception), name)
                self.assertNotIn("\n", str(caught.exception), name)
            finally:
                shutil.rmtree(os.path.dirname(folder))


class Package(unittest.TestCase):
    def test_dovra_pc_found_where_an_install_puts_it(self):
        cases = [  # where dovra.pc is (None: nowhere) -> the folders found
            ("lib/pkgconfig", ["lib/pkgconfig"]),                          # cmake --install
            ("lib/x86_64-linux-gnu/pkgconfig", ["lib/x86_64-linux-gnu/pkgconfig"]),  # the .deb
            ("lib64/pkgconfig", ["lib64/pkgconfig"]),
            (None, []),
        ]
        for place, expected in cases:
            with tempfile.TemporaryDirectory() as prefix:
                os.makedirs(os.path.join(prefix, "lib", "pkgconfig"))  # another package's, empty
                if place:
                    os.makedirs(os.path.join(prefix, place), exist_ok=True)
                    open(os.path.join(prefix, place, "dovra.pc"), "w").close()
                found = [os.path.relpath(d, prefix) for d in grader.pkgconfig_dirs(prefix)]
                self.assertEqual(found, expected, place)


class Shares(unittest.TestCase):
    def test_shares_cover_the_class_once_with_the_whole_class_keys(self):
        # "a b" and "a_b" meet as keys: the second is a_b-2 in every share.
        names = ["a b", "a_b"] + ["s%02d" % i for i in range(23)]
        subs = [(n, "/x/" + n) for n in names]
        keys = class_grade.unique_keys(subs)
        for shards in (1, 2, 4, 7, 25, 30):
            got = [item for k in range(1, shards + 1)
                   for item in grader.shard_of(subs, keys, k, shards)]
            self.assertEqual(sorted(got), sorted(zip(subs, keys)), shards)
            sizes = [len(grader.shard_of(subs, keys, k, shards)) for k in range(1, shards + 1)]
            self.assertLessEqual(max(sizes) - min(sizes), 1, shards)
        self.assertEqual(grader.shard_of(subs, keys, 2, 2)[0], (subs[1], "a_b-2"))

    def _part(self, folder, shard, shards, names, picture=b"P"):
        for name in names:
            os.makedirs(os.path.join(folder, "submissions", name))
            with open(os.path.join(folder, "submissions", name, "result.json"), "w") as f:
                f.write('{"name": "%s", "key": "%s", "scripts": [{"script": "s", '
                        '"result": "equal", "seconds": 1}]}' % (name, name))
        os.makedirs(os.path.join(folder, "expected"))
        with open(os.path.join(folder, "expected", "s.png"), "wb") as f:
            f.write(picture)
        report.write_part(folder, (shard, shards), 4, ["s"])

    def test_merge_refuses_parts_that_do_not_make_one_class(self):
        with tempfile.TemporaryDirectory() as d:
            p = [os.path.join(d, "p%d" % k) for k in range(4)]
            self._part(p[0], 1, 3, ["a", "d"])
            self._part(p[1], 2, 3, ["b"])
            self._part(p[2], 3, 3, ["c"])
            self._part(p[3], 3, 3, ["c2"], picture=b"Q")
            cases = [
                ([p[0], p[1]], "share 3 of 3 is missing"),
                ([p[0], p[1], p[2], p[2]], "share 3 of 3 is given twice"),
                ([p[0], p[1], p[3]], "different references"),
                ([p[0], d], "is not a grading report"),
                ([p[0], p[1], p[2]], None),
            ]
            for parts, message in cases:
                done = subprocess.run([sys.executable, GRADER, "merge", "--out",
                                       os.path.join(d, "out")] + parts,
                                      capture_output=True, text=True)
                if message is None:
                    self.assertEqual(done.returncode, 0, done.stderr)
                    with open(os.path.join(d, "out", "results.csv")) as f:
                        self.assertIn("a,s,equal", f.read())
                    self.assertEqual(len(report.load_results(os.path.join(d, "out"))), 4)
                else:
                    self.assertEqual(done.returncode, 2, parts)
                    self.assertIn(message, done.stderr)


class RealRuns(unittest.TestCase):
    """Runs in the real sandbox, named from what the kernel says of them."""

    # Two threads spinning, SIGXCPU ignored: the kernel counts processor
    # time twice as fast as the clock runs, and the hard limit's SIGKILL
    # ends it before the clock reaches the limit.
    TWO_THREADS = r"""
#include <pthread.h>
#include <signal.h>
static void *spin(void *p) { for (volatile unsigned long i = 0;; i++) {} return p; }
int main(void) {
    signal(SIGXCPU, SIG_IGN);
    pthread_t t;
    pthread_create(&t, 0, spin, 0);
    spin(0);
}
"""

    def run_in_slot(self, slot, folder, command, limits, files=()):
        sandbox.prepare_slot(folder, slot)
        for path in files:
            target = os.path.join(folder, os.path.basename(path))
            subprocess.run(["cp", path, target], check=True)
            sandbox.give(target, slot)
        outcome = sandbox.run(slot, folder, command, limits, trace=".trace")
        return class_grade.classify(outcome, "", limits)

    CONNECTS = r"""
#include <netinet/in.h>
#include <sys/socket.h>
int main(void) {
    struct sockaddr_in to = {0};
    to.sin_family = AF_INET;
    to.sin_port = htons(80);
    to.sin_addr.s_addr = htonl(0x7f000001);
    int s = socket(AF_INET, SOCK_STREAM, 0);
    return connect(s, (struct sockaddr *)&to, sizeof to) == 0 ? 0 : 1;
}
"""

    def test_each_end_named_from_the_kernel(self):
        # In bubblewrap, and with user ids and limits alone (where a
        # container refuses namespaces): the same ends, the same names.
        limits = sandbox.Limits(wall=10, cpu=2, memory_mb=256)
        slot = sandbox.claim_slots(1)[0]
        with tempfile.TemporaryDirectory() as d:
            os.chmod(d, 0o755)
            programs = []
            for name, source in (("two_threads", self.TWO_THREADS), ("connects", self.CONNECTS)):
                programs.append(os.path.join(d, name))
                subprocess.run(["cc", "-O0", "-pthread", "-x", "c", "-", "-o", programs[-1]],
                               input=source.encode(), check=True)
            folder = os.path.join(d, "slot")
            for isolation in (sandbox.BUBBLEWRAP, sandbox.USER_IDS):
                sandbox.isolation = isolation
                inside = sandbox.seen_as(folder)
                cases = [
                    (["sh", "-c", "while :; do :; done"], "time limit: more than 2 s"),
                    ([inside + "/two_threads"], "time limit: more than 2 s"),
                    (["sh", "-c", "kill -9 $$"], "crashed (SIGKILL)"),
                    (["dd", "if=/dev/zero", "of=big", "bs=1M", "count=70"], "file size limit"),
                    (["sh", "-c", "exit 137"], "exited with code 137"),
                    ([inside + "/connects"], "network: opened a network connection"),
                    (["sh", "-c", "exit 0"], None),
                ]
                try:
                    for command, reason in cases:
                        got = self.run_in_slot(slot, folder, command, limits, files=programs)
                        self.assertEqual(got if reason is None else got and got[:len(reason)],
                                         reason, (isolation, command))
                finally:
                    sandbox.isolation = sandbox.BUBBLEWRAP

    # Takes memory without end, in blocks of the size it is given (kept in
    # a list, so that none can be left out), saying so as it starts.
    GROWS = r"""
#include <cstdio>
#include <cstdlib>
#include <cstring>
struct Block { Block *before; };
Block *last;
int main(int argc, char **argv) {
    const size_t size = std::strtoul(argv[1], nullptr, 10);
    std::printf("started\n");
    std::fflush(stdout);
    for (;;) {
        Block *block = static_cast<Block *>(operator new(size));
        std::memset(block, 1, size);
        block->before = last;
        last = block;
    }
}
"""

    @unittest.skipUnless(builds.missing_compiler() is None and builds.memory_checks(),
                         "needs clang and ASan's runtime (libclang-rt-14-dev)")
    def test_a_run_with_asan_has_room_to_start_and_a_bound(self):
        # ASan reserves terabytes as it starts: under the graded run's
        # limit on the address space it cannot; under the checked run's it
        # does, and its memory is still bounded, in small blocks (ASan's
        # own limit) and in large ones (the address space).
        limits = sandbox.Limits(wall=30, cpu=20, memory_mb=128)
        reserved = diagnose.address_space_reserved_mb()
        slot = sandbox.claim_slots(1)[0]
        env = {"ASAN_OPTIONS": diagnose.address_options(limits)}
        with tempfile.TemporaryDirectory() as d:
            os.chmod(d, 0o755)
            source, program = os.path.join(d, "grows.cpp"), os.path.join(d, "grows")
            with open(source, "w") as f:
                f.write(self.GROWS)
            subprocess.run([builds.COMPILER] + builds.GRADED + builds.checks(True) +
                           ["-o", program, source] + builds.address_link(), check=True)
            folder = os.path.join(d, "slot")
            cases = [(limits, "64", False), (diagnose.checked_limits(limits, reserved), "64", True),
                     (diagnose.checked_limits(limits, reserved), str(1 << 20), True)]
            for run_limits, size, starts in cases:
                sandbox.prepare_slot(folder, slot)
                shutil.copy(program, os.path.join(folder, "grows"))
                sandbox.give(os.path.join(folder, "grows"), slot)
                with open(os.path.join(d, "said.txt"), "wb") as said:
                    outcome = sandbox.run(slot, folder, [sandbox.seen_as(folder) + "/grows", size],
                                          run_limits, env=env, stdout=said,
                                          stderr=subprocess.STDOUT)
                with open(os.path.join(d, "said.txt")) as f:
                    started = f.read().startswith("started")
                self.assertEqual(started, starts, (size, run_limits.address_space_mb))
                self.assertFalse(outcome.timed_out or outcome.signal == signal.SIGXCPU, size)
                self.assertNotEqual(outcome.exit_code, 0, size)
                # (ASan looks at its resident memory ten times a second:
                # what a run takes between two looks is over its limit)
                self.assertLess(outcome.max_rss_kb, (2 * limits.memory_mb + 256) * 1024, size)

    def test_isolation_is_chosen_by_trying_it(self):
        slot = sandbox.claim_slots(1)[0]
        with tempfile.TemporaryDirectory() as d:
            os.chmod(d, 0o755)
            said = sandbox.choose_isolation(slot, os.path.join(d, "probe"), allow_user_ids=True)
            self.assertTrue(said.startswith("isolation: bubblewrap"), said)
            # Where bubblewrap cannot run (here: it is not found), the class
            # grader refuses, and the grader of one submission falls back.
            sandbox.BWRAP = os.path.join(d, "bwrap")
            try:
                with self.assertRaises(OSError):
                    sandbox.choose_isolation(slot, os.path.join(d, "probe"), allow_user_ids=False)
                said = sandbox.choose_isolation(slot, os.path.join(d, "probe"), allow_user_ids=True)
            finally:
                sandbox.BWRAP = "bwrap"
                sandbox.isolation = sandbox.BUBBLEWRAP
            self.assertTrue(said.startswith("isolation: a user id of its own"), said)

    def test_a_user_id_that_a_process_has_is_not_claimed(self):
        # A grader in a chroot or a container on the same kernel has a lock
        # folder of its own: its runs show only as processes of the id.
        busy = sandbox.FIRST_ID + 900
        sleeper = subprocess.Popen(["setpriv", "--reuid=%d" % busy, "--regid=%d" % busy,
                                    "--clear-groups", "sleep", "600"])
        try:
            # The id must be seen busy before the claim, or the claim proves nothing.
            deadline = time.monotonic() + 30
            while not sandbox._processes(busy):
                self.assertLess(time.monotonic(), deadline, "no process of id %d appeared" % busy)
                time.sleep(0.01)
            claim = "import sys; sys.path.insert(0, sys.argv[1]); import sandbox; " \
                    "print(sandbox.claim_slots(1, start=900)[0])"
            grading = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "grading")
            got = subprocess.run([sys.executable, "-c", claim, grading], capture_output=True,
                                 text=True, check=True).stdout.strip()
            self.assertNotEqual(got, "900")
        finally:
            sleeper.kill()
            sleeper.wait()

    def test_two_graders_on_one_machine_keep_to_their_own_runs(self):
        # Another grader's looping run is under way while this one prepares
        # its slots (which ends whatever its users still run): the other
        # run must still end by its own limit.
        other = r"""
import os, sys
sys.path.insert(0, sys.argv[1])
import class_grade, sandbox
slot = sandbox.claim_slots(1)[0]
limits = sandbox.Limits(wall=10, cpu=2, memory_mb=256)
folder = sandbox.prepare_slot(sys.argv[2], slot)
print("running", flush=True)
outcome = sandbox.run(slot, folder, ["sh", "-c", "while :; do :; done"], limits)
print(class_grade.classify(outcome, "", limits), flush=True)
"""
        grading = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "grading")
        with tempfile.TemporaryDirectory() as d:
            os.chmod(d, 0o755)
            process = subprocess.Popen(
                [sys.executable, "-c", other, grading, os.path.join(d, "other")],
                stdout=subprocess.PIPE, text=True)
            self.assertEqual(process.stdout.readline().strip(), "running")
            for _ in range(10):
                for slot in sandbox.claim_slots(2):
                    sandbox.prepare_slot(os.path.join(d, "mine-%d" % slot), slot)
            said = process.stdout.read().strip()
            process.stdout.close()
            process.wait()
            self.assertTrue(said.startswith("time limit: more than 2 s"), said)


if __name__ == "__main__":
    unittest.main()
