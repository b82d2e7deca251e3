#!/usr/bin/env bash
# DOVRA taken by a CMake project from the source tarball with FetchContent,
# as docs/api.md shows it: FetchContent_Declare(dovra URL ... URL_HASH ...)
# then FetchContent_MakeAvailable(dovra), the program linking DOVRA::dovra.
# Configured and built without a network (a network namespace of its own
# when the system allows one), then run once as a headless replay, which
# must draw the program's circle and text. Also checks that only the package
# was built (no tests, benchmarks or demo programs of DOVRA's own).
#
#   tests/release/fetchcontent_test.sh DIST SOURCE-DIR
set -uo pipefail
dist=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
version=$("$source_dir/tools/release/version.sh" "$source_dir") || exit 1
tarball="$dist/dovra-$version.tar.gz"
# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
[ -f "$tarball" ] || { echo "FAIL: no $tarball (tools/release.sh source)"; exit 1; }
sha=$(sha256sum "$tarball" | cut -d' ' -f1)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/shapes"
cp "$source_dir/tests/install/smallest_program.cpp" "$work/shapes/shapes.cpp"
cat >"$work/shapes/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.22)
project(shapes LANGUAGES CXX)
include(FetchContent)
FetchContent_Declare(dovra
    URL "file://$tarball"
    URL_HASH SHA256=$sha)
FetchContent_MakeAvailable(dovra)
add_executable(shapes WIN32 shapes.cpp)
target_link_libraries(shapes PRIVATE DOVRA::dovra)
CMAKE

# No network: a network namespace of its own (root, or a user namespace).
offline=()
if unshare -n true 2>/dev/null; then
    offline=(unshare -n)
elif unshare -rn true 2>/dev/null; then
    offline=(unshare -rn)
else
    echo "note: no network namespace here; the build runs with the network as it is"
fi
if ! "${offline[@]}" cmake -S "$work/shapes" -B "$work/build" -DCMAKE_BUILD_TYPE=Release \
    >"$work/configure.log" 2>&1; then
    cat "$work/configure.log"
    fail "the project does not configure with DOVRA from the tarball"
elif ! "${offline[@]}" cmake --build "$work/build" -j2 >"$work/build.log" 2>&1; then
    tail -40 "$work/build.log"
    fail "the project does not build with DOVRA from the tarball"
else
    # Only what the program needs: DOVRA's own programs and tests stay out.
    for extra in cone_builder bouncing_ball click_shapes test_palette; do
        if find "$work/build" -name "$extra" -type f | grep -q .; then
            fail "FetchContent built DOVRA's $extra too"
        fi
    done
    printf 'DOVRA_MOUSE(10, 20);\nDOVRA_PERIODIC(2);\n' >"$work/run.scr"
    if ! DOVRA_REPLAY="$work/run.scr" DOVRA_REPLAY_PICTURE="$work/fetched.png" \
        DOVRA_DRAWINGS="$work/drawings.txt" timeout 60 "$work/build/shapes" </dev/null; then
        fail "the program built with FetchContent did not replay"
    fi
    [ -s "$work/fetched.png" ] || fail "the replay wrote no picture"
    for drawing in 'circle at (0,0), radius 50' 'Hello, DOVRA'; do
        grep -qF "$drawing" "$work/drawings.txt" 2>/dev/null ||
            fail "the replay did not draw \"$drawing\": $(cat "$work/drawings.txt" 2>/dev/null)"
    done
fi

if [ "$failures" -gt 0 ]; then
    echo "fetchcontent_test: $failures failure(s)"
    exit 1
fi
echo "fetchcontent_test: a project took DOVRA $version from the tarball offline, built and replayed it"
