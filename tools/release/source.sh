#!/usr/bin/env bash
# The source release: DIST/dovra-VERSION.tar.gz, the repository's own files
# at the last commit (git archive), under one folder dovra-VERSION/. It is
# what FetchContent takes (docs/api.md). Uncommitted changes are not in it,
# and it says so.
#
#   tools/release/source.sh ROOT DIST
set -euo pipefail
root=$(cd "$1" && pwd)
dist=$2
version=$("$root/tools/release/version.sh" "$root") || exit 1
git -C "$root" rev-parse --verify -q HEAD >/dev/null ||
    { echo "source.sh: $root is not a git checkout with a commit" >&2; exit 1; }
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
    echo "source.sh: note: uncommitted changes are not in the tarball (it holds the last commit)" >&2
fi
mkdir -p "$dist"
out="$dist/dovra-$version.tar.gz"
# gzip -n: no name or time in the header, so the same commit gives the same bytes.
git -C "$root" archive --format=tar --prefix="dovra-$version/" HEAD | gzip -9n >"$out.part"
mv "$out.part" "$out"
echo "source.sh: $out"
