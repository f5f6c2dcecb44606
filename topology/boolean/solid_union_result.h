#pragma once

// The result of every Boolean engine and of the Boolean entry, with the
// records that tie result entities to the operand entities they came from.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/boolean/union_status_codes.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;
struct TopologyReplacement;

// A result face and the operand face it lies on. In `failureFaces` the
// operand and source face name the face a failure concerns.
struct ResultFaceSource {
    FaceId resultFace;
    IdentityWords operand;
    FaceId sourceFace;

    friend bool operator==(const ResultFaceSource&, const ResultFaceSource&) = default;
    friend auto operator<=>(const ResultFaceSource&, const ResultFaceSource&) = default;
};

// A face (index 0), edge (1) or vertex (2).
using ResultEntity = std::variant<FaceId, EdgeId, VertexId>;

// The identity words of an entity of any kind.
[[nodiscard]] IdentityWords identityOf(const ResultEntity& entity) noexcept;

enum class OperandEntityKind : std::uint8_t;
// The entity of that kind with those identity words, as a body copy names it.
[[nodiscard]] ResultEntity resultEntityOf(OperandEntityKind kind, const IdentityWords& id) noexcept;

struct EntitySource {
    IdentityWords operand;
    ResultEntity entity;

    friend bool operator==(const EntitySource&, const EntitySource&) = default;
    friend bool operator<(const EntitySource& a, const EntitySource& b) {
        if (a.operand != b.operand) return a.operand < b.operand;
        return a.entity < b.entity;
    }
};

struct EntityProvenance {
    ResultEntity entity;
    std::vector<EntitySource> sources;
    // Cleared where a mapping can only name a superset of the true sources.
    bool exact = true;
    // Set when the entity is an operand's entity carried over unchanged.
    bool inherited = false;

    friend bool operator==(const EntityProvenance&, const EntityProvenance&) = default;
};

// A result entity that finishing made by merging others; `replaced` is sorted
// and free of duplicates.
struct EntityMerge {
    ResultEntity merged;
    std::vector<ResultEntity> replaced;

    friend bool operator==(const EntityMerge&, const EntityMerge&) = default;
};

// A finishing pass that failed on a settled result: the result stayed as it
// was before the pass.
struct SkippedFinishingPass {
    std::string pass;
    std::string code;
    std::string message;

    friend bool operator==(const SkippedFinishingPass&, const SkippedFinishingPass&) = default;
};

// Settled when it has a B-rep or is `definitive` (an empty subtraction or
// intersection); anything else is a failure that drivers may retry by code.
struct SolidUnionResult {
    std::shared_ptr<const Brep> brep;
    std::vector<ResultFaceSource> faceSources;
    std::string code;
    std::string message;
    bool definitive = false;
    std::vector<EntityMerge> faceMerges;
    std::vector<EntityMerge> edgeMerges;
    std::vector<EntityProvenance> entityProvenance;
    bool provenanceResolved = false;
    std::vector<EntitySource> operandSources;
    std::vector<ResultFaceSource> failureFaces;
    std::vector<SkippedFinishingPass> skippedFinishing;
    // The failure's detail text, made on demand; may be empty.
    std::function<std::string()> detail;

    SolidUnionResult();
    SolidUnionResult(const SolidUnionResult& other);
    SolidUnionResult& operator=(const SolidUnionResult& other);
    // The source keeps no B-rep, strings, records or detail; its two flags stay.
    SolidUnionResult(SolidUnionResult&& other) noexcept;
    SolidUnionResult& operator=(SolidUnionResult&& other) noexcept;
    ~SolidUnionResult();

    [[nodiscard]] bool settled() const noexcept { return brep != nullptr || definitive; }

    // Gives every replacing entity the union of its sources' provenance and
    // rebuilds the records for every face, edge and vertex of `newBrep`. Does
    // not set `brep`. Throws std::invalid_argument "Boolean topology
    // replacement has no source", "Invalid Boolean topology replacement",
    // "Duplicate Boolean topology source" and "Boolean output has no
    // construction source".
    void replaceTopologySources(const Brep& newBrep, std::span<const TopologyReplacement> replacements);
};

// A failure: no B-rep, not definitive, no records, the code and the message.
[[nodiscard]] SolidUnionResult failedSolidUnion(std::string code, std::string message);

// {no B-rep, "union_cancelled", "Solid Boolean cancelled", not definitive,
// no records}.
[[nodiscard]] SolidUnionResult cancelledSolidUnion();

// A pass may work on the result: it has a B-rep and is not definitive.
[[nodiscard]] bool solidUnionCanGoOn(const SolidUnionResult& result) noexcept;

}  // namespace morvi::topology
