#pragma once

// A point a planar sketch can snap to: where it lies in the sketch plane and
// in the model, what it came from, and the curve and placement it carries.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/transform3.h"

namespace morvi::application {

enum SketchSnapKind : std::uint32_t {
    documentVertexSnap = 3,
    documentCurveSnap = 4,
    contextVertexSnap = 16,
    contextCurveSnap = 17,
    contextCentreSnap = 18,
};

struct SnapRelatedReference {
    std::uint32_t kind = 0;
    document::EntityId identity;
    double value = 0.0;

    friend bool operator==(const SnapRelatedReference&, const SnapRelatedReference&) = default;
};

struct SketchSnapCandidate {
    std::uint32_t kind = 0;
    document::EntityId entity;
    double value = 0.0;
    double u = 0.0;  // in the sketch plane
    double v = 0.0;
    geometry::Point3 position{0, 0, 0};
    bool onPlane = false;
    std::optional<double> data;
    std::optional<geometry::AnalyticCurve> curve;
    std::optional<geometry::Transform3> placement;
    std::vector<SnapRelatedReference> related;
};

}  // namespace morvi::application
