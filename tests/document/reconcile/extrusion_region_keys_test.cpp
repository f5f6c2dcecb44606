#include "document/reconcile/extrusion_region_keys.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "document/state/document_state.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using geometry::ParameterPoint2;
using testing::StateBuilder;
using Keys = std::vector<std::string>;

SketchRegion rectangle(const char* key, double u0, double v0, double u1, double v1) {
    SketchRegion region;
    region.key = key;
    region.outer.polygon = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    return region;
}

// A profile sketch, and an Extrude of it whose keys the passes keep; each
// sketch version differs in its line's end and has its own regions.
class RegionKeysTest : public ::testing::Test {
protected:
    RegionKeysTest() {
        sketch = b.addSketch();
        extrude = b.addExtrude(sketch);
        setVersion(0, {rectangle("A", 0, 0, 10, 10), rectangle("B", 10, 0, 20, 10)});
        keys() = {"A"};
        baseline = b.state;
    }

    void setVersion(int version, std::vector<SketchRegion> regions) {
        std::get<SketchLineEntity>(b.sketch(sketch).entities.front()).end = ParameterPoint2(10.0 + version, 0);
        SketchRegionResult result;
        result.regions = std::move(regions);
        services.setup.regions.push_back({b.sketch(sketch), std::move(result)});
    }

    Keys& keys() { return b.extrusion(extrude).parameters.regionKeys; }

    void remap() {
        remapExtrusionRegionKeys(b.state, extrude, std::array<const DocumentState*, 2>{&baseline, nullptr});
    }
    void extend() { extendExtrudeRegions(b.state, extrude, std::array<const DocumentState*, 2>{&baseline, nullptr}); }

    testing::ScopedFakeServices services;
    StateBuilder b;
    FeatureId sketch;
    FeatureId extrude;
    DocumentState baseline;
};

TEST_F(RegionKeysTest, ALostKeyTakesTheOneRegionHoldingItsArea) {
    setVersion(1, {rectangle("A2", 0, 0, 12, 10), rectangle("B", 12, 0, 20, 10)});
    remap();
    EXPECT_EQ(keys(), Keys{"A2"});
}

TEST_F(RegionKeysTest, ASplitRegionKeepsTheOldKeys) {
    setVersion(1, {rectangle("L", 0, 0, 5, 10), rectangle("R", 5, 0, 10, 10), rectangle("B", 10, 0, 20, 10)});
    remap();
    EXPECT_EQ(keys(), Keys{"A"});
}

TEST_F(RegionKeysTest, MergedKeysAreSortedAndUnique) {
    keys() = {"B", "A"};
    baseline = b.state;
    setVersion(1, {rectangle("B", 0, 0, 20, 10)});
    remap();
    EXPECT_EQ(keys(), Keys{"B"});
}

TEST_F(RegionKeysTest, NothingChangesWithoutAnOldVersionOrWhenRegionsFail) {
    // Keys all present: nothing to do, not even sorting.
    keys() = {"B", "A"};
    setVersion(1, {rectangle("A", 0, 0, 10, 10), rectangle("B", 10, 0, 20, 10)});
    remap();
    EXPECT_EQ(keys(), (Keys{"B", "A"}));

    // A lost key the old version never had.
    keys() = {"Z"};
    remap();
    EXPECT_EQ(keys(), Keys{"Z"});

    // The current version cannot be arranged.
    keys() = {"A"};
    std::get<SketchLineEntity>(b.sketch(sketch).entities.front()).end = ParameterPoint2(99, 0);
    remap();
    EXPECT_EQ(keys(), Keys{"A"});

    // No candidate state, or one whose sketch equals the current one.
    setVersion(2, {rectangle("A2", 0, 0, 12, 10)});
    remapExtrusionRegionKeys(b.state, extrude, std::array<const DocumentState*, 2>{nullptr, nullptr});
    EXPECT_EQ(keys(), Keys{"A"});
    const DocumentState same = b.state;
    remapExtrusionRegionKeys(b.state, extrude, std::array<const DocumentState*, 2>{&same, nullptr});
    EXPECT_EQ(keys(), Keys{"A"});
    // The committed head serves as well as the baseline.
    remapExtrusionRegionKeys(b.state, extrude, std::array<const DocumentState*, 2>{nullptr, &baseline});
    EXPECT_EQ(keys(), Keys{"A2"});
}

TEST_F(RegionKeysTest, ANewBodyExtrudeTakesOnlyNewAreaThatJoinsItsGroups) {
    // N touches A; F stands apart; B was there before.
    setVersion(1, {rectangle("A", 0, 0, 10, 10), rectangle("B", 10, 0, 20, 10), rectangle("N", 0, 10, 10, 20),
                   rectangle("F", 30, 0, 40, 10)});
    extend();
    EXPECT_EQ(keys(), (Keys{"A", "N"}));
}

TEST_F(RegionKeysTest, AnExtrudeIntoTargetsTakesEveryNewArea) {
    b.extrusion(extrude).parameters.targets = {BodyId(testing::documentNamespace, 600)};
    setVersion(1, {rectangle("A", 0, 0, 10, 10), rectangle("B", 10, 0, 20, 10), rectangle("N", 0, 10, 10, 20),
                   rectangle("F", 30, 0, 40, 10)});
    extend();
    EXPECT_EQ(keys(), (Keys{"A", "F", "N"}));
}

TEST_F(RegionKeysTest, OnlyExtrudesGrow) {
    b.extrusion(extrude).header.kind = FeatureKind::revolve;
    setVersion(1, {rectangle("A", 0, 0, 10, 10), rectangle("N", 0, 10, 10, 20)});
    extend();
    EXPECT_EQ(keys(), Keys{"A"});
    // Nothing new: the keys stay as they are.
    b.extrusion(extrude).header.kind = FeatureKind::extrude;
    setVersion(2, {rectangle("B", 10, 0, 20, 10), rectangle("A", 0, 0, 10, 10)});
    extend();
    EXPECT_EQ(keys(), Keys{"A"});
}

}  // namespace
}  // namespace morvi::document
