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
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dist="$root/dist"
parts=()
while [ $# -gt 0 ]; do
    case $1 in
    --dist) dist=$2; shift 2 ;;
    source | deb | windows | studio) parts+=("$1"); shift ;;
    *) echo "release.sh: unknown argument '$1' (see the top of tools/release.sh)" >&2; exit 2 ;;
    esac
done
[ ${#parts[@]} -gt 0 ] || parts=(source deb windows studio)
mkdir -p "$dist"
dist=$(cd "$dist" && pwd)
version=$(sed -n 's/^project(dovra VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")

for part in "${parts[@]}"; do
    echo "=== release: $part"
    started=$SECONDS
    "$root/tools/release/$part.sh" "$root" "$dist"
    echo "release: $part took $((SECONDS - started)) s"
done

# The sums of this version's files, whichever parts were made this time.
(cd "$dist" && find . -maxdepth 1 -type f \( -name "dovra-$version*" -o -name "dovra_$version-*" \) \
    -printf '%f\n' | LC_ALL=C sort | xargs -r sha256sum >SHA256SUMS.part && mv SHA256SUMS.part SHA256SUMS)
echo "release: $dist"
(cd "$dist" && ls -l && cat SHA256SUMS)
