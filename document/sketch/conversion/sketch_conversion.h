#pragma once

// Converting model geometry into a planar sketch: body edges (picked, or
// bounding picked faces), another sketch's entities, or ready copies of
// context-body edges become one-time copies in the sketch plane, exact where
// the source lies in it and rebuilt from its projection elsewhere.

#include <vector>

#include "document/sketch/conversion/edge_projection.h"
#include "document/sketch/sketch_geometry_operation.h"
#include "document/sketch/spatial_entity_curve.h"
#include "document/state/document_state_fwd.h"

namespace morvi::document {

// The copies, in source order, each with the null identity and validated.
// Sets *inexact (when given) as soon as one copy is rebuilt from a
// projection; never clears it. Throws std::invalid_argument with the bare
// code ("conversion_requires_one_source_kind", "duplicate_conversion_source",
// "self_source_conversion", "empty_geometry_selection",
// "conversion_source_not_found", "conversion_source_off_sketch_plane",
// "unsupported_or_off_plane_conversion", "unsupported_conversion_curve"),
// or the value types' and the validation's own errors.
[[nodiscard]] std::vector<SketchEntity> convertToSketchGeometry(const DocumentState& state, const SketchFeature& sketch,
                                                                const SketchGeometryOperation& operation,
                                                                double tolerance, bool* inexact = nullptr);

// The sketch whose entities the operation copies.
[[nodiscard]] const FeatureRecord& resolveSourceSketch(const DocumentState& state, const SketchFeature& sketch,
                                                       const SketchGeometryOperation& operation);

// The edge's curve in its body's B-rep and the transform into the sketch.
[[nodiscard]] EdgeSource findConversionEdge(const DocumentState& state, const EdgeId& edge,
                                            const geometry::Transform3& modelToSketch);

// The document edges that bound the face, bound by bound, each once.
[[nodiscard]] std::vector<EdgeId> resolveConversionSource(const DocumentState& state, const FaceId& face);

// An entity of a source sketch with its placement inside that sketch and
// its normal controls: a planar sketch's entity stands in the identity
// placement; a 3-D sketch's entity is its placed entity.
[[nodiscard]] SpatialEntityCurve conversionSourceEntity(const SketchFeature& sourceSketch, const SketchEntity& entity);

[[nodiscard]] std::vector<SketchEntity> convertContextEdge(const geometry::AnalyticCurve& curve,
                                                           const geometry::Transform3& toSketch, double tolerance,
                                                           bool* inexact = nullptr);

// Keeps, in order, each entity that no kept entity of its kind already
// matches within the tolerance.
void removeDuplicateEntities(std::vector<SketchEntity>& entities, double tolerance);
[[nodiscard]] bool sameSketchEntity(const SketchEntity& candidate, const SketchEntity& kept, double tolerance);

}  // namespace morvi::document
