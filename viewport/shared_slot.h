#pragma once
// A shared pointer handed between threads: stores replace it, loads copy
// it, both under a small mutex. Used where the library's atomic shared
// pointer would do: that one guards itself with a lock bit that the thread
// sanitizer cannot see, so every hand-over would read as a race.

#include <memory>
#include <mutex>
#include <utility>

namespace morvi::viewport {

template <typename T>
class SharedSlot {
public:
    [[nodiscard]] std::shared_ptr<T> load() const {
        const std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }
    void store(std::shared_ptr<T> value) {
        // The old value is released outside the lock: its destructor may be long.
        std::shared_ptr<T> old;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            old = std::exchange(value_, std::move(value));
        }
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<T> value_;
};

}  // namespace morvi::viewport
