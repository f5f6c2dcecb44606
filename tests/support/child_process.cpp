#include "tests/support/child_process.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdexcept>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace morvi::test {
namespace {

constexpr std::string_view kChildFlag = "--morvi-child";

std::map<std::string, ChildMain>& registry() {
    static std::map<std::string, ChildMain> children;
    return children;
}

}  // namespace

ChildRegistration::ChildRegistration(const char* name, ChildMain main) { registry().emplace(name, main); }

int runChildIfRequested(int argc, char** argv) {
    if (argc < 3 || kChildFlag != argv[1]) return -1;
    const auto found = registry().find(argv[2]);
    if (found == registry().end()) {
        std::fprintf(stderr, "unknown test child %s\n", argv[2]);
        return 125;
    }
    std::vector<std::string> args(argv + 3, argv + argc);
    const int code = found->second(args);
    std::fflush(stdout);
    return code;
}

void childSay(const std::string& line) {
    std::string text = line + "\n";
    // Unbuffered so that the parent sees the line before the child blocks.
    [[maybe_unused]] const ssize_t written = ::write(STDOUT_FILENO, text.data(), text.size());
}

std::filesystem::path testExecutable() { return std::filesystem::read_symlink("/proc/self/exe"); }

ChildProcess ChildProcess::start(const std::string& name, const std::vector<std::string>& args,
                                 const std::vector<std::string>& environment) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");

    const std::string exe = testExecutable().string();
    std::vector<std::string> argvStrings{exe, std::string(kChildFlag), name};
    argvStrings.insert(argvStrings.end(), args.begin(), args.end());
    std::vector<char*> argvPtrs;
    for (auto& s : argvStrings) argvPtrs.push_back(s.data());
    argvPtrs.push_back(nullptr);

    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    for (const auto& extra : environment) {
        // "NAME=value" sets a variable; a bare "NAME" removes it.
        const auto equals = extra.find('=');
        const auto key = (equals == std::string::npos ? extra : extra.substr(0, equals)) + "=";
        if (key.size() < 2) continue;
        std::erase_if(envStrings, [&](const std::string& s) { return s.rfind(key, 0) == 0; });
        if (equals != std::string::npos) envStrings.push_back(extra);
    }
    std::vector<char*> envPtrs;
    for (auto& s : envStrings) envPtrs.push_back(s.data());
    envPtrs.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    pid_t pid = -1;
    const int rc = ::posix_spawn(&pid, exe.c_str(), &actions, nullptr, argvPtrs.data(), envPtrs.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    if (rc != 0) {
        ::close(pipeFds[0]);
        throw std::runtime_error(std::string("posix_spawn failed: ") + std::strerror(rc));
    }
    return ChildProcess(pid, pipeFds[0]);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdoutFd_(std::exchange(other.stdoutFd_, -1)),
      buffered_(std::move(other.buffered_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        end();
        pid_ = std::exchange(other.pid_, -1);
        stdoutFd_ = std::exchange(other.stdoutFd_, -1);
        buffered_ = std::move(other.buffered_);
    }
    return *this;
}

ChildProcess::~ChildProcess() { end(); }

void ChildProcess::end() noexcept {
    if (pid_ > 0) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    if (stdoutFd_ >= 0) {
        ::close(stdoutFd_);
        stdoutFd_ = -1;
    }
    buffered_.clear();
}

int ChildProcess::wait(std::chrono::milliseconds timeout) {
    if (pid_ <= 0) return -1;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_) break;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            pid_ = -1;
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    pid_ = -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

std::string ChildProcess::readLine(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto newline = buffered_.find('\n');
        if (newline != std::string::npos) {
            std::string line = buffered_.substr(0, newline);
            buffered_.erase(0, newline + 1);
            return line;
        }
        if (stdoutFd_ < 0) return {};
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return {};
        pollfd pfd{stdoutFd_, POLLIN, 0};
        if (::poll(&pfd, 1, static_cast<int>(left.count())) <= 0) return {};
        char chunk[512];
        const ssize_t got = ::read(stdoutFd_, chunk, sizeof chunk);
        if (got <= 0) {
            ::close(stdoutFd_);
            stdoutFd_ = -1;
            continue;
        }
        buffered_.append(chunk, static_cast<size_t>(got));
    }
}

}  // namespace morvi::test
