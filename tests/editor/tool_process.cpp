// Starting the tool with pipes for its output, reading them without blocking.
#include "tool_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting without limit.
std::chrono::milliseconds left(Clock::time_point deadline)
{
    return std::max(std::chrono::milliseconds(0),
                    std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
}

}  // namespace

ToolProcess::ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& unset)
{
    if (arguments.empty())
        throw std::runtime_error("no program to start");
    int outPipe[2];
    int errPipe[2];
    // Close-on-exec keeps these descriptors out of any program started later; a write end held
    // open there would keep the pipe from ever reporting its end.
    if (pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make pipes");
    pid = fork();
    if (pid < 0)
        throw std::runtime_error("cannot fork");
    if (pid == 0) {
        // The copies made by dup2 do not carry the close-on-exec flag, so they survive the exec.
        dup2(outPipe[1], STDOUT_FILENO);
        dup2(errPipe[1], STDERR_FILENO);
        for (const std::string& name : unset)
            unsetenv(name.c_str());
        std::vector<char*> argv;
        for (const std::string& a : arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when the exec fails, so a missing program shows up as exit code 127 and not
        // as an exception. _exit skips the exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // The parent's write ends must go, or reading would never see the end of the output.
    close(outPipe[1]);
    close(errPipe[1]);
    outFd = outPipe[0];
    errFd = errPipe[0];
}

ToolProcess::~ToolProcess()
{
    // A set status means the child was already reaped, and its pid may by now belong to another
    // process.
    if (!status && pid > 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    if (outFd >= 0)
        close(outFd);
    if (errFd >= 0)
        close(errFd);
}

bool ToolProcess::readSome(std::chrono::milliseconds timeout)
{
    std::vector<pollfd> fds;
    if (outFd >= 0)
        fds.push_back({outFd, POLLIN, 0});
    if (errFd >= 0)
        fds.push_back({errFd, POLLIN, 0});
    if (fds.empty())
        return false;
    // A timeout is not the end of the output, so the caller may try again.
    if (poll(fds.data(), fds.size(), static_cast<int>(timeout.count())) <= 0)
        return true;
    for (const pollfd& p : fds) {
        if (p.revents == 0)
            continue;
        char buffer[4096];
        const ssize_t n = read(p.fd, buffer, sizeof buffer);
        // Chosen before the descriptor is reset to -1 below, while it still tells the two streams
        // apart.
        std::string& text = p.fd == outFd ? out : err;
        if (n > 0) {
            text.append(buffer, static_cast<size_t>(n));
        } else {
            close(p.fd);
            (p.fd == outFd ? outFd : errFd) = -1;
        }
    }
    return outFd >= 0 || errFd >= 0;
}

std::optional<std::string> ToolProcess::waitForLine(const std::string& prefix, std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        size_t end;
        // Takes complete lines only and looks before checking the clock, so text already read is
        // found even with a timeout of zero. Skipped lines are not offered to a later call.
        while ((end = out.find('\n', scanned)) != std::string::npos) {
            std::string line = out.substr(scanned, end - scanned);
            scanned = end + 1;
            if (line.compare(0, prefix.size(), prefix) == 0)
                return line;
        }
        if (Clock::now() >= deadline || (outFd < 0 && errFd < 0))
            return std::nullopt;
        readSome(std::min(left(deadline), std::chrono::milliseconds(100)));
    }
}

void ToolProcess::signal(int number)
{
    if (!status && pid > 0)
        kill(pid, number);
}

int ToolProcess::wait(std::chrono::milliseconds timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    while (!status) {
        int raw = 0;
        const pid_t done = waitpid(pid, &raw, WNOHANG);
        if (done == pid) {
            // Exit code 3 gives 3; death by a signal gives -1.
            status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
            break;
        }
        if (Clock::now() >= deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            status = -1;
            break;
        }
        // Reading while waiting keeps the child from blocking on a full pipe and never exiting.
        if (!readSome(std::min(left(deadline), std::chrono::milliseconds(20))))
            usleep(10000);  // output closed: only the exit is left to wait for
    }
    // The rest of what the child wrote before it ended; the pipes close soon after.
    const Clock::time_point drained = Clock::now() + std::chrono::seconds(1);
    // Bounded, since a process the child left behind may hold the pipes open.
    while ((outFd >= 0 || errFd >= 0) && Clock::now() < drained)
        readSome(std::chrono::milliseconds(50));
    return *status;
}

int runCommand(const std::vector<std::string>& arguments)
{
    ToolProcess process(arguments);
    return process.wait(std::chrono::seconds(30));
}
