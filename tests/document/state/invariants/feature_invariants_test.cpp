#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::documentNamespace;
using testing::failureText;

constexpr std::uint64_t otherNamespace = 9;

// A part holding one of every body-carrying record the gate knows besides
// the extrusion family: a STEP import, a body Boolean, a fillet, a pattern,
// Delete Bodies, Save Bodies and a secondary coordinate system.
struct BodyFeatureFixture {
    testing::StateBuilder b;
    FeatureId import, boolean, fillet, pattern, removal, save, system;

    BodyFeatureFixture() {
        const FeatureId first = b.addExtrude(b.addSketch());
        const FeatureId second = b.addExtrude(b.addSketch());
        boolean = b.addBodyBoolean(b.bodyOf(first), b.bodyOf(second));

        ImportedBrepFeature imported;
        imported.header.id = import = FeatureId(documentNamespace, b.next());
        imported.header.kind = FeatureKind::importedBrep;
        imported.header.name = "Imported";
        imported.sourceName = "bracket.step";
        imported.brep = testing::boxesBrep(2);
        b.state.features.emplace_back(std::move(imported));
        const BodyId a = b.publishBody(import);
        const BodyId c = b.publishBody(import);
        b.feature(import).as<ImportedBrepFeature>()->bodies = {a, c};

        EdgeFinishFeature finish;
        finish.header.id = fillet = FeatureId(documentNamespace, b.next());
        finish.header.kind = FeatureKind::fillet;
        finish.header.name = "Fillet";
        finish.sourceName = "native";
        finish.parameters.body = b.bodyOf(boolean);
        finish.parameters.edges = {EdgeId(documentNamespace, 3)};
        finish.parameters.distance = 1.0;
        finish.brep = testing::boxesBrep(1);
        b.state.features.emplace_back(std::move(finish));
        b.feature(fillet).as<EdgeFinishFeature>()->bodies = {b.publishBody(fillet, b.bodyOf(boolean))};

        pattern = b.addBodyOperation(FeatureKind::patternBodies, {b.bodyOf(fillet)});
        b.feature(pattern).as<BodyInstanceFeature>()->parameters.spacing = 5.0;

        DeleteBodiesFeature deletion;
        deletion.header.id = removal = FeatureId(documentNamespace, b.next());
        deletion.header.kind = FeatureKind::deleteBodies;
        deletion.header.name = "Delete Bodies";
        deletion.parameters.sources = {a};
        b.state.features.emplace_back(std::move(deletion));

        SaveBodiesFeature saving;
        saving.header.id = save = FeatureId(documentNamespace, b.next());
        saving.header.kind = FeatureKind::saveBodies;
        saving.header.name = "Save Bodies";
        saving.targetDocument = DocumentId(otherNamespace, 1);
        saving.target = "child.mrv";
        saving.parameters.sources = {c};
        b.state.features.emplace_back(std::move(saving));

        SecondaryCoordinateFeature coordinates;
        coordinates.header.id = system = FeatureId(documentNamespace, b.next());
        coordinates.header.kind = FeatureKind::coordinateSystem;
        coordinates.header.name = "Coordinate System";
        for (EntityId& datum : coordinates.datums) datum = EntityId(documentNamespace, b.next());
        b.state.features.emplace_back(std::move(coordinates));
    }

    ImportedBrepFeature& imported() { return *b.feature(import).as<ImportedBrepFeature>(); }
    BodyBooleanFeature& combine() { return *b.feature(boolean).as<BodyBooleanFeature>(); }
    BodyInstanceFeature& instances() { return *b.feature(pattern).as<BodyInstanceFeature>(); }
    SecondaryCoordinateFeature& coordinates() { return *b.feature(system).as<SecondaryCoordinateFeature>(); }
    SaveBodiesFeature& saved() { return *b.feature(save).as<SaveBodiesFeature>(); }
};

struct FeatureCase {
    const char* name;
    std::function<void(BodyFeatureFixture&)> edit;
    const char* expected;
};

class FeatureInvariantsTest : public ::testing::Test {
protected:
    std::string checkAfter(const std::function<void(BodyFeatureFixture&)>& edit) {
        BodyFeatureFixture f;
        edit(f);
        return failureText([&] { f.b.state.checkInvariants(); });
    }

    testing::ScopedFakeServices services;
};

TEST_F(FeatureInvariantsTest, BodyBooleanEdgeFinishAndBodyOperations) {
    const std::vector<FeatureCase> cases = {
        {"the fixture", [](auto&) {}, "ok"},
        {"Boolean with two outputs", [](auto& f) { f.combine().bodies.push_back(f.b.publishBody(f.boolean)); },
         "Invalid body Boolean definition"},
        {"Boolean of another kind", [](auto& f) { f.combine().header.kind = FeatureKind::chamfer; },
         "Invalid body Boolean definition"},
        {"Boolean tools out of canonical order",
         [](auto& f) {
             f.combine().parameters.tools = {BodyId(documentNamespace, 900), BodyId(documentNamespace, 800)};
         },
         "Invalid body Boolean definition"},
        {"Boolean without tools", [](auto& f) { f.combine().parameters.tools.clear(); },
         "boolean_inputs_required: select a base and between one and 31 tool bodies"},
        {"Boolean input of another document",
         [](auto& f) { f.combine().parameters.tools = {BodyId(otherNamespace, 800)}; },
         "Body Boolean input belongs to another document"},
        {"fillet without edges",
         [](auto& f) { f.b.feature(f.fillet).template as<EdgeFinishFeature>()->parameters.edges.clear(); },
         "Invalid edge finish definition"},
        {"body instance of kind 15", [](auto& f) { f.instances().header.kind = FeatureKind::deleteBodies; },
         "Invalid body operation definition"},
        {"body instance of kind 30", [](auto& f) { f.instances().header.kind = FeatureKind::saveBodies; },
         "Invalid body operation definition"},
        {"pattern without spacing", [](auto& f) { f.instances().parameters.spacing = 0.0; },
         "body_pattern_spacing_invalid: use a positive spacing"},
        {"pattern of a foreign body", [](auto& f) { f.instances().parameters.sources = {BodyId(otherNamespace, 3)}; },
         "Body operation source belongs to another document"},
        {"Delete Bodies without a name", [](auto& f) { f.b.feature(f.removal).header().name.clear(); },
         "Invalid Delete Body definition"},
        {"Delete Bodies of another kind",
         [](auto& f) { f.b.feature(f.removal).header().kind = FeatureKind::copyBodies; },
         "Invalid Delete Body definition"},
        {"Save Bodies into this document",
         [](auto& f) { f.saved().targetDocument = DocumentId(documentNamespace, 77); },
         "Invalid Save Bodies definition"},
        {"Save Bodies without a target text", [](auto& f) { f.saved().target.clear(); },
         "Invalid Save Bodies definition"},
        {"Save Bodies of a foreign body", [](auto& f) { f.saved().parameters.sources = {BodyId(otherNamespace, 4)}; },
         "Body operation source belongs to another document"},
    };
    for (const FeatureCase& c : cases) EXPECT_EQ(checkAfter(c.edit), c.expected) << c.name;
}

TEST_F(FeatureInvariantsTest, LinkedBodiesComponentsAndPublishedBodies) {
    const auto link = [](BodyFeatureFixture& f, std::uint64_t sourceNamespace) {
        f.imported().sourceFormat = 2;
        f.imported().linkedBodies = LinkedBodiesLink{DocumentId(sourceNamespace, 1), {}, {}, {}};
    };
    const auto component = [link](BodyFeatureFixture& f) {
        link(f, otherNamespace);
        f.imported().header.kind = FeatureKind::partComponent;
        f.imported().componentSource = ComponentSource{};
        f.imported().brep.reset();
        f.imported().bodies.clear();
        std::erase_if(f.b.state.bodies, [&](const BrepBodyRecord& body) { return body.producer == f.import; });
        f.b.state.features.erase(f.b.state.features.begin() + static_cast<long>(*f.b.state.featureIndex(f.removal)),
                                 f.b.state.features.begin() + static_cast<long>(*f.b.state.featureIndex(f.save) + 1));
    };
    const std::vector<FeatureCase> cases = {
        {"linked bodies from another document", [link](auto& f) { link(f, otherNamespace); }, "ok"},
        {"linked format without the link", [](auto& f) { f.imported().sourceFormat = 2; },
         "Invalid Linked bodies definition"},
        {"a link without the linked format",
         [link](auto& f) {
             link(f, otherNamespace);
             f.imported().sourceFormat = 0;
         },
         "Invalid Linked bodies definition"},
        {"linked from this document", [link](auto& f) { link(f, documentNamespace); },
         "Invalid Linked bodies definition"},
        {"a link on an Extrude-like kind",
         [link](auto& f) {
             link(f, otherNamespace);
             f.imported().header.kind = FeatureKind::moveBodies;
         },
         "Invalid Linked bodies definition"},
        {"a link key naming no body of the B-rep",
         [link](auto& f) {
             link(f, otherNamespace);
             f.imported().linkedBodies->bodyKeys = {{BodyId(1234, 5), BodyId(otherNamespace, 6)}};
         },
         "Linked bodies key names no body"},
        {"a component without B-rep or outputs", component, "ok"},
        {"a component with outputs but no B-rep",
         [component](auto& f) {
             component(f);
             f.imported().bodies = {f.b.publishBody(f.import)};
         },
         "Imported feature boundary is invalid"},
        {"a component without its source",
         [component](auto& f) {
             component(f);
             f.imported().componentSource.reset();
         },
         "component_invalid: a part or assembly feature needs its source"},
        {"a component source on an imported B-rep", [](auto& f) { f.imported().componentSource = ComponentSource{}; },
         "component_invalid: a part or assembly feature needs its source"},
        {"a part component held as an extrusion record",
         [](auto& f) {
             auto& extrude = std::get<ExtrusionFeature>(f.b.state.features[2].value);
             extrude.header.kind = FeatureKind::partComponent;
         },
         "component_invalid: a part or assembly feature needs its source"},
        {"a STEP import without B-rep", [](auto& f) { f.imported().brep.reset(); },
         "STEP imported feature requires a validated B-rep publication"},
        {"three B-rep bodies for two outputs", [](auto& f) { f.imported().brep = testing::boxesBrep(3); },
         "Imported feature and B-rep body counts diverged"},
        {"a negative uncertainty", [](auto& f) { f.imported().uncertainty = -1.0; },
         "Import uncertainty must be finite and non-negative"},
        {"an empty source name", [](auto& f) { f.imported().sourceName.clear(); },
         "Import source name cannot be empty"},
        {"an output body published by another feature", [](auto& f) { f.imported().bodies[1] = f.b.bodyOf(f.boolean); },
         "Imported feature body association is invalid"},
        {"an import without outputs",
         [](auto& f) {
             f.imported().bodies.clear();
             f.imported().brep = testing::boxesBrep(0);
         },
         "Imported feature boundary is invalid"},
    };
    for (const FeatureCase& c : cases) EXPECT_EQ(checkAfter(c.edit), c.expected) << c.name;
}

TEST_F(FeatureInvariantsTest, SecondaryCoordinateSystems) {
    const auto faceMode = [](BodyFeatureFixture& f, double offset) {
        f.coordinates().header.parameterSchema = 3;
        f.coordinates().faceSupport = f.b.topFaceOf(f.boolean);
        f.coordinates().offset = offset;
    };
    const std::vector<FeatureCase> cases = {
        {"a two-line system", [](auto&) {}, "ok"},
        {"a face system 1 000 000 above its face", [faceMode](auto& f) { faceMode(f, 1'000'000.0); }, "ok"},
        {"a face system farther", [faceMode](auto& f) { faceMode(f, 1'000'000.5); },
         "Invalid secondary coordinate system from a face"},
        {"a face system at schema 2",
         [faceMode](auto& f) {
             faceMode(f, 0.0);
             f.coordinates().header.parameterSchema = 2;
         },
         "Invalid secondary coordinate system from a face"},
        {"schema 3 without a face", [](auto& f) { f.coordinates().header.parameterSchema = 3; },
         "Invalid secondary coordinate system from a face"},
        {"an offset without a face", [](auto& f) { f.coordinates().offset = 1.0; },
         "Invalid secondary coordinate system from a face"},
        {"a fixed face system",
         [faceMode](auto& f) {
             faceMode(f, 0.0);
             f.coordinates().fixed = true;
         },
         "Invalid secondary coordinate system from a face"},
        {"a face system with a second end",
         [faceMode](auto& f) {
             faceMode(f, 0.0);
             f.coordinates().secondEnd = 1;
         },
         "Invalid secondary coordinate system from a face"},
        {"a fixed system at schema 1",
         [](auto& f) {
             f.coordinates().fixed = true;
             f.coordinates().header.parameterSchema = 1;
         },
         "Fixed coordinate requires its versioned definition"},
        {"a fixed system at schema 2",
         [](auto& f) {
             f.coordinates().fixed = true;
             f.coordinates().header.parameterSchema = 2;
         },
         "ok"},
        {"an end byte of 2", [](auto& f) { f.coordinates().firstEnd = 2; }, "Invalid secondary coordinate feature"},
        {"a name of 241 characters", [](auto& f) { f.coordinates().header.name = std::string(241, 'n'); },
         "Invalid secondary coordinate feature"},
        {"a datum shared with the origin", [](auto& f) { f.coordinates().datums[3] = f.b.state.datums[0].id; },
         "Secondary datum identity is invalid or duplicated"},
        {"an empty datum", [](auto& f) { f.coordinates().datums[5] = EntityId(); },
         "Secondary datum identity is invalid or duplicated"},
        {"two systems sharing a datum",
         [](auto& f) {
             SecondaryCoordinateFeature twin = f.coordinates();
             twin.header.id = FeatureId(documentNamespace, 9999);
             for (std::size_t i = 1; i < 6; ++i) twin.datums[i] = EntityId(documentNamespace, 9000 + i);
             f.b.state.features.emplace_back(std::move(twin));
         },
         "Secondary datum identity is invalid or duplicated"},
    };
    for (const FeatureCase& c : cases) EXPECT_EQ(checkAfter(c.edit), c.expected) << c.name;
}

}  // namespace
}  // namespace morvi::document
