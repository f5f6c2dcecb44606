#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "document/features/body_feature.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

TEST(ImportedSourceCheck, NameFirstThenAFiniteNonNegativeUncertainty) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const std::string badName = "Import source name cannot be empty";
    const std::string badUncertainty = "Import uncertainty must be finite and non-negative";
    const struct {
        const char* name;
        double uncertainty;
        std::string expected;
    } cases[] = {
        {"part.stp", 0.0, "ok"},
        {"part.stp", -0.0, "ok"},
        {"p", 0.001, "ok"},
        {"part.stp", inf, badUncertainty},
        {"part.stp", -inf, badUncertainty},
        {"part.stp", std::nan(""), badUncertainty},
        {"part.stp", -1e-300, badUncertainty},
        {"", 0.0, badName},
        {"", -1.0, badName},
    };
    for (const auto& c : cases) {
        ImportedBrepFeature feature;
        feature.sourceName = c.name;
        feature.uncertainty = c.uncertainty;
        EXPECT_EQ(testing::failureText([&] { feature.checkSource(); }), c.expected)
            << '"' << c.name << "\" " << c.uncertainty;
    }
}

}  // namespace
}  // namespace morvi::document
