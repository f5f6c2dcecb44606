#pragma once

// The construction evidence of a body a Boolean made: for every document
// face, edge and vertex of the body, the operand entities the Boolean built
// it from. Identities are carried across re-evaluations through it, and the
// invariant checks prove it against a fresh evaluation.

#include <cstdint>
#include <variant>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

// A face, edge or vertex identity; the leading empty alternative orders
// before every kind. Ordered by kind, then namespace, then value.
using TopologyRef = std::variant<std::monostate, FaceId, EdgeId, VertexId>;

enum class TopologyKind : std::uint8_t { face = 0, edge = 1, vertex = 2, none = 255 };

[[nodiscard]] TopologyKind topologyKind(const TopologyRef& ref) noexcept;
// Both identity words; zero for the empty alternative.
[[nodiscard]] geometry::StableId<EntityIdTag> topologyWords(const TopologyRef& ref) noexcept;
// The entity of that kind with the words.
[[nodiscard]] TopologyRef topologyRefOf(TopologyKind kind, std::uint64_t namespaceWord, std::uint64_t value) noexcept;

// How a source entity is named. A byte: a file may hold other values, which
// validation refuses.
enum class LineageQualifier : std::uint8_t {
    documentTopology = 0,  // the operand's document identity
    unmappedVertex = 1,    // a kernel vertex of an operand without a vertex table
    ownTopology = 2,       // a kernel entity of the body receiving the lineage
    seamTopology = 3,      // a kernel seam edge or vertex of the operand's producer
};

struct BooleanLineageSource {
    BodyId operand;
    TopologyRef entity;
    LineageQualifier qualifier = LineageQualifier::documentTopology;

    friend bool operator==(const BooleanLineageSource&, const BooleanLineageSource&) = default;
    friend bool operator<(const BooleanLineageSource& a, const BooleanLineageSource& b) noexcept {
        if (a.operand != b.operand) return a.operand < b.operand;
        if (a.entity != b.entity) return a.entity < b.entity;
        return a.qualifier < b.qualifier;
    }
};

struct BooleanLineageOutput {
    TopologyRef entity;
    std::vector<BooleanLineageSource> sources;  // sorted, not empty
    // A kept piece of one operand entity rather than something the Boolean
    // generated.
    bool retained = false;

    friend bool operator==(const BooleanLineageOutput&, const BooleanLineageOutput&) = default;
};

struct BooleanLineage {
    std::uint16_t version = 1;
    std::vector<BooleanLineageSource> inputs;    // every operand entity, strictly increasing
    std::vector<BooleanLineageOutput> outputs;  // one per document entity of the body, by entity

    friend bool operator==(const BooleanLineage&, const BooleanLineage&) = default;
};

}  // namespace morvi::document
