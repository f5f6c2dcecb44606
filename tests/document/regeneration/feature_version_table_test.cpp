// The feature version table against its own invariants, its gates against the
// table over every tuple up to 8/40/13, and the version a new extrusion-family
// feature takes.

#include "document/regeneration/feature_version_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <stdexcept>
#include <tuple>

#include "document/features/extrusion_parameters.h"
#include "document/regeneration/feature_version_gates.h"

namespace morvi::document {
namespace {

using VersionKey = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>;

VersionKey keyOf(const FeatureVersion& v) { return {v.parameterSchema, v.evaluator, v.topologyNaming}; }

TEST(FeatureVersionTable, HoldsOneCurrentRowPerKindAndNoRepeats) {
    const auto table = featureVersionTable();
    EXPECT_EQ(table.size(), 263u);
    std::map<std::uint32_t, int> currentRows;
    std::set<std::pair<std::uint32_t, VersionKey>> seen;
    int variants = 0;
    int migrated = 0;
    for (const FeatureVersionRecord& row : table) {
        EXPECT_TRUE(seen.insert({kindNumber(row.kind), keyOf(row.version)}).second)
            << kindNumber(row.kind) << " " << featureVersionText(row.version);
        currentRows[kindNumber(row.kind)] += row.status == FeatureVersionStatus::current ? 1 : 0;
        EXPECT_EQ(row.successor.has_value(), row.status == FeatureVersionStatus::migrated);
        if (row.variant) {
            ++variants;
            EXPECT_EQ(row.status, FeatureVersionStatus::supported);
        }
        if (row.status == FeatureVersionStatus::migrated) {
            ++migrated;
            EXPECT_EQ(row.kind, FeatureKind::extrude);
        }
        EXPECT_FALSE(row.description.empty());
    }
    EXPECT_EQ(currentRows.size(), 52u);
    for (std::uint32_t kind = 1; kind <= 52; ++kind) EXPECT_EQ(currentRows[kind], 1) << kind;
    EXPECT_EQ(variants, 13);
    EXPECT_EQ(migrated, 7);
}

TEST(FeatureVersionTable, MigratedExtrudesFormOneChainEndingOnASupportedRow) {
    FeatureVersion version{2, 2, 1};
    int steps = 0;
    const FeatureVersionRecord* row = findFeatureVersion(FeatureKind::extrude, version);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->successor, (FeatureVersion{2, 3, 2}));
    while (row->status == FeatureVersionStatus::migrated) {
        version = *row->successor;
        row = findFeatureVersion(FeatureKind::extrude, version);
        ASSERT_NE(row, nullptr) << featureVersionText(version);
        ++steps;
    }
    EXPECT_EQ(steps, 7);
    EXPECT_EQ(version, (FeatureVersion{2, 9, 8}));
    EXPECT_EQ(row->status, FeatureVersionStatus::supported);
}

TEST(FeatureVersionTable, LookupsAnswerPerKind) {
    EXPECT_EQ(currentFeatureVersion(FeatureKind::extrude).version, (FeatureVersion{4, 32, 12}));
    EXPECT_EQ(currentFeatureVersion(FeatureKind::fillet).version, (FeatureVersion{2, 15, 1}));
    EXPECT_TRUE(findFeatureVersion(FeatureKind::fillet, {3, 15, 1})->variant);
    EXPECT_EQ(currentFeatureVersion(FeatureKind::origin).version, (FeatureVersion{1, 0, 0}));
    EXPECT_EQ(currentFeatureVersion(FeatureKind::hole).version, (FeatureVersion{1, 1, 1}));
    EXPECT_EQ(currentFeatureVersion(FeatureKind::sketch).recordSchema, 18);
    EXPECT_EQ(findFeatureVersion(FeatureKind::sketch, {11, 1, 1})->recordSchema, 12);
    EXPECT_EQ(findFeatureVersion(FeatureKind::extrude, {4, 22, 11}), nullptr);
    // A version of another kind is no version of this one.
    EXPECT_EQ(findFeatureVersion(FeatureKind::chamfer, {2, 15, 1}), nullptr);
    EXPECT_NO_THROW(requireFeatureVersion(FeatureKind::importedBrep, {1, 0, 3}));
    try {
        requireFeatureVersion(FeatureKind::extrude, {4, 22, 11});
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Unsupported feature version combination");
    }
    try {
        (void)currentFeatureVersion(static_cast<FeatureKind>(53));
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Feature kind has no current version record");
    }
    EXPECT_TRUE(isUpToDateFeatureVersion(FeatureKind::sweep, {3, 5, 1}));
    EXPECT_FALSE(isUpToDateFeatureVersion(FeatureKind::sweep, {1, 6, 1}));
    EXPECT_EQ(featureVersionText({3, 15, 1}), "3/15/1");
}

// Each gate accepts exactly the extrude rows of its parameter schema.
TEST(FeatureVersionGates, AcceptExactlyTheirSchemasExtrudeRows) {
    const struct {
        std::uint16_t schema;
        bool (*gate)(const FeatureVersion&) noexcept;
    } gates[] = {{4, isPlainRegionExtrudeVersion},
                 {5, isTaperedRegionExtrudeVersion},
                 {6, isOffsetRegionExtrudeVersion},
                 {7, isTwoSidedRegionExtrudeVersion}};
    int accepted = 0;
    int regionRows = 0;
    for (const FeatureVersionRecord& row : featureVersionTable())
        regionRows +=
            row.kind == FeatureKind::extrude && row.version.parameterSchema >= 4 && row.version.parameterSchema <= 7;
    for (std::uint16_t schema = 0; schema <= 8; ++schema) {
        for (std::uint16_t evaluator = 0; evaluator <= 40; ++evaluator) {
            for (std::uint16_t naming = 0; naming <= 13; ++naming) {
                const FeatureVersion v{schema, evaluator, naming};
                const bool inTable = findFeatureVersion(FeatureKind::extrude, v) != nullptr;
                bool any = false;
                for (const auto& g : gates) {
                    const bool expected = inTable && schema == g.schema;
                    EXPECT_EQ(g.gate(v), expected) << featureVersionText(v);
                    any = any || expected;
                }
                EXPECT_EQ(isRegionExtrudeVersion(v), any) << featureVersionText(v);
                accepted += any ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(accepted, regionRows);
    EXPECT_EQ(regionRows, 38);
    EXPECT_FALSE(isPlainRegionExtrudeVersion({4, 22, 11}));
    EXPECT_TRUE(isTaperedRegionExtrudeVersion({5, 22, 11}));
    EXPECT_FALSE(isRegionExtrudeVersion({3, 20, 11}));
    EXPECT_TRUE(isRegionExtrudeVersion({7, 31, 12}));
    EXPECT_FALSE(isTwoSidedRegionExtrudeVersion({7, 30, 12}));
}

TEST(FeatureVersionGates, NewExtrusionFamilyFeaturesTakeTheirVariantRows) {
    struct Case {
        const char* name;
        void (*set)(ExtrusionParameters&);
        FeatureVersion expected;
    };
    const Case cases[] = {
        {"single profile", [](ExtrusionParameters&) {}, {3, 20, 11}},
        {"regions", [](ExtrusionParameters& p) { p.regionKeys = {"r"}; }, {4, 32, 12}},
        {"taper", [](ExtrusionParameters& p) { p.taper = 3; }, {5, 32, 12}},
        {"NaN taper", [](ExtrusionParameters& p) { p.taper = std::numeric_limits<double>::quiet_NaN(); }, {5, 32, 12}},
        {"offset over taper", [](ExtrusionParameters& p) { p.taper = 3, p.startOffset = -1; }, {6, 32, 12}},
        {"two-sided blind stays", [](ExtrusionParameters& p) { p.extent = ExtrusionExtent::twoSided; }, {3, 20, 11}},
        {"two-sided through all",
         [](ExtrusionParameters& p) {
             p.extent = ExtrusionExtent::twoSided, p.oppositeSideExtent = ExtrusionExtent::throughAll;
             p.startOffset = 2;
         },
         {7, 32, 12}},
        {"revolve", [](ExtrusionParameters& p) { p.revolve.emplace(); }, {2, 25, 5}},
        {"sweep", [](ExtrusionParameters& p) { p.sweep.emplace(); }, {1, 7, 1}},
        {"sweep from the other end", [](ExtrusionParameters& p) { p.sweep.emplace().pathStart = 2; }, {2, 7, 1}},
        {"twisted sweep",
         [](ExtrusionParameters& p) { p.sweep.emplace().twist = 5, p.sweep->pathStart = 2; },
         {3, 5, 1}},
        {"guided sweep",
         [](ExtrusionParameters& p) { p.sweep.emplace().guide.feature = FeatureId(1, 2), p.sweep->twist = 5; },
         {4, 5, 1}},
        {"surface sweep from the other end",
         [](ExtrusionParameters& p) { p.surface = true, p.sweep.emplace().pathStart = 2; },
         {2, 4, 1}},
        {"loft", [](ExtrusionParameters& p) { p.loft.emplace(); }, {2, 7, 1}},
        {"guided loft", [](ExtrusionParameters& p) { p.loft.emplace().guides.push_back({}); }, {3, 7, 1}},
        {"loft of chosen curves",
         [](ExtrusionParameters& p) { p.loft.emplace().chain = true, p.loft->guides.push_back({}); },
         {4, 7, 1}},
        {"guided surface loft",
         [](ExtrusionParameters& p) { p.surface = true, p.loft.emplace().guides.push_back({}); },
         {3, 4, 1}},
        {"hole", [](ExtrusionParameters& p) { p.hole = HoleCallout::forStandard(HoleStandard::isoMetric); }, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        ExtrusionParameters p;
        c.set(p);
        EXPECT_EQ(extrusionFeatureVersion(p), c.expected) << c.name;
        EXPECT_NE(findFeatureVersion(extrusionKindOf(p), c.expected), nullptr) << c.name;
    }
}

}  // namespace
}  // namespace morvi::document
