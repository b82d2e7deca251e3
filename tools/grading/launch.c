/* Runs inside the sandbox, between it and the graded command: sets the
 * run's limits, starts the command and, once it has ended, tells the grader
 * what the kernel says of it: how it ended (an exit code, or the signal that
 * ended it) and the processor time and peak memory it used, as one line of
 * JSON on a descriptor only the grader holds (the command never sees it).
 * The grader builds it with the system's C compiler on first use.
 *
 *   launch REPORT-FD FILTER-FD CPU MEMORY-BYTES PROCESSES FILE-BYTES -- COMMAND...
 *
 * FILTER-FD, when not -1, holds a seccomp filter (classic BPF) that the
 * command runs under: where the sandbox cannot give the run a network
 * namespace of its own, the filter is what keeps it off the network.
 */
#include <errno.h>
#include <fcntl.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

static void limit(int resource, unsigned long long value) {
    struct rlimit r = {(rlim_t)value, (rlim_t)value};
    if (resource == RLIMIT_CPU) {
        r.rlim_max = (rlim_t)value + 1; /* SIGXCPU at the limit, SIGKILL a second later */
    }
    if (setrlimit(resource, &r) != 0) {
        perror("launch: setrlimit");
        exit(125);
    }
}

/* Reads the filter from `fd` and puts the calling process under it; on any
 * failure the run does not start. */
static void install_filter(int fd) {
    static struct sock_filter program[512];
    size_t size = 0;
    for (;;) {
        const ssize_t got = read(fd, (char *)program + size, sizeof program - size);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            perror("launch: reading the filter");
            _exit(125);
        }
        if (got == 0 || (size += (size_t)got) == sizeof program) {
            break;
        }
    }
    close(fd);
    struct sock_fprog filter = {(unsigned short)(size / sizeof program[0]), program};
    if (filter.len == 0 || prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 ||
        prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        perror("launch: the network filter");
        _exit(125);
    }
}

int main(int argc, char **argv) {
    if (argc < 9 || strcmp(argv[7], "--") != 0) {
        fprintf(stderr,
                "usage: launch REPORT-FD FILTER-FD CPU MEMORY PROCESSES FILE-SIZE -- COMMAND...\n");
        return 125;
    }
    const int report = atoi(argv[1]);
    const int filter = atoi(argv[2]);
    fcntl(report, F_SETFD, FD_CLOEXEC);
    if (filter >= 0) {
        fcntl(filter, F_SETFD, FD_CLOEXEC);
    }
    limit(RLIMIT_CPU, strtoull(argv[3], NULL, 10));
    limit(RLIMIT_AS, strtoull(argv[4], NULL, 10));
    limit(RLIMIT_NPROC, strtoull(argv[5], NULL, 10));
    limit(RLIMIT_FSIZE, strtoull(argv[6], NULL, 10));
    limit(RLIMIT_CORE, 0);
    char line[256];
    const pid_t pid = fork();
    if (pid < 0) {
        snprintf(line, sizeof line, "{\"error\": \"cannot start: %s\"}", strerror(errno));
    } else if (pid == 0) {
        /* The grader ignores these two (its language does); the program
         * must meet them as the kernel sends them. */
        signal(SIGXFSZ, SIG_DFL);
        signal(SIGPIPE, SIG_DFL);
        if (filter >= 0) {
            install_filter(filter);
        }
        execvp(argv[8], argv + 8);
        fprintf(stderr, "cannot run %s: %s\n", argv[8], strerror(errno));
        _exit(127);
    } else {
        int status = 0;
        struct rusage usage;
        while (wait4(pid, &status, 0, &usage) < 0) {
            if (errno != EINTR) {
                return 125;
            }
        }
        /* The command's own time and that of every process it waited for
         * (a tracer's too: the program it traced). */
        const double cpu = (double)usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 +
                           (double)usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
        if (WIFSIGNALED(status)) {
            snprintf(line, sizeof line,
                     "{\"cpu_seconds\": %.3f, \"max_rss_kb\": %ld, \"signal\": %d}", cpu,
                     usage.ru_maxrss, WTERMSIG(status));
        } else {
            snprintf(line, sizeof line,
                     "{\"cpu_seconds\": %.3f, \"max_rss_kb\": %ld, \"exit_code\": %d}", cpu,
                     usage.ru_maxrss, WEXITSTATUS(status));
        }
    }
    const ssize_t written = write(report, line, strlen(line));
    close(report);
    return written < 0 ? 125 : 0;
}
