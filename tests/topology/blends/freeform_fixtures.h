#pragma once

// Fixtures only, no tests: blended edges for the freeform blend code, each
// with its two faces, a blend setup and a guide along the edge.
// Shared by the blend tests and bench_blends.

#include <locale>
#include <memory>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_guide.h"
#include "topology/blends/blend_spec.h"

namespace morvi::topology::testing {

inline double separation(const geometry::Point3& a, const geometry::Point3& b) { return (a - b).length(); }
inline double separation(const geometry::Vector3& a, const geometry::Vector3& b) { return (a - b).length(); }

struct BlendedEdge {
    std::unique_ptr<geometry::AnalyticSurface> face0;
    std::unique_ptr<geometry::AnalyticSurface> face1;
    std::unique_ptr<geometry::AnalyticCurve> edge;
    edge_blend_detail::BlendSpec setup;
    edge_blend_detail::EdgeGuide guide;
};

// Sets a global locale with decimal commas and thousands groups for its
// lifetime: messages with numbers must not follow it.
class CommaLocale {
public:
    CommaLocale();
    ~CommaLocale();
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

private:
    std::locale saved_;
};

// sense and side of a face from its outward normal and the direction into
// it from the edge, at an edge point with the given tangent.
edge_blend_detail::BlendSide blendSideOf(const geometry::AnalyticSurface* surface, const geometry::Point3& edgePoint,
                                         const geometry::Vector3& outward, const geometry::Vector3& inward,
                                         const geometry::Vector3& tangent);

// The convex edge of the block x < 0, y < 0 along z from 0 to `length`:
// face 0 the top y = 0, face 1 the side x = 0. The guide is the z axis.
BlendedEdge blockEdge(bool round, double size, double length = 10);

// The convex rim of a disc of radius 10 below z = 0 (face 0 the top plane,
// face 1 the cylinder), a quarter turn from angle 0, the guide through 33
// points of the rim circle.
BlendedEdge discRim(bool round, double size);

// Two spline faces swept along a cubic spline edge of `spans` spans from
// z = -1 to z = 11 (the block edge, bent), blended from about z = 0 to 10: face 0 leaves the edge along +-x
// curving towards +y, face 1 along -y curving towards +x. The guide runs
// through the edge's points at its knots and span midpoints.
BlendedEdge sweptSplineEdge(bool round, double size, int spans);

}  // namespace morvi::topology::testing
