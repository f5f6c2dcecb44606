#pragma once

// Common points of three surfaces, each certified unique inside a known box:
// an interval Newton (Krawczyk) certificate per parameter box, and a
// depth-first bisection cover that is complete only when every part of the
// domain was excluded or certified.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/interval/patch_interval.h"
#include "geometry/primitives/bounding_box3.h"

namespace morvi::geometry {

class AnalyticSurface;

// u1, v1, u2, v2, u3, v3: the parameters of the three surfaces in turn.
struct TripletBox {
    std::array<PatchInterval, 6> intervals{};

    // Every interval of this box holds the corresponding one of `inner`.
    [[nodiscard]] bool contains(const TripletBox& inner) const noexcept;
};

// Rows 0-2: S1 − S2, rows 3-5: S1 − S3 (x, y, z); Jacobian columns follow
// the box order.
struct TripletSystem {
    std::array<PatchInterval, 6> residual{};
    std::array<std::array<PatchInterval, 6>, 6> jacobian{};
};

using TripletMatrix = std::array<std::array<double, 6>, 6>;
using TripletIntervalMatrix = std::array<std::array<PatchInterval, 6>, 6>;

struct TripletRootCertificate {
    bool certified = false;
    bool excluded = false;
    TripletBox rootBox = unitTripletBox();
    TripletBox uniquenessBox = unitTripletBox();
    BoundingBox3 spatialBounds;
    std::string reason;

    static TripletBox unitTripletBox() noexcept;
};

struct TripleSurfaceRootLimits {
    std::uint64_t workBudget = 0;
    std::uint64_t pendingBudget = 0;
    std::uint64_t rootBudget = 0;
    std::uint32_t depthLimit = 0;
};

struct TripleSurfaceRootCover {
    bool complete = false;
    std::vector<TripletRootCertificate> roots;
    std::uint64_t workUsed = 0;
    std::string message;
};

struct TripletInverse {
    TripletMatrix inverse{};
    bool succeeded = false;
};

// Neither function throws; every failure is the result's message or reason.
TripleSurfaceRootCover coverTripleSurfaceRoots(const AnalyticSurface* const surfaces[3], const TripletBox& domain,
                                               const TripleSurfaceRootLimits& limits, std::function<bool()> cancelled);
TripletRootCertificate certifyTripletRoot(const AnalyticSurface* const surfaces[3], const TripletBox& box,
                                          unsigned iterations, std::function<bool()> cancelled);

// Steps of the certificate; these throw the interval arithmetic's failures.
TripletSystem evaluateTripletSystem(const AnalyticSurface* const surfaces[3], const TripletBox& box);
TripletInverse invertMidpointJacobian(const TripletIntervalMatrix& jacobian);
bool tripletContractionHolds(const TripletIntervalMatrix& m, const TripletBox& box);

// The lower and upper halves of an undecided box along its widest axis
// relative to the domain; they overlap by a thirty-second of that width.
std::array<TripletBox, 2> splitTripletBox(const TripletBox& box, const TripletBox& domain);

}  // namespace morvi::geometry
