#include "document/surface_operations/surface_tool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "document/features/body_operation_features.h"
#include "document/profiles/sketch_chains.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/surface_cut.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {
namespace surface_tool_test {

using document::testing::failureText;
using geometry::Direction3;
using geometry::Point3;

constexpr std::uint64_t kNamespace = 6100;
const geometry::GeometryTolerance kTolerance{};

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
};

std::array<Range, 3> vertexRanges(const Brep& brep) {
    std::array<Range, 3> ranges;
    for (const Vertex& vertex : brep.storage.vertices) {
        const double c[3] = {vertex.position.x(), vertex.position.y(), vertex.position.z()};
        for (int i = 0; i < 3; ++i) {
            ranges[i].low = std::min(ranges[i].low, c[i]);
            ranges[i].high = std::max(ranges[i].high, c[i]);
        }
    }
    return ranges;
}

// The block [0, 4] x [0, 3] x [0, 2] as the source of a trim or split.
struct ToolFixture {
    document::testing::ScopedFakeServices services;
    document::testing::StateBuilder builder;
    testing::PlanarSolid block = testing::makeBlock(77, 0, 0, 0, 4, 3, 2);
    SolidUnionOperand source = testing::operandOf(block, 31);
    document::EntityId datum{document::testing::documentNamespace, 950};

    ToolFixture() {
        services.setup.datumPlacements.emplace(
            datum, geometry::AxisPlacement3(Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(1, 0, 0)));
    }

    SolidUnionOperand tool(const document::BodyOperationParameters& parameters, std::uint64_t position) const {
        return buildSurfaceTool(builder.state, parameters, source, position, kNamespace, kTolerance);
    }
    std::uint64_t everything() const { return builder.state.features.size(); }
};

TEST(SurfaceToolTest, MarginIsAQuarterOfTheExtentAndAMillimetre) {
    const std::vector<std::pair<geometry::ParameterDomain, double>> cases{
        {{0.0, 0.5}, 1.2617}, {{-3.0, 7.0}, 3.617}, {{2.0, 3.0}, 1.2617}};
    for (const auto& [extent, margin] : cases) EXPECT_DOUBLE_EQ(surfaceToolMargin(extent), margin);
}

TEST(SurfaceToolTest, APlaneToolCoversTheSourceAndSplitsItInTwo) {
    ToolFixture fixture;
    document::BodyOperationParameters parameters;
    parameters.toolPlane = fixture.datum;
    // A sketch that does not exist: the plane wins, so it is never looked at.
    parameters.toolSketch = document::FeatureId(document::testing::documentNamespace, 999);
    const SolidUnionOperand tool = fixture.tool(parameters, fixture.everything());

    EXPECT_EQ(tool.identity, (IdentityWords{1, (std::uint64_t{1} << 47) - 1}));
    ASSERT_TRUE(tool.brep);
    const Brep& sheet = *tool.brep;
    EXPECT_TRUE(validateBrep(sheet, BrepValidationPolicy{}).valid);
    ASSERT_EQ(sheet.storage.bodies.size(), 1u);
    EXPECT_FALSE(sheet.storage.bodies[0].solid);
    EXPECT_EQ(tool.body, sheet.storage.bodies[0].id);
    ASSERT_EQ(sheet.storage.faces.size(), 1u);
    const double mx = 4 * 0.2617 + 1;
    const double my = 3 * 0.2617 + 1;
    const auto ranges = vertexRanges(sheet);
    EXPECT_NEAR(ranges[0].low, -mx, 1e-12);
    EXPECT_NEAR(ranges[0].high, 4 + mx, 1e-12);
    EXPECT_NEAR(ranges[1].low, -my, 1e-12);
    EXPECT_NEAR(ranges[1].high, 3 + my, 1e-12);
    EXPECT_EQ(ranges[2].low, 1.0);
    EXPECT_EQ(ranges[2].high, 1.0);
    EXPECT_NEAR(testing::surfaceArea(sheet), (4 + 2 * mx) * (3 + 2 * my), 1e-9);

    const SurfaceOperationResult split =
        splitBodyBySurface(fixture.source, tool, SheetKeep::both, kNamespace + 1, {}, {}, false, false);
    ASSERT_TRUE(split.brep) << split.code << ": " << split.message;
    EXPECT_EQ(split.brep->storage.bodies.size(), 2u);
    EXPECT_NEAR(testing::planarBrepVolume(*split.brep), 24.0, 1e-9);
}

TEST(SurfaceToolTest, ASketchToolIsItsChainExtrudedThroughTheSource) {
    ToolFixture fixture;
    // The builder's sketch: one line from (0, 0) to (10, 0) on the XY plane.
    const document::FeatureId sketch = fixture.builder.addSketch();
    document::BodyOperationParameters parameters;
    parameters.toolSketch = sketch;
    const SolidUnionOperand tool = fixture.tool(parameters, fixture.everything());
    ASSERT_TRUE(tool.brep);
    EXPECT_TRUE(validateBrep(*tool.brep, BrepValidationPolicy{}).valid);
    EXPECT_FALSE(tool.brep->storage.bodies.front().solid);
    EXPECT_EQ(tool.identity.value, surfaceToolOperandValue);
    // The block spans [0, 2] along the sketch normal: margin 1.5234 each way.
    const auto ranges = vertexRanges(*tool.brep);
    EXPECT_NEAR(ranges[2].low, -1.5234, 1e-12);
    EXPECT_NEAR(ranges[2].high, 3.5234, 1e-12);
    EXPECT_NEAR(ranges[0].low, 0.0, 1e-12);
    EXPECT_NEAR(ranges[0].high, 10.0, 1e-12);
}

TEST(SurfaceToolTest, RefusesToolsItCannotMake) {
    ToolFixture fixture;
    const document::FeatureId early = fixture.builder.addSketch();
    const std::uint64_t beforeLate = fixture.everything();
    const document::FeatureId late = fixture.builder.addSketch();
    const document::FeatureId twoChains = fixture.builder.addSketch();
    fixture.builder.sketch(twoChains).entities.push_back(
        document::SketchLineEntity{document::SketchEntityId(document::testing::documentNamespace, 7000), {0, 5}, {10, 5}});
    const document::FeatureId spatial = fixture.builder.addSketch();
    fixture.builder.sketch(spatial).sketchKind = document::SketchKind::spatial;
    const document::FeatureId suppressed = fixture.builder.addSketch();
    fixture.builder.state.retainedSuppressions[suppressed] = {};

    auto refusal = [&](auto set, std::uint64_t position) {
        document::BodyOperationParameters parameters;
        set(parameters);
        return failureText([&] { (void)fixture.tool(parameters, position); });
    };
    auto sketchTool = [](document::FeatureId id) { return [id](auto& p) { p.toolSketch = id; }; };
    const std::string missing = "surface_tool_missing: the tool sketch is unavailable before this feature";
    EXPECT_EQ(refusal(sketchTool(early), beforeLate), "ok");
    EXPECT_EQ(refusal(sketchTool(late), beforeLate), missing);
    EXPECT_EQ(refusal(sketchTool(suppressed), fixture.everything()), missing);
    EXPECT_EQ(refusal(sketchTool({}), fixture.everything()), missing);
    EXPECT_EQ(refusal(sketchTool(spatial), fixture.everything()),
              "surface_tool_invalid: the tool sketch must be a 2D sketch");
    EXPECT_EQ(refusal(sketchTool(twoChains), fixture.everything()),
              "surface_tool_invalid: the tool sketch must hold one chain of curves");
    EXPECT_EQ(refusal([](auto& p) { p.toolPlane = document::EntityId(5, 4242); }, fixture.everything()),
              "surface_tool_missing: Sketch datum support is missing");
}

}  // namespace surface_tool_test
}  // namespace morvi::topology
