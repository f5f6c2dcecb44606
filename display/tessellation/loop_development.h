#pragma once
// Face boundary loops mapped into a plane attached to the face's surface: a
// developed view in which angles about an axis unroll into lengths at a
// representative radius, so that the polygon is roughly true to size and
// its orientation (its signed area's sign) matches the face's. The driver
// orients loops by it and triangulates planar faces in it.

#include <vector>

#include "display/triangulation/point2.h"

namespace morvi::geometry {
class AnalyticSurface;
class BSplineSurface;
class ConicalSurface;
class CylindricalSurface;
class PlanarSurface;
class Point3;
class RationalBSplineSurface;
class RevolutionSurface;
class SphericalSurface;
class ToroidalSurface;
}  // namespace morvi::geometry

namespace morvi::display {

// The loop and the face orientation flag (true when the face's outward side
// is the side of du x dv); one overload per surface kind. The flag mirrors
// the second coordinate.
struct LoopDevelopment {
    const std::vector<geometry::Point3>& points;
    bool orientation;

    [[nodiscard]] std::vector<Point2> operator()(const geometry::PlanarSurface& surface) const;
    [[nodiscard]] std::vector<Point2> operator()(const geometry::CylindricalSurface& surface) const;
    [[nodiscard]] std::vector<Point2> operator()(const geometry::ConicalSurface& surface) const;
    [[nodiscard]] std::vector<Point2> operator()(const geometry::SphericalSurface& surface) const;
    [[nodiscard]] std::vector<Point2> operator()(const geometry::ToroidalSurface& surface) const;
    [[nodiscard]] std::vector<Point2> operator()(const geometry::BSplineSurface& surface) const;
    [[nodiscard]] std::vector<Point2> operator()(const geometry::RationalBSplineSurface& surface) const;
    [[nodiscard]] std::vector<Point2> operator()(const geometry::RevolutionSurface& surface) const;
};

// One 2-D point per loop point, in order; an empty loop gives an empty
// polygon.
[[nodiscard]] std::vector<Point2> developLoop(const std::vector<geometry::Point3>& points,
                                              const geometry::AnalyticSurface& surface, bool orientation);

}  // namespace morvi::display
