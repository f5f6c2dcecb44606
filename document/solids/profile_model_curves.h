#pragma once

// Sketch geometry as exact model-space B-spline records, the common currency
// of the loft, sweep, fill, chain and measurement code: lines as degree-1
// records, circles, arcs and ellipses as rational quadratic pieces of at
// most a quarter turn, splines as exact copies cut to a range.

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "document/profiles/sketch_diagnostic.h"
#include "document/sketch/sketch_entity.h"
#include "geometry/primitives/transform3.h"
#include "topology/features/spline_record.h"

namespace morvi::document {

class SketchFeature;
struct ProfileRegion;

// How one entity's own coordinates (u, v, height) reach model space.
struct SketchEntityFrame {
    geometry::Transform3 toModel = geometry::Transform3::identity();
    // Per-control-point heights of a 3-D sketch's spline; empty otherwise.
    std::vector<double> heights;
    // (sketchToModel, entityToSketch) of a 3-D sketch from schema 26 on: a
    // point goes through both in turn rather than through their product.
    std::optional<std::pair<geometry::Transform3, geometry::Transform3>> twoStep;
    // A 3-D line's exact ends in the sketch's own frame (with `twoStep`).
    std::vector<geometry::Point3> exactEnds;
};

struct ProfileCurveSource {
    SketchEntityId entity;
    std::uint8_t direction = 1;  // 1 along the entity's parameter, 2 against it

    friend bool operator==(const ProfileCurveSource&, const ProfileCurveSource&) = default;
};

// A run of model-space records whose consecutive pieces share their joining
// control point exactly (closed back to the first unless `open`).
struct ProfileSplineLoop {
    std::vector<topology::SplineRecord> curves;
    bool hole = false;
    // The sketch polygon winds counter-clockwise for an outer loop, clockwise
    // for a hole; the loop is never turned round here.
    bool windingMatchesRole = false;
    bool open = false;
    std::vector<std::uint64_t> curveSource;   // per record, its index in `sources`
    std::vector<ProfileCurveSource> sources;  // per member, in traversal order
};

// The planar sketch's frame, or for a 3-D sketch the entity's placement
// within the sketch's frame. Throws "spatial_entity_placement_missing".
[[nodiscard]] SketchEntityFrame sketchEntityModelFrame(const SketchFeature& sketch, const SketchEntity& entity);

// The entity from parameter `from` to `to` (either may be the larger) as
// records running that way. Refuses a point ("sweep_profile_invalid: a point
// cannot bound a profile") and a spline whose heights are not one per
// control point ("spatial_spline_control_count").
[[nodiscard]] std::vector<topology::SplineRecord> profileModelCurves(const SketchEntity& entity,
                                                                     const SketchEntityFrame& frame, double from,
                                                                     double to);

// The region's outer loop, then its holes, as closed runs with exact joints;
// a loop of a single record is cut in two. Refuses a loop whose polygon
// encloses no more than tolerance^2 ("sweep_profile_invalid: the profile
// boundary has no area") or names a curve the sketch lacks
// ("sweep_profile_invalid: a profile curve is missing").
[[nodiscard]] std::vector<ProfileSplineLoop> profileSplineLoops(const SketchFeature& sketch,
                                                                const ProfileRegion& region, double tolerance);

}  // namespace morvi::document
