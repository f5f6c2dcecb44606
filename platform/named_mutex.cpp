#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/clock.h"
#include "platform/kernel_object_folder.h"

namespace morvi::platform {
namespace {

constexpr auto kPollInterval = std::chrono::milliseconds(5);

std::error_code lastError() { return {errno, std::generic_category()}; }

}  // namespace

NamedMutex::NamedMutex(NamedMutex&& other) noexcept
    : fd_(std::move(other.fd_)),
      lockFile_(std::move(other.lockFile_)),
      status_(other.status_),
      error_(other.error_),
      depth_(std::exchange(other.depth_, 0)) {}

NamedMutex& NamedMutex::operator=(NamedMutex&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = std::move(other.fd_);
    lockFile_ = std::move(other.lockFile_);
    status_ = other.status_;
    error_ = other.error_;
    depth_ = std::exchange(other.depth_, 0);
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

NamedMutex NamedMutex::createIn(const std::filesystem::path& folder, std::string_view name,
                                bool takeOwnership) {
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
  mutex.fd_.reset(::open(mutex.lockFile_.c_str(),
                         O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!mutex.fd_) {
    mutex.error_ = lastError();
    return mutex;
  }
  const bool gotIt = mutex.lockOnce();
  if (!gotIt && mutex.error_) {
    mutex.fd_.reset();
    return mutex;
  }
  mutex.status_ = gotIt ? CreateStatus::created : CreateStatus::alreadyExists;
  if (gotIt && !takeOwnership) {
    // Only probed whether anyone held it; give it back at once.
    ::flock(mutex.fd_.get(), LOCK_UN);
  } else if (gotIt) {
    mutex.depth_ = 1;
  }
  return mutex;
}

bool NamedMutex::lockOnce() {
  for (;;) {
    if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return false;
    error_ = lastError();
    return false;
  }
}

bool NamedMutex::wait(std::chrono::milliseconds timeout) {
  if (!fd_) return false;
  if (depth_ > 0) {
    ++depth_;
    return true;
  }
  const auto deadline = tickCount64() + static_cast<std::uint64_t>(
                                            timeout.count() < 0 ? 0 : timeout.count());
  for (;;) {
    error_.clear();
    if (lockOnce()) {
      depth_ = 1;
      return true;
    }
    if (error_) return false;
    const auto now = tickCount64();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::milliseconds>(
        kPollInterval, std::chrono::milliseconds(deadline - now)));
  }
}

bool NamedMutex::release() {
  if (depth_ == 0) return false;
  if (--depth_ == 0) ::flock(fd_.get(), LOCK_UN);
  return true;
}

void NamedMutex::close() {
  if (depth_ > 0 && fd_) ::flock(fd_.get(), LOCK_UN);
  depth_ = 0;
  fd_.reset();
}

}  // namespace morvi::platform
