// Where every face, edge and vertex of the freeform result came from. A face
// comes from the operand face it was cut from; the edges and vertices the
// arrangement made carry their own records; any other vertex sits on a
// junction, whose sources are those of the native edges split there and the
// faces of the cuts that end there.

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "topology/boolean/freeform/assembly/assembly_steps.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

// The sources of every junction root: the operand edges split there and the
// operand faces of the cuts that end there.
std::map<std::size_t, std::set<EntitySource>> junctionSourceSets(Engine& engine) {
    std::map<std::size_t, std::set<EntitySource>> sets;
    for (const auto& [edge, events] : engine.edgeSplitJunctions) {
        if (events.empty()) continue;
        const NativeEntityCopy& copy = engine.nativeTopologySources.at(ResultEntity(edge));
        for (const Engine::EdgeEvent& event : events) {
            engine.throwIfStopped();
            std::set<EntitySource>& set = sets[engine.findJunction(event.junction)];
            for (const OperandEntitySource& source : copy.sources)
                set.insert(EntitySource{source.operand, resultEntityOf(source.kind, source.entity)});
        }
    }
    for (const NativeCut& cut : engine.cuts) {
        for (const Endpoint* end : {&cut.startEndpoint, &cut.endEndpoint}) {
            engine.throwIfStopped();
            std::set<EntitySource>& set = sets[engine.findJunction(end->junction)];
            for (const std::size_t f : {cut.faceA, cut.faceB}) {
                const FaceData& face = engine.faces.at(f);
                set.insert(EntitySource{face.operand, ResultEntity(face.sourceFace)});
            }
        }
    }
    return sets;
}

}  // namespace

void recordAssembledProvenance(Engine& engine, const std::map<std::uint64_t, std::size_t>& regionFaces,
                               const TrimAssemblyResult& assembly, SolidUnionResult& result) {
    for (const AssembledFace& assembled : assembly.faces) {
        const FaceData& face = engine.faces.at(regionFaces.at(assembled.key));
        result.faceSources.push_back({assembled.face, face.operand, face.sourceFace});
        result.entityProvenance.push_back(
            {ResultEntity(assembled.face), {EntitySource{face.operand, ResultEntity(face.sourceFace)}}, true, false});
    }
    const Brep& brep = *assembly.brep;
    for (const Edge& edge : brep.storage.edges) {
        const auto found = engine.builtTopologySources.find(ResultEntity(edge.id));
        if (found == engine.builtTopologySources.end())
            throw Failure("union_topology_evidence", "Output edge has no construction source");
        result.entityProvenance.push_back(found->second);
    }

    const std::map<std::size_t, std::set<EntitySource>> junctionSources = junctionSourceSets(engine);
    std::map<VertexId, std::size_t> vertexRoots;
    for (const auto& [root, vertex] : engine.junctionVertices) vertexRoots.emplace(vertex, engine.findJunction(root));
    for (const Vertex& vertex : brep.storage.vertices) {
        engine.throwIfStopped();
        const auto built = engine.builtTopologySources.find(ResultEntity(vertex.id));
        if (built != engine.builtTopologySources.end()) {
            result.entityProvenance.push_back(built->second);
            continue;
        }
        std::set<EntitySource> sources;
        const auto root = vertexRoots.find(vertex.id);
        const auto atJunction = root != vertexRoots.end() ? junctionSources.find(root->second) : junctionSources.end();
        if (atJunction != junctionSources.end()) sources = atJunction->second;
        // An operand vertex that no cut and no split reaches is carried over
        // as it is: it comes from the operand vertex it copies.
        if (const auto native = engine.nativeTopologySources.find(ResultEntity(vertex.id));
            native != engine.nativeTopologySources.end())
            for (const OperandEntitySource& source : native->second.sources)
                sources.insert(EntitySource{source.operand, resultEntityOf(source.kind, source.entity)});
        if (sources.empty()) throw Failure("union_topology_evidence", "Output vertex has no construction source");
        result.entityProvenance.push_back({ResultEntity(vertex.id), {sources.begin(), sources.end()}, true, false});
    }

    for (EntityProvenance& record : result.entityProvenance) {
        std::sort(record.sources.begin(), record.sources.end());
        record.sources.erase(std::unique(record.sources.begin(), record.sources.end()), record.sources.end());
    }
    std::stable_sort(result.entityProvenance.begin(), result.entityProvenance.end(),
                     [](const EntityProvenance& a, const EntityProvenance& b) { return a.entity < b.entity; });
    result.provenanceResolved = true;
}

}  // namespace morvi::topology::freeform_detail
