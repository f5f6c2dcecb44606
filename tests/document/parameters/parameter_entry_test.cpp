#include "document/parameters/parameter_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/document/parameters/quantity_kind_letters.h"

namespace morvi::document {
namespace {

using geometry::LengthUnit;
using quantity_test::A;
using quantity_test::L;
using quantity_test::N;

const std::vector<DocumentVariable> kModel{{"Wall", "2 mm", ""}, {"x", "t * 2", ""}, {"n", "4", ""}};

TEST(ParameterEntryTest, ValuesLinksAndNewParameters) {
    const struct Case {
        const char* text;
        QuantityKind kind;
        LengthUnit unit;
        bool allowCreation;
        double value;
        const char* link;
        const char* newName;
        const char* newExpression;
    } cases[] = {
        {"  2  ", L, LengthUnit::inches, true, 50.8, "", nullptr, nullptr},
        {"2", A, LengthUnit::inches, true, 2.0, "", nullptr, nullptr},
        {"2", N, LengthUnit::inches, true, 2.0, "", nullptr, nullptr},
        {"20 mm + 1 in", L, LengthUnit::millimetres, true, 45.4, "", nullptr, nullptr},
        {"3 * WALL", L, LengthUnit::millimetres, true, 6.0, "3 * Wall", nullptr, nullptr},
        {"wall + 1", L, LengthUnit::metres, true, 1002.0, "Wall + 1 m", nullptr, nullptr},
        {"3 * wall", L, LengthUnit::millimetres, false, 6.0, "", nullptr, nullptr},
        {"depth = 2", L, LengthUnit::millimetres, true, 2.0, "depth", "depth", "2 mm"},
        {" depth  =  3 * wall ", L, LengthUnit::millimetres, true, 6.0, "depth", "depth", "3 * Wall"},
        {"count = n * 2", N, LengthUnit::millimetres, true, 8.0, "count", "count", "n * 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ParameterEntry entry = parseParameterEntry(c.text, c.kind, c.unit, kModel, c.allowCreation);
        ASSERT_TRUE(entry.ok) << entry.message;
        EXPECT_TRUE(entry.message.empty());
        EXPECT_DOUBLE_EQ(entry.value, c.value);
        EXPECT_EQ(entry.linkExpression, c.link);
        ASSERT_EQ(entry.newVariable.has_value(), c.newName != nullptr);
        if (c.newName) {
            EXPECT_EQ(entry.newVariable->name, c.newName);
            EXPECT_EQ(entry.newVariable->expression, c.newExpression);
            EXPECT_EQ(entry.newVariable->comment, "");
        }
    }
}

TEST(ParameterEntryTest, MessageTable) {
    std::vector<DocumentVariable> full;
    for (int i = 0; i < 512; ++i) full.push_back({"p" + std::to_string(i), "1", ""});
    const std::vector<DocumentVariable> cyclic{{"a", "b", ""}, {"b", "a", ""}};
    const struct Case {
        const char* text;
        const std::vector<DocumentVariable>* model;
        bool allowCreation;
        std::string message;
    } cases[] = {
        {"", &kModel, true, "Type a value"},
        {"   ", &kModel, true, "Type a value"},
        {"wall = 2", &kModel, false, "A parameter cannot be created here; use the Parameters panel"},
        {"2a = 2", &kModel, true, "'2a' is not a parameter name"},
        {"= 2", &kModel, true, "'' is not a parameter name"},
        {"T = 2", &kModel, true, "t is the curve variable and cannot name a parameter"},
        {"sin = 2", &kModel, true, "'sin' is a constant, function or unit"},
        {"WALL = 2 mm", &kModel, true, "Wall already exists; type Wall to use it"},
        {"q = 2", &full, true, "A model holds at most 512 parameters"},
        {"depth =", &kModel, true, "Expression length must be 1 to 512"},
        {"width * 2", &kModel, true, "Unknown name 'width'; type width = value to create it"},
        {"width * 2", &kModel, false, "Unknown name 'width'"},
        {"depth = width", &kModel, true, "Unknown name 'width'"},
        {"X + 1", &kModel, true,
         "parameter_needs_curve_variable: x is a function of t and can be used only in a curve's equations"},
        {"2 deg", &kModel, true, "A length is needed here, not an angle"},
        {"\t2", &kModel, true, "Expected a number, name or function"},
        {"2", &cyclic, true, "parameter_cycle: a -> b -> a"},
    };
    for (const auto& c : cases) {
        const ParameterEntry entry = parseParameterEntry(c.text, L, LengthUnit::millimetres, *c.model, c.allowCreation);
        EXPECT_FALSE(entry.ok) << c.text;
        EXPECT_EQ(entry.message, c.message) << c.text;
        EXPECT_TRUE(entry.linkExpression.empty());
        EXPECT_FALSE(entry.newVariable);
    }
    // Entries without "=" still work in a full model.
    EXPECT_TRUE(parseParameterEntry("p3 + 1", N, LengthUnit::millimetres, full, true).ok);
}

TEST(ParameterEntryTest, EquationFields) {
    const struct Case {
        const char* text;
        bool equationMode;
        const char* expression;
        const char* newName;
        std::string message;
    } cases[] = {
        {"t * Wall", true, "t * Wall", nullptr, ""},
        {"x * 3", true, "(x * 3) mm", nullptr, ""},  // x is a function of t; the trial only checks
        {"10 / (t - 1)", true, "(10 / (t - 1)) mm", nullptr, ""},
        {"r = 2 * t", true, "r", "r", ""},
        {"", true, "", nullptr, "Type an equation of t"},
        {"", false, "", nullptr, "Type a value"},
        {"t = 5", true, "", nullptr, "t is the curve variable and cannot name a parameter"},
        {"n = 5", true, "", nullptr, "n already exists; type n to use it"},
        {"radius * t", true, "", nullptr, "Unknown name 'radius'; type radius = equation to create it"},
        {"radius", false, "", nullptr, "Unknown name 'radius'; type radius = value to create it"},
        {"x", false, "", nullptr,
         "parameter_needs_curve_variable: x is a function of t and can be used only in a curve's equations"},
        {"t", false, "", nullptr, "t is the curve variable and can be used only in a curve's equations"},
        {"n * 2", false, "(n * 2) mm", nullptr, ""},
        {"2 deg", true, "", nullptr, "A length is needed here, not an angle"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const EquationEntry entry = parseEquationEntry(c.text, L, c.equationMode, LengthUnit::millimetres, kModel);
        EXPECT_EQ(entry.message, c.message);
        EXPECT_EQ(entry.expression, c.expression);
        ASSERT_EQ(entry.newVariable.has_value(), c.newName != nullptr);
        if (c.newName) {
            EXPECT_EQ(entry.newVariable->expression, "(2 * t) mm");
        }
    }
}

}  // namespace
}  // namespace morvi::document
