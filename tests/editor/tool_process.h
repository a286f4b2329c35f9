// ToolProcess: a program the editor tests start and talk to: its output read line by line
// as it comes, signals sent, its exit awaited, each with a time limit.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class ToolProcess {
public:
    // Starts `arguments[0]` with the rest; `unset` names environment variables the child
    // goes without. Throws std::runtime_error when it cannot start.
    explicit ToolProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& unset = {});
    ~ToolProcess();  // kills a child still running
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    // The first line of standard output, from where the last wait left off, that starts
    // with `prefix`; none when the time runs out or the output ends first.
    std::optional<std::string> waitForLine(const std::string& prefix, std::chrono::milliseconds timeout);
    void signal(int number);
    // The exit code; -1 after a signal, or when it is still running at the timeout (then
    // it is killed).
    int wait(std::chrono::milliseconds timeout);

    const std::string& output() const { return out; }
    const std::string& errors() const { return err; }

private:
    // Reads whatever is ready, waiting up to `timeout`; false when both pipes are closed.
    bool readSome(std::chrono::milliseconds timeout);

    int pid = -1;
    int outFd = -1;
    int errFd = -1;
    std::string out;
    std::string err;
    size_t scanned = 0;  // lines of `out` before this were looked at by waitForLine
    std::optional<int> status;
};

// Runs a command to its end and gives its exit code (-1 when it did not exit normally).
int runCommand(const std::vector<std::string>& arguments);
