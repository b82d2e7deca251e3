#!/usr/bin/env bash
# The Gradescope autograder bundle (dovra-grade gradescope) in a root laid
# out as Gradescope's container is: a fresh Debian 12 minbase root from
# debootstrap (cached as a tarball, a fresh copy each run), the bundle
# unpacked in /autograder/source, its setup.sh run there as root, then its
# run_autograder once for each submission: a correct one, one split into
# two files and a header, a wrong one (a circle in another colour) and one
# that does not compile. Each results.json is checked: fields, scores out
# of --points 2, the feedback naming the drawings that differ, the
# compiler's error, and the isolation the grader says it used (in a chroot,
# user namespaces are refused, so the fallback). Needs root.
# (the class: make_class.sh)
# Usage: gradescope_e2e.sh SOURCE-DIR BUILD-DIR
# DOVRA_KEEP_GRADESCOPE=1 keeps the work folder (its mounts are undone).
set -uo pipefail
source_dir=$(readlink -f "$1")
build=$2 # unused: setup.sh builds the package from the bundle's source
: "$build"

if [ "$(id -u)" -ne 0 ]; then
    echo "the Gradescope bundle's test needs root (debootstrap, chroot): skipped"
    exit 77
fi

cache=${DOVRA_TEST_CACHE:-/var/cache/dovra-tests} # read by debian_root.sh
# shellcheck source-path=SCRIPTDIR source=../support/debian_root.sh
source "$source_dir/tests/support/debian_root.sh"
points=2
scripts=(clicks ticks)

# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# What the root needs (mount_in_root), and the grader's slot locks shared
# with the graders outside the root: a slot is a user id, and user ids are
# the machine's, not the root's, so a grader in the root that took a slot
# that one outside holds would end that one's runs, and have its own ended.
mount_gradescope_root() {
    mount_in_root "$root" || return 1
    mkdir -p /run/dovra-grade "$root/run/dovra-grade" || return 1
    chmod 0700 /run/dovra-grade "$root/run/dovra-grade" || return 1
    mount --bind /run/dovra-grade "$root/run/dovra-grade"
}

for tool in debootstrap unshare chroot findmnt unzip python3 flock; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/setup.sh)"; exit 1; }
done

# ---------------------------------------------------------------------------
# Inside mount and process namespaces of its own (see the end of the file),
# as a container is: the root, its mounts, setup.sh and the submissions.
# Nothing mounted here is seen outside, the grader in the root sees (and
# may end) only processes in here, and it all goes away with the
# namespaces, however the run ends.
if [ -n "${DOVRA_GRADESCOPE_WORK:-}" ]; then
    work=$DOVRA_GRADESCOPE_WORK
    root="$work/root"
    leave_root_cleanly "$root"

    mkdir -p "$root"
    tar -C "$root" --numeric-owner -xf "$base_tar" || { echo "FAIL: extracting $base_tar"; exit 1; }
    # As in an image being built, packages that setup.sh installs start no
    # service (mount_in_root's policy-rc.d).
    mount_gradescope_root || { echo "FAIL: mounting in the root"; exit 1; }
    # Gradescope's layout: the bundle unpacked in /autograder/source.
    mkdir -p "$root/autograder/source"
    unzip -q "$work/autograder.zip" -d "$root/autograder/source" || { echo "FAIL: unzip"; exit 1; }
    took "root laid out"

    # Commands in the root see only a plain environment (in_root).
    run_child in_root "$root" bash -c 'cd /autograder/source && bash ./setup.sh' </dev/null >"$work/setup.log" 2>&1
    status=$?
    took "setup.sh"
    if [ "$status" -ne 0 ]; then
        echo "FAIL: setup.sh exit code $status; its log ends:"
        tail -n 40 "$work/setup.log"
        exit 1
    fi
    if [ ! -x "$root/autograder/source/run_autograder" ]; then
        fail "run_autograder is not executable in the bundle (Gradescope runs it as a program)"
    fi
    cp -p "$root/autograder/source/run_autograder" "$root/autograder/run_autograder"

    # SUBMISSION-NAME FILE...: a submission in /autograder/submission, graded;
    # its results.json is left in $work/results-NAME.json.
    grade() {
        local name=$1 status
        shift
        rm -rf "$root/autograder/submission" "$root/autograder/results"
        mkdir -p "$root/autograder/submission" "$root/autograder/results"
        cp "$@" "$root/autograder/submission/"
        run_child in_root "$root" timeout 600 /autograder/run_autograder </dev/null >"$work/run-$name.log" 2>&1
        status=$?
        took "run_autograder: $name"
        [ "$status" -eq 0 ] || fail "run_autograder for $name: exit code $status (log: below)"
        if [ ! -f "$root/autograder/results/results.json" ]; then
            fail "run_autograder for $name wrote no results.json; its output ends:"
            tail -n 30 "$work/run-$name.log"
            return
        fi
        cp "$root/autograder/results/results.json" "$work/results-$name.json"
        [ "$status" -eq 0 ] || tail -n 30 "$work/run-$name.log"
        local pid
        for pid in $(processes_in "$root"); do
            fail "$name left running: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
            kill -KILL "$pid" 2>/dev/null
        done
    }
    class="$work/class"
    grade correct "$class/submissions/correct.cpp"
    grade split "$work/split/"*
    grade wrong "$class/submissions/wrong.cpp"
    grade no_compile "$class/submissions/no_compile.cpp"
    grade crash "$work/crash/"*

    # Each results.json against what that submission must get.
    python3 - "$work" "$points" "${scripts[@]}" <<'PY' || fail "results.json (above)"
import json, os, sys
work, points, scripts = sys.argv[1], float(sys.argv[2]), sys.argv[3:]
blue = "expected blue circle at ({0}), radius 10; got green circle at ({0}), radius 10"
# submission: (score of each script, what each script's output must hold)
expected = {
    "correct": (points, ["equal"]),
    "split": (points, ["equal"]),
    "wrong": (0, ["different:"]),
    "no_compile": (0, ["no picture: does not build", "missing_name"]),
    "crash": (0, ["no picture: crashed (a null pointer read through)",
                  "stopped: a null pointer read through, in draw_click at circles.cpp:7:",
                  ", called from main at main.cpp:"]),
}
# The small circles that each script's clicks draw.
clicked = {"clicks": [blue.format("100,100"), blue.format("-50,20")],
           "ticks": [blue.format("-200,-150"), blue.format("250,200")]}
bad = []
for who, (score, holds) in expected.items():
    path = os.path.join(work, "results-%s.json" % who)
    if not os.path.exists(path):
        continue  # already failed: no results.json
    try:
        results = json.load(open(path))
    except ValueError as e:
        bad.append("%s: results.json is not JSON: %s" % (who, e))
        continue
    def check(ok, what):
        if not ok:
            bad.append("%s: %s" % (who, what))
        return ok
    if not check(isinstance(results, dict) and isinstance(results.get("tests"), list),
                 "no tests list: %r" % results):
        continue
    output, isolation = results.get("output"), []
    if check(isinstance(output, str), "no top-level output"):
        isolation = [l for l in output.splitlines() if l.startswith("isolation:")]
        check(isolation, "the top-level output names no isolation: %r" % output)
        # In a chroot, no user namespace can be had: bubblewrap cannot run.
        check(not any(l.startswith("isolation: bubblewrap") for l in isolation),
              "bubblewrap claimed in a chroot: %r" % isolation)
    tests = results["tests"]
    names = [str(t.get("name", "")) for t in tests]
    check(sorted(n[:-4] if n.endswith(".scr") else n for n in names) == sorted(scripts),
          "tests %r, not one for each script %r" % (names, scripts))
    total = 0
    for t in tests:
        name = t.get("name")
        for field in ("name", "score", "max_score", "output", "visibility"):
            check(field in t, "test %s has no %s" % (name, field))
        check(t.get("max_score") == points, "%s: max_score %r, not %g" % (name, t.get("max_score"), points))
        check(t.get("visibility") == "visible", "%s: visibility %r" % (name, t.get("visibility")))
        check(t.get("score") == score, "%s: score %r, not %g" % (name, t.get("score"), score))
        text = t.get("output") or ""
        for piece in holds:
            check(piece in text, "%s: the output does not hold %r:\n%s" % (name, piece, text))
        script = str(name)[:-4] if str(name).endswith(".scr") else str(name)
        if who == "wrong" and script in clicked:
            lines = [l for l in text.splitlines() if "circle" in l]
            check(lines == clicked[script],
                  "%s: the drawings named %r, not %r" % (name, lines, clicked[script]))
        if who in ("correct", "split"):
            check("circle" not in text, "%s: feedback for an equal picture:\n%s" % (name, text))
        total += t.get("score") or 0
    check(results.get("score") == total, "score %r, not the sum of the tests' %r" % (results.get("score"), total))
    print("%-10s score %s; %s" % (who, results.get("score"), " | ".join(
        "%s %s/%s" % (t.get("name"), t.get("score"), t.get("max_score")) for t in tests)))
    if who == "correct" and isolation:
        print("           " + isolation[0])
    if who == "wrong":
        print("           " + next((l for l in (tests[0].get("output") or "").splitlines()
                                       if "circle" in l), ""))
for b in bad:
    print("FAIL:", b)
sys.exit(1 if bad else 0)
PY
    exit $((failures > 0))
fi

# ---------------------------------------------------------------------------
# Outside: the base root (cached), the bundle, then the part above in
# namespaces of its own.

make_work_folder dovra-gradescope "${DOVRA_KEEP_GRADESCOPE:-}" || exit 1

# The base root: Debian 12 minbase, cached, made again when a month old.
debian_base_root "$work/debootstrap.log" || exit 1
took "base root"

# The class, and the bundle made from the source tree (it needs no
# installed package).
"$source_dir/tests/grading/make_class.sh" "$work/class" || { echo "FAIL: make_class.sh"; exit 1; }
mkdir -p "$work/scripts"
for s in "${scripts[@]}"; do
    cp "$work/class/scripts/$s.scr" "$work/scripts/"
done
# The correct submission again, its drawing in a second file with a header.
mkdir -p "$work/split"
cat >"$work/split/circles.h" <<'EOF'
// What the main file calls to draw a click.
void draw_click(int x, int y);
EOF
cat >"$work/split/circles.cpp" <<'EOF'
#include "circles.h"
#include "dovra/dovra.h"

void draw_click(int x, int y) {
    DOVRA_draw_circle(4, x, y, 10);
}
EOF
sed -e 's/DOVRA_draw_circle(4, x, y, 10);/draw_click(x, y);/' \
    -e 's|#include "dovra/dovra.h"|#include "dovra/dovra.h"\n#include "circles.h"|' \
    "$work/class/reference.cpp" >"$work/split/main.cpp"
grep -q 'draw_click(x, y)' "$work/split/main.cpp" || { echo "FAIL: the split submission"; exit 1; }
# The same, crashing at a click left of the centre: its feedback names the line.
mkdir -p "$work/crash"
cp "$work/split/main.cpp" "$work/split/circles.h" "$work/crash/"
cat >"$work/crash/circles.cpp" <<'EOF'
#include "circles.h"
#include "dovra/dovra.h"

void draw_click(int x, int y) {
    static const int ten = 10;
    const int *radius = x < 0 ? nullptr : &ten;
    DOVRA_draw_circle(4, x, y, *radius);
}
EOF

"$source_dir/tools/grade.sh" gradescope --reference "$work/class/reference.cpp" \
    --scripts "$work/scripts" --out "$work/autograder.zip" --points "$points" >"$work/bundle.log" 2>&1
status=$?
took "bundle"
if [ "$status" -ne 0 ] || [ ! -f "$work/autograder.zip" ]; then
    echo "FAIL: grade.sh gradescope: exit code $status; its output:"
    tail -n 30 "$work/bundle.log"
    exit 1
fi
# Gradescope looks for both at the zip's root.
listing=$(unzip -Z1 "$work/autograder.zip")
for f in setup.sh run_autograder; do
    grep -qx "$f" <<<"$listing" || fail "$f is not at the root of the bundle"
done

run_child env DOVRA_GRADESCOPE_WORK="$work" unshare --mount --propagation private \
    --pid --fork --kill-child --mount-proc "$0" "$source_dir" "$build"
status=$?
[ "$status" -eq 0 ] || failures=$((failures + 1))
# Nothing mounted in there is seen out here.
leaked=$(mounts_under "$work")
[ -z "$leaked" ] || fail "mounts seen outside the test's namespace: $leaked"
echo "total: $SECONDS s"

end_checks "gradescope bundle: all checks passed"
