#!/usr/bin/env bash
# DOVRA's release files, into dist/ (or DIST):
#   dovra-VERSION.tar.gz                the source (tools/release/source.sh)
#   dovra_VERSION-1_amd64.deb           the Debian package (tools/release/deb.sh)
#   dovra-VERSION-windows-x64.zip       MinGW-w64, 64-bit (tools/release/windows.sh)
#   dovra-VERSION-windows-x86.zip       MinGW-w64, 32-bit
#   dovra-studio-VERSION.zip            the studio's static site (tools/release/studio.sh)
#   SHA256SUMS                          of all of them
# The version is the CMake project's (CMakeLists.txt). Builds go into
# build/release/. The checks of what it makes are in tests/release/ and run
# in tools/test.sh (docs/releasing.md).
#
#   tools/release.sh [--dist DIST] [source] [deb] [windows] [studio]
#                                        (no part named: all of them)
#   tools/release.sh [--dist DIST] sums  (only SHA256SUMS, of the files there)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist="$root/dist"
parts=()
sums_only=0
while [ $# -gt 0 ]; do
    case $1 in
    --dist) dist=$2; shift 2 ;;
    source | deb | windows | studio) parts+=("$1"); shift ;;
    sums) sums_only=1; shift ;;
    *) echo "release.sh: unknown argument '$1' (see the top of tools/release.sh)" >&2; exit 2 ;;
    esac
done
[ ${#parts[@]} -gt 0 ] || [ "$sums_only" = 1 ] || parts=(source deb windows studio)
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
version=$("$root/tools/release/version.sh" "$root") || exit 1

for part in "${parts[@]}"; do
    echo "=== release: $part"
    started=$SECONDS
    "$root/tools/release/$part.sh" "$root" "$dist"
    echo "release: $part took $((SECONDS - started)) s"
done

# The sums of this version's files, whichever parts were made this time.
files=$(cd "$dist" && find . -maxdepth 1 -type f \( -name "dovra-$version.tar.gz" \
    -o -name "dovra_$version-*.deb" -o -name "dovra-$version-windows-*.zip" \
    -o -name "dovra-studio-$version.zip" \) -printf '%f\n' | LC_ALL=C sort)
[ -n "$files" ] || { echo "release.sh: no release files of $version in $dist" >&2; exit 1; }
(cd "$dist" && echo "$files" | xargs sha256sum >SHA256SUMS.part && mv SHA256SUMS.part SHA256SUMS)
echo "release: $dist"
(cd "$dist" && ls -l && cat SHA256SUMS)
