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
    // SIGXFSZ at its default action, as a shell starts a program: the
    // program itself must keep a write past the limit from killing it.
    signal(SIGXFSZ, SIG_DFL);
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

ProcessResult RunCommandWithoutTerminal(const std::vector<std::string>& argv, const ProcessOptions& options) {
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    int in[2];
    int out[2];
    if (pipe(in) != 0 || pipe(out) != 0) {
        throw std::runtime_error("pipe failed");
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
        close(in[0]);
        close(in[1]);
        close(out[0]);
        close(out[1]);
        if (!PrepareChild(options.directory, options.fileSizeLimit)) {
            _exit(126);
        }
        execv(args[0], args.data());
        _exit(127);
    }
    close(in[0]);
    close(out[1]);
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
    bool outOpen = true;
    while (outOpen) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            break;
        }
        pollfd fds[2] = {{out[0], POLLIN, 0}, {inFd, POLLOUT, 0}};
        const int count = poll(fds, inFd >= 0 ? 2 : 1, 100);
        if (count < 0 && errno != EINTR) {
            break;
        }
        if (fds[0].revents != 0) {
            char buffer[4096];
            const ssize_t got = read(out[0], buffer, sizeof buffer);
            if (got > 0) {
                result.output.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                outOpen = false;
            }
        }
        if (inFd >= 0 && fds[1].revents != 0) {
            const ssize_t put =
                write(inFd, options.input.data() + written, options.input.size() - written);
            if (put > 0) {
                written += static_cast<std::size_t>(put);
            }
            if (put < 0 || written == options.input.size()) {
                close(inFd);
                inFd = -1;
            }
        }
    }
    if (inFd >= 0) {
        close(inFd);
    }
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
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
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out.push_back(text[i]);
        }
    }
    return out;
}
