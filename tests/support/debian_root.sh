# shellcheck shell=bash
# Fresh Debian 12 roots for the tests that need a clean machine: the base
# root (debootstrap minbase of bookworm, cached as a tarball and made again
# when a month old), the file systems a program in a root expects, the
# package cache shared between runs, the test's work folder, and undoing it
# all: processes left in the root ended, mounts undone, the folder removed.
# Sourced by bash tests that run as root; they set `cache` (the cache
# folder) first.
#
#   source tests/support/debian_root.sh
#   make_work_folder dovra-my-test "$KEEP" || exit 1     # sets $work
#   debian_base_root "$work/debootstrap.log" || exit 1   # $base_tar, made if need be
#   run_child env ... unshare --mount --pid --fork ... "$0"   # then, in there:
#   leave_root_cleanly "$root"
#   tar -C "$root" --numeric-owner -xf "$base_tar" && mount_in_root "$root"

mirror=${DOVRA_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# shellcheck disable=SC2154 # set by the test that sources this file
base_tar="$cache/bookworm-minbase.tar"

# The mount points under FOLDER, deepest first.
mounts_under() {
    findmnt -rn -o TARGET | awk -v p="$1" 'index($0, p "/") == 1 || $0 == p' | sort -r
}

# Unmounts (lazily) everything under FOLDER; 1 if anything is left.
unmount_all() {
    local target
    while read -r target; do
        [ -n "$target" ] && umount -l "$target"
    done < <(mounts_under "$1")
    [ -z "$(mounts_under "$1")" ]
}

# Processes whose root is ROOT (what a chroot left running), one pid a line.
processes_in() {
    local p
    for p in /proc/[0-9]*; do
        [ "$(readlink "$p/root" 2>/dev/null)" = "$1" ] && echo "${p#/proc/}"
    done
}

# Ends what runs in ROOT, saying so unless QUIET is given: 1 if anything did.
end_processes_in() {
    local root=$1 quiet=${2:-} pid left=0
    for pid in $(processes_in "$root"); do
        [ -n "$quiet" ] ||
            echo "FAIL: left running in the root: $(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null)"
        kill -KILL "$pid" 2>/dev/null
        left=1
    done
    return "$left"
}

# Makes $base_tar when it is missing or a month old, under a lock shared
# with the other tests that use it; debootstrap's output goes to LOG.
# 1, with what went wrong, on failure.
debian_base_root() {
    local log=$1 lock fresh old status
    mkdir -p "$cache"
    exec {lock}>"$cache/bookworm-minbase.lock"
    flock "$lock"
    # What a killed making left (only the lock's holder makes one).
    for old in "$cache"/making.*; do
        [ -d "$old" ] && [ -z "$(mounts_under "$old")" ] && rm -rf "$old"
    done
    if [ -z "$(find "$base_tar" -mtime -30 2>/dev/null)" ]; then
        echo "making the base root (debootstrap, some minutes)"
        fresh=$(mktemp -d "$cache/making.XXXXXX")
        # In a mount namespace of its own: debootstrap mounts /proc and /sys.
        unshare --mount --propagation private \
            debootstrap --variant=minbase bookworm "$fresh/root" "$mirror" >"$log" 2>&1
        status=$?
        if [ "$status" -ne 0 ] || [ -n "$(mounts_under "$fresh")" ]; then
            echo "FAIL: debootstrap exit code $status; its log ends:"
            tail -n 30 "$log"
            unmount_all "$fresh" && rm -rf "$fresh"
            flock -u "$lock"
            return 1
        fi
        # No packages from the making are kept in the root itself.
        rm -rf "$fresh/root/var/cache/apt/archives/"*.deb
        if ! tar -C "$fresh/root" --numeric-owner -cf "$fresh/root.tar" . ||
            ! mv "$fresh/root.tar" "$base_tar"; then
            echo "FAIL: writing $base_tar"
            rm -rf "$fresh"
            flock -u "$lock"
            return 1
        fi
        rm -rf "$fresh"
    fi
    flock -u "$lock"
    exec {lock}>&-
}

# The file systems a program in ROOT expects, the machine's name servers,
# no service started by what apt installs, and the package cache: what apt
# fetches is kept between runs (the root itself is fresh). Call it in a
# mount namespace of the test's own, so that nothing is seen outside.
mount_in_root() {
    local root=$1
    mount -t proc proc "$root/proc" || return 1
    mount --bind /dev "$root/dev" || return 1
    mount --bind /dev/pts "$root/dev/pts" || return 1
    mount -t tmpfs -o mode=1777 tmpfs "$root/dev/shm" || return 1
    if ! mount -t sysfs sysfs "$root/sys"; then
        mount --rbind /sys "$root/sys" || return 1
    fi
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp" || return 1
    mkdir -p "$cache/apt-archives/partial"
    mount --bind "$cache/apt-archives" "$root/var/cache/apt/archives" || return 1
    cp -L /etc/resolv.conf "$root/etc/resolv.conf" || return 1
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 0755 "$root/usr/sbin/policy-rc.d"
}

# Runs COMMAND... in ROOT as root with a plain environment, not the test's.
in_root() {
    local root=$1
    shift
    chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 \
        PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"
}

# Runs COMMAND... in ROOT as USER (made with useradd -m), in its home.
as_user_in_root() {
    local root=$1 user=$2
    shift 2
    # shellcheck disable=SC2016 # expanded by the user's shell
    chroot --userspec="$user:$user" "$root" /usr/bin/env -i HOME="/home/$user" USER="$user" \
        LANG=C.UTF-8 PATH=/usr/local/bin:/usr/bin:/bin \
        bash -c 'cd "$HOME" && exec "$@"' _ "$@"
}

# Runs COMMAND... in the background and waits for it, so that a signal is
# handled at once rather than when COMMAND ends; COMMAND's exit code.
child=""
run_child() {
    local status
    "$@" &
    child=$!
    wait "$child"
    status=$?
    child=""
    return "$status"
}

# The test's work folder under TMPDIR, named PREFIX.XXXXXX: folders that
# killed runs left are removed first (their mounts went with their
# namespace), and this one is removed when the test ends, never while
# anything is mounted in it, or kept when KEEP is not empty. A signal ends
# the running child first. Sets `work`.
make_work_folder() {
    local prefix=$1 old
    keep_work=$2
    for old in "${TMPDIR:-/tmp}/$prefix".*; do
        [ -f "$old/pid" ] || continue
        kill -0 "$(cat "$old/pid")" 2>/dev/null && continue
        [ -z "$(mounts_under "$old")" ] && rm -rf "$old"
    done
    work=$(mktemp -d "${TMPDIR:-/tmp}/$prefix.XXXXXX") || return 1
    echo $$ >"$work/pid"
    trap remove_work_folder EXIT
    trap end_child_and_exit INT TERM HUP
}
# shellcheck disable=SC2317 # run by the EXIT trap
remove_work_folder() {
    if ! unmount_all "$work"; then
        echo "FAIL: still mounted, so not removed: $(mounts_under "$work" | tr '\n' ' ')"
    elif [ -n "$keep_work" ]; then
        rm -f "$work/pid" # not a killed run's, to be removed by the next
        echo "kept: $work"
    else
        rm -rf "$work"
    fi
}
# shellcheck disable=SC2317 # run by the signal traps
end_child_and_exit() {
    if [ -n "$child" ]; then
        # unshare --fork ignores the signal: its child is told too.
        # shellcheck disable=SC2046 # pids
        kill -TERM "$child" $(pgrep -P "$child") 2>/dev/null
        wait "$child"
    fi
    exit 1
}

# Inside the test's namespaces: on leaving, however it ends, what runs in
# ROOT is ended (named as a failure unless a signal ended the test) and
# everything under `work` unmounted.
leave_root_cleanly() {
    root_to_leave=$1
    trap leave_root EXIT
    trap 'signalled=1; exit 1' INT TERM HUP
}
# shellcheck disable=SC2317 # run by the EXIT trap
leave_root() {
    end_processes_in "$root_to_leave" "${signalled:-}"
    unmount_all "$work" || echo "FAIL: still mounted: $(mounts_under "$work" | tr '\n' ' ')"
}
