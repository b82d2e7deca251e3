#!/usr/bin/env bash
# DOVRA's Debian package (tools/release/deb.sh) on a fresh Debian 12: in a
# debootstrap minbase root (cached; tests/support/debian_root.sh) the .deb
# is installed with apt, which brings what it depends on from the mirror;
# then, as an ordinary user there, a one-file program is built with one
# pkg-config line and with find_package(DOVRA), and replayed headless, as
# is the cone builder; their pictures are checked at known pixels and must
# be the bytes the same program draws here, built against the same .deb.
# Also checks the version dpkg and pkg-config give, the manual pages,
# dovra-grade's class grader, and that removing the package leaves none of
# its files. Prints how long each phase took. Needs root (77 otherwise).
# Usage: deb_test.sh DIST SOURCE-DIR
#   DIST        the folder holding dovra_VERSION-1_ARCH.deb
#   SOURCE-DIR  the source tree (the version is read from its CMakeLists.txt)
# DOVRA_TEST_CACHE: the cache folder (default /var/cache/dovra-tests).
# DOVRA_KEEP_DEB_TEST=1 keeps the work folder (its mounts are undone).
set -uo pipefail
if [ $# -ne 2 ]; then
    echo "usage: deb_test.sh DIST SOURCE-DIR" >&2
    exit 2
fi
dist=$(readlink -f "$1")
source_dir=$(readlink -f "$2")

if [ "$(id -u)" -ne 0 ]; then
    echo "the Debian package's test needs root (debootstrap, chroot): skipped"
    exit 77
fi

cache=${DOVRA_TEST_CACHE:-/var/cache/dovra-tests} # read by debian_root.sh
# shellcheck source-path=SCRIPTDIR source=../support/debian_root.sh
source "$source_dir/tests/support/debian_root.sh"

version=$("$source_dir/tools/release/version.sh" "$source_dir") || exit 1
deb_name="dovra_${version}-1_$(dpkg --print-architecture).deb"
user=student

# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
# The colour of one pixel of a picture, as #RRGGBB.
pixel() {
    convert "$1" -crop "1x1+$2+$3" -depth 8 txt:- | tail -1 | grep -o '#[0-9A-F]\{6\}'
}
# PICTURE then X Y COLOUR WHAT, any number of times.
expect_pixels() {
    local picture=$1 got
    shift
    while [ $# -ge 4 ]; do
        got=$(pixel "$picture" "$1" "$2")
        [ "$got" = "$3" ] || fail "$(basename "$picture") at ($1, $2), $4: $got, expected $3"
        shift 4
    done
}
# How many pixels of the rectangle WxH+X+Y of PICTURE are not white.
inked() {
    convert "$1" -crop "$2" +repage -depth 8 txt:- | tail -n +2 | grep -vc '#FFFFFF'
}

# The student's program: shapes and a line of text, then a blue circle
# where each click is and the character typed, until the quit event.
write_program() {
    cat >"$1" <<'EOF'
#include "dovra/dovra.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line, int show) {
    DOVRA_startup(instance, previous, command_line, show);
    DOVRA_clear_window();
    DOVRA_draw_circle(2, 0, 0, 50);
    DOVRA_draw_rectangle(4, -250, 200, -150, 150, 0);
    DOVRA_draw_triangle(0, 150, 200, 100, 120, 200, 120, 2);
    DOVRA_draw_text(0, -60, -80, 14, "Hello, DOVRA");
    int x = 0, y = 0;
    char key = 0;
    int kind;
    while ((kind = DOVRA_next_event(&x, &y, &key)) != DOVRA_EXIT) {
        if (kind == DOVRA_MOUSE) {
            DOVRA_draw_circle(4, x, y, 10);
        } else if (kind == DOVRA_KBD) {
            DOVRA_draw_printf(0, -250, -200, 12, "typed %c", key);
        }
    }
    DOVRA_shutdown();
    return 0;
}
EOF
}
# A click, a character and ticks; the cone builder's: two scoops added, a
# topping put on the first, 30 ticks.
program_script=('DOVRA_MOUSE(100, 100);' 'DOVRA_KBD(120);' 'DOVRA_PERIODIC(5);')
cone_script=('DOVRA_MOUSE(-240, 232);' 'DOVRA_MOUSE(-240, 232);' 'DOVRA_MOUSE(0, 40);'
    'DOVRA_PERIODIC(30);')

# Checks a picture of the student's program: the shapes, the click's
# circle, the text.
check_program_picture() {
    local picture=$1
    if [ "$(identify -format '%w x %h' "$picture" 2>&1)" != "595 x 496" ]; then
        fail "$(basename "$picture") is not a 595 x 496 picture: $(identify "$picture" 2>&1)"
        return
    fi
    expect_pixels "$picture" \
        297 248 '#FF0000' "the red circle at the centre" \
        97 73 '#0000FF' "the filled blue rectangle" \
        397 148 '#0000FF' "the click's blue circle at (100, 100)" \
        500 400 '#FFFFFF' "the background"
    local ink
    ink=$(inked "$picture" 140x24+227+308)
    [ "$ink" -ge 100 ] || fail "$(basename "$picture"): \"Hello, DOVRA\" drew $ink pixels (no font?)"
    ink=$(inked "$picture" 140x24+37+428)
    [ "$ink" -ge 50 ] || fail "$(basename "$picture"): \"typed x\" drew $ink pixels"
}

# ---------------------------------------------------------------------------
# Inside mount and process namespaces of its own (see the end of the file):
# the root, its mounts, the package installed and used there. Nothing
# mounted here is seen outside, and it all goes away with the namespaces,
# however the run ends.
if [ -n "${DOVRA_DEB_TEST_WORK:-}" ]; then
    work=$DOVRA_DEB_TEST_WORK
    root="$work/root"
    leave_root_cleanly "$root"

    mkdir -p "$root"
    tar -C "$root" --numeric-owner -xf "$base_tar" || { echo "FAIL: extracting $base_tar"; exit 1; }
    mount_in_root "$root" || { echo "FAIL: mounting in the root"; exit 1; }
    cp "$dist/$deb_name" "$root/root/"
    took "root laid out"

    # apt resolves what the package depends on (and recommends) from the
    # mirror, as on a student's machine.
    run_child in_root "$root" bash -c "export DEBIAN_FRONTEND=noninteractive
        apt-get update -q && apt-get install -y -q /root/$deb_name" </dev/null >"$work/apt.log" 2>&1
    status=$?
    took "apt-get install ./$deb_name"
    if [ "$status" -ne 0 ]; then
        echo "FAIL: apt-get install: exit code $status; its log ends:"
        tail -n 40 "$work/apt.log"
        exit 1
    fi
    echo "apt installed $(grep -c '^Setting up ' "$work/apt.log") packages"

    # shellcheck disable=SC2016 # dpkg-query's own field
    got=$(in_root "$root" dpkg-query -W -f='${Version}' dovra)
    [ "$got" = "$version-1" ] || fail "dpkg says version \"$got\", not $version-1"
    in_root "$root" dpkg -s dovra | grep -qx "Version: $version-1" ||
        fail "dpkg -s dovra shows no \"Version: $version-1\""
    got=$(in_root "$root" pkg-config --modversion dovra 2>&1)
    [ "$got" = "$version" ] || fail "pkg-config --modversion dovra says \"$got\", not $version"
    for page in dovra-grade cone_builder; do
        zcat "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q '^\.TH ' ||
            fail "the manual page of $page is not installed (/usr/share/man/man1/$page.1.gz)"
    done
    [ -s "$root/usr/share/doc/dovra/copyright" ] || fail "no /usr/share/doc/dovra/copyright"
    zcat "$root/usr/share/doc/dovra/changelog.Debian.gz" 2>/dev/null |
        grep -q "^dovra ($version-1) " || fail "changelog.Debian.gz has no entry for $version-1"

    in_root "$root" useradd -m -s /bin/bash "$user" || { echo "FAIL: useradd"; exit 1; }
    home="$root/home/$user"
    write_program "$work/prog.cpp"
    printf '%s\n' "${program_script[@]}" >"$work/prog.scr"
    printf '%s\n' "${cone_script[@]}" >"$work/cone.scr"
    for f in prog.cpp prog.scr cone.scr; do
        cp "$work/$f" "$home/$f"
    done
    chown -R "$(stat -c %u:%g "$home")" "$home"
    took "checks as root"

    # The one pkg-config line, then a replay; its picture and log.
    # shellcheck disable=SC2016 # expanded by the user's shell
    run_child as_user_in_root "$root" "$user" bash -c \
        'g++ prog.cpp -o prog $(pkg-config --cflags --libs dovra)' >"$work/build.log" 2>&1 ||
        { fail "g++ prog.cpp \$(pkg-config --cflags --libs dovra):"; cat "$work/build.log"; }
    took "g++ with pkg-config"
    if [ -x "$home/prog" ]; then
        run_child as_user_in_root "$root" "$user" env DOVRA_REPLAY=prog.scr \
            DOVRA_REPLAY_PICTURE=prog.png DOVRA_LOG=prog.log ./prog </dev/null >"$work/prog.out" 2>&1
        status=$?
        [ "$status" -eq 0 ] || { fail "the program's replay: exit code $status"; cat "$work/prog.out"; }
        if [ -s "$home/prog.png" ]; then
            cp "$home/prog.png" "$work/root-prog.png"
            check_program_picture "$work/root-prog.png"
        else
            fail "the program's replay wrote no picture"
        fi
        for line in 'red circle at (0,0), radius 50' 'blue circle at (100,100), radius 10'; do
            grep -qxF "$line" "$home/prog.log" 2>/dev/null ||
                fail "the program's log (DOVRA_LOG) lacks \"$line\""
        done
    fi
    took "replay of the program"

    # The same program as a CMake project (cmake comes as a recommended
    # package, which apt installs).
    if [ -x "$root/usr/bin/cmake" ]; then
        mkdir -p "$home/cmake-prog"
        cp "$work/prog.cpp" "$home/cmake-prog/"
        cat >"$home/cmake-prog/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.22)
project(prog CXX)
find_package(DOVRA REQUIRED)
add_executable(prog WIN32 prog.cpp)
target_link_libraries(prog PRIVATE DOVRA::dovra)
EOF
        chown -R "$(stat -c %u:%g "$home")" "$home/cmake-prog"
        run_child as_user_in_root "$root" "$user" bash -c \
            'cmake -S cmake-prog -B cmake-build && cmake --build cmake-build' \
            </dev/null >"$work/cmake.log" 2>&1 ||
            { fail "the find_package(DOVRA) build:"; tail -n 30 "$work/cmake.log"; }
        if [ -x "$home/cmake-build/prog" ]; then
            run_child as_user_in_root "$root" "$user" env DOVRA_REPLAY=prog.scr \
                DOVRA_REPLAY_PICTURE=cmake-prog.png cmake-build/prog </dev/null >"$work/cmake.out" 2>&1 ||
                { fail "the CMake-built program's replay: exit code $?"; cat "$work/cmake.out"; }
            cmp -s "$home/cmake-prog.png" "$home/prog.png" ||
                fail "built with find_package(DOVRA), the program draws another picture"
        fi
        took "find_package(DOVRA) build and replay"
    else
        fail "cmake was not installed with the package (Recommends)"
    fi

    # The cone builder, at the pixels its own replay test checks.
    run_child as_user_in_root "$root" "$user" env DOVRA_REPLAY=cone.scr \
        DOVRA_REPLAY_PICTURE=cone.png cone_builder </dev/null >"$work/cone.out" 2>&1
    status=$?
    [ "$status" -eq 0 ] || { fail "cone_builder's replay: exit code $status"; cat "$work/cone.out"; }
    if [ -s "$home/cone.png" ]; then
        cp "$home/cone.png" "$work/root-cone.png"
        expect_pixels "$work/root-cone.png" \
            297 300 '#996633' "the cone, brown" \
            297 190 '#FF00FF' "the first scoop, magenta" \
            297 140 '#99FFFF' "the second scoop, ice blue" \
            297 208 '#FF0000' "the topping, red" \
            500 300 '#FFFFFF' "the background"
    else
        fail "cone_builder's replay wrote no picture"
    fi
    took "replay of cone_builder"

    # dovra-grade finds its class grader; without ImageMagick (only
    # suggested) its one-program form says what to install.
    if ! as_user_in_root "$root" "$user" dovra-grade class --help >"$work/grade-help.out" 2>&1 ||
        ! grep -q -- '--reference' "$work/grade-help.out"; then
        fail "dovra-grade class --help:"
        cat "$work/grade-help.out"
    fi
    # The grader's verdict library loads, with what the package depends on.
    if ! as_user_in_root "$root" "$user" python3 -c '
import ctypes, glob
ctypes.CDLL(glob.glob("/usr/lib/*/dovra/libdovra_verdict.so")[0]).dovra_verdict_drawings' \
        >"$work/verdict.out" 2>&1; then
        fail "the verdict library does not load:"
        cat "$work/verdict.out"
    fi
    said=$(as_user_in_root "$root" "$user" dovra-grade ./prog prog.scr prog.png 2>&1)
    status=$?
    if [ ! -x "$root/usr/bin/compare" ]; then
        if [ "$status" -ne 2 ] || [[ $said != *"apt-get install imagemagick"* ]]; then
            fail "dovra-grade without ImageMagick said (exit code $status): $said"
        fi
    fi

    # Removing the package takes all of its files.
    in_root "$root" bash -c 'dpkg -L dovra' >"$work/files.txt" 2>&1
    run_child in_root "$root" apt-get remove --purge -y -q dovra </dev/null >"$work/remove.log" 2>&1 ||
        { fail "apt-get remove --purge dovra:"; tail -n 20 "$work/remove.log"; }
    while read -r file; do
        [ -f "$root$file" ] && fail "left after removing the package: $file"
    done <"$work/files.txt"
    took "dovra-grade; removing"
    exit $((failures > 0))
fi

# ---------------------------------------------------------------------------
# Outside: the base root (cached), the same program built here against the
# same .deb, then the part above in namespaces of its own.
for tool in debootstrap unshare chroot findmnt flock dpkg-deb g++ pkg-config convert identify; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is not installed (tools/setup.sh)"; exit 1; }
done
if [ ! -f "$dist/$deb_name" ]; then
    echo "FAIL: no $dist/$deb_name (tools/release/deb.sh makes it)"
    exit 1
fi

make_work_folder dovra-deb-test "${DOVRA_KEEP_DEB_TEST:-}" || exit 1

debian_base_root "$work/debootstrap.log" || exit 1
took "base root"

# The package's files as they are in the .deb, its manual pages read by
# man, and the student's program built here against them: the picture the
# root must draw too, byte for byte.
dpkg-deb -x "$dist/$deb_name" "$work/unpacked" || { echo "FAIL: dpkg-deb -x"; exit 1; }
if command -v man >/dev/null; then
    for page in "$work"/unpacked/usr/share/man/man1/*.1.gz; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man warns about $(basename "$page"): $warnings"
    done
fi
write_program "$work/prog.cpp"
printf '%s\n' "${program_script[@]}" >"$work/prog.scr"
pc_dir=$(dirname "$(find "$work/unpacked/usr/lib" -name dovra.pc | head -n 1)")
here_picture=""
# shellcheck disable=SC2046 # the flags are words
if g++ "$work/prog.cpp" -o "$work/here-prog" \
    $(PKG_CONFIG_PATH="$pc_dir" pkg-config --cflags --libs dovra) >"$work/here-build.log" 2>&1; then
    if (cd "$work" && DOVRA_REPLAY=prog.scr DOVRA_REPLAY_PICTURE=here-prog.png \
        ./here-prog </dev/null >/dev/null 2>&1); then
        here_picture="$work/here-prog.png"
    fi
fi
[ -n "$here_picture" ] ||
    echo "note: the program does not build or replay here, so the root's picture is not compared"
took "the program built here"

run_child env DOVRA_DEB_TEST_WORK="$work" unshare --mount --propagation private \
    --pid --fork --kill-child --mount-proc "$0" "$dist" "$source_dir"
status=$?
[ "$status" -eq 0 ] || failures=$((failures + 1))
leaked=$(mounts_under "$work")
[ -z "$leaked" ] || fail "mounts seen outside the test's namespace: $leaked"

# Fonts and layer as here: the same bytes.
if [ -n "$here_picture" ] && [ -f "$work/root-prog.png" ]; then
    if ! cmp -s "$here_picture" "$work/root-prog.png"; then
        fail "the program draws another picture in the fresh root than here" \
            "($(compare -metric AE "$here_picture" "$work/root-prog.png" null: 2>&1) pixels differ)"
    fi
fi
echo "total: $SECONDS s"

end_checks "Debian package: all checks passed"
