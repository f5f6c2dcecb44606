#pragma once
// Boundary loops of a face on a surface periodic in one direction, as
// polygons of the (u, v) parameter plane. The periodic coordinate of a 3-D
// sample is known only modulo its period, and a face that goes all the way
// round (a band between two circles, a cap round a pole) has loops that wind
// round the periodic direction, so no plane polygon bounds it directly: such
// a face is cut open along a seam line (a band's two loops joined by two
// seam runs) or closed through its pole. Faces that cannot be brought into
// that form give nothing, and each caller takes its own other route.

#include <optional>
#include <vector>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class AnalyticSurface;
class BSplineSurface;
class ConicalSurface;
class CylindricalSurface;
class RationalBSplineSurface;
class SphericalSurface;
class ToroidalSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

struct FaceLoopSample {
    geometry::ParameterPoint2 parameter;
    // The input point of a lifted sample; the surface point of one added on
    // a seam or pole line.
    geometry::Point3 point;
};

using FaceLoopSamples = std::vector<FaceLoopSample>;
using FaceBoundaryPolylines = std::vector<std::vector<geometry::Point3>>;

struct PeriodicFaceLoops {
    // One per input loop, in input order and direction; a loop joined into
    // the first stays in its place, empty.
    std::vector<FaceLoopSamples> loops;
    // Cut along a seam or closed through a pole, rather than only shifted
    // into one period.
    bool cutOpen = false;
    // Lengths of du and dv at the middle of the domain: they make the
    // parameter plane roughly isometric to the surface.
    double uScale = 0.0;
    double vScale = 0.0;
};

// The loops are closed implicitly, the outer bound first; sameSense tells
// whether the face normal agrees with the surface normal. Empty for planes,
// surfaces of revolution and every face the cut cannot handle; throws
// "Parameter-space point must be finite" for a non-finite lifted or added
// parameter.
[[nodiscard]] std::optional<PeriodicFaceLoops> periodicFaceLoops(const geometry::AnalyticSurface& surface,
                                                                 const FaceBoundaryPolylines& loops, bool sameSense);

[[nodiscard]] std::optional<PeriodicFaceLoops> cylinderFaceLoops(const geometry::CylindricalSurface& surface,
                                                                 const FaceBoundaryPolylines& loops, bool sameSense);
[[nodiscard]] std::optional<PeriodicFaceLoops> coneFaceLoops(const geometry::ConicalSurface& surface,
                                                             const FaceBoundaryPolylines& loops, bool sameSense);
[[nodiscard]] std::optional<PeriodicFaceLoops> sphereFaceLoops(const geometry::SphericalSurface& surface,
                                                               const FaceBoundaryPolylines& loops, bool sameSense);
[[nodiscard]] std::optional<PeriodicFaceLoops> torusFaceLoops(const geometry::ToroidalSurface& surface,
                                                              const FaceBoundaryPolylines& loops, bool sameSense);
[[nodiscard]] std::optional<PeriodicFaceLoops> splineFaceLoops(const geometry::BSplineSurface& surface,
                                                               const FaceBoundaryPolylines& loops, bool sameSense);
[[nodiscard]] std::optional<PeriodicFaceLoops> splineFaceLoops(const geometry::RationalBSplineSurface& surface,
                                                               const FaceBoundaryPolylines& loops, bool sameSense);

// Appends 15 samples along the seam line at periodic coordinate c, at
// d = lerp(d0, d1, i / 16) for i = 1 .. 15 (the ends themselves are not
// added); (c, d) in the lifting's order (c periodic).
void appendSeamSamples(FaceLoopSamples& loop, const geometry::CylindricalSurface& surface, double c, double d0,
                       double d1);
void appendSeamSamples(FaceLoopSamples& loop, const geometry::ConicalSurface& surface, double c, double d0, double d1);
void appendSeamSamples(FaceLoopSamples& loop, const geometry::SphericalSurface& surface, double c, double d0,
                       double d1);
void appendSeamSamples(FaceLoopSamples& loop, const geometry::ToroidalSurface& surface, double c, double d0,
                       double d1);
void appendSeamSamples(FaceLoopSamples& loop, const geometry::BSplineSurface& surface, double c, double d0, double d1);
void appendSeamSamples(FaceLoopSamples& loop, const geometry::RationalBSplineSurface& surface, double c, double d0,
                       double d1);

// The midpoint of the smallest and the largest periodic coordinate of a
// lifted loop.
[[nodiscard]] double loopAngleMidpoint(const FaceLoopSamples& loop);

}  // namespace morvi::topology
