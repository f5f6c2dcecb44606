#include "platform/win32/thread_priority.h"

#include <cstdint>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/win32/last_error.h"
#include "platform/win32_base/types.h"

namespace morvi::win32 {

namespace {

// Any value that cannot be a real address: the calling thread.
HANDLE const kCurrentThreadPseudoHandle = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-2));
constexpr int kNicenessPerPriorityLevel = 5;

thread_local int currentThreadPriority = THREAD_PRIORITY_NORMAL;

}  // namespace

HANDLE GetCurrentThread() { return kCurrentThreadPseudoHandle; }

BOOL SetThreadPriority(HANDLE thread, int priority) {
    if (thread != kCurrentThreadPseudoHandle || priority < THREAD_PRIORITY_LOWEST ||
        priority > THREAD_PRIORITY_HIGHEST) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Linux applies a niceness given for a thread id to that thread alone.
    const auto threadId = static_cast<id_t>(::syscall(SYS_gettid));
    if (::setpriority(PRIO_PROCESS, threadId, -priority * kNicenessPerPriorityLevel) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    currentThreadPriority = priority;
    return 1;
}

int GetThreadPriority(HANDLE thread) {
    if (thread != kCurrentThreadPseudoHandle) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return THREAD_PRIORITY_NORMAL;
    }
    return currentThreadPriority;
}

}  // namespace morvi::win32
