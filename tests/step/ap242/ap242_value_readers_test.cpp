// The shared readers of numbers, Booleans, records, lists and references.

#include "step/ap242/ap242_value_readers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "step/part21/part21_graph.h"
#include "tests/step/support/part21_text.h"
#include "topology/brep/brep_ids.h"

namespace morvi::application {
namespace {

using step::Part21Value;
using step::test::none;

const Part21Value& parameter(const step::Part21Graph& graph, std::uint64_t id, std::size_t index) {
    return graph.find(id)->records[0].parameters[index];
}

TEST(Ap242ValueReadersTest, ReadsNumbersAndBooleans) {
    const step::Part21Graph graph =
        step::test::parsedGraph(step::test::minimalPart21File("#1=V(2.5,-3,A(B(7)),#1,'x',.T.,.F.,.U.,$,C('y'));\n"));
    const auto number = [&](std::size_t i) { return numericValue(parameter(graph, 1, i)); };
    EXPECT_EQ(number(0), 2.5);
    EXPECT_EQ(number(1), -3.0);
    EXPECT_EQ(number(2), 7.0);  // a typed parameter inside a typed parameter
    for (const std::size_t notANumber : {3, 4, 5, 8, 9}) EXPECT_FALSE(number(notANumber).has_value()) << notANumber;

    const auto boolean = [&](std::size_t i) { return booleanValue(parameter(graph, 1, i)); };
    EXPECT_EQ(boolean(5), true);
    EXPECT_EQ(boolean(6), false);
    EXPECT_FALSE(boolean(7).has_value());
    EXPECT_FALSE(boolean(4).has_value());
    EXPECT_FALSE(isFalseOrUnknown(parameter(graph, 1, 5)));
    EXPECT_TRUE(isFalseOrUnknown(parameter(graph, 1, 6)));
    EXPECT_TRUE(isFalseOrUnknown(parameter(graph, 1, 7)));
    EXPECT_FALSE(isFalseOrUnknown(parameter(graph, 1, 4)));
}

TEST(Ap242ValueReadersTest, FindsRecordsExactlyInSimpleAndComplexInstances) {
    const step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File(
        "#1=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));#2=CARTESIAN_POINT('',(1,2.,LENGTH_MEASURE(3.)));"
        "#3=CARTESIAN_POINT('',(1.,2.));#4=CARTESIAN_POINT('',(1.,'x',3.));#5=CARTESIAN_POINT_X('',(1.,2.,3.));"));
    const step::Part21Instance& unit = *graph.find(1);
    ASSERT_NE(findRecord(unit, "SI_UNIT"), nullptr);
    EXPECT_EQ(findRecord(unit, "SI_UNIT")->parameters.size(), 2u);
    EXPECT_EQ(findRecord(unit, "si_unit"), nullptr);
    EXPECT_EQ(findRecord(unit, "SI_UNI"), nullptr);
    EXPECT_EQ(findRecord(*graph.find(5), "CARTESIAN_POINT"), nullptr);

    const auto coordinates = cartesianCoordinates(*findRecord(*graph.find(2), "CARTESIAN_POINT"));
    ASSERT_TRUE(coordinates.has_value());
    EXPECT_EQ(*coordinates, (std::array<double, 3>{1.0, 2.0, 3.0}));
    EXPECT_FALSE(cartesianCoordinates(*findRecord(*graph.find(3), "CARTESIAN_POINT")).has_value());
    EXPECT_FALSE(cartesianCoordinates(*findRecord(*graph.find(4), "CARTESIAN_POINT")).has_value());
}

TEST(Ap242ValueReadersTest, ReadsListsOnlyWhenEveryElementQualifies) {
    const step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File(
        "#1=L((1,4294967295),(1,0),(4294967296),(1,2.),(),(1.5,2,M(3.)),(1.5,'x'),(#1,'a',2,3.),(#1,'a'),5);"));
    const auto list = [&](std::size_t i) -> const Part21Value& { return parameter(graph, 1, i); };
    EXPECT_EQ(readPositiveIntegerList(list(0)), (std::vector<std::uint32_t>{1, 4294967295u}));
    EXPECT_FALSE(readPositiveIntegerList(list(1)).has_value());
    EXPECT_FALSE(readPositiveIntegerList(list(2)).has_value());
    EXPECT_FALSE(readPositiveIntegerList(list(3)).has_value());
    EXPECT_EQ(readNumberList(list(4)), std::vector<double>{});
    EXPECT_EQ(readNumberList(list(5)), (std::vector<double>{1.5, 2.0, 3.0}));
    EXPECT_FALSE(readNumberList(list(6)).has_value());
    EXPECT_FALSE(readNumberList(list(9)).has_value());
    EXPECT_EQ(firstNumberInAggregate(list(7)), 2.0);
    EXPECT_FALSE(firstNumberInAggregate(list(8)).has_value());
    EXPECT_FALSE(firstNumberInAggregate(list(9)).has_value());
}

TEST(Ap242ValueReadersTest, ReadsParameterPointsAndFollowsReferences) {
    const step::Part21Graph graph = step::test::parsedGraph(step::test::minimalPart21File(
        "#1=CARTESIAN_POINT('',(0.25,M(2)));#2=CARTESIAN_POINT('',(1.,2.,3.));#3=CARTESIAN_POINT('',(1.,'u'));"
        "#4=DIRECTION('',(1.,0.));#5=R(#1,#2,#3,#4,7);"));
    const auto point = [&](std::size_t i) { return parameter(graph, 5, i); };
    EXPECT_EQ(readParameterPoint(graph, point(0), "CARTESIAN_POINT"), (std::array<double, 2>{0.25, 2.0}));
    EXPECT_EQ(readParameterPoint(graph, point(3), "DIRECTION"), (std::array<double, 2>{1.0, 0.0}));
    const auto message = [&](std::size_t i, const char* name) -> std::string {
        try {
            (void)readParameterPoint(graph, point(i), name);
        } catch (const std::invalid_argument& error) {
            return error.what();
        }
        return "no error";
    };
    EXPECT_EQ(message(1, "CARTESIAN_POINT"), "Expected two parameter-space coordinates");
    EXPECT_EQ(message(3, "CARTESIAN_POINT"), "Expected two parameter-space coordinates");
    EXPECT_EQ(message(4, "CARTESIAN_POINT"), "Expected two parameter-space coordinates");
    EXPECT_EQ(message(2, "CARTESIAN_POINT"), "Invalid parameter-space coordinates");

    EXPECT_EQ(referencedInstance(graph, point(1)), graph.find(2));
    EXPECT_EQ(referencedInstance(graph, point(4)), nullptr);
    EXPECT_EQ(referencedInstance(graph, Part21Value::reference(99, none)), nullptr);
}

TEST(Ap242ValueReadersTest, TagsBrepRecordsWithTheInstance) {
    EXPECT_EQ(stepInstanceTag(42)->value(), 42u);
    EXPECT_EQ(stepInstanceTag(std::numeric_limits<std::uint64_t>::max())->value(),
              std::numeric_limits<std::uint64_t>::max());
    try {
        (void)stepInstanceTag(0);
        ADD_FAILURE() << "identifier 0 made a tag";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "STEP instance ID must be positive");
    }
}

}  // namespace
}  // namespace morvi::application
