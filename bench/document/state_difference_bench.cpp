#include <benchmark/benchmark.h>

#include <map>
#include <memory>

#include "bench/document/bench_states.h"
#include "document/state/document_state.h"

#ifdef MORVI_BENCH_HAVE_NLOHMANN
#include <nlohmann/json.hpp>
#endif

namespace {

using morvi::document::DocumentState;

// A state renamed in the middle of its feature list, and its baseline as
// the last reconcile left it (with its dependency graph).
struct RenameEdit {
    DocumentState edited;
    std::shared_ptr<const DocumentState> baseline;
};

const RenameEdit& renameEdit(std::int64_t featureCount) {
    static std::map<std::int64_t, std::unique_ptr<RenameEdit>> edits;
    auto& edit = edits[featureCount];
    if (edit) return *edit;
    morvi::bench::installBenchStateServices();
    DocumentState state = morvi::bench::makePartState(static_cast<std::size_t>(featureCount));
    (void)state.diff(nullptr, true);
    auto baseline = std::make_shared<const DocumentState>(state);
    state.features[state.features.size() / 2].header().name = "Renamed feature";
    edit = std::make_unique<RenameEdit>(RenameEdit{std::move(state), std::move(baseline)});
    return *edit;
}

void featureCounts(benchmark::internal::Benchmark* b) { b->Arg(100)->Arg(1000); }

void BM_RenameStateDifference(benchmark::State& state) {
    const RenameEdit& edit = renameEdit(state.range(0));
    DocumentState edited = edit.edited;
    for (auto _ : state) {
        const auto affected = edited.diff(edit.baseline.get(), true);
        if (!affected.empty()) state.SkipWithError("a rename affected features");
        benchmark::DoNotOptimize(affected.data());
    }
}
BENCHMARK(BM_RenameStateDifference)->Apply(featureCounts)->Unit(benchmark::kMicrosecond);

#ifdef MORVI_BENCH_HAVE_NLOHMANN
using nlohmann::json;
using namespace morvi::document;

template <class Tag>
json idJson(const morvi::geometry::StableId<Tag>& id) {
    return json::array({id.namespaceWord(), id.value()});
}

json pointJson(const morvi::geometry::ParameterPoint2& p) { return json::array({p.u, p.v}); }

json headerJson(const FeatureHeader& h) {
    return {{"id", idJson(h.id)},
            {"kind", kindNumber(h.kind)},
            {"name", h.name},
            {"flags", json::array({h.deletable, h.suppressible, h.movable})},
            {"version", json::array({h.parameterSchema, h.evaluatorVersion, h.topologyNamingVersion})},
            {"finishing", h.identityRevision}};
}

json sketchJson(const SketchFeature& s) {
    json entities = json::array();
    for (const SketchEntity& entity : s.entities) {
        const auto& line = std::get<SketchLineEntity>(entity);
        entities.push_back({{"id", idJson(line.id)}, {"start", pointJson(line.start)}, {"end", pointJson(line.end)}});
    }
    json constraints = json::array();
    for (const SketchConstraintEntry& entry : s.constraints) {
        const auto& relation = std::get<SketchConstraint>(entry);
        json members = json::array();
        for (const auto& m : relation.members) members.push_back({{"entity", idJson(m.entity)}});
        constraints.push_back(
            {{"id", idJson(relation.id)}, {"kind", static_cast<int>(relation.kind)}, {"members", members}});
    }
    json joined = json::array();
    for (const auto& group : s.joinedEndpoints) {
        json members = json::array();
        for (const auto& m : group) members.push_back({idJson(m.entity), m.end});
        joined.push_back(members);
    }
    json dimensions = json::array();
    for (const SketchDimension& d : s.dimensions) {
        dimensions.push_back(
            {{"id", idJson(d.id)}, {"value", d.value}, {"kind", d.kind}, {"label", json::array({d.labelX, d.labelY})}});
    }
    const auto& f = s.frame;
    return {{"identifiers", idJson(s.identifiers)},
            {"shown", s.shown},
            {"support", idJson(std::get<DatumSupport>(s.support).datum)},
            {"frame", json::array({f.origin().x(), f.origin().y(), f.origin().z(), f.axis().x(), f.axis().y(),
                                   f.axis().z(), f.xDirection().x(), f.xDirection().y(), f.xDirection().z()})},
            {"entities", entities},
            {"constraints", constraints},
            {"joined", joined},
            {"dimensions", dimensions}};
}

json extrusionJson(const ExtrusionFeature& e) {
    const ExtrusionParameters& p = e.parameters;
    json bodies = json::array();
    for (const BodyId& body : e.bodies) bodies.push_back(idJson(body));
    return {{"profile", json::array({idJson(p.profile.feature), idJson(p.profile.identifiers)})},
            {"depth", p.depth},
            {"extent", static_cast<int>(p.extent)},
            {"combine", p.combineBody ? idJson(*p.combineBody) : json()},
            {"regions", p.regionKeys},
            {"taper", p.taper},
            {"bodies", bodies}};
}

json stateJson(const DocumentState& s) {
    json features = json::array();
    for (const FeatureRecord& feature : s.features) {
        json record = {{"header", headerJson(feature.header())}};
        if (const auto* sketch = feature.as<SketchFeature>()) record["sketch"] = sketchJson(*sketch);
        if (const auto* extrusion = feature.as<ExtrusionFeature>()) record["extrusion"] = extrusionJson(*extrusion);
        features.push_back(std::move(record));
    }
    json bodies = json::array();
    for (const BrepBodyRecord& body : s.bodies) {
        json faces = json::array();
        for (const auto& face : body.faces) {
            faces.push_back(json::array({idJson(face.documentFace), idJson(face.brepFace), idJson(face.key.rootFace),
                                         idJson(face.key.rootBody)}));
        }
        json edges = json::array();
        for (const auto& edge : body.edges)
            edges.push_back(json::array({idJson(edge.documentEdge), idJson(edge.brepEdge)}));
        json vertices = json::array();
        for (const auto& vertex : body.vertices)
            vertices.push_back(json::array({idJson(vertex.documentVertex), idJson(vertex.brepVertex)}));
        bodies.push_back({{"id", idJson(body.id)},
                          {"producer", idJson(body.producer)},
                          {"name", body.name},
                          {"root", idJson(body.rootBody)},
                          {"faces", faces},
                          {"edges", edges},
                          {"vertices", vertices}});
    }
    json datums = json::array();
    for (const DatumRecord& datum : s.datums) datums.push_back({idJson(datum.id), datum.type});
    const auto& t = s.properties.tolerance;
    return {{"document", idJson(s.documentId)},
            {"tolerances", json::array({t.linear, t.angular, t.fine, t.sewing})},
            {"datums", datums},
            {"features", features},
            {"bodies", bodies}};
}

void BM_RenameJsonDiff(benchmark::State& state) {
    const RenameEdit& edit = renameEdit(state.range(0));
    std::size_t operations = 0;
    for (auto _ : state) {
        const json before = stateJson(*edit.baseline);
        const json after = stateJson(edit.edited);
        const json patch = json::diff(before, after);
        operations = patch.size();
        benchmark::DoNotOptimize(operations);
    }
    // The naive peer still reports the rename: it cannot tell presentation.
    state.counters["patch_operations"] = static_cast<double>(operations);
}
BENCHMARK(BM_RenameJsonDiff)->Apply(featureCounts)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
