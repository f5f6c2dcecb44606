#pragma once

#include <functional>
#include <utility>

namespace morvi::geometry {

// Wraps a caller's cancel callback: once it has answered true the latch stays
// set and the callback is never asked again. An empty callback never cancels.
//
// The latch either owns its callback or borrows the caller's. Borrowing asks
// the caller's very object, so a callback with state of its own sees every
// question, as it would without the latch.
class CancelLatch {
public:
    explicit CancelLatch(std::function<bool()> cancel) : owned_(std::move(cancel)), cancel_(&owned_) {}
    // Borrows `*cancel`, which must outlive the latch; null never cancels.
    explicit CancelLatch(const std::function<bool()>* cancel) : cancel_(cancel != nullptr ? cancel : &owned_) {}
    // `callback()` hands out this object's address.
    CancelLatch(const CancelLatch&) = delete;
    CancelLatch& operator=(const CancelLatch&) = delete;

    bool operator()() {
        if (!set_) set_ = ask();
        return set_;
    }
    bool isSet() const noexcept { return set_; }
    // Asks the callback now without latching the answer.
    bool ask() const { return *cancel_ && (*cancel_)(); }
    // A callback that asks this latch; valid while the latch lives.
    std::function<bool()> callback() {
        return [this] { return (*this)(); };
    }

private:
    std::function<bool()> owned_;
    const std::function<bool()>* cancel_;
    bool set_ = false;
};

}  // namespace morvi::geometry
