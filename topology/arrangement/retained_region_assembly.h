#pragma once

// The last step of a Boolean on solids or sheets: retained split faces,
// bounded by split edges of a geometry-only source, become a validated B-rep
// of faces, manifold shells and bodies. Never throws.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "topology/arrangement/face_arrangement_records.h"
#include "topology/brep/brep_ids.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {

class Brep;

struct RetainedFaceRegion {
    // Non-zero and unique among the regions.
    std::uint64_t key = 0;
    // Non-zero: the key of the body the face belongs to in the result.
    std::uint64_t owner = 0;
    SurfaceId surface;
    bool sense = true;
    // 0 for a face of an outer shell, otherwise of a void shell.
    std::uint32_t shellRole = 0;
    // Edge identity in words 0-1 and p-curve identity in words 2-3; an edge's
    // `direction` is true when the face uses it from start to end vertex.
    std::vector<FaceArrangementLoop> bounds;
};

struct TrimAssemblyLimits {
    std::uint64_t maxRegions = 0;
    // Bound edges over all regions.
    std::uint64_t maxFragments = 0;
    // Curves, surfaces, vertices, edges and p-curves of the source.
    std::uint64_t maxGeometry = 0;
};

struct AssembledFace {
    std::uint64_t key = 0;
    FaceId face;
};

struct AssembledBody {
    std::uint64_t owner = 0;
    BodyId body;
};

struct TrimAssemblyResult {
    std::shared_ptr<const Brep> brep;
    // Ascending key order; empty whenever `brep` is null.
    std::vector<AssembledFace> faces;
    // Ascending owner order; empty whenever `brep` is null.
    std::vector<AssembledBody> bodies;
    // Set when the build ran.
    BrepValidationReport report;
    std::string code;
    std::string message;
};

[[nodiscard]] TrimAssemblyResult assembleRetainedFaceRegions(const Brep& source,
                                                             std::span<const RetainedFaceRegion> regions,
                                                             BrepValidationPolicy policy, TrimAssemblyLimits limits,
                                                             std::function<bool()> cancel, bool sheet);

}  // namespace morvi::topology
