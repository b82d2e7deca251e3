#!/usr/bin/env bash
# Makes DOVRA's Debian package for Debian 12 (amd64): a Release build of the
# tree installed under /usr, its programs stripped, with the man pages,
# copyright and Debian changelog, packed by dpkg-deb into
# DIST/dovra_VERSION-1_ARCH.deb. The version is the one in CMakeLists.txt,
# file dates are the last commit's. Runs lintian on the result when it is
# installed: a finding not listed below fails the script.
#
# Usage: tools/release/deb.sh ROOT DIST
#   ROOT  the source tree (the build goes to ROOT/build/release/deb)
#   DIST  the folder the .deb is written to
#
# What lintian still reports (lintian 2.116, --pedantic), and why it stays:
#   E bogus-mail-host, bogus-mail-host-in-debian-changelog
#       the maintainer is "DOVRA team <dovra@localhost>": the team has no
#       public address yet
#   W initial-upload-closes-no-bugs
#       the package is not uploaded to Debian, so there is no ITP bug
#   I package-contains-documentation-outside-usr-share-doc
#       /usr/share/dovra/source holds the package's own source (its
#       CMakeLists.txt and platform/backend/README.md among it), which
#       dovra-grade gradescope copies into an autograder
#   I spelling-error-in-binary tHSI this (usr/bin/cone_builder)
#       four bytes of machine code that happen to read as a word
#   P repeated-path-segment dovra (usr/include/dovra/dovra/)
#       programs include "dovra/dovra.h" with -I/usr/include/dovra, as from
#       the source tree
set -euo pipefail

# Tags lintian may report that are known and explained above.
known_tags=(bogus-mail-host bogus-mail-host-in-debian-changelog initial-upload-closes-no-bugs)

die() {
    echo "deb.sh: $*" >&2
    exit 1
}

[ $# -eq 2 ] || die "usage: deb.sh ROOT DIST"
root=$(readlink -f "$1")
mkdir -p "$2"
dist=$(readlink -f "$2")
[ -f "$root/CMakeLists.txt" ] || die "$root is not DOVRA's source tree (no CMakeLists.txt)"
for tool in cmake dpkg-deb dpkg-shlibdeps dpkg-architecture objdump strip gzip; do
    command -v "$tool" >/dev/null || die "$tool is not installed (apt-get install cmake dpkg-dev binutils)"
done

version=$("$root/tools/release/version.sh" "$root") || exit 1
revision=1
arch=$(dpkg --print-architecture)
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
package="dovra_${version}-${revision}_${arch}.deb"
maintainer="DOVRA team <dovra@localhost>"
packaging="$root/packaging/debian"

# Dates: the last commit's, so that the same tree gives the same package.
if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
    export SOURCE_DATE_EPOCH
    SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct)
    first_year=$(git -C "$root" log --format=%cd --date=format:%Y | tail -n 1)
elif [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    first_year=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y)
else
    die "$root is not a git clone: set SOURCE_DATE_EPOCH to the release's date (seconds since 1970)"
fi
export LC_ALL=C.UTF-8 TZ=UTC
last_year=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y)
release_date=$(date -u -R -d "@$SOURCE_DATE_EPOCH")
years=$first_year
[ "$first_year" = "$last_year" ] || years="$first_year-$last_year"

# The copyright file names a licence only once the project has chosen one.
if grep -q '^License: none-chosen' "$packaging/copyright"; then
    for file in LICENSE LICENCE COPYING LICENSE.md LICENSE.txt; do
        [ -e "$root/$file" ] &&
            die "$root/$file exists: name its licence in packaging/debian/copyright first"
    done
fi

# The build and the installed tree.
build="$root/build/release/deb"
stage="$build/stage"
# Debian's hardening flags (stack protector, fortified calls, read-only
# relocations bound at start) on top of Release; the libraries carry them
# into the programs built with them.
flags() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
cflags="$(flags CPPFLAGS) $(flags CFLAGS)"
cxxflags="$(flags CPPFLAGS) $(flags CXXFLAGS)"
ldflags=$(flags LDFLAGS)
echo "== build (Release, prefix /usr) in $build"
nice -n 10 cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX=/usr -DDOVRA_BUILD_TESTS=OFF -DDOVRA_BUILD_BENCHMARKS=OFF \
    -DCMAKE_C_FLAGS="$cflags" -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
    >/dev/null
nice -n 10 cmake --build "$build" -j2 >"$build/build.log" 2>&1 ||
    { tail -n 40 "$build/build.log"; die "the build failed (log: $build/build.log)"; }
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" >"$build/install.log"
for file in usr/bin/cone_builder usr/bin/dovra-grade usr/include/dovra/dovra/dovra.h \
    "usr/lib/$multiarch/pkgconfig/dovra.pc" "usr/lib/$multiarch/cmake/DOVRA/DOVRAConfig.cmake" \
    usr/share/dovra/grading/main.py "usr/lib/$multiarch/dovra/libdovra_verdict.so"; do
    [ -e "$stage/$file" ] || die "cmake --install did not install /$file"
done

# Stripped as dh_strip does: programs of everything but their dynamic
# symbols, libraries of their debug information only.
strip --strip-unneeded --remove-section=.comment --remove-section=.note "$stage/usr/bin/cone_builder"
strip --strip-unneeded --remove-section=.comment --remove-section=.note \
    "$stage/usr/lib/$multiarch/dovra/libdovra_verdict.so"
for library in "$stage/usr/lib/$multiarch"/*.a; do
    strip --strip-debug --remove-section=.comment --remove-section=.note \
        --enable-deterministic-archives "$library"
done

# Documentation: copyright, the Debian changelog, the project's own texts.
doc="$stage/usr/share/doc/dovra"
mkdir -p "$doc"
sed "s/@YEARS@/$years/" "$packaging/copyright" >"$doc/copyright"
cat >"$build/changelog.Debian" <<EOF
dovra ($version-$revision) unstable; urgency=medium

  * DOVRA $version packaged for Debian 12: the headers, static libraries,
    CMake package and pkg-config file, the cone builder and dovra-grade.

 -- $maintainer  $release_date
EOF
gzip -9n <"$build/changelog.Debian" >"$doc/changelog.Debian.gz"
[ -f "$root/CHANGELOG.md" ] && gzip -9n <"$root/CHANGELOG.md" >"$doc/changelog.gz"
for text in README.md docs/api.md docs/grading.md; do
    gzip -9n <"$root/$text" >"$doc/$(basename "$text").gz"
done

# Manual pages.
man="$stage/usr/share/man/man1"
mkdir -p "$man"
for page in cone_builder.1 dovra-grade.1; do
    gzip -9n <"$packaging/$page" >"$man/$page.gz"
done

# Modes as a package has them, whatever the umask was; dates the commit's.
find "$stage" -type d -exec chmod 0755 {} +
find "$stage" -type f -exec chmod 0644 {} +
chmod 0755 "$stage/usr/bin/"* "$stage/usr/share/dovra/source/tools/grade.sh"
find "$stage" -newermt "@$SOURCE_DATE_EPOCH" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +

# What the cone builder links, as Debian packages (dpkg-shlibdeps reads a
# debian/control of its own).
mkdir -p "$build/shlibs/debian"
printf 'Source: dovra\n\nPackage: dovra\nArchitecture: any\n' >"$build/shlibs/debian/control"
shlibs=$(cd "$build/shlibs" && dpkg-shlibdeps -O "$stage/usr/bin/cone_builder" 2>/dev/null |
    sed -n 's/^shlibs:Depends=//p')
[ -n "$shlibs" ] || die "dpkg-shlibdeps found no libraries for cone_builder"
echo "cone_builder needs: $(objdump -p "$stage/usr/bin/cone_builder" | awk '/NEEDED/ {print $2}' | tr '\n' ' ')"
echo "                    $shlibs"

# Building a program with pkg-config or find_package(DOVRA): the compiler,
# pkg-config and the -dev packages of what dovra.pc and DOVRAConfig.cmake
# name (FLTK is linked from libfltk1.3-dev); running it as the package's own
# programs do: the fonts the layer asks fontconfig for (Liberation Sans and
# Mono, then DejaVu Sans and Sans Mono).
depends="g++, pkg-config, libfltk1.3-dev, libfreetype-dev, libfontconfig-dev, libpng-dev"
depends+=", libx11-dev, fonts-liberation2, fonts-dejavu-core, $shlibs"
# find_package(DOVRA) needs CMake; dovra-grade class and gradescope need
# Python 3, build submissions with clang (as the studio does), and grade a
# class in bubblewrap, watched by strace.
recommends="cmake, make, python3, clang, libclang-rt-14-dev | libclang-common-14-dev, bubblewrap, strace"
# dovra-grade PROGRAM SCRIPT EXPECTED.png compares with ImageMagick.
suggests="imagemagick"

mkdir -p "$stage/DEBIAN"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"
chmod 0644 "$stage/DEBIAN/md5sums"
installed_size=$(du -sk --exclude=DEBIAN "$stage" | cut -f1)
cat >"$stage/DEBIAN/control" <<EOF
Package: dovra
Version: $version-$revision
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $installed_size
Depends: $depends
Recommends: $recommends
Suggests: $suggests
Section: devel
Priority: optional
Description: small graphics package for teaching C++
 DOVRA gives a C++ program one graphics window with a coordinate system
 centred in it, a fixed palette of 24 colours, calls that draw circles,
 triangles, rectangles and text, and one call that waits for the next
 event: a click, a character, an animation tick or the end of the run.
 Every event can be recorded to a script and played back, and any program
 replays a script without a display, writing its picture as a PNG file.
 .
 This package holds the headers, the static libraries, a CMake package
 (find_package(DOVRA) gives DOVRA::dovra) and a pkg-config file, so that
 "g++ prog.cpp \$(pkg-config --cflags --libs dovra)" builds a program. It
 also holds the demo program cone_builder and dovra-grade, which grades
 programs by the pictures they draw: one program against an expected
 picture, or a whole class of submissions in a sandbox, or as an
 autograder for Gradescope.
EOF

mkdir -p "$dist"
rm -f "$dist/$package"
dpkg-deb --root-owner-group -Zxz --build "$stage" "$dist/$package" >/dev/null
echo "== $dist/$package ($(du -k "$dist/$package" | cut -f1) KB, installs $installed_size KB)"

if ! command -v lintian >/dev/null; then
    echo "lintian is not installed (apt-get install lintian): the package is not checked"
    exit 0
fi
echo "== lintian"
findings=$(lintian --tag-display-limit 0 --display-info --pedantic "$dist/$package" 2>&1 |
    grep -v '^running with root privileges' || true)
[ -z "$findings" ] || echo "$findings"
unknown=$(echo "$findings" | grep -E '^[EW]: ' |
    grep -v -E ": ($(
        IFS='|'
        echo "${known_tags[*]}"
    ))( |$)" || true)
if [ -n "$unknown" ]; then
    echo "deb.sh: lintian reports what is not known and explained in deb.sh:" >&2
    echo "$unknown" >&2
    exit 1
fi
echo "lintian: nothing but the known findings"
