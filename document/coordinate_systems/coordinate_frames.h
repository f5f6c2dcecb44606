#pragma once

// The frames of coordinate-system features. A secondary coordinate system is
// derived from model geometry: a planar face and a straight line or edge in
// it, lifted by an offset, or two perpendicular straight lines or edges that
// share one end point. Lengths are millimetres.

#include <optional>
#include <vector>

#include "document/features/secondary_coordinate_feature.h"
#include "document/records/document_ids.h"
#include "document/state/state_services.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class DocumentState;

struct StraightSegment {
    geometry::Point3 start;
    geometry::Point3 end;
};

// The reference's line in model coordinates: a model edge through its body
// record and the producing feature's placement, or a sketch line through
// the sketch's frame. Throws std::invalid_argument "Source feature is
// missing", "Source edge is missing", "Select a straight model edge",
// "Select a straight sketch line" or "Geometry coordinates must be finite".
[[nodiscard]] StraightSegment straightReferenceSegment(const DocumentState& state, const StraightReference& reference);

// The record with its placement and error text brought up to date; an error
// leaves the previous placement and becomes the error text. A fixed record
// keeps its placement. `findSharedEnds` is set where a person or the agent
// has just chosen the lines, so the shared end points are found again.
[[nodiscard]] SecondaryCoordinateFeature evaluateSecondaryCoordinate(const DocumentState& state,
                                                                     SecondaryCoordinateFeature record,
                                                                     bool findSharedEnds);

// The origin feature's frame or a secondary system's evaluated frame; throws
// the system's error text, or "Select a valid coordinate system feature
// before entering a 3D sketch" for any other feature.
[[nodiscard]] geometry::AxisPlacement3 coordinateSystemPlacement(const DocumentState& state, const FeatureId& feature);

// Answers like coordinateSystemPlacement for the state, which must outlive
// it.
[[nodiscard]] CoordinateFrameLookup equationCurveSystemFrames(const DocumentState& state);

// Copies, in feature order, of the secondary systems that are shown (or carry
// the given identity), evaluated without error and not suppressed, up to the
// rollback marker.
[[nodiscard]] std::vector<SecondaryCoordinateFeature> secondaryCoordinateFeatures(
    const DocumentState& state, const std::optional<FeatureId>& including);

}  // namespace morvi::document
