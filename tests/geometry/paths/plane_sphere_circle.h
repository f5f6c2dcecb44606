#pragma once

// The plane z = 0.5 (u = x, v = y) and the unit sphere about the origin, which
// meet in a circle of radius sqrt(0.75) at latitude pi/6, and curve
// identities numbered from one.

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>

#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry::test {

inline const double kCircleRadius = std::sqrt(0.75);

inline AnalyticSurface cuttingPlane() {
    return PlanarSurface(kId, Point3(0, 0, 0.5), Direction3(0, 0, 1), Direction3(1, 0, 0));
}

inline AnalyticSurface unitSphere() { return sphereAt(Point3(0, 0, 0), 1); }

// Identities (7, 1), (7, 2), ... for the curves of one reconstruction.
inline std::function<CurveId()> counterIds() {
    auto next = std::make_shared<std::uint64_t>(0);
    return [next] { return CurveId(7, ++*next); };
}

}  // namespace morvi::geometry::test
