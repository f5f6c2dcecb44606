// The builder context: its indexes in millimetres and placed, the sweeps'
// cancellation count, the reference helpers, and identifier hashing that a
// file cannot steer.

#include "step/ap242/ap242_brep_builder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "step/ap242/ap242_instance_id_hash.h"
#include "tests/step/support/ap242_builder_context.h"
#include "tests/step/support/fnv1a_instance_hash.h"

namespace morvi::application {
namespace {

using step::test::builderContext;

void expectPoint(const geometry::Point3& p, double x, double y, double z) {
    EXPECT_NEAR(p.x(), x, 1e-12);
    EXPECT_NEAR(p.y(), y, 1e-12);
    EXPECT_NEAR(p.z(), z, 1e-12);
}

TEST(Ap242BrepBuilderTest, IndexesPointsInMillimetresAndDirectionsUnscaled) {
    const auto built = builderContext(
        "#1=CARTESIAN_POINT('',(1.,2.,3.));\n#2=DIRECTION('',(0.,0.,2.));\n#3=CARTESIAN_POINT('',(1.,2.));\n"
        "#4=DIRECTION('',(1.,0.,0.));\n#5=AXIS2_PLACEMENT_3D('',#1,#2,#4);\n#6=AXIS2_PLACEMENT_3D('',#1,#2,$);\n"
        "#7=(CARTESIAN_POINT((4.,5.,6.))GEOMETRIC_REPRESENTATION_ITEM()REPRESENTATION_ITEM(''));\n"
        "#8=AXIS2_PLACEMENT_3D('',#3,#2,#4);\n#9=AXIS2_PLACEMENT_3D('',#1,#2);\n",
        1000.0, 1.0);
    const Ap242BrepBuilder& context = *built.context;
    EXPECT_EQ(context.lengthFactor, 1000.0);
    ASSERT_EQ(context.pointIndex.size(), 2u);
    expectPoint(context.pointIndex.at(1), 1000.0, 2000.0, 3000.0);
    expectPoint(context.pointIndex.at(7), 4000.0, 5000.0, 6000.0);  // a complex instance is a point too
    EXPECT_FALSE(context.pointIndex.contains(3));                   // two coordinates
    EXPECT_EQ(context.directionIndex.at(2), geometry::Direction3(0.0, 0.0, 1.0));
    // Only the placement whose three parts are indexed.
    ASSERT_EQ(context.placementIndex.size(), 1u);
    expectPoint(context.placementIndex.at(5).origin(), 1000.0, 2000.0, 3000.0);
    EXPECT_TRUE(context.diagnostics.empty());
}

TEST(Ap242BrepBuilderTest, PlacesPointsAndTurnsDirections) {
    // A quarter turn about z, then 10 along x.
    const geometry::Transform3 placement =
        geometry::Transform3::fromMatrix({0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const auto built = builderContext(
        "#1=CARTESIAN_POINT('',(1.,0.,0.));\n#2=DIRECTION('',(1.,0.,0.));\n"
        "#3=DIRECTION('',(0.,0.,1.));\n#4=AXIS2_PLACEMENT_3D('',#1,#3,#2);\n",
        25.4, 1.0, placement);
    expectPoint(built.context->pointIndex.at(1), 10.0, 25.4, 0.0);
    const geometry::Direction3& turned = built.context->directionIndex.at(2);
    EXPECT_NEAR(turned.x(), 0.0, 1e-15);
    EXPECT_NEAR(turned.y(), 1.0, 1e-15);
    const geometry::AxisPlacement3& frame = built.context->placementIndex.at(4);
    EXPECT_NEAR(frame.xDirection().y(), 1.0, 1e-15);
    EXPECT_NEAR(frame.yDirection().x(), -1.0, 1e-15);
}

TEST(Ap242BrepBuilderTest, ThrowsOnDegenerateDirectionsAndPlacements) {
    EXPECT_THROW((void)builderContext("#1=DIRECTION('',(0.,0.,0.));\n"), std::invalid_argument);
    EXPECT_THROW((void)builderContext("#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=DIRECTION('',(0.,0.,1.));\n"
                                      "#3=DIRECTION('',(0.,0.,-3.));\n#4=AXIS2_PLACEMENT_3D('',#1,#2,#3);\n"),
                 std::invalid_argument);
    try {
        (void)builderContext("#1=CARTESIAN_POINT('',(1.E10,0.,0.));\n", 1e300);
        ADD_FAILURE() << "an overflowing point was indexed";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "Geometry coordinates must be finite");
    }
}

std::string pointFileLines(int count) {
    std::string data;
    for (int i = 1; i <= count; ++i) data += "#" + std::to_string(i) + "=CARTESIAN_POINT('',(0.,0.,0.));\n";
    return data;
}

TEST(Ap242BrepBuilderTest, CountsBothSweepsTowardsTheSixtyFourthPoll) {
    int calls = 0;
    const auto uncancelled = builderContext(pointFileLines(31), 1.0, 1.0, {}, [&] {
        ++calls;
        return true;
    });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(uncancelled.context->instanceCounter, 62u);
    try {
        (void)builderContext(pointFileLines(32), 1.0, 1.0, {}, [] { return true; });
        ADD_FAILURE() << "not cancelled";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "AP242 topology construction was cancelled");
    }
    // Without a predicate nothing is counted.
    EXPECT_EQ(builderContext(pointFileLines(40)).context->instanceCounter, 0u);
}

TEST(Ap242BrepBuilderTest, ReadsReferenceListsAndLastReferences) {
    const auto built = builderContext(
        "#1=CARTESIAN_POINT('',(0.,0.,0.));\n#2=EDGE_LOOP('',(#1,#1));\n"
        "#3=EDGE_LOOP('',(#1,'x'));\n#4=EDGE_LOOP('',());\n#5=VERTEX_POINT('',#1);\n"
        "#6=VERTEX_POINT('');\n");
    const Ap242BrepBuilder& context = *built.context;
    const auto list = context.referenceList(built.instance(2).records[0]);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(list->size(), 2u);
    EXPECT_EQ((*list)[1]->id, 1u);
    EXPECT_FALSE(context.referenceList(built.instance(3).records[0]).has_value());
    EXPECT_TRUE(context.referenceList(built.instance(4).records[0])->empty());
    EXPECT_FALSE(context.referenceList(built.instance(5).records[0]).has_value());
    EXPECT_EQ(context.lastReference(built.instance(5).records[0])->id, 1u);
    EXPECT_EQ(context.lastReference(built.instance(6).records[0]), nullptr);
}

TEST(Ap242BrepBuilderTest, FailuresCarryEveryDiagnosticCollected) {
    const auto built = builderContext("#1=CARTESIAN_POINT('',(0.,0.,0.));\n");
    Ap242BrepBuilder& context = *built.context;
    context.addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "first", &built.instance(1));
    const Ap242ImportResult result = context.fail(Ap242DiagnosticCode::unsupportedEntity, "second", nullptr);
    EXPECT_FALSE(result.model.has_value());
    ASSERT_EQ(result.diagnostics.size(), 2u);
    EXPECT_EQ(result.diagnostics[0].instance, 1u);
    EXPECT_EQ(result.diagnostics[0].range, built.instance(1).range);
    EXPECT_EQ(result.diagnostics[0].section, 2u);
    EXPECT_EQ(result.diagnostics[1].code, Ap242DiagnosticCode::unsupportedEntity);
    EXPECT_EQ(result.diagnostics[1].range, step::noPart21Position);
    EXPECT_FALSE(result.diagnostics[1].instance.has_value());
    EXPECT_TRUE(context.takeFailure().diagnostics.empty());
}

TEST(Ap242BrepBuilderTest, IdentifiersChosenToCollideDoNotShareABucket) {
    // Identifiers whose FNV-1a hashes agree in their low 12 bits: in a table
    // of power-of-two buckets they would all fall into a few buckets.
    std::vector<std::uint64_t> ids;
    for (std::uint64_t candidate = 1; ids.size() < 3000; ++candidate)
        if ((step::test::fnv1aOfInstanceId(candidate) & 0xfffU) == 0) ids.push_back(candidate);
    Ap242InstanceMap<std::uint64_t> map;
    for (const std::uint64_t id : ids) map.emplace(id, id);
    std::size_t largest = 0;
    for (std::size_t b = 0; b < map.bucket_count(); ++b) largest = std::max(largest, map.bucket_size(b));
    EXPECT_LE(largest, 12u);
    for (const std::uint64_t id : ids) EXPECT_EQ(map.at(id), id);
}

}  // namespace
}  // namespace morvi::application
