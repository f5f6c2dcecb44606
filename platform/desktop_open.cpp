#include "platform/desktop_open.h"

#include <cerrno>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <utility>
#include <vector>

#include "platform/environment.h"

namespace morvi::platform {
namespace {

struct OpenerProgram {
    std::mutex mutex;
    std::string program = "xdg-open";
};

OpenerProgram& opener() {
    static OpenerProgram instance;
    return instance;
}

bool isSafeTarget(std::string_view target) {
    return !target.empty() && target.front() != '-' && target.find('\0') == std::string_view::npos;
}

}  // namespace

std::string setDesktopOpenProgram(std::string program) {
    auto& state = opener();
    std::lock_guard lock(state.mutex);
    return std::exchange(state.program, std::move(program));
}

bool openWithDesktop(std::string_view target) {
    if (!isSafeTarget(target)) return false;
    std::string program;
    {
        auto& state = opener();
        std::lock_guard lock(state.mutex);
        program = state.program;
    }
    if (program.empty()) return false;

    std::string argument(target);
    std::vector<char*> argv{program.data(), argument.data(), nullptr};
    auto environment = environmentBlock();
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) {
        return false;
    }
    // The opener usually hands over to another program and ends at once; reap it
    // without holding up the caller.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }).detach();
    return true;
}

}  // namespace morvi::platform
