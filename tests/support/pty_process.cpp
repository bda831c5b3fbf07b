/*
 * Puts a child program on a fresh pseudo-terminal and lets a test type at it, read its output and
 * watch how it ends. StartCommandOnPty fills a PtyProcess, which the other calls share: its
 * descriptors, its process ids and the text gathered in shown. The waits that take a PtyProcess
 * poll in short rounds and call DrainPty in each, so the child does not block on a full terminal
 * while the test waits. StopPty comes last and releases what is still held, also after a start
 * that failed halfway.
 */
#include "support/pty_process.hpp"
#include "support/run_process.hpp"
#include "support/whole_file.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// WaitStopped and TypeKeys use this limit; the other waits get theirs from the caller.
constexpr int kWaitMs = 10000;   // limit of every wait for the child

// Setting the variable to -1 makes a second call do nothing, so StopPty after HangUpAndWaitEnd
// cannot close a number that has since been given to another file.
void CloseIfOpen(int& fd) {
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

/*
 * StartJob: in the child that leads the session, fork the program's
 * process as a shell forks a foreground job.  The leader reports the
 * job's pid on reportFd, waits for the job and ends as it ended; only the
 * job returns from here.
 */
void StartJob(int terminal, int reportFd, bool keepHangUp) {
    const pid_t job = fork();
    if (job < 0) {
        _exit(126);
    }
    if (job == 0) {
        // The job: a process group of its own, the terminal's foreground.
        setpgid(0, 0);
        // The job's new group is still in the background here, and tcsetpgrp from a background
        // group raises SIGTTOU, which would stop the job. The default is put back afterwards
        // because an ignored signal stays ignored across exec.
        signal(SIGTTOU, SIG_IGN);
        tcsetpgrp(terminal, getpid());
        signal(SIGTTOU, SIG_DFL);
        close(reportFd);
        return;
    }
    // Parent and job both set the group, so it exists whichever of them runs first.
    setpgid(job, job);
    if (keepHangUp) {
        // A handler, which the job's exec does not inherit: the leader
        // lives on after a hang-up and passes nothing on.
        struct sigaction keep{};
        keep.sa_handler = [](int) {};
        sigemptyset(&keep.sa_mask);
        sigaction(SIGHUP, &keep, nullptr);
    }
    if (write(reportFd, &job, sizeof job) != static_cast<ssize_t>(sizeof job)) {
        _exit(126);
    }
    // The report must be sent before this loop, which also closes reportFd. Afterwards the leader
    // holds no copy of the terminal or the pipes below 1024.
    for (int fd = 0; fd < 1024; ++fd) {
        close(fd);
    }
    int status = 0;
    // The hang-up handler can interrupt this wait, hence the retry on EINTR. Without WUNTRACED a
    // job that is merely stopped does not end it.
    while (waitpid(job, &status, 0) < 0) {
        if (errno != EINTR) {
            _exit(126);
        }
    }
    // The leader dies of the job's own signal, so the test's wait status shows that signal. The
    // default action is restored first, since SIGHUP may have a handler here.
    if (WIFSIGNALED(status)) {
        signal(WTERMSIG(status), SIG_DFL);
        raise(WTERMSIG(status));
    }
    _exit(WIFEXITED(status) ? WEXITSTATUS(status) : 126);
}

}  // namespace

bool WaitStopped(pid_t pid, bool stopped) {
    const long long end = NowMs() + kWaitMs;
    while (NowMs() < end) {
        // The state is the first field after the command's name in (...).
        const std::string stat = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
        // The last parenthesis is sought because the command's name may contain some itself: in
        // "12 (a) b) T" it is at 8, and the state at 10.
        const std::size_t close = stat.rfind(')');
        if (close != std::string::npos && close + 2 < stat.size()) {
            const char state = stat[close + 2];
            // Any letter but T counts as running, including Z for a process that has ended but is
            // not yet reaped.
            if ((state == 'T') == stopped) {
                return true;
            }
        }
        SleepMs(10);
    }
    return false;
}

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

void SleepMs(int ms) {
    poll(nullptr, 0, ms);
}

bool StartOnPty(const std::string& program, const PtyOptions& options, PtyProcess& p) {
    return StartCommandOnPty(std::vector<std::string>{program}, options, p);
}

bool StartCommandOnPty(const std::vector<std::string>& argv, const PtyOptions& options, PtyProcess& p) {
    // 1. The terminal, its mode before the run, and the redirections.
    winsize size{};
    size.ws_col = options.columns;
    size.ws_row = options.rows;
    if (openpty(&p.master, &p.slave, nullptr, nullptr, &size) != 0 || tcgetattr(p.slave, &p.before) != 0) {
        return false;
    }
    int fds[2];
    if (pipe(fds) != 0) {
        return false;
    }
    // The test keeps the write end open, so a child that reads past stdinBytes waits instead of
    // finding end of file.
    p.stdinRead = fds[0];
    p.stdinWrite = fds[1];
    // Nobody reads the pipe yet, so stdinBytes must fit in its capacity or this write blocks.
    if (!options.stdinBytes.empty() &&
        write(p.stdinWrite, options.stdinBytes.data(), options.stdinBytes.size()) !=
            static_cast<ssize_t>(options.stdinBytes.size())) {
        return false;
    }
    const std::string out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath;
    const int stdoutFd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (stdoutFd < 0) {
        return false;
    }
    int jobPipe[2] = {-1, -1};
    if (options.asJob && pipe2(jobPipe, O_CLOEXEC) != 0) {
        close(stdoutFd);
        return false;
    }
    // 2. The child: a session of its own with the pty as its terminal.
    std::vector<char*> args;
    // The pointers refer to the strings in argv and are collected before the fork; the child only
    // passes them to execv.
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    p.pid = fork();
    if (p.pid < 0) {
        close(stdoutFd);
        return false;
    }
    if (p.pid == 0) {
        // TIOCSCTTY needs a session leader that has no terminal yet, which setsid provides.
        setsid();
        if (ioctl(p.slave, TIOCSCTTY, 0) != 0) {
            _exit(126);
        }
        if (options.asJob) {
            StartJob(p.slave, jobPipe[1], options.leaderKeepsHangUp);
        }
        dup2(options.stdinOnPty ? p.slave : p.stdinRead, STDIN_FILENO);
        dup2(stdoutFd, STDOUT_FILENO);
        if (options.stderrOnPty) {
            dup2(p.slave, STDERR_FILENO);
        } else if (!options.stderrPath.empty()) {
            // Opened before PrepareChild, so a relative path is resolved in the test's own working
            // directory.
            const int err = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err < 0) {
                _exit(126);
            }
            dup2(err, STDERR_FILENO);
            close(err);
        }
        // A copy of the master left open in the child would keep the terminal from hanging up when
        // the test closes its own.
        close(p.master);
        close(p.slave);
        close(p.stdinRead);
        close(p.stdinWrite);
        if (!PrepareChild(options.directory, options.fileSizeLimit)) {
            _exit(126);
        }
        // LC_ALL would override LC_CTYPE.
        unsetenv("LC_ALL");
        setenv("LC_CTYPE", options.characterSet.c_str(), 1);
        if (options.memoryLimit >= 0) {
            rlimit limit{};
            limit.rlim_cur = static_cast<rlim_t>(options.memoryLimit);
            limit.rlim_max = static_cast<rlim_t>(options.memoryLimit);
            setrlimit(RLIMIT_AS, &limit);
        }
        execv(args[0], args.data());
        // 127 means the program could not be executed, 126 that the set-up failed. Both appear
        // only in the wait status, not in this function's result.
        _exit(127);
    }
    close(stdoutFd);
    // 3. With asJob, the program's own pid from the session leader.
    if (options.asJob) {
        // With the parent's write end closed, read returns end of file if the leader dies before
        // reporting, rather than blocking.
        close(jobPipe[1]);
        const bool got = read(jobPipe[0], &p.job, sizeof p.job) == static_cast<ssize_t>(sizeof p.job);
        close(jobPipe[0]);
        return got;
    }
    return true;
}

// Does at most one read of 4096 bytes per call. Once the master is -1, poll ignores it and simply
// waits ms.
void DrainPty(PtyProcess& p, int ms) {
    pollfd fd{p.master, POLLIN, 0};
    if (poll(&fd, 1, ms) > 0 && (fd.revents & POLLIN) != 0) {
        char buffer[4096];
        const ssize_t got = read(p.master, buffer, sizeof buffer);
        if (got > 0) {
            p.shown.append(buffer, static_cast<std::size_t>(got));
        }
    } else if (fd.revents != 0) {
        // The slave side is closed everywhere: nothing more will come.
        SleepMs(ms);
    }
}

// Counts matches without overlap in everything shown since the start, so earlier output counts
// too: "aa" is found once in "aaa". The text must not be empty, because the search advances by its
// length.
bool WaitShown(PtyProcess& p, const std::string& text, int count, int ms) {
    const long long end = NowMs() + ms;
    for (;;) {
        int found = 0;
        for (std::size_t at = p.shown.find(text); at != std::string::npos;
             at = p.shown.find(text, at + text.size())) {
            ++found;
        }
        if (found >= count) {
            return true;
        }
        if (NowMs() > end) {
            return false;
        }
        DrainPty(p, 20);
    }
}

// Reading between writes keeps the child from blocking on its output while it should be taking
// keys. False means the time ran out with bytes still untyped.
bool TypeKeys(PtyProcess& p, const std::string& bytes) {
    std::size_t done = 0;
    const long long end = NowMs() + kWaitMs;
    while (done < bytes.size() && NowMs() < end) {
        pollfd fd{p.master, POLLOUT, 0};
        if (poll(&fd, 1, 20) > 0 && (fd.revents & POLLOUT) != 0) {
            const std::size_t chunk = std::min<std::size_t>(bytes.size() - done, 256);
            const ssize_t put = write(p.master, bytes.data() + done, chunk);
            if (put > 0) {
                done += static_cast<std::size_t>(put);
            }
        }
        DrainPty(p, 0);
    }
    return done == bytes.size();
}

bool WaitEnd(PtyProcess& p, int* status, int ms) {
    const long long end = NowMs() + ms;
    while (NowMs() < end) {
        if (waitpid(p.pid, status, WNOHANG) == p.pid) {
            // The pid is reaped and may be reused, so StopPty must no longer signal it or the job.
            p.pid = -1;
            DrainPty(p, 0);
            return true;
        }
        DrainPty(p, 10);
    }
    return false;
}

bool WaitFileSize(PtyProcess& p, const std::string& path, long bytes, int ms) {
    const long long end = NowMs() + ms;
    // The size is checked before the time, so a file already large enough succeeds even with ms 0.
    while (FileSize(path) < bytes) {
        if (NowMs() >= end) {
            return false;
        }
        DrainPty(p, 10);
    }
    return true;
}

std::string TemporaryOf(const std::string& dir, const std::string& name) {
    const std::string head = "." + name + ".";
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string file = entry.path().filename().string();
        // The 10 is six characters plus ".tmp": for "a.txt" the head ".a.txt." has 7, so
        // ".a.txt.Ab12Cd.tmp" matches with 17.
        if (file.size() == head.size() + 10 && file.starts_with(head) && file.ends_with(".tmp") &&
            std::all_of(file.begin() + static_cast<long>(head.size()), file.end() - 4,
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
            return entry.path().string();
        }
    }
    return {};
}

bool WaitTemporarySize(PtyProcess& p, const std::string& dir, const std::string& name, long bytes, int ms) {
    const long long end = NowMs() + ms;
    while (NowMs() < end) {
        // Looked up anew each round, since the file may not exist yet when the wait begins.
        const std::string temporary = TemporaryOf(dir, name);
        if (!temporary.empty() && FileSize(temporary) >= bytes) {
            return true;
        }
        DrainPty(p, 10);
    }
    return false;
}

bool HangUpAndWaitEnd(PtyProcess& p, int* status, int ms) {
    CloseIfOpen(p.master);
    return WaitEnd(p, status, ms);
}

bool WaitRawMode(PtyProcess& p, int ms) {
    const long long end = NowMs() + ms;
    while (NowMs() < end) {
        const termios mode = CurrentMode(p);
        if ((mode.c_lflag & ICANON) == 0 && (mode.c_iflag & ICRNL) == 0) {
            return true;
        }
        DrainPty(p, 10);
    }
    return false;
}

termios CurrentMode(const PtyProcess& p) {
    termios mode{};
    tcgetattr(p.slave, &mode);
    return mode;
}

// Compared field by field, as the structure may hold padding that differs between equal modes.
bool SameMode(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
           cfgetispeed(&a) == cfgetispeed(&b) && cfgetospeed(&a) == cfgetospeed(&b);
}

void StopPty(PtyProcess& p) {
    // The job goes first: it is a process of its own, and killing the leader with SIGKILL does not
    // pass that signal on to it.
    if (p.job > 0 && p.pid > 0) {
        // The leader has not yet reaped the job: it still exists to kill.
        kill(p.job, SIGKILL);
    }
    p.job = -1;
    if (p.pid > 0) {
        kill(p.pid, SIGKILL);
        waitpid(p.pid, nullptr, 0);
        p.pid = -1;
    }
    CloseIfOpen(p.master);
    CloseIfOpen(p.slave);
    CloseIfOpen(p.stdinRead);
    CloseIfOpen(p.stdinWrite);
}
