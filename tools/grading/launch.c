/* Runs inside the sandbox, between it and the graded command: sets the
 * run's limits, starts the command and, once it has ended, tells the grader
 * what the kernel says of it: how it ended (an exit code, or the signal that
 * ended it) and the processor time and peak memory it used, as one line of
 * JSON on a descriptor only the grader holds (the command never sees it).
 * The grader builds it with the system's C compiler on first use.
 *
 *   launch REPORT-FD CPU MEMORY-BYTES PROCESSES FILE-BYTES -- COMMAND...
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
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

int main(int argc, char **argv) {
    if (argc < 8 || strcmp(argv[6], "--") != 0) {
        fprintf(stderr, "usage: launch REPORT-FD CPU MEMORY PROCESSES FILE-SIZE -- COMMAND...\n");
        return 125;
    }
    const int report = atoi(argv[1]);
    fcntl(report, F_SETFD, FD_CLOEXEC);
    limit(RLIMIT_CPU, strtoull(argv[2], NULL, 10));
    limit(RLIMIT_AS, strtoull(argv[3], NULL, 10));
    limit(RLIMIT_NPROC, strtoull(argv[4], NULL, 10));
    limit(RLIMIT_FSIZE, strtoull(argv[5], NULL, 10));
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
        execvp(argv[7], argv + 7);
        fprintf(stderr, "cannot run %s: %s\n", argv[7], strerror(errno));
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
