#include "document/parameters/expression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace morvi::document {
namespace {

using geometry::LengthUnit;

ExpressionContext lengthField(LengthUnit unit = LengthUnit::millimetres) {
    ExpressionContext context;
    context.expectedKind = QuantityKind::length;
    context.lengthUnit = unit;
    context.bareNumbersUseLengthUnit = true;
    return context;
}

ExpressionContext withVariables(std::vector<ExpressionVariable> variables, ExpressionContext context = {}) {
    context.variables = std::move(variables);
    return context;
}

std::string nested(int pairs, const std::string& core) {
    return std::string(static_cast<std::size_t>(pairs), '(') + core + std::string(static_cast<std::size_t>(pairs), ')');
}

TEST(ExpressionTest, ValuesKindsAndUnits) {
    const ExpressionContext free;
    const ExpressionContext length = lengthField();
    const ExpressionContext inches = lengthField(LengthUnit::inches);
    const ExpressionContext lengthVar = withVariables({{"a", 7.0, QuantityKind::length}});
    const struct Case {
        std::string text;
        const ExpressionContext* context;
        double value;
        QuantityKind kind;
    } cases[] = {
        {"10 mm + 1 in", &free, 35.4, QuantityKind::length},
        {"1.5 m", &free, 1500.0, QuantityKind::length},
        {"2.5cm", &free, 25.0, QuantityKind::length},
        {"1 ft", &free, 304.8, QuantityKind::length},
        {"90\xC2\xB0", &free, 90.0, QuantityKind::angle},
        {"90\xB0", &free, 90.0, QuantityKind::angle},
        {"1 rad", &free, 57.29577951308232, QuantityKind::angle},
        {"2\"", &free, 50.8, QuantityKind::length},
        {"sqrt(4 mm^2)", &free, 4.0, QuantityKind::length},
        {"(16 mm^2)^0.5", &free, 16.0, QuantityKind::length},
        {"2^3^2", &free, 512.0, QuantityKind::number},
        {"-2^2", &free, -4.0, QuantityKind::number},
        {"2^-1", &free, 0.5, QuantityKind::number},
        {"-7 % 3", &free, -1.0, QuantityKind::number},
        {"90 deg + 5", &free, 95.0, QuantityKind::angle},
        {"10 mm + 5", &length, 15.0, QuantityKind::length},
        {"25", &inches, 635.0, QuantityKind::length},
        {"a mm", &lengthVar, 7.0, QuantityKind::length},
        {"A * 2", &lengthVar, 14.0, QuantityKind::length},
        {"1e15", &free, 1e15, QuantityKind::number},
        {"PI", &free, 3.141592653589793, QuantityKind::number},
        {"E", &free, 2.718281828459045, QuantityKind::number},
        {"round(2.5) + round(-2.5) + floor(-1.5) + ceil(1.2)", &free, 0.0, QuantityKind::number},
        {"abs(-3 mm)", &free, 3.0, QuantityKind::length},
        {"atan(1)", &free, 45.0, QuantityKind::angle},
        {"5.", &free, 5.0, QuantityKind::number},
        {".5e1", &free, 5.0, QuantityKind::number},
        {"   3   ", &free, 3.0, QuantityKind::number},
        {nested(31, "1"), &free, 1.0, QuantityKind::number},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ExpressionResult result = evaluateExpression(c.text, *c.context);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_DOUBLE_EQ(result.value, c.value);
        EXPECT_EQ(result.kind, c.kind);
    }
}

TEST(ExpressionTest, TrigonometryInDegrees) {
    const ExpressionContext free;
    EXPECT_EQ(evaluateExpression("sin(30)", free).value, 0.49999999999999994);
    EXPECT_NEAR(evaluateExpression("sin(pi)", free).value, std::sin(std::numbers::pi * std::numbers::pi / 180), 1e-15);
    EXPECT_NEAR(evaluateExpression("sin(pi rad)", free).value, 0.0, 1e-15);
    const ExpressionResult asin = evaluateExpression("asin(0.5)", free);
    EXPECT_EQ(asin.kind, QuantityKind::angle);
    EXPECT_NEAR(asin.value, 30.0, 1e-12);
    EXPECT_NEAR(evaluateExpression("cos(60 deg)", free).value, 0.5, 1e-15);
}

TEST(ExpressionTest, ErrorTable) {
    const ExpressionContext free;
    ExpressionContext bareLength;
    bareLength.expectedKind = QuantityKind::length;
    ExpressionContext angle;
    angle.expectedKind = QuantityKind::angle;
    const ExpressionContext lengthVar = withVariables({{"a", 7.0, QuantityKind::length}});
    const struct Case {
        std::string text;
        const ExpressionContext* context;
        std::string error;
    } cases[] = {
        {"", &free, "Expression length must be 1 to 512"},
        {std::string(513, '1'), &free, "Expression length must be 1 to 512"},
        {"   ", &free, "Expected a number, name or function"},
        {"2 3", &free, "Unexpected '3'"},
        {"2 )", &free, "Unexpected ')'"},
        {"2 x", &free, "Unknown unit 'x'"},
        {"2 X", &free, "Unknown unit 'x'"},
        {"10 mm + 5 deg", &free, "Cannot add a length and an angle"},
        {"10 mm - 5 mm^2", &free, "Cannot subtract a length and an area"},
        {"10 mm % 5 deg", &free, "Cannot take the remainder of a length and an angle"},
        {"2 mm * 3 mm", &free, "The result must be a number, a length or an angle, not an area"},
        {"2 mm * 3 mm * 1 mm", &free, "The result must be a number, a length or an angle, not a volume"},
        {"1 / 2 mm", &free, "The result must be a number, a length or an angle, not a mixed quantity"},
        {"5 deg", &bareLength, "A length is needed here, not an angle"},
        {"25", &bareLength, "A length is needed here, not a number"},
        {"25 mm", &angle, "An angle is needed here, not a length"},
        {"1e16", &free, "Value outside the supported range"},
        {"-1e16", &free, "Value outside the supported range"},
        {nested(32, "1"), &free, "Expression nesting exceeds 32"},
        {"1e308 * 10", &free, "Expression produced a nonfinite value"},
        {"(1", &free, "Missing closing parenthesis"},
        {"sqrt(4", &free, "Missing function closing parenthesis"},
        {"sqrt(4, 5)", &free, "Missing function closing parenthesis"},
        {"t", &free, "t is the curve variable and can be used only in a curve's equations"},
        {"Width", &free, "Unknown name 'width'"},
        {"2 +", &free, "Expected a number, name or function"},
        {"0x10", &free, "Unknown unit 'x10'"},
        {"inf", &free, "Unknown name 'inf'"},
        {"1e999", &free, "Expected a number, name or function"},
        {"a deg", &lengthVar, "A unit cannot follow a length"},
        {"(a) mm", &lengthVar, "A unit cannot follow a length"},
        {"2 mm mm", &free, "Unexpected 'm'"},
        {"2 ^ 1 mm", &free, "An exponent must be a plain number"},
        {"(2 mm)^0.5", &free, "That power of a length is not supported"},
        {"(2 mm)^9", &free, "That power of a length is not supported"},
        {"(2 mm^4) * (2 mm^5)", &free, "Units outside the supported range"},
        {"1 / (2 mm^8) / 1 mm", &free, "Units outside the supported range"},
        {"5 / 0", &free, "Division by zero"},
        {"5 % 0", &free, "Modulo by zero"},
        {"SQRT(-1)", &free, "Square root of a negative number"},
        {"sqrt(2 mm)", &free, "The square root of a length is not supported"},
        {"floor(2 mm)", &free, "floor needs a plain number, not a length"},
        {"atan(1 deg)", &free, "atan needs a plain number, not an angle"},
        {"sin(2 mm)", &free, "sin needs an angle, not a length"},
        {"asin(2)", &free, "asin needs a value from -1 to 1"},
        {"acos(-1.5)", &free, "acos needs a value from -1 to 1"},
        {"log(2)", &free, "Unknown function 'log'"},
        {"Foo (2)", &free, "Unknown function 'foo'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ExpressionResult result = evaluateExpression(c.text, *c.context);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, c.error);
        EXPECT_EQ(result.kind, QuantityKind::number);
        EXPECT_TRUE(result.normalizedText.empty());
        EXPECT_TRUE(result.names.empty());
    }
}

TEST(ExpressionTest, LenientEvaluationLetsNumericBreakdownPass) {
    ExpressionContext lenient;
    lenient.lenient = true;
    const ExpressionResult division = evaluateExpression("5 / 0", lenient);
    ASSERT_TRUE(division.ok);
    EXPECT_TRUE(std::isinf(division.value));
    EXPECT_TRUE(evaluateExpression("sqrt(-1)", lenient).ok);
    EXPECT_TRUE(evaluateExpression("asin(2)", lenient).ok);
    EXPECT_TRUE(evaluateExpression("1e16", lenient).ok);
    EXPECT_TRUE(std::isnan(evaluateExpression("5 % 0", lenient).value));
    // Syntax, names and dimensions still apply.
    EXPECT_EQ(evaluateExpression("2 mm + 1 deg", lenient).error, "Cannot add a length and an angle");
    EXPECT_EQ(evaluateExpression("(1", lenient).error, "Missing closing parenthesis");
}

TEST(ExpressionTest, ExponentChainsCountAgainstTheNestingLimit) {
    std::string chain = "2";
    for (int i = 0; i < 31; ++i) chain += "^1";
    EXPECT_TRUE(evaluateExpression(chain, {}).ok) << evaluateExpression(chain, {}).error;
    chain += "^1";
    EXPECT_EQ(evaluateExpression(chain, {}).error, "Expression nesting exceeds 32");
    // The longest text the agent may pass, all carets, fails cleanly instead
    // of recursing once per caret.
    std::string longest = "2";
    while (longest.size() + 2 <= 100000) longest += "^2";
    ExpressionContext context;
    context.maxLength = longest.size();
    EXPECT_EQ(evaluateExpression(longest, context).error, "Expression nesting exceeds 32");
    std::string signs(100000, '-');
    signs += "1";
    context.maxLength = signs.size();
    EXPECT_EQ(evaluateExpression(signs, context).error, "Expression nesting exceeds 32");
}

TEST(ExpressionTest, NormalizedTextWritesImpliedUnitsAndStoredNames) {
    const ExpressionContext mm = lengthField();
    ExpressionContext curve;
    curve.curveParameterAllowed = true;
    curve.curveParameter = 2.0;
    const struct Case {
        std::string text;
        ExpressionContext context;
        std::string normalized;
    } cases[] = {
        {"25", mm, "25 mm"},
        {"-5", mm, "-5 mm"},
        {"2 * 3", mm, "(2 * 3) mm"},
        {"  7  ", mm, "7 mm"},
        {"a + 5", withVariables({{"a", 1.0, QuantityKind::length}}, mm), "a + 5 mm"},
        {"WIDTH", withVariables({{"width", 1.0, QuantityKind::length}}, mm), "width"},
        {"3 + Wall", withVariables({{"wall", 1.0, QuantityKind::length}}, mm), "3 mm + wall"},
        {"25", lengthField(LengthUnit::inches), "25 in"},
        {"1.5", lengthField(LengthUnit::metres), "1.5 m"},
        {"T * 2", curve, "t * 2"},
        // Nested implied units: the inner 4 and the whole quotient.
        {"50 * (W - 4) / W", withVariables({{"W", 20.0, QuantityKind::length}}, mm), "(50 * (W - 4 mm) / W) mm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ExpressionResult result = evaluateExpression(c.text, c.context);
        ASSERT_TRUE(result.ok) << result.error;
        EXPECT_EQ(result.normalizedText, c.normalized);
        const ExpressionResult again = evaluateExpression(result.normalizedText, c.context);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(again.value, result.value);
    }
}

TEST(ExpressionTest, NormalizedTextOverTheLimitIsRefused) {
    ExpressionContext context = lengthField();
    context.maxLength = 8;
    EXPECT_TRUE(evaluateExpression("12345", context).ok);
    EXPECT_EQ(evaluateExpression("1234567", context).error,
              "Expression is longer than 8 bytes once its units are written out");
}

TEST(ExpressionTest, UsedNamesAndCurveParameter) {
    ExpressionContext context = withVariables({{"Width", 3.0, QuantityKind::length}, {"n", 2.0, QuantityKind::number}});
    const ExpressionResult result = evaluateExpression("Width + width * N", context);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.names, (std::vector<std::string>{"width", "n"}));
    EXPECT_EQ(result.normalizedText, "Width + Width * n");
    EXPECT_FALSE(result.usesCurveParameter);

    context.curveParameterAllowed = true;
    context.curveParameter = 0.25;
    const ExpressionResult curve = evaluateExpression("T * 4", context);
    ASSERT_TRUE(curve.ok);
    EXPECT_EQ(curve.value, 1.0);
    EXPECT_TRUE(curve.usesCurveParameter);
    EXPECT_EQ(curve.normalizedText, "t * 4");
}

TEST(ExpressionTest, PlainValueEntry) {
    ExpressionValueContext context;
    context.values = {{"i", 3.0}, {"n", 12.0}};
    context.trigInDegrees = false;
    ExpressionValueResult result = evaluateExpressionValue("sin(pi / 2) * I / n", context);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_DOUBLE_EQ(result.value, 0.25);
    EXPECT_DOUBLE_EQ(evaluateExpressionValue("asin(1)", context).value, std::numbers::pi / 2);
    EXPECT_EQ(evaluateExpressionValue("2 mm", context).error, "A length unit cannot be used here");
    EXPECT_EQ(evaluateExpressionValue("2 deg", context).error, "An angle unit cannot be used here");

    context.kind = QuantityKind::length;
    context.lengthUnit = LengthUnit::inches;
    result = evaluateExpressionValue("2 + 25.4 mm", context);
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_DOUBLE_EQ(result.value, 3.0);
    EXPECT_EQ(evaluateExpressionValue("t", context).error,
              "t is the curve variable and can be used only in a curve's equations");
    context.lengthUnit = static_cast<LengthUnit>(7);
    EXPECT_EQ(evaluateExpressionValue("2 mm", context).error, "Unknown length unit");
}

TEST(ExpressionTest, QuantityKindNames) {
    EXPECT_STREQ(quantityKindName({0, 0}), "a number");
    EXPECT_STREQ(quantityKindName({1, 0}), "a length");
    EXPECT_STREQ(quantityKindName({0, 1}), "an angle");
    EXPECT_STREQ(quantityKindName({2, 0}), "an area");
    EXPECT_STREQ(quantityKindName({3, 0}), "a volume");
    EXPECT_STREQ(quantityKindName({-1, 0}), "a mixed quantity");
    EXPECT_STREQ(quantityKindName({1, 1}), "a mixed quantity");
    EXPECT_STREQ(quantityKindName({0, 2}), "a mixed quantity");
}

}  // namespace
}  // namespace morvi::document
