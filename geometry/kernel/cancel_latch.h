#pragma once

#include <functional>
#include <utility>

namespace morvi::geometry {

// Wraps a caller's cancel callback: once it has answered true the latch stays
// set and the callback is never asked again. An empty callback never cancels.
class CancelLatch {
public:
  explicit CancelLatch(std::function<bool()> cancel) : cancel_(std::move(cancel)) {}

  bool operator()() {
    if (!set_ && cancel_) set_ = cancel_();
    return set_;
  }
  bool isSet() const noexcept { return set_; }
  // A callback that asks this latch; valid while the latch lives.
  std::function<bool()> callback() {
    return [this] { return (*this)(); };
  }

private:
  std::function<bool()> cancel_;
  bool set_ = false;
};

}  // namespace morvi::geometry
