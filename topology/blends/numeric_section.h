#pragma once

// Sections between any two faces that answer a signed distance and a
// normal: Newton steps for the fillet centre, a search on the chamfer circle
// for a chamfer end, a march along the line of a distance-angle chamfer.

#include <memory>

#include "geometry/primitives/point3.h"
#include "topology/blends/blend_section.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology::edge_blend_detail {

class SurfaceEvaluator;

struct SectionFace {
    // May be null when the evaluator answers for the face.
    const geometry::AnalyticSurface* surface = nullptr;
    // +1 when the outward normal is the surface's own normal.
    double sense = 1.0;
    // In the face, square to the edge, from the edge into the face.
    geometry::Vector3 inward{0.0, 0.0, 0.0};
    std::shared_ptr<const SurfaceEvaluator> evaluator{};
};

struct NumericSectionOptions {
    // Foot points along the face's own normal, and chamfer ends searched
    // outwards from the inward direction; else foot points along the normal
    // projected into the section plane and ends bisected between normals.
    bool exactProjection = false;
    // Also accept a fillet centre on small residuals, with a final residual
    // limit of 0.1 tolerance instead of 0.001.
    bool relaxedConvergence = false;
    // Keep a chamfer end straight along the inward direction when it lies
    // within 1e-6 tolerance of the face.
    bool acceptFaceDirection = false;
};

// `start.centre` is the first guess of a fillet centre (a closed-form
// section of the same edge); chamfers ignore it. Throws BlendFailure.
[[nodiscard]] BlendSection numericSection(const SectionQuery& query, const SectionFace& face0,
                                          const SectionFace& face1, const BlendSection& start,
                                          const NumericSectionOptions& options);

}  // namespace morvi::topology::edge_blend_detail
