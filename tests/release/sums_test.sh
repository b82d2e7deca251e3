#!/usr/bin/env bash
# SHA256SUMS lists exactly the release files of the version in CMakeLists.txt,
# each part's name (the studio's zip among them), and nothing else in the
# folder: not another version's files, not a stray file.
#
#   tests/release/sums_test.sh SOURCE-DIR
set -uo pipefail
source_dir=$(readlink -f "$1")
version=$("$source_dir/tools/release/version.sh" "$source_dir") || exit 1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# shellcheck source-path=SCRIPTDIR source=../support/checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../support/checks.sh"

release=("dovra-$version.tar.gz" "dovra_$version-1_amd64.deb" "dovra-$version-windows-x64.zip"
    "dovra-$version-windows-x86.zip" "dovra-studio-$version.zip")
others=("dovra-0.9.0.tar.gz" "dovra-studio-0.9.0.zip" "notes.txt")
for name in "${release[@]}" "${others[@]}"; do
    echo "$name" >"$work/$name"
done
if ! "$source_dir/tools/release.sh" --dist "$work" sums >"$work/out.log" 2>&1; then
    cat "$work/out.log"
    fail "release.sh sums failed"
fi
listed=$(awk '{print $2}' "$work/SHA256SUMS" 2>/dev/null | sort)
expected=$(printf '%s\n' "${release[@]}" | sort)
[ "$listed" = "$expected" ] || fail "SHA256SUMS lists: ${listed//$'\n'/ }; expected: ${expected//$'\n'/ }"
(cd "$work" && sha256sum --quiet -c SHA256SUMS) || fail "the sums do not match the files"

# A folder with none of this version's files is an error, not an empty list.
mkdir "$work/empty"
if "$source_dir/tools/release.sh" --dist "$work/empty" sums >/dev/null 2>&1; then
    fail "release.sh sums succeeded with no release files"
fi

[ "$failures" -eq 0 ] || exit 1
echo "sums_test: SHA256SUMS lists the $version release files and nothing else"
