#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the Linux suite, the
# same suite with AddressSanitizer and UndefinedBehaviorSanitizer, the Windows
# suite under Wine, the 32-bit Windows build (built and linked only), and a
# bounded fuzzing run of script playback, the studio (its site built, its
# compiler and runtime in Node, its page in headless Chromium and Firefox),
# and the web pages built on the studio's runtime, in headless Chromium
# (against the linux build's replay pictures); then the release files, each
# checked as a user takes it (docs/releasing.md).
set -uo pipefail
cd "$(dirname "$0")/.."

tools/setup.sh || exit 1

failed=()
stage() {
    local name=$1
    shift
    echo
    echo "=== $name"
    if ! "$@"; then
        failed+=("$name")
    fi
}
build() {
    cmake --preset "$1" >/dev/null && cmake --build --preset "$1"
}
# A check that exits 77 when it cannot run here (not root) is skipped, and says so.
skippable() {
    "$@"
    local status=$?
    if [ "$status" -eq 77 ]; then
        echo "(skipped: $1 cannot run here)"
        return 0
    fi
    return "$status"
}

stage "linux: build" build linux
stage "linux: test" ctest --preset linux
stage "linux-asan: build" build linux-asan
stage "linux-asan: test" ctest --preset linux-asan
stage "windows-x64: build" build windows-x64
stage "windows-x64: test under Wine" tools/with-xvfb.sh ctest --preset windows-x64
stage "windows-x86: build" build windows-x86
stage "fuzz: script playback, 60 s" tools/fuzz.sh 60
stage "studio: build" tools/studio.sh build
stage "studio: tests" node --test --test-concurrency=1 tests/studio/
stage "web: pages" tools/web.sh build
stage "web: browser tests" node tests/web/browser_test.mjs build/web build/linux/app/cone_builder
stage "release: files" tools/release.sh --dist build/release/dist source deb windows
stage "release: SHA256SUMS" tests/release/sums_test.sh .
stage "release: FetchContent from the tarball" tests/release/fetchcontent_test.sh build/release/dist .
stage "release: the Debian package in Debian 12" skippable tests/release/deb_test.sh build/release/dist .
stage "release: the Windows zips" tools/with-xvfb.sh tests/release/windows_zip_test.sh build/release/dist .

echo
if [ ${#failed[@]} -gt 0 ]; then
    printf 'FAILED: %s\n' "${failed[@]}"
    exit 1
fi
echo "All stages passed."
