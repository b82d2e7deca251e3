"""The sandbox that submissions are built and run in: bubblewrap with no
network, no view of the file system but the system's read-only folders, the
installed package and one private writable folder, a user id of its own per
worker, and limits on time, memory, processes and file size.

Why bubblewrap: it is Debian's, needs no daemon, and gives each run new
mount, PID, network, IPC and UTS namespaces; with the user id of its worker
slot (not root), the kernel enforces the process limit, and the PID
namespace ends every process a run leaves behind. A seccomp filter kills a
process that opens an internet socket, so that an attempt is named, not
only refused.

Where bubblewrap cannot make namespaces (a container that refuses them, as
Gradescope's may, or a chroot), a run can still have its own user id, its
limits and the network filter, without namespaces: the grader of one
submission (dovra-grade gradescope) runs so, and says so; what the run may
not read is then kept from it by the files' modes alone.

A worker's user id is its own on the whole machine, not only in its grader:
a lock held for the grader's life claims it, so that two graders at once
(two teachers, or two shards of one class) never end each other's runs."""

import fcntl
import hashlib
import json
import math
import os
import select
import shutil
import signal
import stat
import struct
import subprocess
import tempfile
import time

import builds

# Worker slot K runs as user and group FIRST_ID + K.
FIRST_ID = 61000
MAX_SLOTS = 1000
# Where the slots' locks live: root's alone.
LOCKS = "/run/dovra-grade"
# Runs inside the sandbox: sets the limits and reports how the command
# ended. Built from its C source on first use, into a folder of root's that
# every user may read (the sandbox binds it in as its user).
LAUNCHER_SOURCE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "launch.c")
LAUNCHERS = "/run/dovra-grade-bin"
LAUNCHER_INSIDE = "/run/dovra/launch"
# Copies of the installed package that the sandbox binds (package_copy),
# and the graders' slot folders (work_folder).
PACKAGE_COPIES = "/run/dovra-grade-packages"
WORK_FOLDERS = "/var/tmp/dovra-grade"

_claimed = {}  # slot: the descriptor whose lock holds it

# How runs are isolated: BUBBLEWRAP, or USER_IDS where namespaces cannot be
# had (choose_isolation).
BUBBLEWRAP = "bubblewrap"
USER_IDS = "user ids"
isolation = BUBBLEWRAP
BWRAP = "bwrap"  # the program


class Limits:
    def __init__(self, wall=20.0, cpu=10, memory_mb=1024, processes=64, file_mb=64,
                 address_space_mb=None):
        self.wall = wall
        self.cpu = cpu
        self.memory_mb = memory_mb
        self.processes = processes
        self.file_mb = file_mb
        # The address space a run may map, when not its memory: a run with
        # ASan reserves terabytes it never uses, and bounds its memory by
        # its own limits (diagnose.checked_limits).
        self.address_space_mb = address_space_mb


def replay_limits(seconds, memory_mb):
    """A replay's limits from the teacher's --time and --memory: `seconds`
    of processor time, in whole seconds rounded up (the kernel counts them
    so), at which a run still busy is stopped; and, for a run that waits
    instead of working, twice that on the clock and 5 s more. The studio's
    Check counts the same (studio/src/check/time_limit.js)."""
    cpu = max(1, math.ceil(seconds))
    return Limits(wall=2 * cpu + 5, cpu=cpu, memory_mb=memory_mb)


def build_limits(seconds):
    """A build's limits from the teacher's --build-time."""
    return Limits(wall=seconds, cpu=int(seconds), memory_mb=4096)


def check_tools():
    """A one-line reason why sandboxed grading cannot run here, or None."""
    if os.geteuid() != 0:
        return (
            "grading a class needs root for its sandbox (a user id per worker): "
            "run it with sudo"
        )
    for tool in ("bwrap", "setpriv", "strace"):
        if not shutil.which(tool):
            return "%s is not installed (apt-get install bubblewrap util-linux strace)" % tool
    missing = builds.missing_compiler()
    if missing:
        return missing
    if not (shutil.which("cc") or shutil.which("gcc")):
        return "no C compiler (cc) to build the sandbox's launcher (apt-get install gcc)"
    try:
        launcher()
    except OSError as e:
        return "the sandbox's launcher cannot be built: %s" % e
    return None


def choose_isolation(slot, folder, allow_user_ids):
    """Tries a run in bubblewrap as the slot's user; where it fails, runs
    use separate user ids and limits without namespaces when
    `allow_user_ids`, and otherwise grading cannot go on (OSError). Returns
    a line that says which, and why."""
    global isolation
    isolation = BUBBLEWRAP
    prepare_slot(folder, slot)
    said = os.path.join(folder, ".probe")
    with open(said, "wb") as output:
        outcome = run(slot, folder, ["/usr/bin/true"], Limits(wall=30), stdout=output,
                      stderr=subprocess.STDOUT)
    with open(said, "rb") as f:
        why = " ".join(f.read(400).decode(errors="replace").split())
    shutil.rmtree(folder, ignore_errors=True)
    if outcome.exit_code == 0:
        return ("isolation: bubblewrap (namespaces of its own: no network, only the system's "
                "folders to see), a user id of its own and limits")
    if not allow_user_ids:
        raise OSError("bubblewrap cannot make its namespaces here: %s" % (why or "no reason given"))
    isolation = USER_IDS
    return ("isolation: a user id of its own, limits and no network, without namespaces "
            "(bubblewrap cannot make them here: %s)" % (why or "no reason given"))


def seen_as(folder):
    """The path by which a run sees its folder."""
    return "/work" if isolation == BUBBLEWRAP else folder


def _root_folder(path, mode):
    """Makes `path` a folder of root's (mode `mode`) if it is not there, and
    refuses one that anybody but root may write: the grader keeps what the
    sandbox binds, and its locks, in such folders."""
    os.makedirs(path, mode=mode, exist_ok=True)
    st = os.lstat(path)
    if not stat.S_ISDIR(st.st_mode) or st.st_uid != 0 or st.st_mode & 0o022:
        raise OSError("%s is not a folder that only root may write" % path)


def work_folder():
    """A folder of root's for one grader's slots, which the sandbox's users
    may enter whatever the mode of the folders the report goes to (a home
    folder of mode 0700). Remove it with shutil.rmtree when done."""
    _root_folder(WORK_FOLDERS, 0o755)
    folder = tempfile.mkdtemp(prefix="grader-", dir=WORK_FOLDERS)
    os.chmod(folder, 0o755)
    return folder


def package_copy(prefix):
    """What building against the installed package at `prefix` needs (its
    headers and libraries), copied into a folder of root's that the
    sandbox's users may read, for binding at the package's own path: the
    package may lie where only its owner can read (a home folder of mode
    0700), and the sandbox reads it as a worker's user. Remove it with
    shutil.rmtree when done."""
    _root_folder(PACKAGE_COPIES, 0o755)
    copy = tempfile.mkdtemp(prefix="package-", dir=PACKAGE_COPIES)
    os.chmod(copy, 0o755)
    for part in ("include", "lib"):
        if os.path.isdir(os.path.join(prefix, part)):
            shutil.copytree(os.path.join(prefix, part), os.path.join(copy, part), symlinks=True)
    for root, dirs, files in os.walk(copy):
        for name in dirs:
            os.chmod(os.path.join(root, name), 0o755)
        for name in files:
            path = os.path.join(root, name)
            if not os.path.islink(path):
                os.chmod(path, 0o644)
                if name.endswith(".a") and shutil.which("strip"):
                    # Without the package's debug information, which nobody
                    # reads here: a submission keeps its own line tables, and
                    # links in half the time into a program 16 times smaller.
                    subprocess.run(["strip", "--strip-debug", path], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
    return copy


def launcher():
    """The launcher's program, built from its source when this source has
    none yet (its name holds the source's digest)."""
    with open(LAUNCHER_SOURCE, "rb") as f:
        source = f.read()
    path = os.path.join(LAUNCHERS, "launch-" + hashlib.sha256(source).hexdigest()[:16])
    if os.path.isfile(path):
        return path
    _root_folder(LAUNCHERS, 0o755)
    building = "%s.%d" % (path, os.getpid())
    compiler = shutil.which("cc") or shutil.which("gcc")
    done = subprocess.run([compiler, "-O2", "-o", building, "-x", "c", "-"], input=source,
                          capture_output=True)
    if done.returncode != 0:
        raise OSError(done.stderr.decode(errors="replace").strip()[:500])
    os.chmod(building, 0o755)
    os.replace(building, path)  # another grader building it meanwhile is no harm
    return path


def _ids_in_use():
    """The slot user ids that some live process has: a grader that does not
    share our lock folder (one in a chroot or a container with a /run of its
    own, on the same kernel) may be using them."""
    busy = set()
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                uid = os.stat("/proc/" + entry).st_uid
            except OSError:
                continue
            if FIRST_ID <= uid < FIRST_ID + MAX_SLOTS:
                busy.add(uid)
    return {uid for uid in busy if _processes(uid)}


def claim_slots(count, start=0):
    """`count` slots that no other grader on this machine holds, each claimed
    for as long as this process lives (the kernel lets go of a lock when its
    holder ends, however it ends). A slot whose user id some process has is
    passed over, lock or no lock. The search starts at slot `start`."""
    _root_folder(LOCKS, 0o700)
    found = [slot for slot in _claimed]
    busy = _ids_in_use() if len(found) < count else set()
    for n in range(MAX_SLOTS):
        slot = (start + n) % MAX_SLOTS
        if len(found) >= count:
            break
        if slot in _claimed or FIRST_ID + slot in busy:
            continue
        fd = os.open(os.path.join(LOCKS, "slot-%d" % slot),
                     os.O_RDWR | os.O_CREAT | os.O_CLOEXEC | os.O_NOFOLLOW, 0o600)
        try:
            fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
        except BlockingIOError:
            os.close(fd)
            continue
        _claimed[slot] = fd
        found.append(slot)
    if len(found) < count:
        raise OSError("every one of the %d sandbox user ids is in use by other graders"
                      % MAX_SLOTS)
    return found[:count]


def _seccomp_filter():
    """Classic BPF for seccomp: kill the process on socket() for an internet
    or packet family, on io_uring (which can open sockets too) and on any
    x32 system call; allow everything else. x86-64 only: elsewhere, None
    (the empty network namespace still refuses every connection)."""
    if os.uname().machine != "x86_64":
        return None
    LD_ABS_W, JEQ, JGE, RET = 0x20, 0x15, 0x35, 0x06
    ALLOW, KILL = 0x7FFF0000, 0x80000000
    AUDIT_ARCH_X86_64 = 0xC000003E
    SOCKET, IO_URING_SETUP = 41, 425
    program = [
        (LD_ABS_W, 0, 0, 4),  # arch
        (JEQ, 1, 0, AUDIT_ARCH_X86_64),
        (RET, 0, 0, KILL),
        (LD_ABS_W, 0, 0, 0),  # system call number
        (JGE, 8, 0, 0x40000000),  # x32
        (JEQ, 7, 0, IO_URING_SETUP),
        (JEQ, 0, 5, SOCKET),
        (LD_ABS_W, 0, 0, 16),  # first argument: the family
        (JEQ, 4, 0, 2),  # AF_INET
        (JEQ, 3, 0, 10),  # AF_INET6
        (JEQ, 2, 0, 17),  # AF_PACKET
        (RET, 0, 0, ALLOW),
        (RET, 0, 0, ALLOW),
        (RET, 0, 0, KILL),
    ]
    return b"".join(struct.pack("<HBBI", *op) for op in program)


SECCOMP = _seccomp_filter()


class Outcome:
    """How a sandboxed command ended."""

    def __init__(self):
        self.exit_code = None  # when it exited
        self.signal = None  # when a signal ended it
        self.timed_out = False
        self.processes_at_limit = False
        self.seconds = 0.0
        # What the kernel counted for the command (its waited-for children
        # included), when it ended under the launcher; else None.
        self.cpu_seconds = None
        self.max_rss_kb = None


def _processes(uid):
    """The live processes of a user (zombies, which hold nothing and end
    when their parent collects them, are left out)."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                if os.stat("/proc/" + entry).st_uid != uid:
                    continue
                with open("/proc/%s/stat" % entry, "rb") as f:
                    state = f.read().rsplit(b")", 1)[1].split()[0]
                if state not in (b"Z", b"X"):
                    found.append(int(entry))
            except (OSError, IndexError):
                pass
    return found


def _kill_user(uid):
    """Ends every process of the slot's user (a run's leftovers; those of a
    run that ended are usually on their way out already)."""
    for _ in range(400):
        left = _processes(uid)
        if not left:
            return
        for pid in left:
            try:
                os.kill(pid, signal.SIGKILL)
            except OSError:
                pass
        time.sleep(0.005)


def prepare_slot(folder, slot):
    """An empty private folder owned by the slot's user."""
    uid = FIRST_ID + slot
    _kill_user(uid)
    if os.path.isdir(folder):
        shutil.rmtree(folder)
    os.makedirs(folder, mode=0o700)
    os.chown(folder, uid, uid)
    return folder


def read_runs_file(path, limit, owner=None):
    """Up to `limit` bytes of a file a run may have written, or None when it
    is not there or not a plain file (of `owner` alone, when given): the
    program could have made it a link, a pipe or a second name of
    another file."""
    try:
        fd = os.open(path, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK | os.O_CLOEXEC)
    except OSError:
        return None
    try:
        st = os.fstat(fd)
        if not stat.S_ISREG(st.st_mode) or (owner is not None and (
                st.st_uid != owner or st.st_nlink != 1)):
            return None
        data = b""
        while len(data) < limit:
            chunk = os.read(fd, limit - len(data))
            if not chunk:
                break
            data += chunk
        return data
    finally:
        os.close(fd)


def give(path, slot):
    """Makes a file copied into the slot's folder the slot user's."""
    uid = FIRST_ID + slot
    os.chown(path, uid, uid)


def run(slot, folder, command, limits, read_only=(), env=None, stdout=None, stderr=None,
        trace=None):
    """Runs `command` in the sandbox, in `folder` (seen as /work, the only
    writable place), with the system's folders and `read_only` paths bound
    read-only: a path at its own place, a (source, place) pair at that place.
    With `trace` (a file name in the folder), file accesses that failed are
    traced there."""
    uid = FIRST_ID + slot
    as_user = [
        "setpriv", "--reuid=%d" % uid, "--regid=%d" % uid, "--clear-groups",
        "--inh-caps=-all", "--bounding-set=-all",
    ]
    inside = seen_as(folder)
    bwrap = [
        BWRAP, "--unshare-all", "--die-with-parent", "--new-session",
        "--ro-bind", "/usr", "/usr",
        "--symlink", "usr/lib", "/lib", "--symlink", "usr/lib64", "/lib64",
        "--symlink", "usr/bin", "/bin", "--symlink", "usr/sbin", "/sbin",
        "--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp",
        "--bind", folder, "/work", "--chdir", "/work",
    ]
    for path in ("/etc/ld.so.cache", "/etc/fonts", "/etc/alternatives", "/var/cache/fontconfig"):
        if os.path.exists(path):
            bwrap += ["--ro-bind", path, path]
    for path in read_only:
        source, place = path if isinstance(path, tuple) else (path, path)
        bwrap += ["--ro-bind", source, place]
    bwrap += ["--ro-bind", launcher(), LAUNCHER_INSIDE]
    seccomp_read = None
    if SECCOMP:
        seccomp_read, seccomp_write = os.pipe()
        os.write(seccomp_write, SECCOMP)
        os.close(seccomp_write)
        bwrap += ["--seccomp", str(seccomp_read)]
    # The launcher writes how the command ended to this pipe, which only it
    # holds inside the sandbox.
    report_read, report_write = os.pipe()
    if isolation == BUBBLEWRAP:
        wrapper = as_user + bwrap + ["--", LAUNCHER_INSIDE, str(report_write), "-1"]
    else:
        # No namespaces: the launcher puts the run under the network filter.
        wrapper = as_user + ["--", launcher(), str(report_write),
                             str(seccomp_read if seccomp_read is not None else -1)]
    address_space_mb = limits.address_space_mb or limits.memory_mb
    limited = [
        str(limits.cpu),
        str(address_space_mb * 1024 * 1024), str(limits.processes),
        str(limits.file_mb * 1024 * 1024), "--",
    ]
    if trace:
        # Only the calls that open, run or enter a path stop the program
        # (--seccomp-bpf): reading anything starts with one of them, while
        # the calls that only look (stat, access, readlink), which font
        # look-up makes by the hundred, would double the trace's cost and
        # learn nothing here, where nothing outside exists to be seen.
        # A failed mmap or mremap is an allocation refused at the memory
        # limit (malloc falls back on mmap when the heap cannot grow).
        calls = "open,openat,openat2,creat,execve,execveat,chdir,mmap,mremap"
        limited += ["strace", "-f", "-qq", "--seccomp-bpf", "-e", "trace=" + calls,
                    "-e", "status=failed", "-o", inside + "/" + trace]
    clean_env = {"PATH": "/usr/bin:/bin", "HOME": inside, "LANG": "C.UTF-8"}
    if isolation != BUBBLEWRAP:
        clean_env["TMPDIR"] = inside  # no /tmp of its own
    clean_env.update(env or {})
    outcome = Outcome()
    start = time.monotonic()
    process = subprocess.Popen(
        wrapper + limited + command,
        env=clean_env,
        cwd=folder,
        stdin=subprocess.DEVNULL,
        stdout=stdout,
        stderr=stderr,
        pass_fds=(report_write,) + ((seccomp_read,) if seccomp_read is not None else ()),
        start_new_session=True,
    )
    os.close(report_write)
    if seccomp_read is not None:
        os.close(seccomp_read)
    # Waits in short steps, watching the slot user's processes: a run seen
    # near the process limit forks without end, and once it has stayed there
    # for a second it is ended.
    code = None
    at_limit = 0
    deadline = start + limits.wall
    # The process's descriptor wakes the wait the moment it ends.
    ended = os.pidfd_open(process.pid)
    while code is None:
        if select.select([ended], [], [], 0.2)[0]:
            code = process.wait()
        else:
            # Half the limit already: a DOVRA program is one process (and
            # the sandbox's three), and a program that forks without end may
            # fork slowly under the trace.
            at_limit = at_limit + 1 if len(_processes(uid)) >= limits.processes // 2 else 0
            if at_limit:
                outcome.processes_at_limit = True  # however the run ends
            if at_limit >= 5 or time.monotonic() >= deadline:
                outcome.timed_out = at_limit < 5
                try:
                    os.killpg(process.pid, signal.SIGKILL)
                except OSError:
                    pass
                _kill_user(uid)
                code = process.wait()
    os.close(ended)
    outcome.seconds = time.monotonic() - start
    _kill_user(uid)
    report = _read_report(report_read)
    if report is not None:
        # The launcher saw the command end: its word is the kernel's.
        outcome.signal = report.get("signal")
        outcome.exit_code = report.get("exit_code")
        outcome.cpu_seconds = report.get("cpu_seconds")
        outcome.max_rss_kb = report.get("max_rss_kb")
        if outcome.signal is None and outcome.exit_code is None:
            outcome.exit_code = 127  # the launcher could not start it
    elif code < 0:
        outcome.signal = -code
    elif code > 128 and code - 128 < 65:
        # The launcher itself was ended (by the program, which may signal
        # every process of its user, or by the grader): bubblewrap reports
        # a signal death as 128 + signal.
        outcome.signal = code - 128
    else:
        outcome.exit_code = code
    return outcome


def _read_report(fd):
    """The launcher's report: a small JSON object, or None when there is
    none (the launcher did not run to its end). Called once every process
    of the run has ended, so whatever was written is there: it never waits."""
    data = b""
    os.set_blocking(fd, False)
    try:
        while len(data) < 4096:
            chunk = os.read(fd, 4096)
            if not chunk:
                break
            data += chunk
    except BlockingIOError:
        pass
    finally:
        os.close(fd)
    try:
        report = json.loads(data.decode())
    except ValueError:
        return None
    return report if isinstance(report, dict) else None
