#pragma once
// Named mutexes shared by every process of the user's session. Each name maps
// to a lock file in the kernel object folder; ownership is an exclusive
// flock() on a handle's own open file description, so two handles conflict
// whether they live in two processes or in one. The system releases the lock
// when the owner exits or is killed.
//
// Ownership belongs to a thread, as with any mutex: the owning thread may take
// it again (and release it as often), while another thread using the same
// handle waits like any other waiter. Waiting, releasing and asking may happen
// from several threads; close(), moves and destruction may not overlap them.

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/unique_fd.h"

namespace morvi::platform {

class NamedMutex {
public:
    enum class CreateStatus {
        created,        // the handle is open; ownership as asked
        alreadyExists,  // the handle is open, but another handle owned the mutex
        failed,         // no handle; see error()
    };

    NamedMutex();
    NamedMutex(NamedMutex&& other) noexcept;
    NamedMutex& operator=(NamedMutex&& other) noexcept;
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;
    // Releases ownership (all levels) and closes the handle.
    ~NamedMutex();

    // Opens the named mutex in the kernel object folder. With takeOwnership the
    // handle tries to own it at once; when another handle owns it the status is
    // alreadyExists and this handle stays open but not owning (it may wait).
    // Without takeOwnership the status is alreadyExists when another handle owned
    // it at the moment of the call.
    static NamedMutex create(std::string_view name, bool takeOwnership);
    // The same in an explicit folder (which must already be private).
    static NamedMutex createIn(const std::filesystem::path& folder, std::string_view name, bool takeOwnership);

    CreateStatus status() const { return status_; }
    // Why create() failed; empty otherwise.
    std::error_code error() const { return error_; }
    bool valid() const { return fd_.valid(); }
    // Whether the calling thread owns the mutex through this handle.
    bool owned() const;
    const std::filesystem::path& lockFile() const { return lockFile_; }

    // Takes ownership, polling until the time-out passes; true when owned. A
    // handle that already owns the mutex takes it again at once (it must release
    // it as often). A zero time-out only tries.
    bool wait(std::chrono::milliseconds timeout);
    bool tryLock() { return wait(std::chrono::milliseconds(0)); }
    // Gives up one level of ownership; false when the calling thread did not own
    // it through this handle.
    bool release();
    // Releases every level and closes the handle.
    void close();

private:
    struct Ownership;

    UniqueFd fd_;
    std::filesystem::path lockFile_;
    CreateStatus status_ = CreateStatus::failed;
    std::error_code error_;
    std::unique_ptr<Ownership> ownership_;
};

// Owns a mutex for one scope; owns() says whether the wait succeeded.
class NamedMutexOwnership {
public:
    NamedMutexOwnership(NamedMutex& mutex, std::chrono::milliseconds timeout)
        : mutex_(mutex), owns_(mutex.wait(timeout)) {}
    ~NamedMutexOwnership() {
        if (owns_) mutex_.release();
    }
    NamedMutexOwnership(const NamedMutexOwnership&) = delete;
    NamedMutexOwnership& operator=(const NamedMutexOwnership&) = delete;
    bool owns() const { return owns_; }

private:
    NamedMutex& mutex_;
    bool owns_;
};

}  // namespace morvi::platform
