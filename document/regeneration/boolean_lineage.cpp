#include "document/regeneration/boolean_lineage.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "document/bodies/brep_body_record.h"
#include "document/features/feature_record.h"
#include "document/regeneration/boolean_lineage_gates.h"
#include "document/regeneration/lineage_validation.h"
#include "document/regeneration/seam_entities.h"
#include "document/state/document_state.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::document {

namespace {

bool isSeamEntity(const KernelTopology& entity, const SeamEntities& seams) {
    if (const auto* edge = std::get_if<EdgeId>(&entity)) return seams.seamEdges.contains(*edge);
    if (const auto* vertex = std::get_if<VertexId>(&entity)) return seams.seamVertices.contains(*vertex);
    return false;
}

// Names operand entities as the lineage records them. Every operand body's
// tables and seam sets are indexed once per build.
class LineageSourceNaming {
public:
    LineageSourceNaming(const DocumentState& state, const BrepBodyRecord& receiving)
        : state_(state), receiving_(receiving) {
        for (const BrepBodyRecord& body : state.bodies) bodies_.try_emplace(body.id, &body);
    }

    BooleanLineageSource name(const topology::EntitySource& source) {
        const BodyId operand(source.operand.namespaceWord, source.operand.value);
        if (operand == receiving_.id) return {operand, topologyRefOf(source.entity), LineageQualifier::ownTopology};
        const Operand& known = operandOf(operand);
        if (isSeamEntity(source.entity, known.seams))
            return {operand, topologyRefOf(source.entity), LineageQualifier::seamTopology};
        const TopologyRef entity = known.topology.documentTopology(source.entity, true);
        const bool unmapped = std::holds_alternative<VertexId>(source.entity) && !known.topology.hasVertexTable();
        return {operand, entity, unmapped ? LineageQualifier::unmappedVertex : LineageQualifier::documentTopology};
    }

private:
    struct Operand {
        BodyTopologyIndex topology;
        SeamEntities seams;
    };

    const Operand& operandOf(const BodyId& operand) {
        if (const auto found = operands_.find(operand); found != operands_.end()) return *found->second;
        const auto body = bodies_.find(operand);
        if (body == bodies_.end()) throw std::invalid_argument("Boolean construction operand is missing");
        auto made = std::make_unique<Operand>(Operand{BodyTopologyIndex(*body->second),
                                                      bodySeamEntities(state_, *body->second)});
        return *operands_.emplace(operand, std::move(made)).first->second;
    }

    const DocumentState& state_;
    const BrepBodyRecord& receiving_;
    std::map<BodyId, const BrepBodyRecord*> bodies_;
    std::map<BodyId, std::unique_ptr<Operand>> operands_;
};

void sortOutputs(BooleanLineage& lineage) {
    std::sort(lineage.outputs.begin(), lineage.outputs.end(),
              [](const BooleanLineageOutput& a, const BooleanLineageOutput& b) { return a.entity < b.entity; });
}

using LineageKey = std::pair<TopologyKind, std::vector<BooleanLineageSource>>;
using LineageKeyMap = std::map<LineageKey, std::vector<TopologyRef>>;

LineageKeyMap constructionKeys(const BooleanLineage& lineage, bool complete) {
    LineageKeyMap keys;
    for (const BooleanLineageOutput& output : lineage.outputs) {
        const bool keyed = complete || (output.retained && output.sources.size() == 1 &&
                                        output.sources.front().qualifier == LineageQualifier::documentTopology);
        if (keyed) keys[{topologyKind(output.entity), output.sources}].push_back(output.entity);
    }
    return keys;
}

template <class Id, class Entry, class Member>
void renameEntries(std::vector<Entry>& entries, Member member, const std::map<TopologyRef, TopologyRef>& renames) {
    for (Entry& entry : entries) {
        const auto found = renames.find(TopologyRef(entry.*member));
        if (found != renames.end()) entry.*member = std::get<Id>(found->second);
    }
}

void applyRenames(BrepBodyRecord& receiving, BooleanLineage& fresh, const BrepBodyRecord& previous,
                  const std::map<TopologyRef, TopologyRef>& renames) {
    renameEntries<FaceId>(receiving.faces, &BrepBodyFaceEntry::documentFace, renames);
    renameEntries<EdgeId>(receiving.edges, &BrepBodyEdgeEntry::documentEdge, renames);
    renameEntries<VertexId>(receiving.vertices, &BrepBodyVertexEntry::documentVertex, renames);
    std::map<FaceId, FaceKey> previousRoots;
    for (const BrepBodyFaceEntry& entry : previous.faces) previousRoots.try_emplace(entry.documentFace, entry.key);
    for (BrepBodyFaceEntry& entry : receiving.faces) {
        if (const auto found = previousRoots.find(entry.documentFace); found != previousRoots.end())
            entry.key = found->second;
    }
    for (BooleanLineageOutput& output : fresh.outputs) {
        if (const auto found = renames.find(output.entity); found != renames.end()) output.entity = found->second;
    }
    sortOutputs(fresh);
    validateLineage(receiving, fresh);
}

bool sameBodyOfSameProducer(const BrepBodyRecord& a, const BrepBodyRecord& b) {
    return a.id == b.id && a.producer == b.producer;
}

// Each key unique on both sides: the new entity → the old entity.
template <class Accept>
std::map<TopologyRef, TopologyRef> uniqueKeyRenames(const LineageKeyMap& fresh, const LineageKeyMap& old,
                                                    Accept accept) {
    std::map<TopologyRef, TopologyRef> renames;
    for (const auto& [key, entities] : fresh) {
        if (entities.size() != 1) continue;
        const auto before = old.find(key);
        if (before == old.end() || before->second.size() != 1) continue;
        if (accept(entities.front(), before->second.front())) renames.emplace(entities.front(), before->second.front());
    }
    return renames;
}

SeamEntities seamsOfResult(const FeatureRecord& feature, const topology::SolidUnionResult& result) {
    return result.brep != nullptr ? featureSeamEntities(feature, *result.brep) : SeamEntities{};
}

const FeatureRecord* recordingBodyFeature(const DocumentState& state, const FeatureId& feature) {
    const FeatureRecord* record = state.findFeature(feature);
    if (asBodyFeature(record) == nullptr || !recordsBooleanLineage(*record)) return nullptr;
    return record;
}

}  // namespace

BooleanLineage buildBooleanLineage(const DocumentState& state, const BrepBodyRecord& receiving,
                                   const topology::SolidUnionResult& result,
                                   std::span<const topology::EntitySource> operandInventory,
                                   const SeamEntities& seams) {
    if (result.brep == nullptr || result.definitive || !result.provenanceResolved)
        throw std::invalid_argument("Boolean has no complete construction evidence");
    LineageSourceNaming naming(state, receiving);
    BooleanLineage lineage;
    lineage.inputs.reserve(operandInventory.size());
    for (const topology::EntitySource& source : operandInventory) lineage.inputs.push_back(naming.name(source));
    std::sort(lineage.inputs.begin(), lineage.inputs.end());

    const BodyTopologyIndex own(receiving);
    for (const topology::EntityProvenance& provenance : result.entityProvenance) {
        if (isSeamEntity(provenance.entity, seams)) continue;
        BooleanLineageOutput output{own.documentTopology(provenance.entity, false), {}, provenance.inherited};
        output.sources.reserve(provenance.sources.size());
        for (const topology::EntitySource& source : provenance.sources) output.sources.push_back(naming.name(source));
        std::sort(output.sources.begin(), output.sources.end());
        lineage.outputs.push_back(std::move(output));
    }
    sortOutputs(lineage);
    validateLineage(receiving, lineage);
    return lineage;
}

void inheritIdentities(BrepBodyRecord& receiving, BooleanLineage& fresh, const BrepBodyRecord& previous,
                       const BooleanLineage& previousLineage, bool completeKeys) {
    if (!sameBodyOfSameProducer(receiving, previous)) return;
    validateLineage(receiving, fresh);
    validateLineage(previous, previousLineage);
    const std::set<TopologyRef> inventory = topologyInventory(receiving);
    const auto renames = uniqueKeyRenames(
        constructionKeys(fresh, completeKeys), constructionKeys(previousLineage, completeKeys),
        [&](const TopologyRef& now, const TopologyRef& before) { return now == before || !inventory.contains(before); });
    applyRenames(receiving, fresh, previous, renames);
}

void inheritIdentitiesAllOrNothing(BrepBodyRecord& receiving, BooleanLineage& fresh, const BrepBodyRecord& previous,
                                   const BooleanLineage& previousLineage) {
    if (!sameBodyOfSameProducer(receiving, previous)) return;
    validateLineage(receiving, fresh);
    validateLineage(previous, previousLineage);
    std::set<TopologyRef> claimed;
    const auto renames =
        uniqueKeyRenames(constructionKeys(fresh, true), constructionKeys(previousLineage, true),
                         [&](const TopologyRef&, const TopologyRef& before) { return claimed.insert(before).second; });
    for (const TopologyRef& entity : topologyInventory(receiving)) {
        if (!renames.contains(entity) && claimed.contains(entity)) return;
    }
    applyRenames(receiving, fresh, previous, renames);
}

void recordConstructionEvidence(DocumentState& state, BrepBodyRecord& body, const topology::SolidUnionResult& result,
                                const BrepBodyRecord* previous, bool allOrNothing, bool completeKeys,
                                const SeamEntities& seams) {
    if (result.operandSources.empty()) {
        body.lineage.reset();
        return;
    }
    BooleanLineage fresh = buildBooleanLineage(state, body, result, result.operandSources, seams);
    if (previous != nullptr && previous->lineage) {
        if (allOrNothing) {
            inheritIdentitiesAllOrNothing(body, fresh, *previous, *previous->lineage);
        } else {
            inheritIdentities(body, fresh, *previous, *previous->lineage, completeKeys);
        }
    }
    body.lineage = std::move(fresh);
}

void completeBooleanLineage(DocumentState& state, const FeatureId& feature, const topology::SolidUnionResult& result) {
    if (const FeatureRecord* record = recordingBodyFeature(state, feature);
        record != nullptr && !result.operandSources.empty()) {
        const SeamEntities seams = seamsOfResult(*record, result);
        for (std::size_t i = 0; i < state.bodies.size(); ++i) {
            if (state.bodies[i].producer != feature || state.bodies[i].lineage) continue;
            BooleanLineage lineage = buildBooleanLineage(state, state.bodies[i], result, result.operandSources, seams);
            state.bodies[i].lineage = std::move(lineage);
        }
    }
    checkBooleanLineage(state, feature, result);
}

void checkBooleanLineage(const DocumentState& state, const FeatureId& feature,
                         const topology::SolidUnionResult& result) {
    const FeatureRecord* record = recordingBodyFeature(state, feature);
    if (record == nullptr) return;
    const SeamEntities seams = seamsOfResult(*record, result);
    for (const BrepBodyRecord& body : state.bodies) {
        if (body.producer != feature) continue;
        if (result.operandSources.empty()) {
            if (body.lineage) throw std::invalid_argument("New-body feature has Boolean lineage");
            continue;
        }
        if (!body.lineage || !(*body.lineage == buildBooleanLineage(state, body, result, result.operandSources, seams)))
            throw std::invalid_argument("Stored Boolean lineage differs from authoritative construction");
    }
}

}  // namespace morvi::document
