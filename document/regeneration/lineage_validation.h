#pragma once

// How a body's Boolean lineage maps onto its document topology, and the
// rules every stored or fresh lineage must satisfy.

#include <cstddef>
#include <set>
#include <unordered_map>
#include <variant>

#include "document/bodies/boolean_lineage.h"
#include "topology/brep/brep_ids.h"

namespace morvi::document {

struct BrepBodyRecord;

// A face, edge or vertex as the kernel names it.
using KernelTopology = std::variant<FaceId, EdgeId, VertexId>;

[[nodiscard]] TopologyRef topologyRefOf(const KernelTopology& kernel) noexcept;

// A body's kernel identities mapped to its document identities, built once
// so that a Boolean over a large body does not scan the tables per entity.
// The first entry of a kernel identity wins, as a scan finds it.
class BodyTopologyIndex {
public:
    explicit BodyTopologyIndex(const BrepBodyRecord& body);

    // A vertex the table lacks is itself when unmapped vertices are allowed
    // and the body has no vertex table. Throws "Boolean construction has no
    // document topology mapping".
    [[nodiscard]] TopologyRef documentTopology(const KernelTopology& kernel, bool allowUnmappedVertex) const;
    [[nodiscard]] bool hasVertexTable() const noexcept { return hasVertexTable_; }

    struct WordsHash {
        template <class Tag>
        std::size_t operator()(const geometry::StableId<Tag>& id) const noexcept {
            return static_cast<std::size_t>(id.value() * 0x9E3779B97F4A7C15ULL ^ id.namespaceWord());
        }
    };

private:
    std::unordered_map<FaceId, FaceId, WordsHash> faces_;
    std::unordered_map<EdgeId, EdgeId, WordsHash> edges_;
    std::unordered_map<VertexId, VertexId, WordsHash> vertices_;
    bool hasVertexTable_ = false;
};

// One look-up; callers mapping many entities build a BodyTopologyIndex.
[[nodiscard]] TopologyRef documentTopology(const BrepBodyRecord& body, const KernelTopology& kernel,
                                           bool allowUnmappedVertex);

// The body's document faces, edges and vertices.
[[nodiscard]] std::set<TopologyRef> topologyInventory(const BrepBodyRecord& body);

// Throws on the first violation: "Invalid Boolean input topology inventory",
// "Invalid qualified Boolean input topology", "Invalid Boolean output
// construction", "Boolean output has a foreign construction source",
// "Boolean retention is not one complete input entity" or "Boolean lineage
// omits output topology".
void validateLineage(const BrepBodyRecord& body, const BooleanLineage& lineage);

}  // namespace morvi::document
