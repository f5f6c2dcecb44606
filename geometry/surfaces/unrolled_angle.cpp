#include "geometry/surfaces/unrolled_angle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/primitives/two_pi.h"

namespace morvi::geometry {
namespace {

constexpr double kDomainSlack = 1e-12;
// Beyond this magnitude a turn is moved in one step: far out, adding 2 pi
// one turn at a time takes as many steps as the magnitude has turns, and
// past 2^53 / 2 pi or so it no longer changes the value at all.
constexpr double kStepwiseLimit = 64.0 * std::numbers::pi;

// The smallest angle + k turns (k >= 0) that is at least bound.
double raiseTo(double angle, double bound, bool stepwise) {
    if (!(angle < bound)) return angle;
    if (stepwise) {
        while (angle < bound) angle += twoPi;
        return angle;
    }
    const double turns = std::ceil((bound - angle) / twoPi);
    return angle + turns * twoPi;
}

}  // namespace

double UnrolledAngle::next(double angle) noexcept {
    const double lower = domain_.lower - kDomainSlack;
    const double upper = domain_.upper + kDomainSlack;
    const bool stepwiseDomain = std::max(std::abs(domain_.lower), std::abs(domain_.upper)) <= kStepwiseLimit;
    angle = raiseTo(angle, lower, stepwiseDomain);
    if (stepwiseDomain) {
        while (angle > upper && angle - twoPi >= lower) angle -= twoPi;
    } else if (angle > upper) {
        const double toUpper = std::ceil((angle - upper) / twoPi);
        const double aboveLower = std::floor((angle - lower) / twoPi);
        const double turns = std::max(0.0, std::min(toUpper, aboveLower));
        angle -= turns * twoPi;
    }
    if (started_) {
        if (std::max(std::abs(angle), std::abs(previous_)) <= kStepwiseLimit) {
            while (angle - previous_ > std::numbers::pi) angle -= twoPi;
            while (previous_ - angle > std::numbers::pi) angle += twoPi;
        } else {
            angle += std::round((previous_ - angle) / twoPi) * twoPi;
        }
    }
    started_ = true;
    previous_ = angle;
    return angle;
}

}  // namespace morvi::geometry
