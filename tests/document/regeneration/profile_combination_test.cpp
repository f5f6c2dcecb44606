// A profile feature's tool made a new body, joined to or cut from earlier
// bodies by the kernel's Boolean, compared with the reference library's
// prisms, revolutions and Booleans of the same solids; the refusals on the
// way, and the thread's construction cache in front of the Boolean.

#include "document/regeneration/profile_combination.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>

#include "document/features/feature_record.h"
#include "document/regeneration/construction_cache.h"
#include "document/solids/revolve_profile.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "tests/document/fixtures/revolve_requests.h"
#include "tests/document/fixtures/state_builder.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

#ifdef MORVI_TEST_WITH_OCCT
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepAlgoAPI_Fuse.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <BRepPrimAPI_MakeRevol.hxx>
#include <GProp_GProps.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Ax1.hxx>
#endif

namespace morvi::document {
namespace {

using testing::RegenerationState;

// One feature about to be evaluated after the state's features: its record,
// its tool and the request combining them.
struct PendingFeature {
    FeatureRecord record;
    SketchFeature sketch;
    ExtrusionParameters parameters;
    BodyId firstOutputBody;
    std::shared_ptr<const topology::Brep> tool;

    [[nodiscard]] ProfileCombinationRequest request(const RegenerationState& s, std::uint32_t combination = 20) const {
        ProfileCombinationRequest r;
        r.state = &s.state;
        r.feature = &record;
        r.featureIndex = s.state.features.size();
        r.firstOutputBody = firstOutputBody;
        r.tool = tool;
        r.parameters = &parameters;
        r.targets = extrusionTargetBodies(parameters);
        r.native = true;
        r.geometryRevision = 24;
        r.combination = combination;
        r.extent = {0.0, parameters.depth};
        r.profileSketch = &sketch;
        return r;
    }
};

FeatureRecord extrusionRecordOf(const FeatureId& id, FeatureKind kind, FeatureVersion version,
                                const ExtrusionParameters& parameters) {
    ExtrusionFeature record;
    record.header.id = id;
    record.header.kind = kind;
    record.header.setVersion(version);
    record.parameters = parameters;
    return record;
}

PendingFeature pendingBox(RegenerationState& s, double x0, double y0, double x1, double y1, double z0, double z1,
                          std::vector<BodyId> targets, bool cut) {
    PendingFeature f;
    const FeatureId id = s.nextFeatureId();
    f.sketch = testing::rectangleSketch(x0, y0, x1, y1);
    f.parameters.depth = z1 - z0;
    f.parameters.targets = std::move(targets);
    f.parameters.cut = cut;
    f.firstOutputBody = BodyId(testing::regenerationNamespace, s.next());
    f.tool = testing::prismOf(f.sketch, z0, z1, id.value());
    f.record = extrusionRecordOf(id, FeatureKind::extrude, {3, 20, 11}, f.parameters);
    return f;
}

void expectValid(const topology::Brep& brep) {
    topology::BrepValidationPolicy policy;
    EXPECT_TRUE(topology::validateBrep(brep, policy).valid);
}

#ifdef MORVI_TEST_WITH_OCCT

TopoDS_Shape referenceBox(double x0, double y0, double x1, double y1, double z0, double z1) {
    BRepBuilderAPI_MakePolygon rectangle(gp_Pnt(x0, y0, z0), gp_Pnt(x1, y0, z0), gp_Pnt(x1, y1, z0), gp_Pnt(x0, y1, z0),
                                         true);
    return BRepPrimAPI_MakePrism(BRepBuilderAPI_MakeFace(rectangle.Wire(), true).Face(), gp_Vec(0, 0, z1 - z0)).Shape();
}

double referenceVolume(const TopoDS_Shape& shape) {
    EXPECT_TRUE(BRepCheck_Analyzer(shape).IsValid());
    GProp_GProps properties;
    BRepGProp::VolumeProperties(shape, properties);
    return properties.Mass();
}

TEST(ProfileCombination, JoinAndCutMatchTheReferenceBooleans) {
    RegenerationState s;
    const FeatureId plate = s.addBox(0, 0, 40, 30, 0, 5);
    const TopoDS_Shape referencePlate = referenceBox(0, 0, 40, 30, 0, 5);
    const struct {
        const char* name;
        double box[6];
        bool cut;
    } cases[] = {
        {"boss joined on top", {5, 5, 15, 20, 5, 12}, false},
        {"boss joined through", {30, 10, 50, 20, -2, 9}, false},
        {"pocket cut", {10, 10, 25, 20, 2, 8}, true},
        {"hole cut through", {30, 5, 35, 10, -1, 6}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double* b = c.box;
        PendingFeature f = pendingBox(s, b[0], b[1], b[2], b[3], b[4], b[5], {s.bodyOf(plate)}, c.cut);
        topology::SolidUnionResult result;
        std::vector<topology::ResultFaceSource> evidence;
        const auto brep = combineProfileTool(f.request(s), {nullptr, nullptr, &evidence, &result});
        ASSERT_TRUE(brep);
        EXPECT_EQ(brep->storage.bodies.size(), 1u);
        expectValid(*brep);
        EXPECT_EQ(evidence.size(), brep->storage.faces.size());
        const TopoDS_Shape tool = referenceBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        const TopoDS_Shape expected =
            c.cut ? BRepAlgoAPI_Cut(referencePlate, tool).Shape() : BRepAlgoAPI_Fuse(referencePlate, tool).Shape();
        const double volume = referenceVolume(expected);
        EXPECT_NEAR(topology::testing::enclosedVolume(*brep), volume, volume * 1e-9);
    }
}

TEST(ProfileCombination, RevolveJoinedOnItsAxisMatchesTheReference) {
    RegenerationState s;
    // A bar along x whose axis is the revolve's.
    const FeatureId bar = s.addBox(8, -2, 20, 2, -2, 2);
    PendingFeature f;
    f.sketch = testing::axialProfileSketch({{0, 0}, {10, 0}, {10, 3}, {0, 3}});
    f.parameters = testing::revolveParameters(f.sketch, 360.0);
    f.parameters.targets = {s.bodyOf(bar)};
    const FeatureId id = s.nextFeatureId();
    f.firstOutputBody = BodyId(testing::regenerationNamespace, s.next());
    f.tool = revolveSketchProfile(f.sketch, f.parameters, {}, id.value(), allRevolveSwitches());
    f.record = extrusionRecordOf(id, FeatureKind::revolve, {2, 25, 5}, f.parameters);

    const auto brep = combineProfileTool(f.request(s, 10), {});
    ASSERT_TRUE(brep);
    expectValid(*brep);
    BRepBuilderAPI_MakePolygon section(gp_Pnt(0, 0, 0), gp_Pnt(10, 0, 0), gp_Pnt(10, 3, 0), gp_Pnt(0, 3, 0), true);
    const TopoDS_Shape cylinder =
        BRepPrimAPI_MakeRevol(BRepBuilderAPI_MakeFace(section.Wire(), true).Face(), gp_Ax1(gp::Origin(), gp::DX()))
            .Shape();
    const double volume = referenceVolume(BRepAlgoAPI_Fuse(cylinder, referenceBox(8, -2, 20, 2, -2, 2)).Shape());
    EXPECT_NEAR(topology::testing::enclosedVolume(*brep), volume, volume * 1e-9);
}

#endif

TEST(ProfileCombination, NewBodyIsTheToolBeforeEvaluatorFive) {
    RegenerationState s;
    PendingFeature f = pendingBox(s, 0, 0, 10, 10, 0, 4, {}, false);
    std::vector<topology::EntityMerge> faceMerges{topology::EntityMerge{}};
    std::vector<topology::EntityMerge> edgeMerges{topology::EntityMerge{}};
    EXPECT_EQ(combineProfileTool(f.request(s, 4), {&faceMerges, &edgeMerges, nullptr, nullptr}), f.tool);
    EXPECT_TRUE(faceMerges.empty());
    EXPECT_TRUE(edgeMerges.empty());
    const auto canonical = combineProfileTool(f.request(s, 5), {&faceMerges, &edgeMerges, nullptr, nullptr});
    ASSERT_TRUE(canonical);
    expectValid(*canonical);
    EXPECT_NEAR(topology::testing::enclosedVolume(*canonical), 400.0, 1e-9);
}

TEST(ProfileCombination, RefusesTargetsItCannotUse) {
    clearConstructionCache();
    RegenerationState s;
    const FeatureId plate = s.addBox(0, 0, 40, 30, 0, 5);
    const FeatureId other = s.addBox(50, 0, 60, 10, 0, 5);
    const BodyId plateBody = s.bodyOf(plate);
    const struct {
        const char* name;
        std::vector<BodyId> targets;
        bool cut;
        double box[6];
        std::string expected;
    } cases[] = {
        {"missing target",
         {BodyId(testing::regenerationNamespace, 999)},
         false,
         {0, 0, 5, 5, 5, 9},
         "Combine target body is missing"},
        {"cut of two targets",
         {plateBody, s.bodyOf(other)},
         true,
         {0, 0, 55, 5, 2, 9},
         "cut_target_required: select exactly one target body"},
        {"missed cut",
         {plateBody},
         true,
         {100, 100, 110, 110, 0, 5},
         "cut_no_material_removed: profile does not intersect target material"},
        {"cut in two", {plateBody}, true, {18, -1, 22, 31, -1, 6}, "Extrusion requires one nonempty connected solid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double* b = c.box;
        PendingFeature f = pendingBox(s, b[0], b[1], b[2], b[3], b[4], b[5], c.targets, c.cut);
        EXPECT_EQ(testing::failureText([&] { (void)combineProfileTool(f.request(s), {}); }), c.expected);
        EXPECT_EQ(constructionCacheSize(), 0u);  // nothing cached for a failed construction
    }

    // A body an earlier feature consumed.
    PendingFeature join = pendingBox(s, 0, 0, 5, 5, 5, 9, {plateBody}, false);
    ExtrusionFeature consumer;
    consumer.header.id = s.nextFeatureId();
    consumer.header.kind = FeatureKind::extrude;
    consumer.header.setVersion({3, 20, 11});
    consumer.parameters.targets = {plateBody};
    s.state.features.emplace_back(std::move(consumer));
    EXPECT_EQ(testing::failureText([&] {
                  (void)combineProfileTool(join.request(s), {});
              }).rfind("Combine target has already been consumed", 0),
              0u);
}

TEST(ProfileCombination, CountsRegionOperandsAgainstTheLimit) {
    RegenerationState s;
    std::vector<BodyId> targets;
    for (std::uint64_t i = 0; i < 8; ++i) targets.push_back(BodyId(testing::regenerationNamespace, 5000 + i));
    const auto run = [&](std::size_t regions, std::vector<BodyId> t) {
        PendingFeature f = pendingBox(s, 0, 0, 1, 1, 0, 1, std::move(t), false);
        f.tool = testing::boxesBrep(regions, 1.0);
        ProfileCombinationRequest r = f.request(s, 32);
        r.regionMode = true;
        r.geometryRevision = 21;
        return testing::failureText([&] { (void)combineProfileTool(r, {}); });
    };
    // 288 operands pass the count and reach the targets.
    EXPECT_EQ(run(280, targets), "Combine target body is missing");
    EXPECT_EQ(run(281, targets),
              "extrusion_regions_invalid: too many separate regions and targets for one Boolean: 281 separate "
              "regions plus 8 targets make 289 operands, and one Boolean takes at most 288; join the regions or "
              "extrude at most 280 separate regions in each feature");
    EXPECT_EQ(run(288, {targets.front()}),
              "extrusion_regions_invalid: too many separate regions and targets for one Boolean: 288 separate "
              "regions plus 1 target make 289 operands, and one Boolean takes at most 288; join the regions or "
              "extrude at most 287 separate regions in each feature");
}

TEST(ProfileCombination, SecondEvaluationHitsTheCache) {
    clearConstructionCache();
    RegenerationState s;
    const FeatureId plate = s.addBox(0, 0, 40, 30, 0, 5);
    PendingFeature f = pendingBox(s, 5, 5, 15, 20, 5, 12, {s.bodyOf(plate)}, false);
    topology::SolidUnionResult first;
    const auto miss = combineProfileTool(f.request(s), {nullptr, nullptr, nullptr, &first});
    EXPECT_NE(first.code, "cached_boolean");
    EXPECT_EQ(constructionCacheSize(), 1u);
    topology::SolidUnionResult second;
    std::vector<topology::ResultFaceSource> evidence;
    const auto hit = combineProfileTool(f.request(s), {nullptr, nullptr, &evidence, &second});
    EXPECT_EQ(hit, miss);
    EXPECT_EQ(second.code, "cached_boolean");
    EXPECT_EQ(second.message, "Cached certified construction");
    EXPECT_EQ(second.brep, miss);
    EXPECT_EQ(evidence, first.faceSources);
    EXPECT_EQ(constructionCacheSize(), 1u);

    // Another extent is another construction.
    ProfileCombinationRequest deeper = f.request(s);
    deeper.extent.second += 1.0;
    topology::SolidUnionResult third;
    (void)combineProfileTool(deeper, {nullptr, nullptr, nullptr, &third});
    EXPECT_NE(third.code, "cached_boolean");
    EXPECT_EQ(constructionCacheSize(), 2u);
}

}  // namespace
}  // namespace morvi::document
