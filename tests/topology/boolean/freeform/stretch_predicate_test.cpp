// Stretches of intersection curves that run along a native edge of a face:
// a cylinder whose surface passes through a block's top edge but stays
// outside the block cuts nothing along that edge, while one whose solid
// reaches into the block along the same edge cuts along it.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/freeform/contact_harness.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology {
namespace {

using freeform_detail::PairIntersection;
using freeform_detail::PairTrimInterval;
using geometry::Point3;

// A cylinder of radius sqrt(2) along y (from -1 to 3) about the line
// x = cx, z = cz: through the block's top edge x = 2, z = 2 for both centres
// used here.
SolidUnionOperand rodThroughTopEdge(double cx, double cz) {
    return testing::operandOf(testing::makeBandCylinder(63, {cx, cz}, std::sqrt(2.0), -3.0, 1.0, std::numbers::pi / 4),
                              2, testing::rotationX(std::numbers::pi / 2));
}

struct EdgeCut {
    double length = 0.0;
    std::string failure;
};

// The face pairs of the block [0, 2]^3 with the rod, and the length of the
// stretches inside both faces along the top edge x = 2, z = 2.
EdgeCut cutAlongTopEdge(double cx, double cz) {
    const GeometryRevisionScope scope(24);
    auto engine = testing::makeEngine();
    engine->prepare(
        std::vector<SolidUnionOperand>{testing::blockOperand(1, 0, 0, 0, 2, 2, 2), rodThroughTopEdge(cx, cz)});
    testing::runFreeformContactStages(*engine);
    EdgeCut cut;
    std::vector<PairIntersection> pairs;
    try {
        engine->run([&pairs](PairIntersection& pair) { pairs.push_back(std::move(pair)); });
    } catch (const freeform_detail::Failure& failure) {
        cut.failure = failure.what();
    }
    for (const PairIntersection& pair : pairs) {
        for (const PairTrimInterval& interval : pair.intervals) {
            if (!(interval.insideA && interval.insideB && interval.resolvedA && interval.resolvedB)) continue;
            const geometry::BSplineCurve& curve = pair.piece(interval.piece).curve.curve;
            const Point3 m = curve.evaluate((interval.start.upper + interval.end.lower) / 2).point;
            if (std::hypot(m.x() - 2.0, m.z() - 2.0) > 1e-6) continue;
            cut.length +=
                (curve.evaluate(interval.end.lower).point - curve.evaluate(interval.start.upper).point).length();
        }
    }
    return cut;
}

TEST(FreeformStretchPredicates, ASurfaceThroughAnEdgeCutsAlongItOnlyWhereItsSolidEntersTheBlock) {
    // Centred at (3, 3) the rod touches the block along the edge only.
    const EdgeCut outside = cutAlongTopEdge(3.0, 3.0);
    EXPECT_EQ(outside.failure, "");
    EXPECT_NEAR(outside.length, 0.0, 1e-9);
    // Centred at (1, 3) the rod holds the block's whole top face: the cut
    // runs along the top edge over the block's depth y in [0, 2].
    const EdgeCut inside = cutAlongTopEdge(1.0, 3.0);
    EXPECT_EQ(inside.failure, "");
    EXPECT_GE(inside.length, 2.0 - 1e-6);
}

}  // namespace
}  // namespace morvi::topology
