#pragma once

// What a profile feature's result is once its tool body is built: without
// targets the tool itself (split cylindrical faces made one), with targets
// the tool joined to them or cut from the one target by the solid Boolean,
// with the thread's construction cache in front of it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::topology {
class Brep;
struct EntityMerge;
struct ResultFaceSource;
struct SolidUnionResult;
}  // namespace morvi::topology

namespace morvi::document {

class DocumentState;
class ExtrusionParameters;
class FeatureRecord;
class SketchFeature;

// Extra tool operands of region mode take this namespace (value i for tool
// body i); no document identity uses it.
inline constexpr std::uint64_t kRegionToolOperandNamespace = 0xA715000000000002ULL;

struct ProfileCombinationRequest {
    const DocumentState* state = nullptr;
    const FeatureRecord* feature = nullptr;
    std::size_t featureIndex = 0;
    BodyId firstOutputBody;
    std::shared_ptr<const topology::Brep> tool;
    const ExtrusionParameters* parameters = nullptr;
    std::vector<BodyId> targets;  // sorted, distinct
    bool native = true;
    std::uint32_t geometryRevision = 0;
    // The evaluator of an Extrude, 20 for Sweep and Loft, 10 for Revolve.
    std::uint32_t combination = 0;
    bool regionMode = false;
    std::pair<double, double> extent{0.0, 0.0};
    const SketchFeature* profileSketch = nullptr;
    // The sweep path and guide, the loft guides, the sections after the first.
    std::vector<const SketchFeature*> furtherSketches;
};

// Each may be null.
struct ProfileCombinationOutputs {
    std::vector<topology::EntityMerge>* faceMerges = nullptr;
    std::vector<topology::EntityMerge>* edgeMerges = nullptr;
    std::vector<topology::ResultFaceSource>* faceEvidence = nullptr;
    topology::SolidUnionResult* booleanResult = nullptr;
};

// The result B-rep. Throws std::invalid_argument with the refusal's text
// ("Combine target body is missing", "not_a_solid: ...",
// "cut_target_required: ...", "cut_no_material_removed: ...", the Boolean's
// failure text, "Extrusion requires one nonempty connected solid", ...).
[[nodiscard]] std::shared_ptr<const topology::Brep> combineProfileTool(const ProfileCombinationRequest& request,
                                                                       const ProfileCombinationOutputs& outputs);

}  // namespace morvi::document
