#pragma once

// The model-space shape of a picked sketch entity or one of its points, with
// the refusals of what cannot be measured, and the simplices that stand for
// the shape in distance computations.

#include <optional>
#include <utility>
#include <vector>

#include "document/measurement/measurement_reference.h"
#include "document/sketch/sketch_entity.h"
#include "geometry/primitives/vector3.h"

namespace morvi::document {
class DocumentState;
class SketchFeature;
struct SketchEntityFrame;
}  // namespace morvi::document

namespace morvi::measurement {

// The point at angle t is centre + radius (cos t xDirection + sin t yDirection).
struct MeasuredArc {
    geometry::Point3 centre{0, 0, 0};
    geometry::Vector3 xDirection{0, 0, 0};
    geometry::Vector3 yDirection{0, 0, 0};
    geometry::Vector3 normal{0, 0, 0};
    double radius = 0.0;
    double startAngle = 0.0;
    double sweepAngle = 0.0;
    bool closed = false;

    [[nodiscard]] geometry::Point3 pointAt(double angle) const;
};

// Exactly one member is engaged on success.
struct SketchPartGeometry {
    std::optional<geometry::Point3> point;
    std::optional<std::pair<geometry::Point3, geometry::Point3>> segment;
    std::optional<MeasuredArc> arc;
};

// Never throws for a pick: every refusal, and every failure to place the
// entity, is a result.
[[nodiscard]] MeasurementResult<SketchPartGeometry> sketchPartGeometry(const document::DocumentState& state,
                                                                       const EntityReference& reference);

// Refusals are results; failures while placing the entity are thrown.
[[nodiscard]] MeasurementResult<SketchPartGeometry> sketchEntityPartGeometry(const document::SketchFeature& sketch,
                                                                             const document::SketchEntity& entity,
                                                                             SketchPointRole role);

[[nodiscard]] geometry::Point3 sketchPointToModel(const document::SketchEntityFrame& frame,
                                                  const geometry::ParameterPoint2& point);

// Points and segments as they are; an arc cut into at most 4096 chords whose
// sagitta is `chordDeviation`.
[[nodiscard]] std::vector<Simplex> sketchPartSimplices(const SketchPartGeometry& geometry, double& chordDeviation);

}  // namespace morvi::measurement
