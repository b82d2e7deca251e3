#!/usr/bin/env bash
# Grading a small class in the sandbox, against the installed package: a
# correct and a wrong submission, one that does not compile, and one of each
# hostile kind (loops, crashes, forks without end, writes a huge file, reads
# another submission's folder, opens a network connection, takes all memory,
# takes memory until an allocation fails and then goes on),
# with a script it plays and one that stops at a line it cannot play. Each
# must get exactly its result; the report's files and a merge of two parts
# are checked too. Needs root (the sandbox's user ids).
# (the class: make_class.sh)
# Usage: class_e2e.sh SOURCE-DIR BUILD-DIR
set -uo pipefail
source_dir=$1 build=$2
if [ "$(id -u)" -ne 0 ]; then
    echo "class grading needs root: skipped"
    exit 77
fi
# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${DOVRA_KEEP_CLASS:-}" ] && trap 'echo "kept: $work"' EXIT
# The package and the report where only their owner may read them (the
# work folder is mode 0700, as a home folder of Debian 12): the sandbox
# must see the package all the same, and run in folders of its own.
prefix="$work/home/dovra"
cmake --install "$build" --prefix "$prefix" >/dev/null || { echo "FAIL: cmake --install"; exit 1; }

class="$work/class"
"$source_dir/tests/grading/make_class.sh" "$class"

# Short limits keep the hostile runs short. The memory limit is low too: on
# a machine where page faults are slow, filling 1 GB takes more than the
# 2 s of processor time, and the run that takes all memory would meet the
# time limit first.
SECONDS=0
"$prefix/bin/dovra-grade" class "$class/submissions" --reference "$class/reference.cpp" \
    --scripts "$class/scripts" --out "$work/report" --package "$prefix" -j 2 --time 4 --memory 256
status=$?
echo "graded in about $SECONDS s"
[ "$status" -eq 0 ] || fail "class grading exit code $status"

# Each submission's result for the script it can play (clicks), and for the
# script that stops at line 2 (broken): submission,script,result,reason (start).
expected=(
    "correct,clicks,equal,"
    "correct,ticks,equal,"
    "wrong,clicks,different,"
    "wrong,ticks,different,"
    "no_compile,clicks,no picture,does not build"
    "loops,clicks,no picture,time limit"
    "crashes,clicks,no picture,crashed (a memory access out of bounds)"
    "forks,clicks,no picture,process limit: forks without end"
    "huge_file,clicks,no picture,file size limit"
    "reads_other,clicks,forbidden,reads files outside its sandbox: ../correct.cpp, $class/submissions/correct.cpp, /root/.bashrc"
    "network,clicks,no picture,network: opened a network connection"
    "memory,clicks,no picture,memory limit"
    "memory_recovers,clicks,equal,"
    "correct,broken,no picture,script stops at line 2: DOVRA_NOTHING;"
    "wrong,broken,no picture,script stops at line 2"
    "no_compile,broken,no picture,does not build"
)
csv="$work/report/results.csv"
for line in "${expected[@]}"; do
    IFS=, read -r who script result reason <<<"$line"
    got=$(python3 -c '
import csv, sys
for row in csv.DictReader(open(sys.argv[1])):
    if row["submission"] == sys.argv[2] and row["script"] == sys.argv[3]:
        print(row["result"] + "|" + row["reason"] + "|" + row["pixels"])' "$csv" "$who" "$script")
    got_result=${got%%|*}
    rest=${got#*|}
    got_reason=${rest%|*}
    if [ "$got_result" != "$result" ] || [[ $got_reason != "$reason"* ]]; then
        fail "$who with $script: got \"$got_result: $got_reason\", expected \"$result: $reason\""
    fi
done
# The wrong submission differs in its two small circles only.
wrong_pixels=$(grep '^wrong,clicks,' "$csv" | cut -d, -f4)
[ "${wrong_pixels:-0}" -gt 100 ] && [ "${wrong_pixels:-0}" -lt 1000 ] ||
    fail "the wrong submission differs in $wrong_pixels pixels"
# What a student reads: the drawings that differ, named, though the wrong
# submission switched its log off; and the memory limit that a run met,
# beside a result that is otherwise equal.
python3 - "$csv" <<'PY' || fail "the feedback and the memory note"
import csv, re, sys
rows = {(r["submission"], r["script"]): r for r in csv.DictReader(open(sys.argv[1]))}
wrong = rows[("wrong", "clicks")]["feedback"].splitlines()
assert wrong == ["expected blue circle at (100,100), radius 10; got green circle at (100,100), radius 10",
                 "expected blue circle at (-50,20), radius 10; got green circle at (-50,20), radius 10"], wrong
assert rows[("memory_recovers", "clicks")]["memory"] == \
    "reached the memory limit of 256 MB: an allocation failed", rows[("memory_recovers", "clicks")]
assert rows[("correct", "clicks")]["memory"] == "" and rows[("correct", "clicks")]["feedback"] == ""
# The crash named at its line (the class's files begin with two #define lines).
crashed = rows[("crashes", "clicks")]["feedback"].splitlines()
assert re.match(r"stopped: a memory access out of bounds, in misbehave at crashes\.cpp:24, "
                r"called from main at crashes\.cpp:\d+$", crashed[0]), crashed
assert crashed[1:2] == ["missing: blue circle at (100,100), radius 10"], crashed
# An endless loop, stopped at its time limit: where it was busy, and no list
# of the drawings that happened to stand.
busy = rows[("loops", "clicks")]["feedback"].splitlines()
assert len(busy) == 1 and re.fullmatch(r"still running in misbehave at loops\.cpp:20, "
                                       r"called from main at loops\.cpp:\d+", busy[0]), busy
print("feedback:", wrong[0])
PY
# Nothing a submission wrote is left in the report's folder or outside it.
[ ! -e "$work/report/.work" ] || fail "the sandbox's folders are left in the report"
find "$work" -name huge.bin | grep -q . && fail "a submission's huge file is left behind"

# The report: every row and picture there, JUnit counts right.
python3 - "$work/report" <<'PY' || fail "the report's files"
import os, re, sys, xml.etree.ElementTree as ET
out = sys.argv[1]
page = open(os.path.join(out, "index.html")).read()
assert page.count("<tr><th>") == 12, "rows: %d" % page.count("<tr><th>")  # and the head
for src in re.findall(r'src="([^"]+)"', page):
    assert os.path.isfile(os.path.join(out, src)), "missing picture " + src
assert "http:" not in page and "https:" not in page, "the page loads from elsewhere"
suite = ET.parse(os.path.join(out, "junit.xml")).getroot()
assert suite.get("tests") == "33", suite.attrib
assert suite.get("failures") == "2", suite.attrib  # wrong, clicks and ticks
assert "got green circle at (100,100)" in page and "got green circle at (100,100)" in \
    open(os.path.join(out, "junit.xml")).read(), "the feedback in the page and the JUnit XML"
print("report: 11 rows, every picture there, junit", suite.attrib)
PY

# What the teacher sees in a browser.
if command -v chromium >/dev/null 2>&1; then
    NODE_PATH=/usr/share/nodejs node --no-warnings \
        "$source_dir/tests/grading/report_in_browser.mjs" "$work/report/index.html" 11 ||
        fail "the report in the browser"
else
    fail "chromium is not installed (tools/setup.sh installs it)"
fi

# Two parts merged give the same results as the whole.
mkdir -p "$work/part1/submissions" "$work/part2/submissions"
cp -r "$work/report/expected" "$work/part1/"
for dir in "$work/report/submissions/"*; do
    case $(basename "$dir") in [a-m]*) part=part1 ;; *) part=part2 ;; esac
    cp -r "$dir" "$work/$part/submissions/"
done
"$prefix/bin/dovra-grade" merge --out "$work/merged" "$work/part1" "$work/part2" >/dev/null ||
    fail "merge"
cmp -s "$csv" "$work/merged/results.csv" || fail "the merged results differ from the whole"

end_checks "class grading: all checks passed"
