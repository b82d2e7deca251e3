#!/usr/bin/env bash
# The cone builder in a real X server, used as a person would: clicks on the
# buttons and the scoops, the Run menu's shortcuts, Alt+R with a mnemonic,
# recording and playing a script, and the close box; checked by screenshots
# at known pixels. Runs under tools/with-xvfb.sh (no window manager: the
# close box is asked for as a window manager asks, by WM_DELETE_WINDOW).
#
# Usage: cone_builder_e2e.sh NAME MENU-BAR-HEIGHT OUT-DIR X11-CLOSE -- PROGRAM [ARGS...]
# Leaves OUT-DIR/NAME-start.png, the client area of the start scene.
set -uo pipefail
source "$(dirname "$0")/e2e_lib.sh"

name=$1
menu_height=$2
out_dir=$3
x11_close=$4
shift 5
mkdir -p "$out_dir"

# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

run_dir=$(mktemp -d)
cleanup() {
    [ -n "${program_pid:-}" ] && kill "$program_pid" 2>/dev/null
    rm -rf "$run_dir"
}
trap cleanup EXIT

(cd "$run_dir" && exec "$@") &
program_pid=$!

if ! window=$(find_window "DOVRA Graphics" "$program_pid"); then
    echo "FAIL: no window \"DOVRA Graphics\""
    exit 1
fi
if ! geometry=$(settled_geometry "$window"); then
    echo "FAIL: the window \"DOVRA Graphics\" did not settle"
    exit 1
fi
eval "$geometry"
wx=$X
wy=$((Y + menu_height))

# Package coordinates (origin at the client area's centre, y upwards) to
# screen coordinates.
sx() { echo $((wx + 297 + $1)); }
sy() { echo $((wy + 248 - $1)); }

# The colour at package coordinates (x, y), as #RRGGBB.
pixel() {
    import -window root -crop "1x1+$(sx "$1")+$(sy "$2")" -depth 8 txt:- 2>/dev/null |
        grep -o '#[0-9A-F]\{6\}' | head -n 1
}

# A checksum of the pixels in a package rectangle (left, top, width, height).
area() {
    import -window root -crop "$3x$4+$(sx "$1")+$(sy "$2")" rgb:- 2>/dev/null | md5sum
}
drip() { area -70 26 21 280; }
# The package y of the drip's point: its highest magenta pixel on its centre
# line. (It falls from 25 to -250 in 50 frames: 5 or 6 pixels a frame.)
drip_point() {
    import -window root -crop "1x274+$(sx -60)+$(sy 26)" -depth 8 txt:- 2>/dev/null |
        awk -F'[,:]' '/#FF00FF/ { print 26 - $2; exit }'
}
# Where the Run menu opens, above the drip's path: only the menu changes it.
menu_area() { area -297 248 320 200; }

# Waits until command "${@:2}" prints something other than $1; fails after
# 30 seconds.
changed_from() {
    local old=$1
    shift
    for _ in $(seq 300); do
        [ "$("$@")" != "$old" ] && return 0
        sleep 0.1
    done
    return 1
}

# Waits until command "${@:2}" prints $1; fails after 30 seconds.
back_to() {
    local want=$1
    shift
    for _ in $(seq 300); do
        [ "$("$@")" = "$want" ] && return 0
        sleep 0.1
    done
    return 1
}

# Prints what command "$@" prints once it has stayed the same for two
# seconds, so that a frame or a menu still on its way has come; fails after
# 30 seconds. (The animation shows a frame every 0.1 s, and every frame
# moves the drip.)
steady() {
    local last now same=0
    last=$("$@")
    for _ in $(seq 150); do
        sleep 0.2
        now=$("$@")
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
    done
    return 1
}

# Presses Alt+R and prints the open Run menu's picture once it is drawn;
# fails when it does not open. $1 is the picture with the menu closed.
open_run_menu() {
    xdotool key alt+r
    changed_from "$1" menu_area && steady menu_area
}

expect_pixel() {
    local what=$1 x=$2 y=$3 want=$4 got=""
    for _ in $(seq 300); do
        got=$(pixel "$x" "$y")
        [ "$got" = "$want" ] && return 0
        sleep 0.1
    done
    fail "$what: pixel ($x, $y) is $got, expected $want"
}

click() {
    xdotool mousemove "$(sx "$1")" "$(sy "$2")" click 1
    sleep 0.3
}

key() {
    xdotool key "$1"
    sleep 0.3
}

# The first frame: the cone is drawn.
expect_pixel "start scene" 0 -50 "#996633"
import -window root -crop "595x496+$wx+$wy" +repage "$out_dir/$name-start.png"
expect_pixel "the lowest scoop is magenta" 0 50 "#FF00FF"
expect_pixel "background" 200 -100 "#FFFFFF"
expect_pixel "the pulsing circle" 280 225 "#FFFF00"
expect_pixel "a button's outline" -295 150 "#000000"
expect_pixel "no second scoop" 0 125 "#FFFFFF"

# The animation runs: the drip moves.
changed_from "$(drip)" drip || fail "the drip does not move while the animation runs"

# Ctrl+H halts it; Ctrl+F advances one frame; Ctrl+A runs it again. Each is
# judged by what the drip comes to, however long a key or a frame takes.
click 200 -100 # the window takes the keyboard
key ctrl+h
halted=$(steady drip) || fail "Ctrl+H does not stop the drip"
point=$(drip_point)
key ctrl+f
if changed_from "$halted" drip && stepped=$(steady drip); then
    now=$(drip_point)
    fall=$((point - now))
    # One frame: the drip falls 5 or 6 pixels, or starts again at the top.
    case $fall in
    5 | 6 | -269) ;;
    *) fail "Ctrl+F advances more than one frame (the drip fell $fall pixels from $point)" ;;
    esac
else
    fail "Ctrl+F does not advance a frame, or goes on"
fi
key ctrl+a
changed_from "$stepped" drip || fail "Ctrl+A does not restart the animation"

# Buttons and scoops.
click -240 232 # Add Scoop
expect_pixel "Add Scoop adds an ice blue scoop" 0 125 "#99FFFF"
click 0 40 # on the scoops: a red circle topping
expect_pixel "the new topping is red" -5 44 "#FF0000"
click -240 207 # Remove Scoop
expect_pixel "Remove Scoop removes it" 0 125 "#FFFFFF"

# A script: Ctrl+R, Add Scoop, Ctrl+R; then Remove Scoop by hand and Ctrl+P
# plays the recorded click back.
key ctrl+r
click -240 232
key ctrl+r
expect_pixel "recorded Add Scoop" 0 125 "#99FFFF"
# The script is complete once the second Ctrl+R has been taken, which can
# come after the scoop is drawn. (Written on Windows, its lines end in CR LF.)
recorded_click() { tr -d '\r' <"$run_dir/DOVRA.SCR" 2>/dev/null | grep -qx 'DOVRA_MOUSE(-240, 232);'; }
for _ in $(seq 300); do
    recorded_click && break
    sleep 0.1
done
recorded_click || fail "DOVRA.SCR does not hold the recorded click: $(cat "$run_dir/DOVRA.SCR" 2>&1)"
click -240 207
expect_pixel "Remove Scoop before playback" 0 125 "#FFFFFF"
key ctrl+p
expect_pixel "playback adds the scoop again" 0 125 "#99FFFF"

# Alt+R opens the Run menu; its mnemonic h halts the animation. The key
# waits for the menu: typed before it opens, h would be a plain character.
key ctrl+a
changed_from "$(drip)" drip || fail "Ctrl+A after playback does not restart the animation"
closed=$(menu_area)
xdotool key alt+r
if changed_from "$closed" menu_area; then
    key h
    back_to "$closed" menu_area || fail "H does not close the Run menu"
    steady drip >/dev/null || fail "Alt+R, H does not halt the animation"
else
    fail "Alt+R does not open the Run menu"
fi

# Ctrl+L switches logging, and the Run menu's Logging item shows it (the
# log window itself stays hidden, as the program started it).
# (On Windows one Escape closes the menu and leaves the menu bar selected;
# a second leaves the menu bar.)
menu_before=$(open_run_menu "$closed") || fail "Alt+R does not open the Run menu"
key Escape
key Escape
back_to "$closed" menu_area || fail "Escape does not close the Run menu"
key ctrl+l
menu_after=$(open_run_menu "$closed") || fail "Alt+R does not open the Run menu"
key Escape
key Escape
back_to "$closed" menu_area || fail "Escape does not close the Run menu"
[ "$menu_after" != "$menu_before" ] || fail "Ctrl+L does not change the Logging check mark"

# The close box ends the run with exit code 0.
"$x11_close" "$window"
wait_for_exit "$program_pid"
status=$exit_code
program_pid=""
if [ -z "$status" ]; then
    fail "the close box does not end the program"
elif [ "$status" -ne 0 ]; then
    fail "the program ended with exit code $status"
fi

if [ "$failures" -gt 0 ]; then
    echo "$name: $failures check(s) failed"
    exit 1
fi
echo "$name: all checks passed"
