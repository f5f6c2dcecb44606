#include "tests/document/regeneration/regeneration_state.h"

#include <stdexcept>

#include "document/profiles/sketch_profile.h"
#include "document/solids/extrude_loops.h"
#include "document/solids/revolve_profile.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/revolve_requests.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document::testing {

std::string refusalText(const std::function<void()>& run) {
    try {
        run();
        return "ok";
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
}

SketchFeature rectangleSketch(double x0, double y0, double x1, double y1) {
    return planarSketch(polygonCurves(1, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}));
}

std::shared_ptr<const topology::Brep> prismOf(const SketchFeature& sketch, double start, double end,
                                              std::uint64_t idNamespace) {
    const SketchProfileResult profile = sketchProfile(sketch, {});
    if (profile.regions.empty()) throw std::invalid_argument("the sketch has no region");
    std::vector<ExtrusionLoop> loops{{profile.regions[0].outer.members, true}};
    for (const ProfileLoop& hole : profile.regions[0].holes) loops.push_back({hole.members, true});
    return extrudeLoops(sketch, loops, start, end, {}, idNamespace, false, false);
}

RegenerationState::RegenerationState() {
    state.documentId = DocumentId(regenerationNamespace, 1);
    state.revisionId = RevisionId(regenerationNamespace, 2);
    OriginFeature origin;
    origin.header.id = FeatureId(regenerationNamespace, 1);
    origin.header.kind = FeatureKind::origin;
    origin.header.name = "Origin / Coordinate System";
    origin.header.setVersion({1, 0, 0});
    state.features.emplace_back(std::move(origin));
    for (std::int32_t type = 1; type <= 7; ++type)
        state.datums.push_back({EntityId(regenerationNamespace, 900 + std::uint64_t(type)), type});
}

FeatureId RegenerationState::addSketch(SketchFeature sketch) {
    const FeatureId id = nextFeatureId();
    sketch.header.id = id;
    sketch.header.kind = FeatureKind::sketch;
    sketch.header.name = "Sketch";
    sketch.header.setVersion({29, 1, 1});
    state.features.emplace_back(std::move(sketch));
    return id;
}

FeatureId RegenerationState::addBodyFeature(const FeatureId& id, const FeatureId& sketch,
                                            std::shared_ptr<const topology::Brep> brep, FeatureVersion version) {
    ExtrusionFeature extrude;
    extrude.header.id = id;
    extrude.header.kind = FeatureKind::extrude;
    extrude.header.name = "Extrude";
    extrude.header.setVersion(version);
    extrude.parameters.profile = {sketch, this->sketch(sketch).identifiers};
    extrude.parameters.depth = 10.0;
    extrude.sourceName = "native";
    for (const topology::Body& kernelBody : brep->storage.bodies) {
        BrepBodyRecord record;
        record.id = BodyId(regenerationNamespace, next());
        record.producer = id;
        record.name = "Body";
        record.brepBody = kernelBody.id;
        record.rootBody = record.id;
        for (const topology::ShellId& shell : kernelBody.shells) {
            for (const topology::FaceId& face : brep->findShell(shell)->faces) {
                const FaceId documentFace(regenerationNamespace, next());
                record.faces.push_back({documentFace, record.id, face, FaceKey{documentFace, record.id}});
            }
        }
        for (const topology::Edge& edge : brep->storage.edges)
            record.edges.push_back({EdgeId(regenerationNamespace, next()), record.id, edge.id});
        extrude.bodies.push_back(record.id);
        state.bodies.push_back(std::move(record));
    }
    extrude.brep = std::move(brep);
    state.features.emplace_back(std::move(extrude));
    return id;
}

FeatureId RegenerationState::addBox(double x0, double y0, double x1, double y1, double z0, double z1) {
    const FeatureId sketch = addSketch(rectangleSketch(x0, y0, x1, y1));
    const FeatureId id = nextFeatureId();
    return addBodyFeature(id, sketch, prismOf(this->sketch(sketch), z0, z1, id.value()));
}

FeatureId RegenerationState::addCylinder(double length, double radius) {
    const SketchFeature axial = axialProfileSketch({{0, 0}, {length, 0}, {length, radius}, {0, radius}});
    const FeatureId sketch = addSketch(axial);
    const FeatureId id = nextFeatureId();
    return addBodyFeature(id, sketch,
                          revolveSketchProfile(axial, revolveParameters(axial), {}, id.value(), allRevolveSwitches()));
}

const SketchFeature& RegenerationState::sketch(const FeatureId& id) const {
    return std::get<SketchFeature>(state.findFeature(id)->value);
}

BodyId RegenerationState::bodyOf(const FeatureId& producer) const {
    for (const BrepBodyRecord& record : state.bodies)
        if (record.producer == producer) return record.id;
    throw std::out_of_range("no body of the feature");
}

const BrepBodyRecord& RegenerationState::body(const BodyId& id) const {
    for (const BrepBodyRecord& record : state.bodies)
        if (record.id == id) return record;
    throw std::out_of_range("no such body");
}

}  // namespace morvi::document::testing
