#include "document/parameters/parameter_evaluation.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace morvi::document {
namespace {

using Variables = std::vector<DocumentVariable>;

std::string evaluationFailure(const Variables& variables) {
    try {
        (void)evaluateDocumentVariables(variables);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "valid";
}

TEST(ParameterEvaluationTest, DependenciesFirst) {
    const Variables variables{{"depth", "3 * Wall + base", ""}, {"wall", "2 mm", ""}, {"base", "1 in", ""}};
    std::vector<std::size_t> order;
    const std::vector<EvaluatedVariable> results = evaluateDocumentVariables(variables, &order);
    EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 0}));
    EXPECT_EQ(results[0], (EvaluatedVariable{31.4, QuantityKind::length, false}));
    EXPECT_EQ(results[1], (EvaluatedVariable{2.0, QuantityKind::length, false}));
    const std::vector<ExpressionVariable> values = variableValues(variables);
    ASSERT_EQ(values.size(), 3U);
    EXPECT_EQ(values[0].name, "depth");  // list order, stored names
}

TEST(ParameterEvaluationTest, FailuresWithTheirCodes) {
    const struct Case {
        Variables variables;
        std::string expected;
    } cases[] = {
        {{{"a", "b + 1", ""}, {"b", "a * 2", ""}}, "parameter_cycle: a -> b -> a"},
        {{{"a", "a + 1", ""}}, "parameter_cycle: a -> a"},
        {{{"x", "1", ""}, {"a", "b", ""}, {"b", "c", ""}, {"c", "A", ""}}, "parameter_cycle: a -> b -> c -> a"},
        {{{"a", "missing * 2", ""}}, "parameter_unknown: a: Unknown name 'missing'"},
        {{{"area", "2 mm * 3 mm", ""}},
         "parameter_kind_unsupported: area: The result must be a number, a length or an angle, not an area"},
        {{{"a", "5 / 0", ""}}, "parameter_invalid: a: Division by zero"},
        {{{"a", "1", ""}, {"A", "2", ""}}, "parameter_exists: A is defined twice"},
    };
    for (const Case& c : cases) EXPECT_EQ(evaluationFailure(c.variables), c.expected);
}

TEST(ParameterEvaluationTest, ParametersOfTheCurveVariable) {
    const Variables variables{{"x", "2 * t", ""}, {"y", "x + 1", ""}, {"k", "3", ""}, {"r", "1 / (t - 1)", ""}};
    const std::vector<EvaluatedVariable> results = evaluateDocumentVariables(variables);
    EXPECT_EQ(results[0], (EvaluatedVariable{0.0, QuantityKind::number, true}));
    EXPECT_EQ(results[1], (EvaluatedVariable{0.0, QuantityKind::number, true}));
    EXPECT_FALSE(results[2].usesCurveParameter);
    EXPECT_TRUE(results[3].usesCurveParameter);  // divides by zero at the trial t = 1, accepted

    const std::vector<ExpressionVariable> values = variableValues(variables);
    ASSERT_EQ(values.size(), 1U);
    EXPECT_EQ(values[0].name, "k");
    const std::vector<ExpressionVariable> trial = trialVariableValues(variables);
    ASSERT_EQ(trial.size(), 4U);
    EXPECT_EQ(trial[0].value, 1.0);
    EXPECT_EQ(trial[2].value, 3.0);

    ExpressionContext context;
    context.variables = values;
    const ExpressionResult link = evaluateExpression("X * 2", context);
    EXPECT_EQ(curveVariableMessage(variables, link.error),
              "parameter_needs_curve_variable: x is a function of t and can be used only in a curve's equations");
    EXPECT_EQ(curveVariableMessage(variables, "Unknown name 'nothing'"), "Unknown name 'nothing'");
    EXPECT_EQ(curveVariableMessage(variables, "Division by zero"), "Division by zero");
    EXPECT_EQ(curveVariableMessage(variables, "Unknown name '"), "Unknown name '");
}

TEST(ParameterEvaluationTest, EditedExpressions) {
    const Variables variables{{"wall", "2 mm", ""}, {"x", "t * 2", ""}, {"n", "4", ""}};
    const auto normalize = [&](const char* name, const char* typed,
                               geometry::LengthUnit unit = geometry::LengthUnit::millimetres) {
        try {
            return normalizeParameterExpression(variables, name, typed, unit);
        } catch (const std::invalid_argument& error) {
            return std::string("error ") + error.what();
        }
    };
    EXPECT_EQ(normalize("depth", "  3 * WALL  "), "3 * wall");
    EXPECT_EQ(normalize("depth", "wall + 5"), "wall + 5 mm");
    EXPECT_EQ(normalize("depth", "wall + 5", geometry::LengthUnit::inches), "wall + 5 in");
    EXPECT_EQ(normalize("y", "X + T"), "x + t");  // uses t through x: checked at the trial t
    EXPECT_EQ(normalize("y", "1 / (t - 1)"), "1 / (t - 1)");
    EXPECT_EQ(normalize("wall", "wall + 1"), "error parameter_cycle: wall -> wall");
    EXPECT_EQ(normalize("Wall", "n + WALL"), "error parameter_cycle: Wall -> Wall");
    EXPECT_EQ(normalize("depth", "5 / 0"), "error parameter_invalid: depth: Division by zero");
    EXPECT_EQ(normalize("depth", "height"), "error parameter_unknown: depth: Unknown name 'height'");
    EXPECT_EQ(normalize("depth", "2 mm * 2 mm"),
              "error parameter_kind_unsupported: depth: The result must be a number, a length or an angle, not an "
              "area");
    // Editing a parameter replaces its old value: n may now use wall freely.
    EXPECT_EQ(normalize("n", "wall / 1 mm"), "wall / 1 mm");
}

}  // namespace
}  // namespace morvi::document
