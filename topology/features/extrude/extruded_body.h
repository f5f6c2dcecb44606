#pragma once

// The B-rep of a straight extrusion: profile loops in a sketch plane swept
// along the plane's normal between two levels, closed by planar caps into a
// solid or left open as a sheet. Every entity is added without a tag, in a
// fixed order of creation, so the order below is the identity scheme of the
// result.

#include <memory>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/extrude/extrusion_segment.h"

namespace morvi::geometry {
class Transform3;
}

namespace morvi::topology {

class Brep;

// The limits and policy every extrusion builder runs under: the call's
// tolerances, no imported uncertainty, no cancel callback.
[[nodiscard]] BrepLimits extrusionBrepLimits() noexcept;
[[nodiscard]] BrepValidationPolicy extrusionValidationPolicy(const geometry::GeometryTolerance& tolerance);

// Levels out of order, too close, not finite or beyond 1000000 mm from the
// sketch plane would make a flat or inside-out solid: "Extrusion depth must be
// positive and at most 1000000 mm".
void requireExtrusionLevels(double startLevel, double endLevel, double linearTolerance);

// Adds one body: the side faces of loop 0 (the outer boundary,
// counter-clockwise seen from the normal), then of each hole (clockwise);
// in solid mode the bottom cap at `startLevel` and the top cap at
// `endLevel`, planes of the sketch frame moved along its normal. Levels must
// be finite, at most 1000000 mm from the sketch plane, and the end level
// above the start by more than the linear tolerance ("Extrusion depth must
// be positive and at most 1000000 mm"). A loop needs 2 to 512 points unless
// it is a single whole circle ("Extrusion profile exceeds edge limits"); the
// loops are checked before anything is added. Value-type failures of
// degenerate directions and domains propagate as std::invalid_argument.
void addExtrudedBody(BrepBuilder& builder, const geometry::AxisPlacement3& sketchFrame,
                     const std::vector<ExtrusionSegmentLoop>& loops, double startLevel, double endLevel,
                     const geometry::GeometryTolerance& tolerance, bool circleTopology, bool surface);

// Builds and validates the builder's B-rep; a refusal throws
// std::invalid_argument with the first diagnostic's detail (a solid), or
// "surface_brep_invalid: " and that detail (a sheet).
[[nodiscard]] std::shared_ptr<const Brep> buildExtrudedBrep(BrepBuilder& builder, bool surface);

// The edges of one level. A line from a to b; a circular segment on the
// circle about its centre at `level` in the sketch frame; a spline segment on
// its B-spline (rational for ellipse pieces), trimmed when it does not span
// the whole knot range ("Unexpected rational profile trim" when a trimmed
// piece would need a rational basis).
EdgeId addStraightEdge(BrepBuilder& builder, const geometry::Point3& a, const geometry::Point3& b, VertexId va,
                       VertexId vb);
EdgeId addCircularEdge(BrepBuilder& builder, const ExtrusionSegment& segment,
                       const geometry::AxisPlacement3& sketchFrame, const geometry::Transform3& toModel, double level,
                       VertexId va, VertexId vb);
EdgeId addSplineEdge(BrepBuilder& builder, const ExtrusionSegment& segment, const geometry::Transform3& toModel,
                     double level, VertexId va, VertexId vb);

}  // namespace morvi::topology
