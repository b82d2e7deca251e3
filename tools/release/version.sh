#!/usr/bin/env bash
# Prints DOVRA's version, the one place it is kept: the CMake project's in
# ROOT/CMakeLists.txt (ROOT: this tree when not given). Exit code 1, with a
# line on standard error, when it is not there.
#
#   version=$(tools/release/version.sh [ROOT]) || exit 1
set -euo pipefail
root=${1:-$(cd "$(dirname "$0")/../.." && pwd)}
version=$(sed -n 's/^project(dovra VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt" 2>/dev/null || true)
if [ -z "$version" ]; then
    echo "no version in $root/CMakeLists.txt (project(dovra VERSION ...))" >&2
    exit 1
fi
echo "$version"
