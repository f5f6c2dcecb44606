// Holes that placed components bring: derived identities (checked against an
// independent evaluation of the identity hash), placements moved into the
// assembly's frame, and which components contribute.

#include "document/regeneration/model_holes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "document/assembly/component_identity.h"
#include "document/features/extrusion_kind_name.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "geometry/primitives/transform3.h"
#include "tests/document/fixtures/failure_text.h"
#include "topology/brep/brep.h"

namespace morvi::document {
namespace {

const FeatureId holeComponent(7, 20);

// Three placements along x drilled down -z, as a source part lists them.
std::vector<ModelHole> sourceHoles() {
    ModelHole hole;
    hole.feature = FeatureId(3, 4);
    hole.name = "Hole";
    hole.callout.size = "M6";
    hole.callout.boreDiameter = 6.4;
    for (int i = 0; i < 3; ++i)
        hole.placements.push_back({EntityId(3, 5 + std::uint64_t(i)), geometry::Point3(10.0 * i, 0, 5), {0, 0, -1}});
    hole.placements[0].direction = {1, 0, 0};
    return {hole};
}

// A quarter turn about z, then a shift by (100, 0, 0).
geometry::Transform3 quarterTurn() {
    return geometry::Transform3::fromMatrix({0, -1, 0, 100, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(ModelHoles, ComponentHolesInTheAssemblyFrame) {
    const std::vector<ModelHole> placed = componentHoles(sourceHoles(), quarterTurn(), holeComponent);
    ASSERT_EQ(placed.size(), 1u);
    const ModelHole& hole = placed.front();
    // The identity hash evaluated independently of the code under test.
    EXPECT_EQ(hole.feature, FeatureId(7, 0xd045d46ca6349be7ULL));
    EXPECT_EQ(hole.placements[0].id, EntityId(7, 0xbc33da6ab0285bb6ULL));
    EXPECT_EQ(hole.name, "Hole");
    EXPECT_EQ(hole.callout, sourceHoles().front().callout);
    ASSERT_EQ(hole.placements.size(), 3u);
    EXPECT_EQ(hole.placements[0].direction, (std::array<double, 3>{0, 1, 0}));
    EXPECT_EQ(hole.placements[2].direction, (std::array<double, 3>{0, 0, -1}));
    EXPECT_EQ(hole.placements[2].position, geometry::Point3(100, 20, 5));

    // The same source placed twice: two holes, two identities.
    const std::vector<ModelHole> again = componentHoles(sourceHoles(), quarterTurn(), FeatureId(7, 21));
    EXPECT_EQ(again.front().feature, FeatureId(7, 0xfb160e0bff07f5e6ULL));
    EXPECT_NE(again.front().placements[0].id, hole.placements[0].id);

    // A direction too short to turn into a unit stays as it is; a non-finite
    // one is refused.
    std::vector<ModelHole> tiny = sourceHoles();
    tiny.front().placements[0].direction = {1e-13, 0, 0};
    const std::array<double, 3> kept = componentHoles(tiny, quarterTurn(), holeComponent).front().placements[0].direction;
    EXPECT_EQ(kept[0], 0.0);
    EXPECT_EQ(kept[1], 1e-13);
    std::vector<ModelHole> broken = sourceHoles();
    broken.front().placements[1].direction[2] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(testing::failureText([&] { (void)componentHoles(broken, quarterTurn(), holeComponent); }),
              "Geometry coordinates must be finite");
}

// A part component holding a B-rep with one body and the source holes.
ImportedBrepFeature componentFeature(const FeatureId& id, std::uint8_t visibility) {
    ImportedBrepFeature feature;
    feature.header.id = id;
    feature.header.kind = FeatureKind::partComponent;
    feature.brep = std::make_shared<const topology::Brep>();
    feature.bodies = {BodyId(7, id.value() + 1000)};
    feature.placement = quarterTurn();
    ComponentSource source;
    source.visibility = visibility;
    source.holes = std::make_shared<const std::vector<ModelHole>>(sourceHoles());
    feature.componentSource = source;
    return feature;
}

TEST(ModelHoles, WhichComponentsContribute) {
    DocumentState state;
    EXPECT_EQ(modelHoles(state), nullptr);
    EXPECT_EQ(findModelHole(nullptr, holeComponent), nullptr);

    state.features.emplace_back(componentFeature(FeatureId(7, 20), 0));
    state.features.emplace_back(componentFeature(FeatureId(7, 21), 2));  // hidden
    state.features.emplace_back(componentFeature(FeatureId(7, 22), 1));  // suppressed
    state.retainedSuppressions[FeatureId(7, 22)] = {};
    ImportedBrepFeature bodiless = componentFeature(FeatureId(7, 23), 0);
    bodiless.bodies.clear();
    state.features.emplace_back(bodiless);
    ImportedBrepFeature noList = componentFeature(FeatureId(7, 24), 0);
    noList.componentSource->holes = nullptr;
    state.features.emplace_back(noList);
    state.features.emplace_back(componentFeature(FeatureId(7, 25), 1));
    state.features.emplace_back(componentFeature(FeatureId(7, 26), 0));  // after the marker
    state.rollbackMarker = FeatureId(7, 25);

    const ModelHoleList holes = modelHoles(state);
    ASSERT_NE(holes, nullptr);
    ASSERT_EQ(holes->size(), 2u);
    EXPECT_EQ((*holes)[0], componentHoles(sourceHoles(), quarterTurn(), FeatureId(7, 20)).front());
    EXPECT_EQ((*holes)[1], componentHoles(sourceHoles(), quarterTurn(), FeatureId(7, 25)).front());
    EXPECT_EQ(findModelHole(holes.get(), (*holes)[1].feature), &(*holes)[1]);
    EXPECT_EQ(findModelHole(holes.get(), FeatureId(3, 4)), nullptr);

    EXPECT_TRUE(featureHasBodies(state.features.front()));
    EXPECT_FALSE(featureHasBodies(state.features[3]));
    EXPECT_EQ(componentStateByte(state.features[1]), 2);
}

TEST(ExtrusionKindName, EveryFamilyKind) {
    const std::vector<std::pair<FeatureKind, std::string>> names = {
        {FeatureKind::extrude, "Extrude"},
        {FeatureKind::revolve, "Revolve"},
        {FeatureKind::sweep, "Sweep"},
        {FeatureKind::loft, "Loft"},
        {FeatureKind::surfaceExtrude, "Surface Extrude"},
        {FeatureKind::surfaceRevolve, "Surface Revolve"},
        {FeatureKind::surfaceSweep, "Surface Sweep"},
        {FeatureKind::surfaceLoft, "Surface Loft"},
        {FeatureKind::fill, "Fill"},
        {FeatureKind::hole, "Hole"},
        {FeatureKind::rib, "Rib"},
        {FeatureKind::splitLine, "Split Line"},
        {FeatureKind::emboss, "Emboss"},
        {FeatureKind::sheetMetalBase, "Sheet Metal Base"},
        {FeatureKind::bodyBoolean, "Extrude"},
    };
    for (const auto& [kind, name] : names) EXPECT_EQ(extrusionFeatureKindName(kind), name) << kindNumber(kind);
}

}  // namespace
}  // namespace morvi::document
