# Helpers of the end-to-end scripts, sourced by them: finding a program's
# window and where it settles, and waiting for the program to end.

# Prints the id of the window titled exactly $1 once it appears; fails when
# program $2 ends first or 120 seconds pass (under Wine this includes Wine's
# start-up and, the first time, making its prefix).
find_window() {
    local title=$1 pid=$2 window
    for _ in $(seq 1200); do
        window=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
        if [ -n "$window" ]; then
            echo "$window"
            return 0
        fi
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    return 1
}

# Prints window $1's geometry (xdotool's --shell lines) once it has stayed
# the same for a second; fails after 60 seconds. A window can still move
# just after it appears: Wine maps a top-level window at (0, 0) and then
# moves it to its place, and on a busy machine the first geometry read can
# fall in between.
settled_geometry() {
    local window=$1 last="" now same=0
    for _ in $(seq 600); do
        now=$(xdotool getwindowgeometry --shell "$window" 2>/dev/null) || return 1
        if [ "$now" = "$last" ]; then
            same=$((same + 1))
            if [ "$same" -ge 10 ]; then
                echo "$now"
                return 0
            fi
        else
            last=$now
            same=0
        fi
        sleep 0.1
    done
    return 1
}

# Waits up to 60 seconds for program $1 (a child of this shell) to end and
# sets exit_code to its exit code, or to nothing when it is still running.
# (Not for $(...): a subshell cannot wait for its parent's children.)
wait_for_exit() {
    local pid=$1
    exit_code=""
    for _ in $(seq 600); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            exit_code=$?
            return 0
        fi
        sleep 0.1
    done
}
