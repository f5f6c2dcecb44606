#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "topology/brep_validation.h"
#include "topology/validation/kernel_stages.h"
#include "validation_fixtures.h"

namespace morvi::topology {
namespace {

using namespace validation_testing;
constexpr double pi = std::numbers::pi;

std::string describe(const BrepValidationReport& report) {
    std::string text = "stage " + std::to_string(report.stage);
    for (const BrepDiagnostic& d : report.diagnostics)
        text += "\n  [" + std::to_string(d.stage) + "/" + std::to_string(d.code) + "] " + d.detail;
    return text;
}

BrepValidationReport validateWithKernelStages(const BrepStorage& storage) {
    const ScopedBrepValidationStages stages(kernelValidationStageTable);
    return runBrepValidationStages(*publish(storage), BrepValidationPolicy{}, nullptr);
}

struct ValidBody {
    const char* name;
    std::function<BrepStorage()> make;
    double volume;
};

TEST(ValidationBodies, SoundBodiesOfEverySurfaceKindPassWithTheirExactVolumes) {
    const double r0 = 1.0, slant = 2.0, semi = 0.3;
    const double r1 = r0 + slant * std::sin(semi), h = slant * std::cos(semi);
    const std::vector<ValidBody> bodies{
        {"box", [] { return boxStorage(2, 3, 4); }, 24.0},
        {"cylinder with seam and p-curves", [] { return closedCylinderStorage(2, 3, true); }, 12 * pi},
        {"cylinder without p-curves", [] { return closedCylinderStorage(2, 3, false); }, 12 * pi},
        {"cone frustum", [&] { return frustumStorage(r0, slant, semi); }, pi / 3 * h * (r0 * r0 + r0 * r1 + r1 * r1)},
        {"sphere", [] { return sphereStorage(3); }, 4.0 / 3.0 * pi * 27},
        {"torus", [] { return torusStorage(5, 1); }, 2 * pi * pi * 5 * 1},
        {"box with a B-spline top", [] { return splineTopBoxStorage(2, 3, 4); }, 24.0},
        {"box with a void", [] { return boxWithVoidStorage(1.0, false); }, 63.0},
        {"obliquely cut cylinder", [] { return obliqueCylinderStorage(2, 3, 0.5); }, 12 * pi},
        {"stacked cylinder faces", [] { return stackedCylinderStorage(1.5, 1, 2); }, pi * 2.25 * 3},
    };
    for (const ValidBody& body : bodies) {
        SCOPED_TRACE(body.name);
        const BrepValidationReport report = validateWithKernelStages(body.make());
        EXPECT_TRUE(report.valid) << describe(report);
        if (report.bodyVolumes.size() != 1u) continue;
        EXPECT_NEAR(report.bodyVolumes.front().volume, body.volume, 1e-9 * body.volume);
    }
}

}  // namespace
}  // namespace morvi::topology
