#include "platform/file_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <thread>

#include "platform/clock.h"
#include "platform/errno_error.h"

namespace morvi::platform {
namespace {

constexpr auto kRangeLockPollInterval = std::chrono::milliseconds(5);

bool describe(RangeLockKind kind, ByteRange range, short type, struct flock& out) {
    constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<off_t>::max());
    if (range.offset > kMax || range.length > kMax || range.length > kMax - range.offset) {
        return false;
    }
    out = {};
    out.l_type = type != 0 ? type : (kind == RangeLockKind::exclusive ? F_WRLCK : F_RDLCK);
    out.l_whence = SEEK_SET;
    out.l_start = static_cast<off_t>(range.offset);
    out.l_len = static_cast<off_t>(range.length);
    out.l_pid = 0;  // required by open-file-description locks
    return true;
}

std::error_code setLock(int fd, int command, RangeLockKind kind, ByteRange range, short type) {
    struct flock request;
    if (!describe(kind, range, type, request)) {
        return std::make_error_code(std::errc::invalid_argument);
    }
    for (;;) {
        if (::fcntl(fd, command, &request) == 0) return {};
        if (errno == EINTR) continue;
        if (errno == EACCES || errno == EAGAIN) {
            return std::make_error_code(std::errc::resource_unavailable_try_again);
        }
        return errnoError();
    }
}

}  // namespace

std::error_code tryLockRange(int fd, RangeLockKind kind, ByteRange range) {
    return setLock(fd, F_OFD_SETLK, kind, range, 0);
}

std::error_code lockRangeBlocking(int fd, RangeLockKind kind, ByteRange range) {
    return setLock(fd, F_OFD_SETLKW, kind, range, 0);
}

std::error_code lockRange(int fd, RangeLockKind kind, ByteRange range, std::chrono::milliseconds timeout) {
    // F_OFD_SETLKW has no time-out of its own; polling keeps the wait bounded
    // without signals.
    const auto deadline = tickCount64() + static_cast<std::uint64_t>(timeout.count() < 0 ? 0 : timeout.count());
    for (;;) {
        const auto result = tryLockRange(fd, kind, range);
        if (result != std::errc::resource_unavailable_try_again) return result;
        const auto now = tickCount64();
        if (now >= deadline) return std::make_error_code(std::errc::timed_out);
        std::this_thread::sleep_for(
            std::min<std::chrono::milliseconds>(kRangeLockPollInterval, std::chrono::milliseconds(deadline - now)));
    }
}

std::error_code unlockRange(int fd, ByteRange range) {
    return setLock(fd, F_OFD_SETLK, RangeLockKind::shared, range, F_UNLCK);
}

bool rangeHasConflictingLock(int fd, RangeLockKind kind, ByteRange range, std::error_code& error) {
    error.clear();
    struct flock query;
    if (!describe(kind, range, 0, query)) {
        error = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    if (::fcntl(fd, F_OFD_GETLK, &query) != 0) {
        error = errnoError();
        return false;
    }
    return query.l_type != F_UNLCK;
}

}  // namespace morvi::platform
