#include "platform/named_mutex.h"

#include <cerrno>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/errno_error.h"
#include "platform/kernel_object_folder.h"

namespace morvi::platform {
namespace {

constexpr auto kMutexPollInterval = std::chrono::milliseconds(5);

enum class LockAttempt { taken, busy, failed };

LockAttempt tryFlock(int fd) {
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return LockAttempt::taken;
        if (errno == EINTR) continue;
        return errno == EWOULDBLOCK ? LockAttempt::busy : LockAttempt::failed;
    }
}

}  // namespace

// Which thread owns the mutex through this handle, and how often. The flock()
// alone cannot tell threads apart: they share the open file description.
// A moved-from handle has none.
struct NamedMutex::Ownership {
    std::mutex mutex;
    int depth = 0;
    std::thread::id owner;
};

NamedMutex::NamedMutex() : ownership_(std::make_unique<Ownership>()) {}

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : fd_(std::move(other.fd_)),
      lockFile_(std::move(other.lockFile_)),
      status_(other.status_),
      error_(other.error_),
      ownership_(std::move(other.ownership_)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::move(other.fd_);
        lockFile_ = std::move(other.lockFile_);
        status_ = other.status_;
        error_ = other.error_;
        ownership_ = std::move(other.ownership_);
    }
    return *this;
}

NamedMutex::~NamedMutex() { close(); }

NamedMutex NamedMutex::create(std::string_view name, bool takeOwnership) {
    std::error_code error;
    const auto folder = kernelObjectFolder(error);
    if (error) {
        NamedMutex failed;
        failed.error_ = error;
        return failed;
    }
    return createIn(folder, name, takeOwnership);
}

NamedMutex NamedMutex::createIn(const std::filesystem::path& folder, std::string_view name, bool takeOwnership) {
    NamedMutex mutex;
    const auto fileName = kernelObjectFileName(name, "mutex-", ".lock");
    if (fileName.empty()) {
        mutex.error_ = std::make_error_code(std::errc::invalid_argument);
        return mutex;
    }
    mutex.lockFile_ = folder / fileName;
    // Each handle opens the file itself: flock() ownership belongs to the open
    // file description, which is what makes two handles in one process conflict.
    // The lock file is never removed; removing it would let two owners lock two
    // different files of the same name.
    mutex.fd_.reset(::open(mutex.lockFile_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!mutex.fd_) {
        mutex.error_ = errnoError();
        return mutex;
    }
    const auto attempt = tryFlock(mutex.fd_.get());
    if (attempt == LockAttempt::failed) {
        mutex.error_ = errnoError();
        mutex.fd_.reset();
        return mutex;
    }
    if (attempt == LockAttempt::busy) {
        mutex.status_ = CreateStatus::alreadyExists;
        return mutex;
    }
    mutex.status_ = CreateStatus::created;
    if (takeOwnership) {
        mutex.ownership_->depth = 1;
        mutex.ownership_->owner = std::this_thread::get_id();
    } else {
        // Only probed whether anyone held it; give it back at once.
        ::flock(mutex.fd_.get(), LOCK_UN);
    }
    return mutex;
}

bool NamedMutex::owned() const {
    if (!ownership_) return false;
    std::lock_guard lock(ownership_->mutex);
    return ownership_->depth > 0 && ownership_->owner == std::this_thread::get_id();
}

bool NamedMutex::wait(std::chrono::milliseconds timeout) {
    if (!fd_ || !ownership_) return false;
    const auto me = std::this_thread::get_id();
    const auto deadline = tickCount64() + static_cast<std::uint64_t>(timeout.count() < 0 ? 0 : timeout.count());
    for (;;) {
        {
            std::lock_guard lock(ownership_->mutex);
            if (ownership_->depth > 0 && ownership_->owner == me) {
                ++ownership_->depth;
                return true;
            }
            if (ownership_->depth == 0) {
                const auto attempt = tryFlock(fd_.get());
                if (attempt == LockAttempt::failed) return false;
                if (attempt == LockAttempt::taken) {
                    ownership_->depth = 1;
                    ownership_->owner = me;
                    return true;
                }
            }
        }
        const auto now = tickCount64();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::milliseconds>(kMutexPollInterval, std::chrono::milliseconds(deadline - now)));
    }
}

bool NamedMutex::release() {
    if (!ownership_) return false;
    std::lock_guard lock(ownership_->mutex);
    if (ownership_->depth == 0 || ownership_->owner != std::this_thread::get_id()) return false;
    if (--ownership_->depth == 0) {
        ownership_->owner = {};
        ::flock(fd_.get(), LOCK_UN);
    }
    return true;
}

void NamedMutex::close() {
    if (ownership_) {
        std::lock_guard lock(ownership_->mutex);
        if (ownership_->depth > 0 && fd_) ::flock(fd_.get(), LOCK_UN);
        ownership_->depth = 0;
        ownership_->owner = {};
    }
    fd_.reset();
}

}  // namespace morvi::platform
