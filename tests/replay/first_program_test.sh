#!/usr/bin/env bash
# The first program of docs/api.md: the first ```cpp block there must be
# docs/examples/first_program.cpp, letter for letter (the studio's example
# and About page are made from that file), and the program built from it
# must do what the docs say when replayed without a display: a dot where you
# click, in the colour the keys chose, c clears, and the ticks move the ball.
# Usage: first_program_test.sh SOURCE-DIR FIRST-PROGRAM
set -uo pipefail
source_dir=$(readlink -f "$1") program=$(readlink -f "$2")
# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
export LSAN_OPTIONS="${LSAN_OPTIONS:+$LSAN_OPTIONS:}print_suppressions=0"
unset DISPLAY

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# The docs show the kept file, not a copy that drifted from it.
awk '/^```cpp$/ { inside = 1; next } inside && /^```$/ { exit } inside { print }' \
    "$source_dir/docs/api.md" >docs_block.cpp
if ! diff -u "$source_dir/docs/examples/first_program.cpp" docs_block.cpp >docs.diff; then
    cat docs.diff
    fail "the first program of docs/api.md is not docs/examples/first_program.cpp"
fi

pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}'
}
# Picture pixels are DOVRA's (x, y) moved to the client area: (297 + x, 248 - y).
expect_pixels() { # PICTURE [X Y COLOUR WHAT]...
    local picture=$1
    shift
    while [ $# -ge 4 ]; do
        local got
        got=$(pixel "$picture" $((297 + $1)) $((248 - $2)))
        [ "$got" = "$3" ] || fail "$picture at ($1, $2), $4: $got, expected $3"
        shift 4
    done
}

# Each case: a name, its script (lines), then the pixels to check.
run_case() { # NAME SCRIPT [X Y COLOUR WHAT]...
    local name=$1 script=$2
    shift 2
    printf '%s' "$script" >"$name.scr"
    DOVRA_REPLAY="$name.scr" DOVRA_REPLAY_PICTURE="$name.png" DOVRA_LOG="$name.log" \
        timeout 60 "$program" </dev/null
    local status=$?
    [ "$status" -eq 0 ] || fail "$name: exit code $status"
    [ -s "$name.png" ] || { fail "$name: no picture"; return; }
    expect_pixels "$name.png" "$@"
}

# A blue dot, r, a red dot, five ticks: the ball 50 to the right of its start.
run_case colours $'DOVRA_MOUSE(100, 50);\nDOVRA_KBD(114);\nDOVRA_MOUSE(-100, 50);\nDOVRA_PERIODIC(5);\n' \
    100 50 '#0000FF' "the first dot, blue" \
    -100 50 '#FF0000' "the dot after the key r, red" \
    -220 -200 '#000000' "the ball after five ticks" \
    -255 -200 '#FFFFFF' "where the ball was before, painted over"
if ! grep -qx 'a dot at (100, 50)' colours.log || ! grep -qx 'a dot at (-100, 50)' colours.log; then
    fail "the log does not say where the dots went: $(head -c 300 colours.log)"
fi
grep -q 'circle at' colours.log && fail "logging is on: $(head -c 300 colours.log)"

# c clears the dots; b makes the next one blue again; 55 ticks take the ball
# past the right side, back to its start.
run_case clear_and_wrap \
    $'DOVRA_KBD(114);\nDOVRA_MOUSE(0, 0);\nDOVRA_KBD(99);\nDOVRA_KBD(98);\nDOVRA_MOUSE(0, 100);\nDOVRA_PERIODIC(55);\n' \
    0 0 '#FFFFFF' "the cleared dot" \
    0 100 '#0000FF' "the dot after the key b, blue" \
    -270 -200 '#000000' "the ball, back at its start" \
    260 -200 '#FFFFFF' "the ball at the right side, painted over"

end_checks "first program: the docs show it, and it replays as they say"
