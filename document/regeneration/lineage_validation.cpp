#include "document/regeneration/lineage_validation.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "document/bodies/brep_body_record.h"

namespace morvi::document {

namespace {

[[noreturn]] void refuseLineage(const char* text) { throw std::invalid_argument(text); }

template <class Table, class Id>
TopologyRef mappedOrRefused(const Table& table, const Id& kernel) {
    const auto found = table.find(kernel);
    if (found == table.end()) refuseLineage("Boolean construction has no document topology mapping");
    return found->second;
}

bool validQualifiedInput(const BooleanLineageSource& input, const BodyId& body) {
    const auto words = topologyWords(input.entity);
    const auto qualifier = static_cast<std::uint8_t>(input.qualifier);
    if (!input.operand.isValid() || input.operand.namespaceWord() != body.namespaceWord()) return false;
    if (!words.isValid() || qualifier > 3) return false;
    if (input.qualifier == LineageQualifier::documentTopology && words.namespaceWord() != body.namespaceWord())
        return false;
    if (input.qualifier == LineageQualifier::unmappedVertex && topologyKind(input.entity) != TopologyKind::vertex)
        return false;
    return (input.operand.value() == body.value()) == (input.qualifier == LineageQualifier::ownTopology);
}

}  // namespace

TopologyRef topologyRefOf(const KernelTopology& kernel) noexcept {
    return std::visit([](const auto& id) { return TopologyRef(id); }, kernel);
}

BodyTopologyIndex::BodyTopologyIndex(const BrepBodyRecord& body) : hasVertexTable_(!body.vertices.empty()) {
    for (const BrepBodyFaceEntry& entry : body.faces) faces_.try_emplace(entry.brepFace, entry.documentFace);
    for (const BrepBodyEdgeEntry& entry : body.edges) edges_.try_emplace(entry.brepEdge, entry.documentEdge);
    for (const BrepBodyVertexEntry& entry : body.vertices)
        vertices_.try_emplace(entry.brepVertex, entry.documentVertex);
}

TopologyRef BodyTopologyIndex::documentTopology(const KernelTopology& kernel, bool allowUnmappedVertex) const {
    if (const auto* face = std::get_if<FaceId>(&kernel)) return mappedOrRefused(faces_, *face);
    if (const auto* edge = std::get_if<EdgeId>(&kernel)) return mappedOrRefused(edges_, *edge);
    const VertexId& vertex = std::get<VertexId>(kernel);
    if (const auto found = vertices_.find(vertex); found != vertices_.end()) return found->second;
    if (allowUnmappedVertex && !hasVertexTable_) return vertex;
    refuseLineage("Boolean construction has no document topology mapping");
}

TopologyRef documentTopology(const BrepBodyRecord& body, const KernelTopology& kernel, bool allowUnmappedVertex) {
    return BodyTopologyIndex(body).documentTopology(kernel, allowUnmappedVertex);
}

std::set<TopologyRef> topologyInventory(const BrepBodyRecord& body) {
    std::set<TopologyRef> inventory;
    for (const BrepBodyFaceEntry& entry : body.faces) inventory.insert(entry.documentFace);
    for (const BrepBodyEdgeEntry& entry : body.edges) inventory.insert(entry.documentEdge);
    for (const BrepBodyVertexEntry& entry : body.vertices) inventory.insert(entry.documentVertex);
    return inventory;
}

void validateLineage(const BrepBodyRecord& body, const BooleanLineage& lineage) {
    const std::vector<BooleanLineageSource>& inputs = lineage.inputs;
    const auto strictlyIncreasing = [](const auto& list) {
        return std::adjacent_find(list.begin(), list.end(), [](const auto& a, const auto& b) { return !(a < b); }) ==
               list.end();
    };
    if (lineage.version != 1 || inputs.empty() || !strictlyIncreasing(inputs))
        refuseLineage("Invalid Boolean input topology inventory");
    for (const BooleanLineageSource& input : inputs) {
        if (!validQualifiedInput(input, body.id)) refuseLineage("Invalid qualified Boolean input topology");
    }

    // The body's entities sorted, each marked once an output names it.
    std::vector<TopologyRef> inventory;
    inventory.reserve(body.faces.size() + body.edges.size() + body.vertices.size());
    for (const BrepBodyFaceEntry& entry : body.faces) inventory.emplace_back(entry.documentFace);
    for (const BrepBodyEdgeEntry& entry : body.edges) inventory.emplace_back(entry.documentEdge);
    for (const BrepBodyVertexEntry& entry : body.vertices) inventory.emplace_back(entry.documentVertex);
    std::sort(inventory.begin(), inventory.end());
    inventory.erase(std::unique(inventory.begin(), inventory.end()), inventory.end());
    std::vector<bool> named(inventory.size(), false);
    const TopologyRef* previous = nullptr;
    for (const BooleanLineageOutput& output : lineage.outputs) {
        const auto at = std::lower_bound(inventory.begin(), inventory.end(), output.entity);
        const auto index = static_cast<std::size_t>(at - inventory.begin());
        if (at == inventory.end() || !(*at == output.entity) || named[index])
            refuseLineage("Invalid Boolean output construction");
        named[index] = true;
        if (previous != nullptr && !(*previous < output.entity)) refuseLineage("Invalid Boolean output construction");
        previous = &output.entity;
        if (output.sources.empty() || !strictlyIncreasing(output.sources))
            refuseLineage("Invalid Boolean output construction");
        for (const BooleanLineageSource& source : output.sources) {
            if (!std::binary_search(inputs.begin(), inputs.end(), source))
                refuseLineage("Boolean output has a foreign construction source");
        }
        if (output.retained && (output.sources.size() != 1 ||
                                topologyKind(output.sources.front().entity) != topologyKind(output.entity)))
            refuseLineage("Boolean retention is not one complete input entity");
    }
    if (std::find(named.begin(), named.end(), false) != named.end())
        refuseLineage("Boolean lineage omits output topology");
}

}  // namespace morvi::document
