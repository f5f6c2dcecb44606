#pragma once

// How well a sketch's relations and dimensions determine its geometry as it
// stands: the rank of the equation system's Jacobian, the degrees of freedom
// left, which relations hold and which add nothing, which entities nothing
// can move, and how freely each line's ends can still move. Nothing moves.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

class SketchFeature;

enum class SketchConstraintState : std::uint32_t {
    underConstrained = 0,
    fullyConstrained = 1,
    unsatisfied = 2,
    unavailable = 3,
};

// One relation record, pattern or driving dimension of the equation system.
struct SketchRelationAnalysis {
    std::optional<EntityId> constraint;  // the relation record's or pattern's identity
    std::optional<EntityId> dimension;   // the dimension's identity
    bool satisfied = false;              // its largest residual is at most 1e-8
    // It has a row with a derivative, and none of its rows raised the rank.
    bool locallyRedundant = false;
    double maximumNormalizedResidual = 0.0;

    friend bool operator==(const SketchRelationAnalysis&, const SketchRelationAnalysis&) = default;
};

// The independent ways a line's start, its end and both together can move.
struct SketchLineFreedom {
    SketchEntityId entity;
    std::uint8_t startFreedom = 0;  // planar 0 to 2, 3-D 0 to 3
    std::uint8_t endFreedom = 0;
    std::uint8_t lineFreedom = 0;  // planar 0 to 4, 3-D 0 to 6

    friend bool operator==(const SketchLineFreedom&, const SketchLineFreedom&) = default;
};

struct SketchConstraintAnalysis {
    SketchConstraintAnalysis() = default;
    SketchConstraintAnalysis(const SketchConstraintAnalysis&);
    SketchConstraintAnalysis& operator=(const SketchConstraintAnalysis&);
    // A move leaves the source's lists and diagnostic empty.
    SketchConstraintAnalysis(SketchConstraintAnalysis&& other) noexcept;
    SketchConstraintAnalysis& operator=(SketchConstraintAnalysis&& other) noexcept;
    ~SketchConstraintAnalysis();

    SketchConstraintState state = SketchConstraintState::unavailable;
    std::optional<std::uint64_t> parameterCount;
    std::optional<std::uint64_t> equationCount;
    std::optional<std::uint64_t> rank;
    // Parameters less the rank, less the freedoms that move no entity.
    std::optional<std::uint64_t> degreesOfFreedom;
    std::vector<SketchRelationAnalysis> relations;  // one per equation group, in order
    std::vector<SketchEntityId> fullyConstrainedEntities;
    std::vector<SketchLineFreedom> lineFreedoms;
    // "local_jacobian_analysis", "local_sparse_jacobian_analysis",
    // "constraints_unsatisfied_at_current_geometry", or the failure code
    // ("constraint_analysis_limit", "invalid_constraint_geometry",
    // "invalid_constraint_derivative").
    std::string diagnostic;

    friend bool operator==(const SketchConstraintAnalysis&, const SketchConstraintAnalysis&);
};

// Analyses the sketch at its current geometry: densely, or sparsely for a
// planar sketch of more than 512 parameters, 768 equations or 256 relation
// records. A failure is a result of state unavailable, without counts, whose
// diagnostic is the code. Never throws.
[[nodiscard]] SketchConstraintAnalysis analyzeSketchConstraints(const SketchFeature& sketch);

}  // namespace morvi::document
