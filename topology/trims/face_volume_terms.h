#pragma once

// The volume terms of single faces: V = (1/3) ∫∫ (p − ref) · n dA over the
// face as its bounds trim it. Summed over a closed shell about one ref they
// give the shell's signed enclosed volume (the divergence theorem).

#include <optional>
#include <vector>

#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class ParametricCurve;
}  // namespace morvi::geometry

namespace morvi::topology {

struct PeriodicFaceLoops;

// Not ok: the term is undetermined and the shell has no volume from it.
struct FaceVolumeTerm {
    double value = 0.0;
    bool ok = false;
};

// The part of an edge curve between two of its parameters, in the
// direction of travel (start may exceed end).
struct CurvePiece {
    const geometry::AnalyticCurve* curve = nullptr;
    double start = 0.0;
    double end = 0.0;
};

// One piece of a face bound over an interval of its edge: the p-curve on
// this face's surface and the 3-D edge curve; one of them may be null.
struct TrimPiece {
    const geometry::ParametricCurve* pcurve = nullptr;
    double start = 0.0;
    double end = 0.0;
    const geometry::AnalyticCurve* curve = nullptr;
};

struct LoopAreaVector {
    geometry::Vector3 area{0.0, 0.0, 0.0};
    bool ok = false;
};

// A face on a cylinder, cone, sphere, torus or surface of revolution.
// `loops` are the bounds' samples in bound order and direction, each closed
// implicitly; `pieces`, when given, has their shape: entry k of loop j is
// the edge curve that the segment from sample k to k + 1 lies on, which is
// then integrated along the curve instead of across the samples.
// `curveAware` admits faces that reach the axis at two profile positions
// (a lune through both poles of a sphere).
[[nodiscard]] FaceVolumeTerm analyticFaceVolume(const geometry::AnalyticSurface& surface, bool sameSense,
                                                const std::vector<std::vector<geometry::Point3>>& loops,
                                                const geometry::Point3& ref, bool curveAware,
                                                const std::vector<std::vector<CurvePiece>>* pieces = nullptr);

// A face on a B-spline or rational B-spline surface, by Green's theorem in
// its parameter plane: along its trim pieces, or along the parameter
// polygons `loops` when given (the bounds are then ignored).
[[nodiscard]] FaceVolumeTerm splineFaceVolume(const geometry::AnalyticSurface& surface,
                                              const std::vector<std::vector<TrimPiece>>& bounds,
                                              const geometry::Point3& ref, const PeriodicFaceLoops* loops = nullptr);

// The vector area of one planar bound, a closed chain of curve pieces (gaps
// between pieces closed by straight segments), about the loop point x0.
[[nodiscard]] LoopAreaVector planarBoundVectorArea(const std::vector<CurvePiece>& pieces, const geometry::Point3& x0);

// accumulator += (p − x0) × (q − p).
void addSegmentAreaVector(geometry::Vector3& accumulator, const geometry::Point3& x0, const geometry::Point3& p,
                          const geometry::Point3& q);

}  // namespace morvi::topology
