#!/usr/bin/env bash
# The Windows zips (tools/release/windows.sh) as a student gets them. The
# 64-bit zip is unpacked into a temporary folder, its files checked, and
# programs built against it outside the source tree as README-windows.txt
# says: with CMake (find_package(DOVRA): a project of the README's lines and
# each example from the zip), with the README's g++ line (-I, -L and the
# libraries) and with its pkg-config line. Every .exe built here or shipped
# in the zip must import only DLLs that every Windows has, and be a stripped
# GUI program; the programs run once under Wine with a DOVRA_REPLAY script
# and must exit 0 and log their drawing (DOVRA_LOG). The 32-bit zip: the
# same files, its .exe files and library 32-bit x86, a program linked
# against it (not run: this machine cannot run 32-bit code).
# Needs a display for Wine: run it under tools/with-xvfb.sh.
#
#   tests/release/windows_zip_test.sh DIST SOURCE-DIR
#
# Exit code 0: passed. 1: failed (FAIL lines say what). 77: a tool is missing.
set -uo pipefail

if [ $# -ne 2 ]; then
    echo "usage: $(basename "$0") DIST SOURCE-DIR" >&2
    exit 2
fi
dist=$(readlink -f "$1")
source_dir=$(readlink -f "$2")
version=$("$source_dir/tools/release/version.sh" "$source_dir") || exit 1

for tool in unzip cmake make pkg-config x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-objdump \
    i686-w64-mingw32-g++-posix i686-w64-mingw32-objdump; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed (tools/setup.sh installs it)"
        exit 77
    fi
done
if ! command -v wine64 >/dev/null 2>&1 && [ ! -x /usr/lib/wine/wine64 ] &&
    ! command -v wine >/dev/null 2>&1; then
    echo "SKIP: Wine is not installed (tools/setup.sh installs it)"
    exit 77
fi

# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The DLLs a program may import: each is part of every Windows.
#   KERNEL32.dll  processes, memory, files, timers
#   USER32.dll    windows, messages, menus
#   GDI32.dll     drawing and text
#   msvcrt.dll    the C run-time mingw-w64 builds against
# Anything else (libstdc++-6.dll, libgcc_s_*.dll, libwinpthread-1.dll...)
# would have to be shipped beside the program.
allowed_dlls=" kernel32.dll user32.dll gdi32.dll msvcrt.dll "

# The examples, as the source has them: folders with a CMakeLists.txt.
examples=()
for folder in "$source_dir"/examples/*/; do
    [ -f "$folder/CMakeLists.txt" ] && examples+=("$(basename "$folder")")
done
[ ${#examples[@]} -gt 0 ] || fail "no examples in $source_dir/examples"

# Files every zip must hold, below its top folder.
expected_files=(README-windows.txt include/dovra/dovra/dovra.h include/dovra/platform/win32.h
    lib/libdovra.a lib/cmake/DOVRA/DOVRAConfig.cmake lib/cmake/DOVRA/DOVRAConfigVersion.cmake
    lib/cmake/DOVRA/DOVRATargets.cmake lib/pkgconfig/dovra.pc bin/cone_builder.exe)
for example in "${examples[@]}"; do
    for file in "$source_dir/examples/$example"/*; do
        expected_files+=("examples/$example/$(basename "$file")")
    done
    expected_files+=("examples/$example/$example.exe")
done

# ARCH: the zip's entries: one top folder, every expected file.
check_listing() {
    local arch=$1 top="dovra-$version-windows-$1" zip="$dist/dovra-$version-windows-$1.zip"
    local names tops file
    if ! names=$(unzip -Z1 "$zip" 2>&1); then
        fail "$zip cannot be listed: $names"
        return 1
    fi
    tops=$(cut -d/ -f1 <<<"$names" | sort -u | tr '\n' ' ')
    [ "$tops" = "$top " ] || fail "$arch zip: top folders are '$tops', not only $top"
    for file in "${expected_files[@]}"; do
        grep -qxF "$top/$file" <<<"$names" || fail "$arch zip lacks $top/$file"
    done
    [ "$(LC_ALL=C sort <<<"$names")" = "$names" ] || fail "$arch zip: entries are not sorted"
}

# ARCH README: CR LF, this version and architecture, and the lines whose
# commands this test runs (compared with runs of spaces made one).
check_readme() { # ARCH BITS TRIPLET MSYS2 README
    local arch=$1 bits=$2 triplet=$3 msys2=$4 readme=$5 line text
    local folder="dovra-$version-windows-$arch"
    [ -s "$readme" ] || { fail "$arch: README-windows.txt is empty"; return; }
    [ "$(grep -c $'\r$' "$readme")" = "$(wc -l <"$readme")" ] ||
        fail "$arch: README-windows.txt has lines not ending in CR LF"
    ! grep -n '@[A-Z0-9_]*@' "$readme" || fail "$arch: README-windows.txt has placeholders left"
    text=$(tr -d '\r' <"$readme" | tr -s ' ')
    # shellcheck disable=SC2016 # the README's own text, $(...) included
    local exact_lines=(
        "DOVRA $version for Windows, $bits, for MinGW-w64"
        "  set DOVRA=C:\\$folder"
        '  g++ hello.cpp -o hello.exe -I%DOVRA%\include\dovra -L%DOVRA%\lib -ldovra -luser32 -lgdi32 -lkernel32 -mwindows -static'
        "  export PKG_CONFIG_PATH=/c/$folder/lib/pkgconfig"
        '  g++ hello.cpp -o hello.exe $(pkg-config --cflags --libs dovra) -mwindows'
        '  find_package(DOVRA REQUIRED)'
        '  add_executable(hello WIN32 hello.cpp)'
        '  target_link_libraries(hello PRIVATE DOVRA::dovra)'
        "  cmake -S . -B build -G \"MinGW Makefiles\" -DCMAKE_PREFIX_PATH=C:/$folder"
        "    Search directories > Compiler:       C:\\$folder\\include\\dovra"
        "    Search directories > Linker:         C:\\$folder\\lib"
    )
    for line in "${exact_lines[@]}"; do
        grep -qxF -- "$(tr -s ' ' <<<"$line")" <<<"$text" ||
            fail "$arch: README-windows.txt lacks the line: $line"
    done
    local pattern_lines=(
        "It was built with GCC [0-9]+ for $triplet \((SEH|DWARF-2|SJLJ) exceptions, the"
        "MSYS2's $msys2 environment\. .*"
    )
    for line in "${pattern_lines[@]}"; do
        grep -qxE -- "$line" <<<"$text" ||
            fail "$arch: README-windows.txt has no line matching: $line"
    done
}

# ARCH OBJDUMP EXE...: each a stripped GUI program of that architecture,
# importing only the allowed DLLs.
check_programs() {
    local arch=$1 objdump=$2 exe dll headers format
    shift 2
    local want_format=pei-x86-64
    [ "$arch" = x86 ] && want_format=pei-i386
    for exe in "$@"; do
        if ! headers=$("$objdump" -p -f "$exe" 2>&1); then
            fail "$arch: $objdump cannot read $exe: $headers"
            continue
        fi
        format=$(sed -n 's/.*file format //p' <<<"$headers" | head -n 1)
        [ "$format" = "$want_format" ] || fail "$arch: $exe is $format, not $want_format"
        grep -q 'Windows GUI' <<<"$headers" || fail "$arch: $exe is not a GUI program (-mwindows)"
        while read -r dll; do
            [[ $allowed_dlls == *" ${dll,,} "* ]] || fail "$arch: $exe imports $dll"
        done < <(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
        grep -q 'DLL Name: KERNEL32.dll' <<<"$headers" ||
            fail "$arch: $exe lists no imports (objdump said: $(head -c 300 <<<"$headers"))"
    done
}
check_stripped() { # ARCH OBJDUMP EXE...
    local arch=$1 objdump=$2 exe
    shift 2
    for exe in "$@"; do
        "$objdump" -f "$exe" 2>/dev/null | grep -q HAS_SYMS && fail "$arch: $exe is not stripped"
    done
}

# Runs a Windows program once under Wine with a script (a click, a
# character, ticks, q) in a folder of its own; its log is NAME.log.
printf 'DOVRA_MOUSE(10, 20);\nDOVRA_KBD(99);\nDOVRA_PERIODIC(5);\nDOVRA_KBD(113);\n' >"$work/run.scr"
run_once() { # NAME EXE
    local name=$1 exe=$2 status
    mkdir -p "$work/run-$name"
    cp "$exe" "$work/run.scr" "$work/run-$name/"
    (cd "$work/run-$name" && DOVRA_REPLAY=run.scr DOVRA_LOG=run.log timeout 120 \
        "$source_dir/tools/wine-exec.sh" "./$(basename "$exe")" </dev/null)
    status=$?
    [ "$status" -eq 0 ] || fail "$name under Wine: exit code $status"
    tr -d '\r' 2>/dev/null <"$work/run-$name/run.log" >"$work/$name.log" ||
        fail "$name under Wine wrote no log (DOVRA_LOG)"
}
circle_logged() { # NAME: the smallest program's circle is in its log
    grep -q '^red circle at (0,0), radius 50$' "$work/$1.log" 2>/dev/null ||
        fail "$1: the log (DOVRA_LOG) lacks the red circle: $(head -c 300 "$work/$1.log" 2>&1)"
}

# Checks the ARCH zip's listing, unpacks it into FOLDER and checks its
# README there (BITS TRIPLET MSYS2 as check_readme takes them); sets
# `unpacked` to the package's folder. 1 when there is no zip.
unpack_zip() { # ARCH BITS TRIPLET MSYS2 FOLDER
    local zip="$dist/dovra-$version-windows-$1.zip"
    if [ ! -f "$zip" ]; then
        fail "no $zip (tools/release.sh windows)"
        return 1
    fi
    check_listing "$1"
    unzip -q "$zip" -d "$5" || fail "$zip does not unpack"
    unpacked="$5/dovra-$version-windows-$1"
    check_readme "$1" "$2" "$3" "$4" "$unpacked/README-windows.txt"
}

# ---- the 64-bit zip: unpacked, built against, run
if unpack_zip x64 64-bit x86_64-w64-mingw32 MINGW64 "$work/unpacked"; then
    prefix=$unpacked
    for example in "${examples[@]}"; do
        for file in "$source_dir/examples/$example"/*; do
            cmp -s "$file" "$prefix/examples/$example/$(basename "$file")" ||
                fail "x64 zip: examples/$example/$(basename "$file") differs from the source's"
        done
    done
    shipped=("$prefix/bin/cone_builder.exe")
    for example in "${examples[@]}"; do
        shipped+=("$prefix/examples/$example/$example.exe")
    done
    check_stripped x64 x86_64-w64-mingw32-objdump "${shipped[@]}"
    built=()
    hello="$source_dir/tests/install/smallest_program.cpp"

    # CMake: the README's project, then each example from the zip, each
    # from its own folder outside the source tree.
    cmake_options=(-DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake"
        -DCMAKE_PREFIX_PATH="$prefix" -DCMAKE_FIND_ROOT_PATH="$prefix")
    mkdir -p "$work/hello-cmake"
    cp "$hello" "$work/hello-cmake/hello.cpp"
    cat >"$work/hello-cmake/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.22)
project(hello LANGUAGES CXX)
find_package(DOVRA REQUIRED)
add_executable(hello WIN32 hello.cpp)
target_link_libraries(hello PRIVATE DOVRA::dovra)
CMAKE
    cmake_build() { # NAME SOURCE-FOLDER
        if cmake -S "$2" -B "$work/$1-build" "${cmake_options[@]}" >"$work/$1-cmake.log" 2>&1 &&
            cmake --build "$work/$1-build" -j2 >>"$work/$1-cmake.log" 2>&1; then
            built+=("$work/$1-build/$1.exe")
        else
            tail -n 30 "$work/$1-cmake.log"
            fail "$1 does not build with CMake against the unpacked zip"
        fi
    }
    cmake_build hello "$work/hello-cmake"
    for example in "${examples[@]}"; do
        cp -r "$prefix/examples/$example" "$work/$example-source"
        rm -f "$work/$example-source/$example.exe"
        cmake_build "$example" "$work/$example-source"
    done

    # The README's g++ line (-I, -L, the libraries) and its pkg-config line.
    cp "$hello" "$work/hello.cpp"
    if (cd "$work" && x86_64-w64-mingw32-g++-posix hello.cpp -o hello-gxx.exe \
        -I"$prefix/include/dovra" -L"$prefix/lib" -ldovra -luser32 -lgdi32 -lkernel32 \
        -mwindows -static); then
        built+=("$work/hello-gxx.exe")
    else
        fail "hello does not build with the README's g++ line"
    fi
    export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
    [ "$(pkg-config --modversion dovra 2>&1)" = "$version" ] ||
        fail "pkg-config --modversion dovra: $(pkg-config --modversion dovra 2>&1), not $version"
    # dovra.pc finds its folder from where it lies, wherever the zip went.
    include_dir=$(pkg-config --cflags-only-I dovra | sed 's/^-I//; s/ *$//')
    if [ ! -f "$include_dir/dovra/dovra.h" ] ||
        [ "$(readlink -f "$include_dir")" != "$(readlink -f "$prefix/include/dovra")" ]; then
        fail "pkg-config's include folder '$include_dir' is not the unpacked zip's"
    fi
    # shellcheck disable=SC2046 # pkg-config's words, split as a shell does
    if (cd "$work" && x86_64-w64-mingw32-g++-posix hello.cpp -o hello-pkg-config.exe \
        $(pkg-config --cflags --libs dovra) -mwindows); then
        built+=("$work/hello-pkg-config.exe")
    else
        fail "hello does not build with the README's pkg-config line"
    fi
    unset PKG_CONFIG_PATH

    check_programs x64 x86_64-w64-mingw32-objdump "${shipped[@]}" "${built[@]}"

    # Under Wine: what was built here, and the zip's own stripped examples.
    for exe in "${built[@]}"; do
        name=$(basename "$exe" .exe)
        run_once "$name" "$exe"
        case $name in hello*) circle_logged "$name" ;; esac
    done
    for example in "${examples[@]}"; do
        run_once "zip-$example" "$prefix/examples/$example/$example.exe"
        [ -s "$work/zip-$example.log" ] || fail "the zip's $example.exe logged nothing under Wine"
    done
fi

# ---- the 32-bit zip: its files, its architecture, a program linked
if unpack_zip x86 32-bit i686-w64-mingw32 MINGW32 "$work/unpacked32"; then
    prefix32=$unpacked
    formats=$(i686-w64-mingw32-objdump -f "$prefix32/lib/libdovra.a" 2>&1 |
        sed -n 's/.*file format //p' | sort -u)
    [ "$formats" = pe-i386 ] || fail "x86 zip: lib/libdovra.a holds objects of format '$formats'"
    shipped32=("$prefix32/bin/cone_builder.exe")
    for example in "${examples[@]}"; do
        shipped32+=("$prefix32/examples/$example/$example.exe")
    done
    check_stripped x86 i686-w64-mingw32-objdump "${shipped32[@]}"
    cp "$source_dir/tests/install/smallest_program.cpp" "$work/hello32.cpp"
    if (cd "$work" && i686-w64-mingw32-g++-posix hello32.cpp -o hello32.exe \
        -I"$prefix32/include/dovra" -L"$prefix32/lib" -ldovra -luser32 -lgdi32 -lkernel32 \
        -mwindows -static); then
        shipped32+=("$work/hello32.exe")
    else
        fail "a program does not link against the x86 zip with the README's g++ line"
    fi
    check_programs x86 i686-w64-mingw32-objdump "${shipped32[@]}"
fi

end_checks "windows zips: the files, the builds from README-windows.txt and the runs under Wine pass"
