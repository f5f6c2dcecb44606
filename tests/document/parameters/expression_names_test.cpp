#include "document/parameters/expression_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvi::document {
namespace {

using Names = std::vector<std::string>;

TEST(ExpressionNamesTest, ListsNonReservedNamesOnceInOrder) {
    EXPECT_EQ(expressionNames("Width*2 + width + sin(Angle) + 1e5 mm"), (Names{"width", "angle"}));
    EXPECT_EQ(expressionNames("2e3 + e"), Names{});
    EXPECT_EQ(expressionNames("1.5e-3x + .5E+2y + 3e"), (Names{"x", "y"}));
    EXPECT_EQ(expressionNames("T + t + PI + Rad + unknown_1"), Names{"unknown_1"});
    EXPECT_EQ(expressionNames("a\xC2\xB0 + \"b\""), (Names{"a", "b"}));
    EXPECT_EQ(expressionNames(""), Names{});
}

TEST(ExpressionNamesTest, CurveParameterIsTheSingleLetterT) {
    EXPECT_TRUE(expressionUsesCurveParameter("T*2"));
    EXPECT_TRUE(expressionUsesCurveParameter("sin(t)"));
    EXPECT_FALSE(expressionUsesCurveParameter("t2"));
    EXPECT_FALSE(expressionUsesCurveParameter("tan(30)"));
    EXPECT_FALSE(expressionUsesCurveParameter("2e3"));
}

TEST(ExpressionNamesTest, RenamingReplacesWholeNamesOnly) {
    EXPECT_EQ(replaceIdentifierInExpression("Depth + depth2 + 2 * DEPTH", "depth", "height"),
              "height + depth2 + 2 * height");
    EXPECT_EQ(replaceIdentifierInExpression("1e5+e*E", "e", "x"), "1e5+x*x");
    EXPECT_EQ(replaceIdentifierInExpression("a_b+a", "A", "long_name"), "a_b+long_name");
    EXPECT_EQ(replaceIdentifierInExpression("", "a", "b"), "");
}

TEST(ExpressionNamesTest, NameRules) {
    EXPECT_FALSE(isValidExpressionName(""));
    EXPECT_TRUE(isValidExpressionName(std::string(64, 'a')));
    EXPECT_FALSE(isValidExpressionName(std::string(65, 'a')));
    EXPECT_FALSE(isValidExpressionName("2a"));
    EXPECT_FALSE(isValidExpressionName("a-b"));
    EXPECT_FALSE(isValidExpressionName("\xC3\xA9t\xC3\xA9"));
    EXPECT_TRUE(isValidExpressionName("_a1"));
    EXPECT_TRUE(isValidExpressionName("Sin"));
    EXPECT_TRUE(isReservedExpressionName("Sin"));
    EXPECT_TRUE(isReservedExpressionName("T"));
    EXPECT_TRUE(isReservedExpressionName("MM"));
    EXPECT_FALSE(isReservedExpressionName("pi2"));
    EXPECT_FALSE(isReservedExpressionName("t1"));
    EXPECT_EQ(asciiLower("AbC\xC3\x89_9"), "abc\xC3\x89_9");
}

}  // namespace
}  // namespace morvi::document
