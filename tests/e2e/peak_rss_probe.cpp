// Starts the program and reports the peak of its resident set.
//
//   orbclone_peak_rss_probe [ARGUMENTS...]
//
// Runs ORBCLONE_EXE with the arguments as a child with this process's standard input and
// output, waits for it, and then appends a line end and one line to
// standard output:
//
//   "peak-rss-kib program=P probe=Q\n"
//
// P is the child's peak resident set (ru_maxrss from wait4), Q the probe's
// own resident set when it started the child, both in KiB.  The probe ends
// with the child's exit status, or 125 when the child could not be run.
//
// Why a probe: the kernel's peak for a child also counts the pages that the
// forked copy of its parent held before exec.  A test process is larger
// than the program, so measured from the test the figure would be the
// test's own size.  The probe is small; Q shows that P is the program's.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// The resident set of this process in KiB, from /proc/self/status, or -1.
long OwnResidentKiB() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return -1;
    }
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer - 1);
    close(fd);
    if (got <= 0) {
        return -1;
    }
    buffer[got] = '\0';
    const char* line = std::strstr(buffer, "VmRSS:");
    return line == nullptr ? -1 : std::strtol(line + std::strlen("VmRSS:"), nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
    // 1. Our own size at the moment of the fork.
    const long probeKiB = OwnResidentKiB();
    const pid_t pid = fork();
    if (pid < 0) {
        return 125;
    }
    if (pid == 0) {
        std::vector<char*> args(argv, argv + argc + 1);
        args[0] = const_cast<char*>(ORBCLONE_EXE);
        execv(ORBCLONE_EXE, args.data());
        _exit(125);
    }
    // 2. The child's end and its peak.
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) {
        return 125;
    }
    // 3. The report, after everything the child wrote.
    char line[128];
    const int length = std::snprintf(line, sizeof line, "\npeak-rss-kib program=%ld probe=%ld\n",
                                     static_cast<long>(usage.ru_maxrss), probeKiB);
    if (length <= 0 || write(STDOUT_FILENO, line, static_cast<std::size_t>(length)) != length) {
        return 125;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 125;
}
