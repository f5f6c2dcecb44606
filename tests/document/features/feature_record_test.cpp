#include "document/features/feature_record.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <variant>

#include "document/features/feature_predicates.h"
#include "document/features/result_image.h"
#include "document/history/feature_upgrade_plan.h"
#include "document/state/document_kind.h"
#include "document/state/document_state.h"
#include "tests/topology/support/brep_fixtures.h"

namespace morvi::document {
namespace {

template <class Alternative>
FeatureRecord withHeader(const FeatureHeader& header) {
    Alternative alternative{};
    alternative.header = header;
    return alternative;
}

FeatureRecord recordOfKind(FeatureKind kind) {
    FeatureHeader header;
    header.id = FeatureId(5, 100 + kindNumber(kind));
    header.kind = kind;
    switch (recordAlternativeOfKind(kind)) {
        case 0:
            return withHeader<OriginFeature>(header);
        case 1:
            return withHeader<ImportedBrepFeature>(header);
        case 2:
            return withHeader<SketchFeature>(header);
        case 3:
            return withHeader<ExtrusionFeature>(header);
        case 4:
            return withHeader<SecondaryCoordinateFeature>(header);
        case 5:
            return withHeader<BodyBooleanFeature>(header);
        case 6:
            return withHeader<EdgeFinishFeature>(header);
        case 7:
            return withHeader<BodyInstanceFeature>(header);
        case 8:
            return withHeader<DeleteBodiesFeature>(header);
        case 9:
            return withHeader<SaveBodiesFeature>(header);
        case 10:
            return withHeader<DrawingSheetFeature>(header);
        case 11:
            return withHeader<DrawingViewFeature>(header);
        default:
            return withHeader<PartsListFeature>(header);
    }
}

TEST(FeatureKindTest, ClassificationTables) {
    const std::set<std::uint32_t> bodyless{1, 3, 5, 15, 30, 48, 49, 50, 51, 52};
    std::set<std::uint32_t> operations;
    for (std::uint32_t k = 12; k <= 15; ++k) operations.insert(k);
    for (std::uint32_t k = 21; k <= 34; ++k) operations.insert(k);
    operations.insert(39);
    for (std::uint32_t k = 41; k <= 47; ++k) operations.insert(k);
    const std::set<std::uint32_t> extrusions{4, 6, 10, 11, 16, 17, 18, 19, 20, 35, 36, 37, 38, 40};
    for (std::uint32_t k = 0; k <= 54; ++k) {
        const FeatureKind kind{k};
        const bool known = k >= 1 && k <= 52;
        EXPECT_EQ(producesBodies(kind), known && !bodyless.contains(k)) << k;
        EXPECT_EQ(isBodyOperationKind(kind), operations.contains(k)) << k;
        EXPECT_EQ(isExtrusionFamilyKind(kind), extrusions.contains(k)) << k;
        EXPECT_EQ(isComponentKind(kind), k == 48 || k == 49) << k;
        if (!known) {
            EXPECT_EQ(recordAlternativeOfKind(kind), -1) << k;
            continue;
        }
        // Each kind's alternative holds a record of that kind and reads its header.
        const FeatureRecord record = recordOfKind(kind);
        EXPECT_EQ(static_cast<int>(record.index()), recordAlternativeOfKind(kind)) << k;
        EXPECT_EQ(record.kind(), kind);
        const bool carriesBodies =
            record.index() == 1 || record.index() == 3 || (record.index() >= 5 && record.index() <= 7);
        EXPECT_EQ(asBodyFeature(&record) != nullptr, carriesBodies) << k;
        if (carriesBodies) {
            EXPECT_EQ(&asBodyFeature(&record)->header, &record.header());
        }
    }
    EXPECT_EQ(asBodyFeature(static_cast<const FeatureRecord*>(nullptr)), nullptr);
}

// Converts to a sketch only by throwing, so that emplacing it leaves a record
// without an alternative, as an interrupted assignment does.
struct InterruptedSketch {
    operator SketchFeature() const { throw std::runtime_error("interrupted"); }  // NOLINT
};

FeatureRecord emptyRecord() {
    FeatureRecord record;
    try {
        record.value.emplace<SketchFeature>(InterruptedSketch{});
    } catch (const std::runtime_error&) {}
    return record;
}

TEST(FeatureRecordTest, HeaderOfAnEmptyRecordIsABadVariantAccess) {
    const FeatureRecord record = emptyRecord();
    ASSERT_TRUE(record.value.valueless_by_exception());
    EXPECT_THROW((void)record.header(), std::bad_variant_access);
    EXPECT_EQ(asBodyFeature(&record), nullptr);
    EXPECT_EQ(record, emptyRecord());
    EXPECT_NE(record, FeatureRecord{});
}

TEST(FeatureRecordTest, NewSketchDefaults) {
    const SketchFeature sketch;
    EXPECT_EQ(sketch.sketchKind, SketchKind::planar);
    EXPECT_TRUE(sketch.shown);
    EXPECT_EQ(sketch.support.index(), 0u);
    EXPECT_EQ(std::get<DatumSupport>(sketch.support).datum, EntityId());
    EXPECT_EQ(sketch.frame.origin(), geometry::Point3(0, 0, 0));
    EXPECT_EQ(sketch.frame.axis(), geometry::Direction3(0, 0, 1));
    EXPECT_EQ(sketch.frame.xDirection(), geometry::Direction3(1, 0, 0));
    EXPECT_EQ(sketch.frame.yDirection(), geometry::Direction3(0, 1, 0));
    EXPECT_FALSE(sketch.fallbackPlane);
    EXPECT_FALSE(sketch.unconfirmed);
    EXPECT_EQ(sketch.header.kind, FeatureKind::origin);
    EXPECT_EQ(sketch.header.identityRevision, 2);
}

TEST(FeatureRecordTest, UnfinishedResultsOnlyForBodyProducingKinds) {
    for (std::uint32_t k = 1; k <= 52; ++k) {
        FeatureRecord record = recordOfKind(FeatureKind{k});
        for (const std::uint8_t finishing : {0, 1, 2, 3}) {
            record.header().identityRevision = finishing;
            EXPECT_EQ(hasUnfinishedResults(record), producesBodies(FeatureKind{k}) && finishing <= 1)
                << k << " " << int{finishing};
        }
    }
}

TEST(FeatureRecordTest, ExtrusionKindFollowsFlagsAndPayloads) {
    const struct Case {
        const char* name;
        void (*edit)(ExtrusionParameters&);
        FeatureKind expected;
    } cases[] = {
        {"plain", [](ExtrusionParameters&) {}, FeatureKind::extrude},
        {"revolve", [](ExtrusionParameters& p) { p.revolve = RevolvePayload{}; }, FeatureKind::revolve},
        {"sweep over revolve",
         [](ExtrusionParameters& p) {
             p.revolve = RevolvePayload{};
             p.sweep = SweepPayload{};
         },
         FeatureKind::sweep},
        {"loft over sweep",
         [](ExtrusionParameters& p) {
             p.sweep = SweepPayload{};
             p.loft = LoftParameters{};
         },
         FeatureKind::loft},
        {"hole before rib",
         [](ExtrusionParameters& p) {
             p.hole = HoleCallout{};
             p.rib = RibParameters{};
         },
         FeatureKind::hole},
        {"rib",
         [](ExtrusionParameters& p) {
             p.rib = RibParameters{};
             p.loft = LoftParameters{};
         },
         FeatureKind::rib},
        {"split line", [](ExtrusionParameters& p) { p.splitLine = SplitLineParameters{}; }, FeatureKind::splitLine},
        {"emboss", [](ExtrusionParameters& p) { p.emboss = EmbossParameters{}; }, FeatureKind::emboss},
        {"sheet metal", [](ExtrusionParameters& p) { p.sheetMetal = SheetMetalParameters{}; },
         FeatureKind::sheetMetalBase},
        {"surface",
         [](ExtrusionParameters& p) {
             p.surface = true;
             p.hole = HoleCallout{};
         },
         FeatureKind::surfaceExtrude},
        {"surface revolve",
         [](ExtrusionParameters& p) {
             p.surface = true;
             p.revolve = RevolvePayload{};
         },
         FeatureKind::surfaceRevolve},
        {"surface sweep",
         [](ExtrusionParameters& p) {
             p.surface = true;
             p.sweep = SweepPayload{};
         },
         FeatureKind::surfaceSweep},
        {"surface loft",
         [](ExtrusionParameters& p) {
             p.surface = true;
             p.loft = LoftParameters{};
         },
         FeatureKind::surfaceLoft},
        {"fill over loft",
         [](ExtrusionParameters& p) {
             p.surface = p.fill = true;
             p.loft = LoftParameters{};
         },
         FeatureKind::fill},
        {"fill flag without surface", [](ExtrusionParameters& p) { p.fill = true; }, FeatureKind::extrude},
    };
    for (const Case& c : cases) {
        ExtrusionFeature feature;
        c.edit(feature.parameters);
        EXPECT_EQ(feature.kind(), c.expected) << c.name;
    }
}

TEST(FeatureRecordTest, SideExtents) {
    const struct Case {
        ExtrusionExtent extent, primary, opposite;
        bool primaryUpToFace, oppositeUpToFace, sideExtents;
    } cases[] = {
        {ExtrusionExtent::twoSided, ExtrusionExtent::upToFace, ExtrusionExtent::blind, true, false, true},
        {ExtrusionExtent::twoSided, ExtrusionExtent::blind, ExtrusionExtent::upToFace, false, true, true},
        {ExtrusionExtent::twoSided, ExtrusionExtent::blind, ExtrusionExtent::blind, false, false, false},
        {ExtrusionExtent::twoSided, ExtrusionExtent::throughAll, ExtrusionExtent::blind, false, false, true},
        {ExtrusionExtent::upToFace, ExtrusionExtent::blind, ExtrusionExtent::upToFace, true, false, false},
        {ExtrusionExtent::throughAll, ExtrusionExtent::upToFace, ExtrusionExtent::upToFace, false, false, false},
    };
    for (const Case& c : cases) {
        ExtrusionParameters p;
        p.extent = c.extent;
        p.primarySideExtent = c.primary;
        p.oppositeSideExtent = c.opposite;
        EXPECT_EQ(p.primaryUpToFace(), c.primaryUpToFace);
        EXPECT_EQ(p.oppositeUpToFace(), c.oppositeUpToFace);
        EXPECT_EQ(p.usesSideExtents(), c.sideExtents);
    }
}

std::vector<BodyId> inputsOf(const FeatureRecord& record) { return featureInputBodies(&record); }

TEST(FeatureRecordTest, InputBodiesByPayload) {
    const BodyId a(5, 1), b(5, 2), c(5, 3);
    ExtrusionFeature extrude;
    extrude.parameters.targets = {c, a, c};
    extrude.parameters.combineBody = b;
    EXPECT_EQ(inputsOf(FeatureRecord(extrude)), (std::vector<BodyId>{a, b, c}));  // sorted, each once

    BodyBooleanFeature boolean;
    boolean.parameters.operation = 1;
    boolean.parameters.base = c;
    boolean.parameters.tools = {b, a};
    EXPECT_EQ(inputsOf(FeatureRecord(boolean)), (std::vector<BodyId>{c, a, b}));  // Subtract: base first
    boolean.parameters.operation = 0;
    EXPECT_EQ(inputsOf(FeatureRecord(boolean)), (std::vector<BodyId>{a, b, c}));

    EdgeFinishFeature finish;
    finish.parameters.body = b;
    EXPECT_EQ(inputsOf(FeatureRecord(finish)), std::vector<BodyId>{b});

    DeleteBodiesFeature deletion;
    deletion.parameters.sources = {b, a};
    EXPECT_EQ(inputsOf(FeatureRecord(deletion)), (std::vector<BodyId>{b, a}));

    for (std::uint32_t k : {12u, 13u, 14u, 21u, 22u, 25u, 29u, 30u, 39u, 40u, 47u}) {
        BodyInstanceFeature instance;
        instance.header.kind = FeatureKind{k};
        instance.parameters.sources = {a};
        const bool consumes = (k >= 22 && k <= 24) || k == 29 || k == 39 || k == 47;
        EXPECT_EQ(inputsOf(FeatureRecord(instance)), consumes ? std::vector<BodyId>{a} : std::vector<BodyId>{}) << k;
    }
    SaveBodiesFeature save;
    save.parameters.sources = {a};
    EXPECT_TRUE(inputsOf(FeatureRecord(save)).empty());
    EXPECT_TRUE(featureInputBodies(nullptr).empty());
}

TEST(FeatureRecordTest, BooleanInputsAreCheckedAndSorted) {
    const BodyId a(5, 1), b(5, 2), c(5, 3);
    const auto failure = [](const BodyBooleanParameters& p) -> std::string {
        try {
            (void)p.sortedInputs();
        } catch (const std::invalid_argument& e) {
            return e.what();
        }
        return "no failure";
    };
    EXPECT_EQ(failure({3, b, {a}}), "boolean_operation_invalid");
    EXPECT_EQ(failure({3, BodyId(), {}}), "boolean_operation_invalid");  // before the bodies
    EXPECT_EQ(failure({0, BodyId(0, 2), {a}}),
              "boolean_inputs_required: select a base and between one and 31 tool bodies");
    EXPECT_EQ(failure({0, b, {}}), "boolean_inputs_required: select a base and between one and 31 tool bodies");
    EXPECT_EQ(failure({0, b, {b}}), "boolean_inputs_invalid: each selected body must be distinct");
    EXPECT_EQ(failure({0, b, {a, BodyId(5, 0)}}), "boolean_inputs_invalid: each selected body must be distinct");
    std::vector<BodyId> tools;
    for (std::uint64_t v = 10; v < 41; ++v) tools.push_back(BodyId(5, v));
    EXPECT_EQ(failure({0, a, tools}), "no failure");
    tools.push_back(BodyId(5, 41));
    EXPECT_EQ(failure({0, a, tools}), "boolean_inputs_required: select a base and between one and 31 tool bodies");
    // Unsigned order of the value word.
    const BodyId high(5, std::uint64_t{1} << 63);
    EXPECT_EQ((BodyBooleanParameters{2, high, {a}}.sortedInputs()), (std::vector<BodyId>{a, high}));
}

TEST(FeatureRecordTest, RelationPredicates) {
    for (std::uint8_t k = 0; k < 20; ++k) {
        EXPECT_EQ(isExternalMemberKind(k), k >= 5 && k <= 12) << int{k};
        for (std::size_t members = 1; members <= 3; ++members) {
            const bool expected = (k >= 11 && k <= 14) || ((k == 7 || k == 8) && members == 2);
            EXPECT_EQ(relationNeedsSchema21(k, members), expected) << int{k} << " " << members;
        }
    }
    EXPECT_EQ(wordDifference(3, 10) + 1, 8u);
}

TEST(DocumentKindTest, FirstFeatureBeyondTheOriginDecides) {
    const auto stateOf = [](std::initializer_list<std::uint32_t> kinds) {
        DocumentState state;
        for (std::uint32_t k : kinds) state.features.push_back(recordOfKind(FeatureKind{k}));
        return state;
    };
    EXPECT_EQ(documentKind(stateOf({})), DocumentKind::none);
    EXPECT_EQ(documentKind(stateOf({1})), DocumentKind::none);
    EXPECT_EQ(documentKind(stateOf({1, 48, 3, 4})), DocumentKind::assembly);
    EXPECT_EQ(documentKind(stateOf({1, 3, 48})), DocumentKind::part);
    EXPECT_EQ(documentKind(stateOf({1, 1, 52})), DocumentKind::drawing);
    EXPECT_EQ(documentKind(stateOf({49})), DocumentKind::assembly);
}

TEST(DocumentKindTest, FeatureKindFit) {
    for (std::uint32_t k = 1; k <= 52; ++k) {
        const FeatureKind kind{k};
        const bool origin = k == 1;
        EXPECT_EQ(featureKindFitsDocument(DocumentKind::none, kind), k != 51 && k != 52) << k;
        EXPECT_EQ(featureKindFitsDocument(DocumentKind::part, kind), k < 48) << k;
        EXPECT_EQ(featureKindFitsDocument(DocumentKind::assembly, kind), origin || k == 48 || k == 49) << k;
        EXPECT_EQ(featureKindFitsDocument(DocumentKind::drawing, kind), origin || k >= 50) << k;
        EXPECT_EQ(featureKindFitsDocument(DocumentKind{4}, kind), origin) << k;
    }
}

TEST(ResultImageTest, TwoResultsCompareByGeometryAndSourceAlone) {
    const auto box = topology::testing::makeBox(7, 2, 3, 4);
    ExtrusionFeature a;
    a.header.id = FeatureId(5, 1);
    a.header.kind = FeatureKind::extrude;
    a.header.name = "Extrude 1";
    a.sourceName = "";
    a.brep = box.brep;
    a.bodies = {BodyId(5, 9)};
    ExtrusionFeature b = a;
    b.header.id = FeatureId(5, 2);
    b.header.name = "Boss";
    b.header.movable = false;
    b.header.evaluatorVersion = 7;
    b.bodies = {BodyId(5, 10), BodyId(5, 11)};
    b.parameters.depth = 30.0;  // parameters are no part of the result image
    const std::vector<std::uint8_t> image = encodedResultImage(a);
    ASSERT_FALSE(image.empty());
    EXPECT_EQ(encodedResultImage(b), image);

    ExtrusionFeature other = a;
    other.brep = topology::testing::makeBox(7, 2, 3, 5).brep;
    EXPECT_NE(encodedResultImage(other), image);
    other = a;
    other.uncertainty = 1e-7;
    EXPECT_NE(encodedResultImage(other), image);
    other.brep.reset();
    EXPECT_TRUE(encodedResultImage(other).empty());
}

TEST(FeatureUpgradePlanTest, CountsTheEntriesThatWillUpgrade) {
    FeatureUpgradePlan plan;
    EXPECT_EQ(plan.upgradeCount(), 0u);
    plan.entries = {{FeatureId(5, 1), true}, {FeatureId(5, 2), false}, {FeatureId(5, 3), true}};
    EXPECT_EQ(plan.upgradeCount(), 2u);
}

}  // namespace
}  // namespace morvi::document
