#include "bench/document/bench_states.h"

#include <algorithm>
#include <map>

#include "document/features/feature_predicates.h"
#include "document/records/world_frame.h"
#include "document/state/state_services.h"
#include "topology/brep/brep.h"

namespace morvi::bench {

namespace {

using namespace morvi::document;

constexpr std::uint64_t space = 5;

class Builder {
public:
    DocumentState state;

    Builder() {
        state.documentId = DocumentId(space, 1);
        OriginFeature origin;
        origin.header.id = FeatureId(space, next());
        origin.header.name = "Origin";
        for (std::size_t i = 0; i < 7; ++i) {
            origin.datums[i] = EntityId(space, next());
            state.datums.push_back({origin.datums[i], static_cast<std::int32_t>(i + 1)});
        }
        state.features.emplace_back(std::move(origin));
    }

    FeatureId addSketch(std::size_t index) {
        SketchFeature sketch;
        sketch.header.id = FeatureId(space, next());
        sketch.header.kind = FeatureKind::sketch;
        sketch.header.name = "Sketch " + std::to_string(index);
        sketch.header.parameterSchema = 27;
        sketch.identifiers = EntityId(space, next());
        sketch.support = DatumSupport{state.datums[3].id};
        const double s = 1.0 + static_cast<double>(index % 17);
        const geometry::ParameterPoint2 corners[] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
        for (int i = 0; i < 4; ++i) {
            sketch.entities.push_back(
                SketchLineEntity{SketchEntityId(space, next()), corners[i], corners[(i + 1) % 4], false});
        }
        for (int i = 0; i < 4; ++i) {
            const SketchEntityId a = sketchEntityId(sketch.entities[static_cast<std::size_t>(i)]);
            const SketchEntityId b = sketchEntityId(sketch.entities[static_cast<std::size_t>((i + 1) % 4)]);
            JoinedEndpointGroup group{{a, 2}, {b, 1}};
            std::sort(group.begin(), group.end());
            sketch.joinedEndpoints.push_back(group);
            SketchConstraint relation;
            relation.id = SketchConstraintId(space, next());
            relation.kind = i % 2 == 0 ? SketchConstraintKind::horizontal : SketchConstraintKind::vertical;
            SketchSelectionReference member;
            member.entity = a;
            relation.members = {member};
            sketch.constraints.push_back(relation);
        }
        SketchDimension width;
        width.id = EntityId(space, next());
        width.value = s;
        width.kind = "distance";
        width.labelX = s / 2;
        width.labelY = -1.0;
        sketch.dimensions.push_back(width);
        const FeatureId id = sketch.header.id;
        state.features.emplace_back(std::move(sketch));
        return id;
    }

    FeatureId addExtrude(const FeatureId& sketch, std::size_t index) {
        ExtrusionFeature extrude;
        extrude.parameters.oppositeDepth = 10.0;
        extrude.sourceName = "native";
        extrude.header.id = FeatureId(space, next());
        extrude.header.kind = FeatureKind::extrude;
        extrude.header.name = "Extrude " + std::to_string(index);
        extrude.header.parameterSchema = 4;
        extrude.parameters.profile = {sketch, EntityId(space, 0)};
        if (const FeatureRecord* record = state.findFeature(sketch))
            extrude.parameters.profile.identifiers = record->as<SketchFeature>()->identifiers;
        extrude.parameters.depth = 5.0 + static_cast<double>(index % 7);
        extrude.parameters.regionKeys = {"loop-v1/" + std::to_string(index)};
        if (firstBody_.isValid()) extrude.parameters.combineBody = firstBody_;
        BrepBodyRecord body;
        body.id = BodyId(space, next());
        body.producer = extrude.header.id;
        body.name = "Body " + std::to_string(index);
        body.brepBody = topology::BodyId(space, next());
        body.rootBody = firstBody_.isValid() ? firstBody_ : body.id;
        for (int f = 0; f < 6; ++f) {
            const FaceId face(space, next());
            body.faces.push_back({face, body.id, topology::FaceId(space, next()), FaceKey{face, body.rootBody}});
        }
        for (int e = 0; e < 12; ++e)
            body.edges.push_back({EdgeId(space, next()), body.id, topology::EdgeId(space, next())});
        for (int v = 0; v < 8; ++v) {
            body.vertices.push_back({VertexId(space, next()), body.id, topology::VertexId(space, next())});
        }
        extrude.bodies = {body.id};
        extrude.brep = oneBodyBrep();
        if (!firstBody_.isValid()) firstBody_ = body.id;
        state.bodies.push_back(std::move(body));
        const FeatureId id = extrude.header.id;
        state.features.emplace_back(std::move(extrude));
        return id;
    }

    // The gate's view of a sound document: the origin's fixed name and
    // flags, a revision.
    void completeForGate() {
        state.revisionId = RevisionId(space, 2);
        FeatureHeader& origin = state.features.front().header();
        origin.name = "Origin / Coordinate System";
        origin.deletable = origin.suppressible = origin.movable = false;
    }

private:
    std::uint64_t next() { return next_++; }

    // The gate counts a result's bodies; one body record stands for a box.
    static std::shared_ptr<const topology::Brep> oneBodyBrep() {
        static const std::shared_ptr<const topology::Brep> brep = [] {
            topology::BrepStorage storage;
            storage.bodies.push_back(topology::Body{topology::BodyId(space, 999'999'999), {}, true, {}});
            return topology::makeBrep(std::move(storage));
        }();
        return brep;
    }

    std::uint64_t next_ = 1;
    BodyId firstBody_;
};

FeatureDependencyGraph buildGraph(const DocumentState& state, bool) {
    FeatureDependencyGraph graph;
    std::map<BodyId, FeatureId> producers;
    for (const BrepBodyRecord& body : state.bodies) producers.emplace(body.id, body.producer);
    for (const FeatureRecord& feature : state.features) {
        const FeatureId id = feature.id();
        auto& dependencies = graph.dependencies[id];
        graph.dependents[id];
        const auto depend = [&](const FeatureId& target) {
            if (target == id || std::find(dependencies.begin(), dependencies.end(), target) != dependencies.end())
                return;
            dependencies.push_back(target);
            graph.dependents[target].push_back(id);
        };
        if (const auto* extrusion = feature.as<ExtrusionFeature>()) depend(extrusion->parameters.profile.feature);
        for (const BodyId& body : featureInputBodies(&feature)) {
            if (const auto producer = producers.find(body); producer != producers.end()) depend(producer->second);
        }
        graph.order.push_back(id);
    }
    return graph;
}

}  // namespace

DocumentState makePartState(std::size_t featureCount) {
    Builder builder;
    for (std::size_t index = 1; builder.state.features.size() < featureCount; ++index) {
        const FeatureId sketch = builder.addSketch(index);
        if (builder.state.features.size() < featureCount) builder.addExtrude(sketch, index);
    }
    return builder.state;
}

DocumentState makeCheckedPartState(std::size_t featureCount, std::size_t sketchCount) {
    Builder builder;
    std::vector<FeatureId> sketches;
    for (std::size_t i = 1; i <= sketchCount; ++i) sketches.push_back(builder.addSketch(i));
    for (std::size_t index = 1; builder.state.features.size() < featureCount; ++index)
        builder.addExtrude(sketches[index % sketches.size()], index);
    builder.completeForGate();
    builder.state.refreshedFeatures = {sketches.front()};
    return builder.state;
}

void installBenchGateServices() {
    auto services = std::make_shared<StateServices>(*stateServices());
    services->checkFeatureVersion = [](FeatureKind, const FeatureVersion&) {};
    services->validateDrawingSheets = [](const DocumentState&) {};
    services->validateDrawingViews = [](const DocumentState&) {};
    services->validatePartsLists = [](const DocumentState&) {};
    services->validateVertexMapping = [](const DocumentState&) {};
    services->checkLineageNamingVersions = [](const DocumentState&) {};
    services->resolvesReference = [](const DocumentState&, const EntityReference&) { return true; };
    services->validateSpatialPlacements = [](const SketchFeature&, double) {};
    services->validateSketchDimensions = [](const SketchFeature&, double) {};
    services->validateSketchSpecialCurves = [](const SketchFeature&) {};
    services->sketchConstraintsSatisfied = [](const SketchFeature&) { return true; };
    services->sketchSupportPlacement = [](const DocumentState&, const SketchSupport&) { return worldFrame(); };
    installStateServices(std::move(services));
}

void installBenchStateServices() {
    auto services = std::make_shared<StateServices>();
    services->buildFeatureDependencyGraph = buildGraph;
    services->hasMissingInputs = [](const DocumentState&, const FeatureId&) { return false; };
    services->sketchExternalReferences = [](const SketchFeature&) { return std::vector<SketchExternalReference>{}; };
    installStateServices(std::move(services));
}

}  // namespace morvi::bench
