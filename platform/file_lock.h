#pragma once
// Byte-range locks on open file descriptions (F_OFD_SETLK). Unlike classic
// POSIX record locks they belong to one open(), so a second open of the same
// file in the same process conflicts, and closing an unrelated descriptor of
// the file does not drop them. They end when the last descriptor of the open
// file description is closed.

#include <chrono>
#include <cstdint>
#include <system_error>

namespace morvi::platform {

enum class RangeLockKind { shared, exclusive };

// A length of 0 covers the range from `offset` to any end of the file. Offsets
// and lengths above INT64_MAX give invalid_argument.
struct ByteRange {
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Takes the lock at once or fails with resource_unavailable_try_again when
// another open file description holds a conflicting one.
std::error_code tryLockRange(int fd, RangeLockKind kind, ByteRange range);
// Takes the lock, polling until `timeout` passes (timed_out then).
std::error_code lockRange(int fd, RangeLockKind kind, ByteRange range, std::chrono::milliseconds timeout);
// Blocks until the lock is taken (F_OFD_SETLKW).
std::error_code lockRangeBlocking(int fd, RangeLockKind kind, ByteRange range);
std::error_code unlockRange(int fd, ByteRange range);
// True when another open file description holds a lock that would conflict
// with `kind` over `range`.
bool rangeHasConflictingLock(int fd, RangeLockKind kind, ByteRange range, std::error_code& error);

}  // namespace morvi::platform
