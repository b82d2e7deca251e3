#!/bin/sh
# DOVRA programs as web pages, on the studio's compiler and runtime: each
# page is a folder that any static web server serves (no special headers:
# the page's service worker adds what it needs), and carries no compiler.
#
#   tools/web.sh              build the cone builder's page and serve it on
#                             127.0.0.1 (port 8000, or $PORT); Ctrl+C stops
#   tools/web.sh build        build the cone builder's and the examples'
#                             pages into build/web/ (what the tests use)
#   tools/web.sh FILE.cpp [FOLDER]
#                             build a one-file DOVRA program as a page folder,
#                             FOLDER (default: FILE-web beside FILE.cpp)
#
# Builds the studio's site first (tools/studio.sh build: its compiler and the
# package built for it), which works offline once its npm packages are in.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
site="$root/build/studio"
pages="$root/build/web"

die() {
    echo "web.sh: $*" >&2
    exit 1
}

"$root/tools/studio.sh" build "$site" >/dev/null || die "the studio's site could not be built"
page() {
    node "$root/studio/tools/build-page.mjs" "$site" "$@" 2>&1 | grep -v '^yowasp-llvm: fetched' || true
    [ -f "$1/program.wasm" ] || die "the page $1 was not built"
}

if [ $# -eq 0 ] || [ "$1" = build ]; then
    rm -rf "$pages"
    page "$pages/cone_builder" "$root/app"
    page "$pages/bouncing_ball" "$root/examples/bouncing_ball"
    page "$pages/click_shapes" "$root/examples/click_shapes"
    [ $# -eq 0 ] || exit 0
    port=${PORT:-8000}
    command -v python3 >/dev/null || die "python3 is needed to serve the page"
    echo "The cone builder: http://127.0.0.1:$port/cone_builder/  (Ctrl+C stops the server)"
    exec python3 -m http.server --bind 127.0.0.1 --directory "$pages" "$port"
fi

[ $# -le 2 ] || die "usage: tools/web.sh [build | FILE.cpp [FOLDER]]"
source_file=$1
[ -f "$source_file" ] || die "no such file: $source_file"
name=$(basename "$source_file")
name=${name%.*}
folder=${2:-$(dirname "$source_file")/$name-web}
rm -f "$folder/program.wasm"
page "$folder" "$source_file"
echo "web.sh: the page is in $folder"
echo "web.sh: serve it, e.g. python3 -m http.server --bind 127.0.0.1 --directory \"$folder\" 8000,"
echo "        and open http://127.0.0.1:8000/"
