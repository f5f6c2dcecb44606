#pragma once
// Tests that are about processes (named mutexes, the hand-over channel, file
// locks) start this same test executable again in a "child" role. A child is a
// function registered by name; the parent starts it and waits for its exit code.

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace morvi::test {

using ChildMain = int (*)(const std::vector<std::string>& args);

struct ChildRegistration {
    ChildRegistration(const char* name, ChildMain main);
};

// Defines a child entry: MORVI_TEST_CHILD(holdMutex) { ...; return 0; }
#define MORVI_TEST_CHILD(name)                                                                     \
    static int morviChild_##name(const std::vector<std::string>& args);                            \
    static const ::morvi::test::ChildRegistration morviChildReg_##name(#name, &morviChild_##name); \
    static int morviChild_##name([[maybe_unused]] const std::vector<std::string>& args)

// Runs the registered child named by argv when the executable was started in
// the child role; returns -1 when it was not.
int runChildIfRequested(int argc, char** argv);

class ChildProcess {
public:
    // Starts this executable as the named child with the given arguments and
    // extra environment entries: "NAME=value" sets a variable, a bare "NAME"
    // removes it.
    static ChildProcess start(const std::string& name, const std::vector<std::string>& args = {},
                              const std::vector<std::string>& environment = {});
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    int pid() const { return pid_; }
    // Waits for the exit; returns the exit code, or 128 + signal. Kills the child
    // and returns -1 when it does not end within the time-out.
    int wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Reads one line the child wrote to its standard output (without the line
    // feed); empty when the child closed it or the time-out passed.
    std::string readLine(std::chrono::milliseconds timeout = std::chrono::seconds(30));

private:
    ChildProcess(int pid, int stdoutFd) : pid_(pid), stdoutFd_(stdoutFd) {}
    // Kills and reaps a child still running and closes its output.
    void end() noexcept;
    int pid_ = -1;
    int stdoutFd_ = -1;
    std::string buffered_;
};

// A child reports progress to its parent through its standard output.
void childSay(const std::string& line);

std::filesystem::path testExecutable();

}  // namespace morvi::test
