#!/usr/bin/env bash
# Installs what DOVRA needs on Debian 12, and nothing that is already there.
# Uses sudo when not run as root.
#
#   tools/setup.sh run    building and running the programs (tools/run.sh)
#   tools/setup.sh        everything the tests need besides (tools/test.sh):
#                         GoogleTest, Google Benchmark, the Windows cross
#                         compilers, Wine, xdotool, ImageMagick, clang, gdb
#                         (the studio's debugger is checked against it), and
#                         Node.js, Chromium, Firefox and dpkg-dev
#                         (tools/web-deps.sh fetches FreeType's source) for
#                         the studio and the web pages, npm for the studio's
#                         packages, and what
#                         grading a class needs (Python 3, bubblewrap, strace;
#                         debootstrap for the Gradescope bundle's test;
#                         Slurm with munge, an ssh server, GNU parallel and
#                         rsync, with iproute2 and procps, for the test that
#                         grades a class across machines), and zip, unzip
#                         and lintian for the release files. A server package
#                         installed here neither starts nor starts at boot:
#                         the tests start their own servers.
set -euo pipefail

packages=(
    cmake g++ make pkg-config
    libfltk1.3-dev libfreetype-dev libfontconfig-dev libpng-dev
    fonts-liberation2 fonts-dejavu-core
    xvfb xauth
)
if [ "${1:-test}" != run ]; then
    packages+=(
        libgtest-dev libbenchmark-dev
        g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix
        wine64 xdotool imagemagick
        clang libclang-rt-14-dev gdb
        nodejs chromium firefox-esr webkit2gtk-driver dpkg-dev
        python3 bubblewrap strace debootstrap
        zip unzip lintian
        slurm-wlm munge openssh-server openssh-client parallel rsync iproute2 procps
    )
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

# npm for the studio's packages: Debian's, unless a Node.js that brings its
# own npm is installed.
if [ "${1:-test}" != run ] && ! command -v npm >/dev/null &&
    ! dpkg-query -W -f='${Status}' npm 2>/dev/null | grep -q "install ok installed"; then
    missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# A server package's install starts its service (sshd, munged, Slurm's
# daemons) listening on every address, and slurmd's fails without a
# cluster. Unless the machine has a policy of its own (as container images
# do), one that refuses every start holds while apt-get runs.
policy=/usr/sbin/policy-rc.d
if [ ! -e "$policy" ]; then
    printf '#!/bin/sh\n# tools/setup.sh: no service starts while it installs.\nexit 101\n' |
        "${sudo[@]}" tee "$policy" >/dev/null
    "${sudo[@]}" chmod 0755 "$policy"
    trap '"${sudo[@]}" rm -f "$policy"' EXIT
fi
servers=()
for service in openssh-server:ssh munge:munge slurmctld:slurmctld slurmd:slurmd; do
    if ! dpkg-query -W -f='${Status}' "${service%%:*}" 2>/dev/null | grep -q "install ok installed"; then
        servers+=("${service#*:}")
    fi
done
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}" </dev/null
# Nor does a server installed now start at boot.
for service in "${servers[@]}"; do
    if [ -e "/etc/init.d/$service" ] || [ -e "/lib/systemd/system/$service.service" ]; then
        if command -v systemctl >/dev/null; then
            "${sudo[@]}" systemctl disable --quiet "$service" 2>/dev/null || true
        else
            "${sudo[@]}" update-rc.d "$service" disable >/dev/null 2>&1 || true
        fi
    fi
done
