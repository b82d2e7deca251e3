# shellcheck shell=bash
# What the shell tests share: each failure said in a FAIL line and counted,
# how long each phase took, and the end (a line when all passed, exit code
# 0 or 1). Sourced:
#
#   source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
#   fail "what went wrong"      # counted in $failures; the test goes on
#   took "a phase"              # phase a phase:    12 s
#   end_checks "all passed"     # the line when nothing failed, then exits

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# PHASE took how long, since the last call (or since this file was sourced).
phase_start=$SECONDS
took() {
    printf 'phase %-34s %4d s\n' "$1:" $((SECONDS - phase_start))
    phase_start=$SECONDS
}

# Says MESSAGE when nothing failed; exit code 1 when anything did.
end_checks() {
    [ "$failures" -eq 0 ] && echo "$1"
    exit $((failures > 0))
}
