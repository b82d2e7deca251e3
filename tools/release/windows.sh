#!/usr/bin/env bash
# The Windows releases, built with mingw-w64: DIST/dovra-VERSION-windows-x64.zip
# and DIST/dovra-VERSION-windows-x86.zip, each under one folder
# dovra-VERSION-windows-ARCH/ holding the installed package (headers, static
# library, CMake package, dovra.pc, cone_builder.exe), the examples (source,
# CMakeLists.txt and the built .exe) and README-windows.txt (CR LF). Release
# builds go into ROOT/build/release/windows-ARCH. The .exe files are
# stripped; entries are sorted and dated at the last commit, so the same
# build gives the same zip.
#
#   tools/release/windows.sh ROOT DIST
set -euo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $(basename "$0") ROOT DIST" >&2
    exit 2
fi
root=$(cd "$1" && pwd)
mkdir -p "$2"
dist=$(cd "$2" && pwd)
jobs=${DOVRA_JOBS:-2}
die() {
    echo "windows.sh: $*" >&2
    exit 1
}

version=$("$root/tools/release/version.sh" "$root") || exit 1
readme="$root/packaging/windows/README-windows.txt"
[ -f "$readme" ] || die "missing $readme"

# Every file's date in the zip: the last commit's (SOURCE_DATE_EPOCH wins).
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    stamp=$SOURCE_DATE_EPOCH
elif stamp=$(git -C "$root" log -1 --format=%ct 2>/dev/null) && [ -n "$stamp" ]; then
    :
else
    die "$root has no commit to date the files by: set SOURCE_DATE_EPOCH"
fi

for tool in cmake zip x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-strip \
    i686-w64-mingw32-g++-posix i686-w64-mingw32-strip; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is not installed (tools/setup.sh installs it)"
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# ARCH TRIPLET BITS MSYS2-ENVIRONMENT
package() {
    local arch=$1 triplet=$2 bits=$3 msys2=$4
    local build="$root/build/release/windows-$arch"
    local top="dovra-$version-windows-$arch"
    local stage="$work/$arch" out="$dist/$top.zip"
    local cxx="$triplet-g++-posix" log="$root/build/release/windows-$arch.log"
    local started=$SECONDS
    mkdir -p "$build" "$stage/$top"

    echo "windows.sh: $arch: building in $build (log: $log)"
    if ! {
        cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-${triplet%%-*}.cmake" \
            -DCMAKE_BUILD_TYPE=Release -DDOVRA_BUILD_TESTS=OFF -DDOVRA_BUILD_BENCHMARKS=OFF &&
            cmake --build "$build" --parallel "$jobs" &&
            cmake --install "$build" --prefix "$stage/$top"
    } >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        die "$arch: the build failed (the whole log: $log)"
    fi
    [ -f "$stage/$top/bin/cone_builder.exe" ] || die "$arch: the install has no bin/cone_builder.exe"

    # The examples: each folder's own files and the program built from them.
    local example name exe count=0
    mkdir -p "$stage/$top/examples"
    for example in "$root"/examples/*/; do
        name=$(basename "$example")
        [ -f "$example/CMakeLists.txt" ] || continue
        exe="$build/examples/$name/$name.exe"
        [ -f "$exe" ] || die "$arch: the example $name was not built ($exe)"
        cp -r "$example" "$stage/$top/examples/"
        cp "$exe" "$stage/$top/examples/$name/"
        count=$((count + 1))
    done
    [ "$count" -gt 0 ] || die "no examples in $root/examples"

    # (strip writes a new date into each .exe unless given one)
    find "$stage/$top" -name '*.exe' -exec env SOURCE_DATE_EPOCH="$stamp" "$triplet-strip" {} +

    # The README: this build's version, compiler and kind, lines ending in CR LF.
    local gcc_major macros exceptions
    gcc_major=$("$cxx" -dumpversion | sed 's/[^0-9].*//')
    macros=$("$cxx" -dM -E -x c++ /dev/null)
    case $macros in
    *"#define __SEH__ "*) exceptions=SEH ;;
    *"#define __USING_SJLJ_EXCEPTIONS__ "*) exceptions=SJLJ ;;
    *) exceptions=DWARF-2 ;;
    esac
    sed -e "s/@VERSION@/$version/g" -e "s/@ARCH@/$arch/g" -e "s/@BITS@/$bits/g" \
        -e "s/@TRIPLET@/$triplet/g" -e "s/@MSYS2@/$msys2/g" -e "s/@GCC_MAJOR@/$gcc_major/g" \
        -e "s/@EXCEPTIONS@/$exceptions/g" -e 's/\r$//' -e 's/$/\r/' \
        "$readme" >"$stage/$top/README-windows.txt"
    if grep -n '@[A-Z0-9_]*@' "$stage/$top/README-windows.txt" >&2; then
        die "$readme: a placeholder above has no value"
    fi

    # The same tree gives the same zip: modes and dates fixed, names sorted,
    # times in UTC, no extra attributes (-X).
    chmod -R u=rwX,go=rX "$stage/$top"
    find "$stage/$top" -name '*.exe' -exec chmod 755 {} +
    find "$stage/$top" -exec touch -h -d "@$stamp" {} +
    rm -f "$out"
    (cd "$stage" && find "$top" -print | LC_ALL=C sort | TZ=UTC zip -X -q -9 -@ "$out.part")
    mv "$out.part" "$out"
    echo "windows.sh: $out ($(du -k "$out" | cut -f1) KiB, $((SECONDS - started)) s)"
}

package x64 x86_64-w64-mingw32 64-bit MINGW64
package x86 i686-w64-mingw32 32-bit MINGW32
