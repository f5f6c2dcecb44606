#pragma once

// The calling thread's window of the last eight extrusion-family
// constructions that ran a Boolean: an evaluation with an equal key whose
// result B-rep is still alive takes that B-rep instead of running the
// Boolean again. Results are held weakly, so the cache never keeps a result
// alive that nothing else uses; operand B-reps are held weakly too, so a
// closed document's B-reps are not kept alive either, and an entry whose
// operand died can never hit again.

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/features/feature_version.h"
#include "document/records/document_ids.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class FeatureRecord;

// An operand as the key sees it: by its identities, its B-rep object (never
// its content) and its placement's sixteen numbers.
struct ConstructionOperandKey {
    topology::IdentityWords operand;
    topology::BodyId body;
    std::weak_ptr<const topology::Brep> brep;
    std::array<double, 16> placement{};
};

struct ConstructionKey {
    SketchFeature profileSketch;
    ExtrusionParameters parameters;
    geometry::GeometryTolerance tolerance;
    FeatureId feature;
    BodyId firstOutputBody;
    FeatureVersion version;
    std::pair<double, double> extent{0.0, 0.0};
    std::vector<ConstructionOperandKey> operands;
    // The sweep path and guide, the loft guides and the sections after the
    // first.
    std::vector<SketchFeature> furtherSketches;
};

struct ConstructionValue {
    std::weak_ptr<const topology::Brep> result;
    std::vector<topology::EntityMerge> faceMerges;
    std::vector<topology::EntityMerge> edgeMerges;
    std::vector<topology::ResultFaceSource> faceEvidence;
    std::vector<topology::EntityProvenance> provenance;
    std::vector<topology::EntitySource> operandInventory;
};

struct ConstructionCacheEntry {
    ConstructionKey key;
    ConstructionValue value;
};

inline constexpr std::size_t kConstructionCacheCapacity = 8;

// Member by member: doubles exactly, operand B-reps by the object.
[[nodiscard]] bool sameConstructionKey(const ConstructionKey& a, const ConstructionKey& b);

// Drops entries whose result or an operand B-rep is gone, keeping the order.
void pruneConstructionCache();

// A copy of the first entry with an equal key whose result is still alive,
// with that result held.
struct ConstructionHit {
    std::shared_ptr<const topology::Brep> result;
    ConstructionValue value;
};
[[nodiscard]] std::optional<ConstructionHit> findConstruction(const ConstructionKey& key);

// Appends the entry, dropping the oldest first when the window is full.
void addConstruction(ConstructionKey key, ConstructionValue value);

// The entry of the feature's previous construction: the same identity,
// version and parameters, and a live result that is the record's own B-rep.
[[nodiscard]] std::optional<ConstructionHit> findPreviousConstruction(const FeatureId& feature,
                                                                      const FeatureRecord& record);

// How many entries the calling thread holds, and the clearing a document
// close does.
[[nodiscard]] std::size_t constructionCacheSize();
void clearConstructionCache();

}  // namespace morvi::document
