#pragma once

// The callback the contact services hand to the trim services: one unit of
// the run's work per call. The trim services turn every exception into a
// status of their own, so a stop for budget or cancellation is remembered
// here, answered as a stop, and thrown again once the service returns.

#include <functional>
#include <optional>

#include "topology/boolean/planar_contact/planar_contact_frame.h"

namespace morvi::topology::planar_contact_detail {

class TrimServiceCharge {
public:
    explicit TrimServiceCharge(Bounds& bounds) : bounds_(bounds) {}
    TrimServiceCharge(const TrimServiceCharge&) = delete;
    TrimServiceCharge& operator=(const TrimServiceCharge&) = delete;

    // Charges one unit and answers false; after a stop, answers true.
    [[nodiscard]] std::function<bool()> callback() {
        return [this] {
            if (stop_) return true;
            try {
                chargeWork(bounds_, 1);
            } catch (const Failure& failure) {
                stop_ = failure;
                return true;
            }
            return false;
        };
    }

    // Throws the stop a service met, if any.
    void rethrowStop() const {
        if (stop_) throw *stop_;
    }

private:
    Bounds& bounds_;
    std::optional<Failure> stop_;
};

}  // namespace morvi::topology::planar_contact_detail
