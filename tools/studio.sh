#!/usr/bin/env bash
# DOVRA Studio: builds the studio's static site (the page, the compiler from
# npm, the package prebuilt for it, fonts, examples, licences) into a folder
# and serves it on 127.0.0.1, printing the address. The folder is what a
# teacher copies to any static web host (docs/studio.md).
#
#   tools/studio.sh              build into build/studio and serve it
#                                (port 8000, or PORT)
#   tools/studio.sh build [OUT]  build only, into OUT (default build/studio)
#
# Needs Node.js and npm (tools/setup.sh installs them); the npm packages come
# from studio/package-lock.json, once; later builds work offline.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
mode=serve
if [ "${1:-}" = build ]; then
    mode=build
    shift
fi
out=$(realpath -m "${1:-$root/build/studio}")
port=${PORT:-8000}

die() {
    echo "studio.sh: $*" >&2
    exit 1
}
command -v node >/dev/null || die "node not found (tools/setup.sh installs Node.js)"
command -v npm >/dev/null || die "npm not found (tools/setup.sh installs it)"

# The npm packages, installed again only when the lock file changed.
studio="$root/studio"
if ! cmp -s "$studio/package-lock.json" "$studio/node_modules/.dovra-lock.json" 2>/dev/null; then
    echo "studio.sh: installing the npm packages (studio/package-lock.json)" >&2
    (cd "$studio" && npm ci --no-audit --no-fund --loglevel=error) || die "npm ci failed"
    cp "$studio/package-lock.json" "$studio/node_modules/.dovra-lock.json"
fi

freetype=$("$root/tools/web-deps.sh" source) || die "FreeType's source could not be fetched"
node "$studio/tools/build-site.mjs" "$freetype" "$out"

if [ "$mode" = build ]; then
    exit 0
fi
command -v python3 >/dev/null || die "python3 not found (it serves the folder)"
echo "DOVRA Studio: http://127.0.0.1:$port/ (Ctrl+C ends)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$out" "$port"
