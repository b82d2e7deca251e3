#!/usr/bin/env bash
# The studio's static site as a zip: DIST/dovra-studio-VERSION.zip, one
# folder dovra-studio-VERSION/ that a teacher copies to any static web host
# (docs/studio.md, "Putting it on a web host").
#
#   tools/release/studio.sh ROOT DIST
set -euo pipefail
root=$(cd "$1" && pwd)
dist=$(mkdir -p "$2" && cd "$2" && pwd)
version=$("$root/tools/release/version.sh" "$root") || exit 1
command -v zip >/dev/null || { echo "studio.sh: zip not found (tools/setup.sh installs it)" >&2; exit 1; }

stage="$root/build/release/studio/dovra-studio-$version"
"$root/tools/studio.sh" build "$stage"
out="$dist/dovra-studio-$version.zip"
rm -f "$out" "$out.part"
# Sorted entries and the last commit's time on every file: the same commit
# gives the same zip.
stamp=$(git -C "$root" log -1 --format=%cI 2>/dev/null || date -u +%FT%TZ)
find "$stage" -exec touch -h -d "$stamp" {} +
(cd "$(dirname "$stage")" && find "$(basename "$stage")" | LC_ALL=C sort |
    zip -q -X -9 -@ "$out.part")
mv "$out.part" "$out"
echo "studio.sh: $out"
