#include "document/features/feature_parameter_checks.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "document/features/extrusion_parameters.h"
#include "tests/support/special_values.h"

namespace morvi::document {
namespace {

using test::inf;
using test::nan;

std::string codeOf(const std::optional<ParameterProblem>& problem) { return problem ? problem->code : "none"; }

TEST(FeatureParameterChecksTest, Rib) {
    const struct Case {
        double thickness;
        std::uint8_t side;
        std::uint8_t direction;
        const char* code;
        const char* message;
    } cases[] = {
        {2.0, 0, 1, "none", ""},
        {0.0, 3, 1, "rib_thickness_invalid", "The rib's thickness must be greater than nothing."},
        {nan, 0, 0, "rib_thickness_invalid", "The rib's thickness must be greater than nothing."},
        {1.0, 3, 2, "rib_thickness_invalid", "The rib's thickness side is not one this version knows."},
        {1.0, 2, 2, "rib_profile_invalid", "The rib's direction is not one this version knows."},
    };
    for (const Case& c : cases) {
        const auto problem = checkRibParameters({c.thickness, c.side, c.direction, false});
        EXPECT_EQ(codeOf(problem), c.code) << c.thickness;
        if (problem) {
            EXPECT_EQ(problem->message, c.message);
        }
    }
}

TEST(FeatureParameterChecksTest, Emboss) {
    for (const double height : {1000.0, 0.001}) EXPECT_FALSE(checkEmbossHeight({0, height, false})) << height;
    for (const double height : {1000.0000001, 0.0, -1.0, nan, inf}) {
        const auto problem = checkEmbossHeight({0, height, false});
        ASSERT_TRUE(problem) << height;
        EXPECT_EQ(problem->code, "emboss_height_invalid");
        EXPECT_EQ(problem->message, "The Height must be greater than nothing and at most 1000.");
    }
}

TEST(FeatureParameterChecksTest, SplitLine) {
    const struct Case {
        std::uint8_t kind;
        bool through;
        double depth;
        const char* code;
    } cases[] = {
        {0, false, 0.0, "none"},
        {0, false, nan, "split_line_depth_invalid"},
        {1, true, 0.0, "none"},
        {1, false, 0.0, "split_line_depth_invalid"},
        {1, false, 3.0, "none"},
        {1, true, inf, "split_line_depth_invalid"},
        {2, false, nan, "split_line_tool_invalid"},
    };
    for (const Case& c : cases) {
        const auto problem = checkSplitLineParameters({c.kind, c.through, c.depth, false});
        EXPECT_EQ(codeOf(problem), c.code) << int{c.kind} << " " << c.through << " " << c.depth;
    }
    EXPECT_EQ(checkSplitLineParameters({1, false, 0.0, false})->message,
              "The projection's depth must be greater than nothing.");
    EXPECT_EQ(checkSplitLineParameters({2, false, 0.0, false})->message,
              "The Split Line's kind is not one this version knows.");
}

TEST(FeatureParameterChecksTest, SheetMetal) {
    const double tolerance = 1e-5;
    const char* thickness = "the thickness must be more than the modelling tolerance and at most 1000 mm";
    const char* kFactor = "the K-factor must be from 0 to 1";
    const char* radius = "the bend radius must be at least a tenth of the thickness and at most 1000 mm";
    const struct Case {
        const char* name;
        SheetMetalParameters parameters;
        const char* expected;
    } cases[] = {
        {"valid", {"", 2.0, 0.44, 0.2}, nullptr},
        {"radius 0.19", {"", 2.0, 0.44, 0.19}, radius},
        {"thickness at the tolerance", {"", 1e-5, 0.44, 0.2}, thickness},
        {"thickness above 1000", {"", 1000.5, 0.44, 200}, thickness},
        {"K-factor 0", {"", 2.0, 0.0, 0.2}, nullptr},
        {"K-factor 1", {"", 2.0, 1.0, 0.2}, nullptr},
        {"K-factor NaN", {"", 2.0, nan, 0.2}, kFactor},
        {"radius 1000.1", {"", 2.0, 0.5, 1000.1}, radius},
        {"material of 256", {std::string(256, 'm'), 2.0, 0.5, 1.0}, nullptr},
        {"material of 257", {std::string(257, 'm'), 2.0, 0.5, 1.0}, "the material's identity is too long"},
        {"material of 256 two-byte characters",
         {[] {
              std::string s;
              for (int i = 0; i < 256; ++i) s += "\xC3\xA9";
              return s;
          }(),
          2.0, 0.5, 1.0},
         nullptr},
        {"ill-formed material", {"\xC0\xAF", 2.0, 0.5, 1.0}, "the material's identity is not valid text"},
    };
    for (const Case& c : cases) {
        const auto problem = checkSheetMetalParameters(c.parameters, tolerance);
        if (c.expected == nullptr) {
            EXPECT_FALSE(problem) << c.name << ": " << problem.value_or("");
        } else {
            EXPECT_EQ(problem.value_or("none"), c.expected) << c.name;
        }
    }
}

}  // namespace
}  // namespace morvi::document
