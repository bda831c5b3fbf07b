/*
 * Forks a child in its own session, wires its standard streams to pipes and runs one poll loop
 * that feeds the input and collects the output until the child has ended or the deadline passes.
 * The child's side sets up descriptors, directory, signals and limits, then execs; the parent's
 * side owns the remaining pipe ends and reaps the child before returning. The rest makes and
 * removes temporary directories and folds line ends.
 */
#include "support/run_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/scratch_directory.hpp"

bool PrepareChild(const std::string& directory, long fileSizeLimit) {
    if (!directory.empty() && chdir(directory.c_str()) != 0) {
        return false;
    }
    // SIGXFSZ and SIGPIPE at their default actions, as a shell starts a
    // program (the test process ignores SIGPIPE): the program itself must
    // keep a write past the limit, or to a pipe without a reader, from
    // killing it.
    signal(SIGXFSZ, SIG_DFL);
    signal(SIGPIPE, SIG_DFL);
    // Zero is a real limit here, under which no file can grow; only a negative value leaves the
    // limit alone. Soft and hard limits are set alike, so an unprivileged program cannot raise it
    // again.
    if (fileSizeLimit >= 0) {
        rlimit limit{};
        limit.rlim_cur = static_cast<rlim_t>(fileSizeLimit);
        limit.rlim_max = static_cast<rlim_t>(fileSizeLimit);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    return true;
}

ProcessResult RunWithoutTerminal(const std::string& program, const ProcessOptions& options) {
    return RunCommandWithoutTerminal(std::vector<std::string>{program}, options);
}

namespace {

// Reads what is ready on fd onto text; false once the pipe is at its end
// (or broken).
bool ReadInto(int fd, std::string& text) {
    char buffer[4096];
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        text.append(buffer, static_cast<std::size_t>(got));
        return true;
    }
    // An interrupted read leaves the pipe open for the next round; zero bytes or another error
    // counts as its end.
    return got < 0 && errno == EINTR;
}

}  // namespace

// argv must hold at least the program's path, which execv takes as it is, without a PATH search. A
// relative path is resolved after the change to options.directory, but a relative
// options.outputPath before it.
ProcessResult RunCommandWithoutTerminal(const std::vector<std::string>& argv, const ProcessOptions& options) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    int in[2];
    int out[2];
    // The -1 marks descriptors that do not exist, which the closing loops and poll then pass over.
    int err[2] = {-1, -1};
    if (pipe(in) != 0 || pipe(out) != 0 || (options.captureError && pipe(err) != 0)) {
        throw std::runtime_error("pipe failed");
    }
    if (options.outputWithoutReader) {
        close(out[0]);
        out[0] = -1;
    }
    const pid_t pid = fork();
    if (pid < 0) {
        throw std::runtime_error("fork failed");
    }
    if (pid == 0) {
        // Child: a new session has no controlling terminal.
        setsid();
        dup2(in[0], STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (!options.outputPath.empty()) {
            const int file = open(options.outputPath.c_str(), O_WRONLY);
            if (file < 0) {
                _exit(126);
            }
            dup2(file, STDOUT_FILENO);
            close(file);
        }
        if (options.captureError) {
            dup2(err[1], STDERR_FILENO);
        }
        // The child must drop its own copy of in[1], or its standard input would never reach the
        // end.
        for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) {
            if (fd >= 0) {
                close(fd);
            }
        }
        if (!PrepareChild(options.directory, options.fileSizeLimit)) {
            _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    // With out[1] still open here, reading out[0] would never meet the end and the loop would run
    // to the deadline.
    close(in[0]);
    close(out[1]);
    if (err[1] >= 0) {
        close(err[1]);
    }
    // Set after the fork, for the parent: writing to a child that has closed its input then fails
    // with EPIPE instead of killing the test.
    signal(SIGPIPE, SIG_IGN);

    ProcessResult result;
    std::size_t written = 0;
    int inFd = in[1];
    if (options.input.empty()) {
        close(inFd);
        inFd = -1;
    }
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
    // Until both collected pipes are at their end: the child and every
    // process it started have let go of them.
    bool outOpen = out[0] >= 0;
    bool errOpen = err[0] >= 0;
    int status = 0;
    bool ended = false;
    while (!ended) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        if (!outOpen && !errOpen) {
            // Nothing left to collect: the end of the child itself.
            ended = waitpid(pid, &status, WNOHANG) != 0;
        }
        // poll skips negative descriptors and leaves their revents at 0.
        pollfd fds[3] = {{outOpen ? out[0] : -1, POLLIN, 0},
                         {errOpen ? err[0] : -1, POLLIN, 0},
                         {inFd, POLLOUT, 0}};
        // The short waits bring the loop back to the deadline check, and to waitpid once both
        // pipes are done.
        const int count = ended ? 0 : poll(fds, 3, outOpen || errOpen ? 100 : 10);
        if (count < 0 && errno != EINTR) {
            break;
        }
        if (count <= 0) {
            continue;
        }
        // Any event counts, since a hang-up can come without POLLIN; the read then finds the end.
        if (fds[0].revents != 0) {
            outOpen = ReadInto(out[0], result.output);
        }
        if (fds[1].revents != 0) {
            errOpen = ReadInto(err[0], result.error);
        }
        if (inFd >= 0 && fds[2].revents != 0) {
            const ssize_t put =
                write(inFd, options.input.data() + written, options.input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            // A child may end without reading all its input, so a failed write just stops the
            // feeding.
            if (put < 0 || written == options.input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    for (const int fd : {inFd, out[0], err[0]}) {
        if (fd >= 0) {
            close(fd);
        }
    }
    // Reaps a child killed at the deadline, which gives exitStatus -1 and signal SIGKILL.
    if (!ended) {
        waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

std::string MakeTempDirectory() {
    const std::filesystem::path dir = MakeScratchDirectory("test");
    if (dir.empty()) {
        throw std::runtime_error("no temporary directory could be made");
    }
    return dir.string();
}

void RemoveTree(const std::string& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string FoldLineEnds(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the CR directly before an LF goes: "a\r\r\nb" becomes "a\r\nb", and a CR at the
        // very end stays.
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out.push_back(text[i]);
        }
    }
    return out;
}
