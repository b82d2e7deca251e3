"""Faulty submissions graded by the class grader, against the installed
package: each fault in a helper function of a second file, which main calls
at each click. Each keeps the verdict its graded run gives (a crash, or a
picture not the expected one: every faulty submission draws one more
circle), and its feedback's first line names the fault and the place, in
the student's files only, in results.csv, the JUnit XML and the report's
page. A correct submission and a wrong one without a fault get no such
line. Needs root (the sandbox's user ids).

Usage: faults_e2e.py SOURCE-DIR BUILD-DIR"""

import csv
import html
import os
import re
import shutil
import subprocess
import sys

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
    for name in ("correct", "wrong"):
        if any(l.startswith(("stopped:", "built with checks")) for l in rows[name]["feedback"].splitlines()):
            fail("%s: a fault named where there is none: %r" % (name, rows[name]["feedback"]))
    leftovers = [f for f in os.listdir(os.path.join(out, "submissions", "null_read"))
                 if f.startswith((".", "checked"))]
    if leftovers:
        fail("the checked build's files are left in the report: %s" % leftovers)
end_checks("faults in the grader: all checks passed")
