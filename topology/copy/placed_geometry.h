#pragma once

#include <optional>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

class BrepBuilder;

// The frame of a placed operand, optionally reflected afterwards in the plane
// through `origin` with unit normal `normal` (given in the placed frame).
// When `mirrored` is false only the flag is read.
struct MirrorPlacement {
    geometry::Point3 origin;
    geometry::Direction3 normal;
    geometry::Transform3 placement;
    bool mirrored = false;

    // p - 2 (n . (p - o)) n with p = T x; every intermediate checked finite.
    [[nodiscard]] geometry::Point3 mapPoint(const geometry::Point3& x) const;
    // w - 2 (n . w) n with w = L v.
    [[nodiscard]] geometry::Vector3 mapVector(const geometry::Vector3& v) const;
    // The reflected frame turned so that the image of angle u is angle
    // theta - u.
    [[nodiscard]] geometry::AxisPlacement3 mirroredFrame(const geometry::AxisPlacement3& frame, double theta) const;
};

[[nodiscard]] geometry::AxisPlacement3 transformedFrame(const geometry::Transform3& transform,
                                                        const geometry::AxisPlacement3& frame);

// A new surface made by a mirror: `reversed` when its natural normal points
// against the image of the old one (faces on it invert their sense);
// `angleSum` when p-curves on it are reflected by u -> angleSum - u.
struct MirroredSurface {
    SurfaceId id;
    bool reversed = false;
    std::optional<double> angleSum;
};

// Each adds the carried copy through the builder's adder for its kind and
// returns the new identity (empty when the builder refused it). Throws
// std::invalid_argument for geometry that leaves the finite range or that the
// kind's constructor refuses. No work budget is charged.
CurveId appendTransformedCurve(BrepBuilder& builder, const geometry::AnalyticCurve& curve,
                               const geometry::Transform3& transform);
SurfaceId appendTransformedSurface(BrepBuilder& builder, const geometry::AnalyticSurface& surface,
                                   const geometry::Transform3& transform);
CurveId appendMirroredCurve(BrepBuilder& builder, const geometry::AnalyticCurve& curve, const MirrorPlacement& mirror);
MirroredSurface appendMirroredSurface(BrepBuilder& builder, const geometry::AnalyticSurface& surface,
                                      const MirrorPlacement& mirror);

}  // namespace morvi::topology
