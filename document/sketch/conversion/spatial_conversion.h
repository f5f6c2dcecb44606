#pragma once

// Converting model geometry into a 3-D sketch: every source is copied where
// it lies, each in its own plane, without projection.

#include <array>
#include <vector>

#include "document/sketch/sketch_geometry_operation.h"
#include "document/sketch/spatial_entity_curve.h"
#include "document/state/document_state_fwd.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

// The placed copies in source order, null identities, validated. A straight
// edge becomes a spatial line, a circular or elliptical edge keeps its own
// plane, a spline gets the least-squares plane of its control points with
// their offsets as normal controls, and another sketch's entity keeps its
// shape in a placement that puts it where it was. Throws
// "context_conversion_requires_2d_sketch" and the codes of the planar
// conversion.
[[nodiscard]] std::vector<SpatialEntityCurve> convertToSpatialSketchGeometry(const DocumentState& state,
                                                                             const SketchFeature& sketch,
                                                                             const SketchGeometryOperation& operation,
                                                                             double tolerance);
// The same operation under the name the context conversion knows it by.
[[nodiscard]] std::vector<SpatialEntityCurve> convertContextToSketchGeometry(const DocumentState& state,
                                                                             const SketchFeature& sketch,
                                                                             const SketchGeometryOperation& operation,
                                                                             double tolerance);

// The least-squares plane of the points: origin at their centroid, axis the
// direction of least spread (z, else y, else x positive), x the direction
// of most spread, leaning from the first point towards the last. Throws
// "Vector divisor must be finite and non-zero" for no points.
[[nodiscard]] geometry::AxisPlacement3 bestFitPlane(const std::vector<geometry::Point3>& points);

using SymmetricMatrix3 = std::array<std::array<double, 3>, 3>;

// The cyclic Jacobi method: `diagonal` holds the eigenvalues on its
// diagonal, `vectors` the eigenvectors as columns.
struct JacobiEigen3 {
    SymmetricMatrix3 diagonal;
    SymmetricMatrix3 vectors;
};
[[nodiscard]] JacobiEigen3 jacobiEigen3(const SymmetricMatrix3& matrix);

// The placement mapped by the transform, kept right-handed: a mirroring map
// reverses its axis.
[[nodiscard]] geometry::AxisPlacement3 transformedPlacement(const geometry::Transform3& transform,
                                                            const geometry::AxisPlacement3& placement);

}  // namespace morvi::document
