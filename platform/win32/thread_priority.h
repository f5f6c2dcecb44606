#pragma once
// Thread priorities: the software renderer's workers run below normal so the
// user interface stays responsive while a frame is traced.

#include "platform/win32_base/types.h"

namespace morvi::win32 {

constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;

// The pseudo handle of the calling thread; only the calling thread can be
// changed through it.
HANDLE GetCurrentThread();
// Only the calling thread's pseudo handle is accepted; the priority becomes
// the thread's scheduling niceness (5 steps per level, lowered priorities
// only without privileges). FALSE with ERROR_INVALID_PARAMETER otherwise.
BOOL SetThreadPriority(HANDLE thread, int priority);
// The level last set on the calling thread, THREAD_PRIORITY_NORMAL at first.
int GetThreadPriority(HANDLE thread);

}  // namespace morvi::win32
