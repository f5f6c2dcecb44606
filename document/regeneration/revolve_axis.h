#pragma once

// A revolve axis given by a datum or coordinate-system axis or by a round
// face, turned into a construction line of the sketch that the revolve
// builders take like any sketch line.

#include <optional>

#include "document/records/document_ids.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

class DocumentState;
class ExtrusionParameters;
class SketchFeature;

// The identity of the construction line an outside axis becomes; no
// document identity uses its namespace.
[[nodiscard]] SketchEntityId revolveAxisLineId() noexcept;

struct SketchAxisLine {
    geometry::ParameterPoint2 point{0.0, 0.0};
    geometry::ParameterPoint2 direction{1.0, 0.0};  // unit
};

// The axis reference in the sketch's coordinates; none when it does not
// resolve, is not parallel to the plane or lies off it.
[[nodiscard]] std::optional<SketchAxisLine> projectAxisToSketch(const DocumentState& state, const SketchFeature& sketch,
                                                                const EntityId& axis);

// For an axis of kind 4 (datum or coordinate-system axis) or 5 (round face):
// fills `copy` with the sketch and the axis as a construction line, points
// the parameters at that line (kind 3) and returns the copy; otherwise the
// sketch itself. Throws std::invalid_argument "revolve_axis_missing: ..." or
// "revolve_axis_off_plane: the axis must lie in the sketch plane".
const SketchFeature& resolveRevolveAxis(const DocumentState& state, const SketchFeature& sketch,
                                        ExtrusionParameters& parameters, SketchFeature& copy);

}  // namespace morvi::document
