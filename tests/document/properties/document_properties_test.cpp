#include "document/properties/document_properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <string>

namespace morvi::document {
namespace {

std::string failureOf(const DocumentProperties& properties) {
    try {
        properties.validate();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "valid";
}

TEST(DocumentPropertiesTest, DefaultsAreValid) {
    const DocumentProperties defaults;
    EXPECT_EQ(failureOf(defaults), "valid");
    EXPECT_EQ(defaults.version, 2u);
    EXPECT_EQ(defaults.tolerance.linear, 1e-5);
    EXPECT_EQ(defaults.tolerance.angular, 1e-8);
    EXPECT_EQ(defaults.tolerance.fine, 1e-10);
    EXPECT_EQ(defaults.tolerance.sewing, 1e-4);
    EXPECT_EQ(defaults.tessellationChord, 0.05);
    EXPECT_EQ(defaults.tessellationAngle, 5.0 * std::numbers::pi / 180.0);
}

TEST(DocumentPropertiesTest, RulesInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct Case {
        const char* name;
        std::function<void(DocumentProperties&)> edit;
        const char* expected;
    } cases[] = {
        {"version 1 first of all",
         [](DocumentProperties& p) {
             p.version = 1;
             p.displayLengthUnit = 3;
         },
         "Unsupported document-properties version"},
        {"length in metres", [](DocumentProperties& p) { p.lengthStorageUnit = 1; },
         "Document storage units must be millimetres and radians"},
        {"angles in degrees", [](DocumentProperties& p) { p.angleStorageUnit = 1; },
         "Document storage units must be millimetres and radians"},
        {"display unit 3 before tolerances",
         [&](DocumentProperties& p) {
             p.displayLengthUnit = 3;
             p.tolerance.linear = nan;
         },
         "Unknown document length unit"},
        {"inches", [](DocumentProperties& p) { p.displayLengthUnit = 2; }, "valid"},
        {"zero fine tolerance", [](DocumentProperties& p) { p.tolerance.fine = 0; },
         "Geometry tolerances must be finite and positive"},
        {"NaN sewing", [&](DocumentProperties& p) { p.tolerance.sewing = nan; },
         "Geometry tolerances must be finite and positive"},
        {"angular pi", [](DocumentProperties& p) { p.tolerance.angular = std::numbers::pi; },
         "Angular tolerance must be less than pi"},
        {"sewing equal to linear", [](DocumentProperties& p) { p.tolerance.sewing = p.tolerance.linear; }, "valid"},
        {"sewing below linear", [](DocumentProperties& p) { p.tolerance.sewing = 0.99 * p.tolerance.linear; },
         "Sewing tolerance cannot be below linear tolerance"},
        {"tessellation angle pi", [](DocumentProperties& p) { p.tessellationAngle = std::numbers::pi; },
         "Tessellation tolerances are invalid"},
        {"chord zero", [](DocumentProperties& p) { p.tessellationChord = 0; }, "Tessellation tolerances are invalid"},
        {"chord equal to linear", [](DocumentProperties& p) { p.tessellationChord = p.tolerance.linear; }, "valid"},
        {"chord half the linear", [](DocumentProperties& p) { p.tessellationChord = p.tolerance.linear / 2; },
         "Tessellation chord tolerance cannot be below modelling tolerance"},
    };
    for (const Case& c : cases) {
        DocumentProperties properties;
        c.edit(properties);
        EXPECT_EQ(failureOf(properties), c.expected) << c.name;
    }
}

TEST(DocumentPropertiesTest, LengthUnitNames) {
    EXPECT_STREQ(documentLengthUnitName(0), "millimetres");
    EXPECT_STREQ(documentLengthUnitName(1), "metres");
    EXPECT_STREQ(documentLengthUnitName(2), "inches");
    for (std::uint32_t unit : {3u, 0xFFFFFFFFu}) {
        try {
            (void)documentLengthUnitName(unit);
            ADD_FAILURE() << unit;
        } catch (const std::invalid_argument& error) {
            EXPECT_STREQ(error.what(), "Unknown document length unit");
        }
    }
}

}  // namespace
}  // namespace morvi::document
