"""Runs inside the sandbox, between it and the graded command: sets the
run's limits, starts the command and, once it has ended, tells the grader
what the kernel says of it: how it ended (an exit code, or the signal that
ended it) and the processor time and peak memory it used. Only the grader
holds the channel this is written to; the command never sees it.

  python3 launch.py REPORT-FD CPU MEMORY-BYTES PROCESSES FILE-BYTES -- COMMAND...
"""

import json
import os
import resource
import signal
import sys


def main(argv):
    report_fd, cpu, memory, processes, file_size = (int(a) for a in argv[1:6])
    command = argv[7:]
    os.set_inheritable(report_fd, False)
    # The soft processor limit sends SIGXCPU, the hard one a second later
    # SIGKILL (for a program that ignores the first).
    resource.setrlimit(resource.RLIMIT_CPU, (cpu, cpu + 1))
    resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    resource.setrlimit(resource.RLIMIT_NPROC, (processes, processes))
    resource.setrlimit(resource.RLIMIT_FSIZE, (file_size, file_size))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    try:
        pid = os.fork()
    except OSError as e:
        report = {"error": "cannot start: %s" % e.strerror}
    else:
        if pid == 0:
            # Python ignores these two; a program must meet them as the
            # kernel sends them (SIGXFSZ ends it at the file size limit).
            signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
            signal.signal(signal.SIGPIPE, signal.SIG_DFL)
            try:
                os.execvp(command[0], command)
            except OSError as e:
                os.write(2, ("cannot run %s: %s\n" % (command[0], e.strerror)).encode())
            os._exit(127)
        _, status, usage = os.wait4(pid, 0)
        # The command's own time and that of every process it waited for
        # (a tracer's too: the program it traced).
        report = {
            "cpu_seconds": round(usage.ru_utime + usage.ru_stime, 3),
            "max_rss_kb": usage.ru_maxrss,
        }
        if os.WIFSIGNALED(status):
            report["signal"] = os.WTERMSIG(status)
        else:
            report["exit_code"] = os.waitstatus_to_exitcode(status)
    os.write(report_fd, json.dumps(report).encode())
    os.close(report_fd)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
