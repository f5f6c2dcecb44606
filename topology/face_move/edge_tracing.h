#pragma once

// An edge between two moved surfaces, rebuilt from an exact but implicit
// description of where it used to run: a point function over [lo, lo + len]
// and the edge's new end points. The solvers walk a normalised parameter
// s in [0, 1] and solve at each s for the point on both surfaces.

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/face_move/surf.h"

namespace morvi::topology::face_move {

struct TracedEdge {
    std::function<geometry::Point3(double)> exact;
    double lo = 0.0;
    double len = 1.0;
    // The new start point minus exact(lo), the new end minus exact(lo + len).
    geometry::Vector3 startOffset{0.0, 0.0, 0.0};
    geometry::Vector3 endOffset{0.0, 0.0, 0.0};
    // The surfaces the edge must lie on; both may be one record.
    std::shared_ptr<const Surf> first;
    std::shared_ptr<const Surf> second;
    geometry::Point3 start{0.0, 0.0, 0.0};
    geometry::Point3 end{0.0, 0.0, 0.0};
    double tolerance = 0.0;

    // start at s = 0, end at s = 1, the old shape in between.
    [[nodiscard]] geometry::Point3 blendedGuess(double s) const;
    // A central difference over +-1e-6 of s (one-sided at the ends), not
    // normalised.
    [[nodiscard]] geometry::Vector3 tracedDirection(double s) const;
    // The point on both surfaces in the plane through blendedGuess(s) across
    // tracedDirection(s); empty when the solver finds none.
    [[nodiscard]] std::optional<geometry::Point3> tracedPoint(double s) const;
    // The same for a projected edge: the end points themselves at s <= 0 and
    // s >= 1, one surface when both are the same record, and a refusal
    // "face_move_edge_unresolved" when no point is found.
    [[nodiscard]] geometry::Point3 projectedPoint(double s) const;
    // Samples taken at s = i/m run forward along the old edge; a chord far
    // longer than its guided step raises "face_move_edge_unresolved" (the
    // trace jumped to another branch).
    [[nodiscard]] bool acceptsSamples(const std::vector<geometry::Point3>& points) const;
    // The parameter in [lo, lo + len] of `exact` nearest p.
    [[nodiscard]] double nearestParameter(const geometry::Point3& p) const;
    // The parameters on `surf` of exact(x); on the surface's axis the angle
    // is taken a little further inside the description.
    [[nodiscard]] std::pair<double, double> surfaceParameters(const Surf& surf, double x) const;
};

// (u, v) moved by whole turns to lie nearest (uRef, vRef) for the periodic
// parameters of `surf`; an angle within 1e-9 of an end of its u range snaps
// to it.
[[nodiscard]] std::pair<double, double> unwrapParameters(const Surf& surf, std::pair<double, double> uv,
                                                         std::pair<double, double> reference);

// A chain of cubic Bezier segments sharing their end points, each segment
// `segmentLength` long in its parameter; beyond the ends the first or last
// cubic extrapolates.
struct BezierChain {
    std::vector<geometry::Point3> controls;
    double segmentLength = 1.0;

    [[nodiscard]] geometry::Point3 evaluate(double x) const;
};

}  // namespace morvi::topology::face_move
