"""Faulty submissions graded by the class grader, against the installed
package: each fault in a helper function of a second file, which main calls
at each click. Each keeps the verdict its graded run gives (a crash, or a
picture not the expected one: every faulty submission draws one more
circle), and its feedback's first line names the fault and the place, in
the student's files only, in results.csv, the JUnit XML and the report's
page; a memory fault names where its memory was made and freed too. What a
crashing program printed without ending its line is in its output. A
correct submission, a wrong one without a fault, the examples and the cone
builder (each a wrong picture here, so looked at again) get no such line.
(A local read before it was set is not among the faults: nothing in
clang 14 names it at run time beside ASan, MemorySanitizer needing the C++
library built with it.) Needs root (the sandbox's user ids).

Usage: faults_e2e.py SOURCE-DIR BUILD-DIR"""

import csv
import glob
import html
import json
import os
import re
import shutil
import subprocess
import sys
import textwrap

from e2e_checks import end_checks, fail, work_folder

source_dir, build = sys.argv[1], sys.argv[2]
if os.geteuid() != 0:
    print("class grading needs root: skipped")
    sys.exit(77)

MAIN = """#include "dovra/dovra.h"
int value_at(%s);
int main() {
    DOVRA_startup(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
    DOVRA_clear_window();
    DOVRA_draw_circle(2, 0, 0, 50);
    int x = 0, y = 0;
    while (DOVRA_next_event(&x, &y, nullptr) != DOVRA_EXIT) {
        if (x || y) {
            DOVRA_draw_circle(4, x, y, 10);
            DOVRA_draw_circle(3, x, y, 5 + value_at(%s) %% 2);
        }
    }
    DOVRA_shutdown();
    return 0;
}
"""
CALL_LINE = 11  # main.cpp's line that calls value_at

# name: (helper.cpp, value_at's parameter, its argument, the fault's kind,
# the helper's line or the whole place, the verdicts the graded run may give)
FAULTS = {
    "null_read": ("int value_at(int *p) {\n    int x = 0;\n    x += *p;\n    return x;\n}\n",
                  "int *", "nullptr", "a null pointer read through", 3,
                  ("crashed (a null pointer read through)",)),
    "past_the_end": ("int values[10];\nint value_at(int i) {\n    return values[i];\n}\n",
                     "int", "10", "array index 10 out of bounds for an array of 10", 3, ("different",)),
    "overflow": ("int value_at(int x) {\n    int y = x;\n    return y + 1;\n}\n", "int", "2147483647",
                 "signed integer overflow: 2147483647 + 1 does not fit in int", 3, ("different",)),
    "division": ("int value_at(int b) {\n    int c = 1;\n    return c / b;\n}\n", "int", "0",
                 # (the optimiser may make 1 / b a choice that never divides)
                 "division by zero", 3, ("different", "crashed (division by zero)")),
    "shift": ("int value_at(int b) {\n    int c = 1;\n    return c << b;\n}\n", "int", "40",
              "shift by 40 is out of range for a 32-bit int", 3, ("different",)),
    "missing_return": ("int value_at(int x) {\n    if (x > 0) return 1;\n    if (x < 0) return -1;\n}\n",
                       "int", "0", "the function ended without returning a value", 1,
                       ("different", "crashed")),
    "assert": ("#include <cassert>\nint value_at(int x) {\n    assert(x > 0);\n    return x;\n}\n",
               "int", "0", "assert(x > 0) failed", 3, ("crashed (assert(x > 0) failed)",)),
    "abort": ("#include <cstdlib>\nint value_at(int x) {\n    if (x == 0) std::abort();\n    return x;\n}\n",
              "int", "0", "abort() or a failed check", 3, ("crashed (abort() or a failed check)",)),
    "outside_memory": ("int value_at(int *p) {\n    int x = 0;\n    x += p[500000000];\n    return x;\n}\n",
                       "int *", "new int[4]", "a memory access out of bounds", 3,
                       ("crashed (a memory access out of bounds)",)),
    "unreachable": ("int value_at(int x) {\n    if (x == 0) return 1;\n    __builtin_unreachable();\n}\n",
                    "int", "5", "unreachable code reached", 3, ("different", "crashed")),
    "recursion": ("int value_at(int n) {\n    volatile int here[16] = {n};\n"
                  "    return value_at(n + 1) + here[0];\n}\n", "int", "1",
                  "the stack overflowed (recursion too deep)",
                  # where the stack ran out: the call's line, or the function's entry
                  r", in value_at at helper\.cpp:\d+(, called from value_at at helper\.cpp:3)? "
                  r"\(again and again\), called from main at main\.cpp:11$",
                  ("crashed (the stack overflowed (recursion too deep))",)),
    "exception": ("#include <vector>\nint value_at(int i) {\n    std::vector<int> v(10);\n"
                  "    return v.at(i);\n}\n", "int", "10",
                  "an exception nothing caught: std::out_of_range (vector::_M_range_check", 4,
                  ("crashed (an exception nothing caught: std::out_of_range",)),
}



def code(text):
    return textwrap.dedent(text).lstrip("\n")


def local_place(function, line, caller_line):
    """The place of a fault in `function` (helper.cpp), called from value_at."""
    place = ", in %s at helper.cpp:%d, called from value_at at helper.cpp:%d, " \
            "called from main at main.cpp:%d" % (function, line, caller_line, CALL_LINE)
    return re.escape(place) + "$"


# The memory faults, named by the checked build's AddressSanitizer and
# libstdc++'s own checks of an index; the same fields as FAULTS.
MEMORY_FAULTS = {
    # past the end, but within the spare capacity ASan cannot see
    "vector_index": (code("""
        #include <vector>
        int value_at(int i) {
            std::vector<int> values(10, 1);
            values.reserve(20);
            return values[i];
        }
        """), "int", "10", "an index past the end of a std::vector", 5, ("different",)),
    "string_index": (code("""
        #include <string>
        int value_at(int i) {
            std::string name = "dovra";
            return name[i];
        }
        """), "int", "6", "an index past the end of a std::string", 4, ("different",)),
    "row_index": (code("""
        int value_at(int n) {
            int *row = new int[n];
            for (int i = 0; i < n; i++)
                row[i] = i;
            int last = row[n];
            delete[] row;
            return last;
        }
        """), "int", "10",
        "a read of 4 bytes just past a 40-byte block made by new[] at helper.cpp:2", 5,
        ("different",)),
    "local_through_pointer": (code("""
        static int total(const int *cells, int count) {
            int sum = 0;
            for (int i = 0; i <= count; i++)
                sum += cells[i];
            return sum;
        }
        int value_at(int n) {
            int cells[10] = {1, 2, 3};
            return total(cells, n);
        }
        """), "int", "10", "a read of 4 bytes just past the local cells (40 bytes)",
        local_place("total", 4, 9), ("different",)),
    "global_through_pointer": (code("""
        int scores[8];
        static int total(const int *values, int count) {
            int sum = 0;
            for (int i = 0; i <= count; i++)
                sum += values[i];
            return sum;
        }
        int value_at(int n) {
            return total(scores, n);
        }
        """), "int", "8", "a read of 4 bytes just past the global scores (32 bytes)",
        local_place("total", 5, 9), ("different",)),
    "member_after_delete": (code("""
        struct Box {
            int left, top, width, height;
        };
        int value_at(int n) {
            Box *box = new Box{n, n, n, n};
            delete box;
            return box->width;
        }
        """), "int", "1", "memory freed at helper.cpp:6 read again (4 bytes of a 16-byte block "
        "made by new at helper.cpp:5)", 7, ("different",)),
    "kept_reference": (code("""
        #include <vector>
        int value_at(int n) {
            std::vector<int> values(1, n);
            int &first = values[0];
            values.push_back(n + 1);
            return first;
        }
        """), "int", "1", "memory freed at helper.cpp:5 read again (4 bytes of a 4-byte block "
        "made by new at helper.cpp:3)", 6, ("different",)),
    # made and freed in std::string's own functions: the places are the
    # student's calls of them
    "kept_c_str": (code("""
        #include <string>
        int value_at(int n) {
            std::string name = "a name longer than a short string";
            const char *first = name.c_str();
            name += ", made longer so that it moves";
            return first[n];
        }
        """), "int", "1", "memory freed at helper.cpp:5 read again (1 byte of a 34-byte block "
        "made by new at helper.cpp:3)", 6, ("different",)),
    "returned_local": (code("""
        static int *largest(int n) {
            int candidates[4] = {n, n + 3, n + 1, n + 2};
            int *best = &candidates[0];
            for (int i = 1; i < 4; i++)
                if (candidates[i] > *best)
                    best = &candidates[i];
            return best;
        }
        int value_at(int n) {
            int *p = largest(n);
            return *p;
        }
        """), "int", "1", "a read of 4 bytes of the local candidates after its function returned",
        11, ("different",)),
    "block_ended": (code("""
        int value_at(int n) {
            const int *p = nullptr;
            for (int i = 0; i < n; i++) {
                int square = i * i;
                if (i == 3)
                    p = &square;
            }
            return *p;
        }
        """), "int", "10",
        "a read of 4 bytes of the local square after the block it lived in ended", 8,
        ("different",)),
    "double_delete": (code("""
        struct Pair {
            int *first;
            int *second;
        };
        Pair made;
        int value_at(int n) {
            made.first = new int(n);
            made.second = made.first;
            delete made.first;
            delete made.second;
            return n;
        }
        """), "int", "1", "a delete of memory freed already at helper.cpp:9 (a 4-byte block "
        "made by new at helper.cpp:7)", 10, ("crashed (abort() or a failed check)", "different")),
    "mismatched_delete": (code("""
        int *made_row(int n) {
            return new int[n];
        }
        int value_at(int n) {
            int *row = made_row(n);
            row[0] = n;
            int first = row[0];
            delete row;
            return first;
        }
        """), "int", "4", "a delete of memory made by new[] at helper.cpp:2: new[] is undone by "
        "delete[]", 8, ("different", "crashed")),
    "delete_of_local": (code("""
        int *chosen;
        int value_at(int n) {
            int cells[4] = {n, n, n, n};
            chosen = cells;
            int first = chosen[0];
            delete[] chosen;
            return first;
        }
        """), "int", "1", "a delete[] of memory that new did not give: the local cells (16 bytes)",
        6, ("crashed (abort() or a failed check)", "different")),
}
FAULTS.update(MEMORY_FAULTS)

# What the program printed, its line not ended, before it crashed: the C
# library's buffer and iostream's own (not shared with printf's here), at a
# failed check and at a signal.
PARTIAL = {
    "partial_output": (code("""
        #include <cstdio>
        #include <iostream>
        int value_at(int *p) {
            std::ios::sync_with_stdio(false);
            std::cout << "cout holds this, ";
            std::printf("printf holds this");
            return *p;
        }
        """), "int *", "nullptr", "a null pointer read through", 7,
        ("crashed (a null pointer read through)",)),
    "partial_output_abort": (code("""
        #include <cstdio>
        #include <cstdlib>
        #include <iostream>
        int value_at(int x) {
            std::ios::sync_with_stdio(false);
            std::cout << "cout holds this, ";
            std::printf("printf holds this");
            if (x == 0)
                std::abort();
            return x;
        }
        """), "int", "0", "abort() or a failed check", 9, ("crashed (abort() or a failed check)",)),
}
FAULTS.update(PARTIAL)

# Correct programs (each a wrong picture against the class's reference):
# the examples, the assignment's reference and the cone builder, whose
# includes name the source tree's folder.
CORRECT = {
    "bouncing_ball": [("examples/bouncing_ball/bouncing_ball.cpp", "main.cpp")],
    "click_shapes": [("examples/click_shapes/click_shapes.cpp", "main.cpp")],
    "traffic_light": [("examples/assignments/traffic_light/reference/main.cpp", "main.cpp")],
    "cone_builder": [(path, os.path.basename(path))
                     for path in sorted(glob.glob(os.path.join(source_dir, "app", "*.[ch]*")))],
}

with work_folder("DOVRA_KEEP_CLASS") as work:
    prefix = os.path.join(work, "home", "dovra")
    subprocess.run(["cmake", "--install", build, "--prefix", prefix], check=True,
                   stdout=subprocess.DEVNULL)
    here = os.path.join(source_dir, "tests", "grading", "class")
    subs = os.path.join(work, "class", "submissions")
    os.makedirs(os.path.join(work, "class", "scripts"))
    shutil.copy(os.path.join(here, "clicks.scr"), os.path.join(work, "class", "scripts"))
    reference = os.path.join(here, "reference.cpp")
    for name, (helper, parameter, argument, *_rest) in FAULTS.items():
        os.makedirs(os.path.join(subs, name))
        with open(os.path.join(subs, name, "helper.cpp"), "w") as f:
            f.write(helper)
        with open(os.path.join(subs, name, "main.cpp"), "w") as f:
            f.write(MAIN % (parameter, argument))
    for name, files in CORRECT.items():
        os.makedirs(os.path.join(subs, name))
        for path, target in files:
            with open(os.path.join(source_dir, path)) as f:
                text = f.read().replace('#include "app/', '#include "')
            with open(os.path.join(subs, name, target), "w") as f:
                f.write(text)
    shutil.copy(reference, os.path.join(subs, "correct.cpp"))
    with open(reference) as f:
        wrong = f.read().replace("DOVRA_draw_circle(4, x, y, 10)", "DOVRA_draw_circle(3, x, y, 10)")
    with open(os.path.join(subs, "wrong.cpp"), "w") as f:
        f.write(wrong)

    out = os.path.join(work, "report")
    graded = subprocess.run(
        [os.path.join(prefix, "bin", "dovra-grade"), "class", subs, "--reference", reference,
         "--scripts", os.path.join(work, "class", "scripts"), "--out", out, "--package", prefix,
         "-j", "2", "--time", "10"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    if graded.returncode != 0:
        fail("dovra-grade class: exit code %d\n%s" % (graded.returncode, graded.stdout[-3000:]))

    rows = {r["submission"]: r for r in csv.DictReader(open(os.path.join(out, "results.csv")))}
    junit = open(os.path.join(out, "junit.xml")).read()
    page = open(os.path.join(out, "index.html")).read()
    for name, (_helper, _p, _a, kind, line, verdicts) in FAULTS.items():
        row = rows.get(name)
        if row is None:
            fail("%s: no result" % name)
            continue
        verdict = row["reason"] if row["result"] == "no picture" else row["result"]
        if not verdict.startswith(verdicts):
            fail("%s: graded %r, expected one of %s" % (name, verdict, verdicts))
        first = (row["feedback"].splitlines() or [""])[0]
        lead = "stopped: " if row["result"] == "no picture" else "built with checks, it stops: "
        place = line if isinstance(line, str) else re.escape(", in value_at at helper.cpp:%d" % line) + \
            r"(:\d+)?" + re.escape(", called from main at main.cpp:%d" % CALL_LINE) + "$"
        if not (first.startswith(lead + kind) and re.search(place, first)):
            fail("%s: the feedback's first line is %r; expected %r, then %r" % (
                name, first, lead + kind, place))
        if "/work" in row["feedback"] or work in row["feedback"]:
            fail("%s: the feedback names the grader's paths: %r" % (name, row["feedback"]))
        print("%-15s %-20s %s" % (name, verdict, first))
        for where, text in (("the JUnit XML", junit), ("the report's page", page)):
            if html.escape(first, quote=False) not in text:
                fail("%s: its fault is not in %s" % (name, where))
    named = [name for name in FAULTS if rows.get(name) and rows[name]["feedback"].startswith(
        ("stopped: ", "built with checks, it stops: "))]
    print("%d of %d faults named" % (len(named), len(FAULTS)))
    for name in ["correct", "wrong"] + list(CORRECT):
        row = rows.get(name)
        if row is None:
            fail("%s: no result" % name)
            continue
        print("%-15s %s" % (name, row["reason"] if row["result"] == "no picture"
                            else row["result"]))
        if row["result"] == "no picture":
            fail("%s: a correct program gives no picture: %s" % (name, row["reason"]))
        if any(l.startswith(("stopped:", "built with checks"))
               for l in row["feedback"].splitlines()):
            fail("%s: a fault named where there is none: %r" % (name, row["feedback"]))
    for name in PARTIAL:
        with open(os.path.join(out, "submissions", name, "result.json")) as f:
            said = " ".join(json.load(f)["scripts"][0]["output"])
        for text in ("cout holds this", "printf holds this"):
            if text not in said:
                fail("%s: what the crashed program printed is lost: %r not in %r"
                     % (name, text, said))
    leftovers = [f for f in os.listdir(os.path.join(out, "submissions", "null_read"))
                 if f.startswith((".", "checked"))]
    if leftovers:
        fail("the checked build's files are left in the report: %s" % leftovers)
end_checks("faults in the grader: all checks passed")
