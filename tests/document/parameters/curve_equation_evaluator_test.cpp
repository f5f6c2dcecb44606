#include "document/parameters/curve_equation_evaluator.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "tests/document/fixtures/failure_text.h"
#include "tests/document/parameters/quantity_kind_letters.h"

namespace morvi::document {
namespace {

using Strings = std::vector<std::string>;
using quantity_test::L;

TEST(CurveEquationEvaluatorTest, FormulasWithoutParameters) {
    CurveEquationEvaluator evaluator({{"unused", "1", ""}}, {"t * 10 mm", "t^2 * 1 mm"}, {L, L});
    EXPECT_TRUE(evaluator.curveVariables.empty());
    EXPECT_TRUE(evaluator.inputSignature.empty());
    EXPECT_TRUE(evaluator.context.variables.empty());
    std::vector<double> point;
    evaluator.evaluate(3.0, point);
    EXPECT_EQ(point, (std::vector<double>{30.0, 9.0}));
}

TEST(CurveEquationEvaluatorTest, OnlyNeededParametersEnter) {
    CurveEquationEvaluator evaluator({{"r", "2 * s", ""}, {"s", "5 mm", ""}}, {"r * cos(t * 360)", "r"}, {L, L});
    ASSERT_EQ(evaluator.context.variables.size(), 1U);
    EXPECT_EQ(evaluator.context.variables[0].name, "r");
    EXPECT_EQ(evaluator.context.variables[0].value, 10.0);
    EXPECT_EQ(evaluator.inputSignature, Strings{"r=10"});
    std::vector<double> point;
    evaluator.evaluate(0.5, point);
    EXPECT_DOUBLE_EQ(point[0], -10.0);
}

TEST(CurveEquationEvaluatorTest, ParametersOfTReevaluatedAtEachT) {
    const std::vector<DocumentVariable> variables{
        {"X", "t * k", ""}, {"k", "3 mm", ""}, {"y", "X + k", ""}, {"unused", "t", ""}};
    CurveEquationEvaluator evaluator(variables, {"y", "x * 2"}, {L, L});
    ASSERT_EQ(evaluator.curveVariables.size(), 2U);
    EXPECT_EQ(evaluator.curveVariables[0].expression, "t * k");  // x before y
    EXPECT_EQ(evaluator.inputSignature, (Strings{"k=3", "x:t * k", "y:X + k"}));
    std::vector<double> point;
    evaluator.evaluate(2.0, point);
    EXPECT_EQ(point, (std::vector<double>{9.0, 12.0}));
    evaluator.evaluate(-1.0, point);
    EXPECT_EQ(point, (std::vector<double>{0.0, -6.0}));
}

TEST(CurveEquationEvaluatorTest, Failures) {
    EXPECT_EQ(testing::failureText([&] {
                  (void)CurveEquationEvaluator({}, {"t", "t"}, {L});
              }),
              "Each formula needs its kind");
    EXPECT_EQ(testing::failureText([&] {
                  (void)CurveEquationEvaluator({{"a", "b", ""}, {"b", "a", ""}}, {"a"}, {L});
              }),
              "parameter_cycle: a -> b -> a");

    CurveEquationEvaluator evaluator({{"r", "1 / (t - 2)", ""}}, {"r * 1 mm", "t deg"}, {L, QuantityKind::angle});
    std::vector<double> point;
    evaluator.evaluate(3.0, point);
    EXPECT_EQ(point, (std::vector<double>{1.0, 3.0}));
    EXPECT_EQ(testing::failureText([&] { evaluator.evaluate(2.0, point); }), "r: Division by zero");
    CurveEquationEvaluator wrongKind({}, {"t deg"}, {L});
    EXPECT_EQ(testing::failureText([&] { wrongKind.evaluate(1.0, point); }), "A length is needed here, not an angle");
}

}  // namespace
}  // namespace morvi::document
