/*
 * Runs the built tool as a child process for tests and collects what it prints and how it ended.
 * RunWatched forks with separate pipes for standard output and error, with optional resource
 * limits and an optional signal sent once a condition holds. RunToolOnTerminal instead runs the
 * tool on a pseudo-terminal and types scripted keys as expected text appears. Both wait for the
 * exit with WaitExit against a single deadline and kill the child once it has passed.
 */
#include "support/tool_run.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<char*> ArgumentVector(const std::string& tool,
                                  const std::vector<std::string>& arguments) {
    std::vector<char*> argv;
    // The pointers borrow the strings' storage, so tool and arguments must outlive argv. The tool
    // path serves as argv[0], and the final nullptr ends the list for execv.
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const std::string& a : arguments)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    return argv;
}

[[noreturn]] void StartTool(const std::string& folder, std::vector<char*>& argv) {
    // This runs only in the forked child. _exit skips the parent's static destructors and atexit
    // handlers, and exit codes 126 and 127 tell a failed chdir from a failed exec.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
}

bool DrainInto(int fd, std::string& into) {
    char buffer[4096];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) into.append(buffer, static_cast<size_t>(got));
    // False means end of file or a real error. An interrupted read counts as still open.
    return got > 0 || (got < 0 && errno == EINTR);
}

int WaitExit(pid_t pid, Clock::time_point deadline, long* peakMemoryKiB = nullptr) {
    int status = 0;
    rusage usage{};
    for (;;) {
        // WNOHANG lets the loop check the deadline between 2 ms sleeps.
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return -1;
        }
        ::usleep(2000);
    }
    if (peakMemoryKiB != nullptr) *peakMemoryKiB = usage.ru_maxrss;
    // A child ended by a signal also gives -1. On Linux ru_maxrss is in kibibytes, and it is only
    // stored when the child was reaped before the deadline.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

std::string ToolPath() {
    return VNTRL_BINARY;
}

namespace {

ToolResult RunWatched(const std::vector<std::string>& Arguments, const std::string& Folder,
                      int TimeoutSeconds, long AddressSpaceLimitBytes, long FileSizeLimitBytes,
                      const std::function<bool()>& When, int Signal) {
    const std::string tool = ToolPath();
    std::vector<char*> argv = ArgumentVector(tool, Arguments);
    int out[2], err[2];
    // O_CLOEXEC keeps the pipe ends out of the executed tool. The dup2 copies below lose the flag,
    // so only standard output and error stay open in it.
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setsid();
        if (AddressSpaceLimitBytes > 0) {
            // Soft and hard limits are set to the same value, so the tool cannot raise them again.
            const rlimit limit{static_cast<rlim_t>(AddressSpaceLimitBytes),
                               static_cast<rlim_t>(AddressSpaceLimitBytes)};
            ::setrlimit(RLIMIT_AS, &limit);
        }
        if (FileSizeLimitBytes > 0) {
            const rlimit limit{static_cast<rlim_t>(FileSizeLimitBytes),
                               static_cast<rlim_t>(FileSizeLimitBytes)};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        const int null = ::open("/dev/null", O_RDONLY);
        ::dup2(null, STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        StartTool(Folder, argv);
    }
    ::close(out[1]);
    ::close(err[1]);
    ToolResult result;
    const auto deadline = Clock::now() + std::chrono::seconds(TimeoutSeconds);
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    int open = 2;
    // Without When there is nothing to wait for, so the loop starts as if the signal had been
    // sent.
    bool signalled = !When;
    while (open > 0 && Clock::now() < deadline) {
        if (!signalled && When()) {
            ::kill(pid, Signal);
            signalled = true;
        }
        // While When is pending, polling waits only 5 ms so the condition is checked often.
        // Afterwards it waits 100 ms.
        if (::poll(fds, 2, signalled ? 100 : 5) <= 0) continue;
        for (pollfd& p : fds) {
            if (p.fd < 0 || p.revents == 0) continue;
            // At end of file the descriptor is closed and set negative so poll ignores it, and
            // open reaches zero when both streams are done.
            if (!DrainInto(p.fd, p.fd == out[0] ? result.Out : result.Err)) {
                ::close(p.fd);
                p.fd = -1;
                --open;
            }
        }
    }
    for (pollfd& p : fds)
        if (p.fd >= 0) ::close(p.fd);
    // The same deadline applies, so a tool still running when reading timed out is killed here.
    result.ExitCode = WaitExit(pid, deadline, &result.PeakMemoryKiB);
    return result;
}

} // namespace

ToolResult RunTool(const std::vector<std::string>& Arguments, const std::string& Folder,
                   int TimeoutSeconds, long AddressSpaceLimitBytes, long FileSizeLimitBytes) {
    return RunWatched(Arguments, Folder, TimeoutSeconds, AddressSpaceLimitBytes, FileSizeLimitBytes,
                      nullptr, 0);
}

ToolResult RunToolAndSignal(const std::vector<std::string>& Arguments, const std::string& Folder,
                            const std::function<bool()>& When, int Signal, int TimeoutSeconds) {
    // Zero limits mean that no limit is set in the child.
    return RunWatched(Arguments, Folder, TimeoutSeconds, 0, 0, When, Signal);
}

ToolResult RunToolOnTerminal(const std::vector<std::string>& Arguments, const std::string& Folder,
                             const std::vector<TerminalStep>& Script, int TimeoutSeconds) {
    const std::string tool = ToolPath();
    std::vector<char*> argv = ArgumentVector(tool, Arguments);
    int master = -1;
    winsize size{};
    size.ws_row = 40;
    size.ws_col = 120;
    // forkpty gives the child a 40 by 120 terminal as its standard input, output and error, so Out
    // collects both output streams.
    const pid_t pid = ::forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return {};
    if (pid == 0) StartTool(Folder, argv);
    ToolResult result;
    const auto deadline = Clock::now() + std::chrono::seconds(TimeoutSeconds);
    size_t step = 0;
    size_t searchedFrom = 0;
    for (;;) {
        if (step < Script.size()) {
            // Each step searches only past the end of the previous match, so the same text never
            // satisfies two steps.
            const size_t found = result.Out.find(Script[step].Expect, searchedFrom);
            if (found != std::string::npos) {
                searchedFrom = found + Script[step].Expect.size();
                // Before runs once the expected text has appeared and before the keys are written.
                if (Script[step].Before) Script[step].Before();
                const std::string& keys = Script[step].Keys;
                if (::write(master, keys.data(), keys.size()) < 0) break;
                ++step;
                // Reading is skipped here so the next step can match output already collected.
                continue;
            }
        }
        if (Clock::now() > deadline) break;
        pollfd p{master, POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        if (!DrainInto(master, result.Out)) break; // the terminal closes when the tool ends
    }
    ::close(master);
    result.ExitCode = WaitExit(pid, deadline);
    return result;
}
