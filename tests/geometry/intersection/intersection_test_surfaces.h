#pragma once

// The frames and surfaces the intersection tests build their pairs from. They
// carry one identity, which no intersection step reads.

#include <functional>

#include "geometry/enclosures/patch_enclosure_types.h"
#include "geometry/pcurves/parameter_bspline_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/geometry_test_support.h"

namespace morvi::geometry::test {

inline const SurfaceId kId(4, 4);
inline const Direction3 kX(1, 0, 0);
inline const Direction3 kY(0, 1, 0);
inline const Direction3 kZ(0, 0, 1);
inline const AxisPlacement3 kZAxis(Point3(0, 0, 0), kZ, kX);

inline AxisPlacement3 frame(const Point3& origin, const Direction3& axis, const Direction3& reference) {
    return AxisPlacement3(origin, axis, reference);
}

inline AnalyticSurface plane(const Point3& o, const Direction3& n, const Direction3& x) {
    return PlanarSurface(kId, o, n, x);
}

inline AnalyticSurface sphereAt(const Point3& centre, double radius) {
    return SphericalSurface(kId, frame(centre, kZ, kX), radius, {{0, 2 * kPi}, {-kPi / 2, kPi / 2}});
}

inline AnalyticSurface cylinder(const AxisPlacement3& f, double r, double v0, double v1) {
    return CylindricalSurface(kId, f, r, {{0, 2 * kPi}, {v0, v1}});
}

// A cylinder whose axis runs from -3 to 3, and its whole parameter rectangle.
inline AnalyticSurface cylinderAlong(const Point3& o, const Direction3& axis, const Direction3& ref, double radius) {
    return CylindricalSurface(kId, AxisPlacement3(o, axis, ref), radius, {{0, 2 * kPi}, {-3, 3}});
}
inline const PatchRectangle kCylinderRect{{0, 2 * kPi}, {-3, 3}};

// A bicubic sheet through at(s, t) on the 5 x 5 grid of [0, 1]², with one
// interior knot in each direction, so a cover starts from four cells.
inline AnalyticSurface bicubic(const std::function<Point3(double, double)>& at) {
    ControlNet net(5);
    for (int i = 0; i < 5; ++i) {
        for (int j = 0; j < 5; ++j) net[i].push_back(at(i / 4.0, j / 4.0));
    }
    return BSplineSurface(kId, 3, 3, net, {0, 0.5, 1}, {4, 1, 4}, {0, 0.5, 1}, {4, 1, 4}, false, false, false, false);
}

// A vase about the z axis: a cubic profile with one interior knot.
inline RevolutionSurface vase() {
    const ParameterBSplineCurve profile(3,
                                        {ParameterPoint2(2, 0), ParameterPoint2(3, 1), ParameterPoint2(1, 2),
                                         ParameterPoint2(1.5, 3), ParameterPoint2(2.5, 4)},
                                        {0, 0.5, 1}, {4, 1, 4}, false, false);
    return RevolutionSurface(kId, kZAxis, profile, {{0, 2 * kPi}, {0, 1}});
}

}  // namespace morvi::geometry::test
