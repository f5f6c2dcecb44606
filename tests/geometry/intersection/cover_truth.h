#pragma once

// The checks a cover must pass against intersection points found
// independently of it.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "geometry/enclosures/knot_crossing_mode.h"
#include "geometry/intersection/intersection_cover.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/cover_roots.h"

namespace morvi::geometry::test {

// A root lies in a box when it does within the accuracy of the sampled root
// itself (it is exact only to about 1e-12 relative).
inline bool rootInBox(const Root& x, const ParameterBox& box) {
    for (int k = 0; k < 4; ++k) {
        const double slack = 1e-9 * (1.0 + std::fabs(x[k]));
        if (x[k] < box[k].lo - slack || x[k] > box[k].hi + slack) return false;
    }
    return true;
}

inline std::string describeRoot(const Root& x) {
    return "(" + std::to_string(x[0]) + ", " + std::to_string(x[1]) + ", " + std::to_string(x[2]) + ", " +
           std::to_string(x[3]) + ")";
}

// Every sampled root lies in some chart's box or some node's covered box.
// `periods` (0 for none) lets a root on a seam count when its copy one turn
// over is held: a curve on a seam is charted once, on the far side.
inline void expectCoverHoldsEveryRoot(const SurfaceIntersectionCover& cover, const std::vector<Root>& roots,
                                      const std::array<double, 4>& periods = {0, 0, 0, 0}) {
    const auto heldAt = [&](const Root& x) {
        for (const SurfaceIntersectionChart& c : cover.charts) {
            if (rootInBox(x, c.box)) return true;
        }
        for (const SurfaceIntersectionNode& n : cover.nodes) {
            if (rootInBox(x, n.coveredBox)) return true;
        }
        return false;
    };
    for (const Root& x : roots) {
        bool held = heldAt(x);
        for (int k = 0; k < 4 && !held; ++k) {
            if (periods[k] == 0) continue;
            for (double shift : {periods[k], -periods[k]}) {
                Root copy = x;
                copy[k] += shift;
                held = held || heldAt(copy);
            }
        }
        ASSERT_TRUE(held) << "root " << describeRoot(x) << " lies in no chart of " << cover.charts.size();
    }
}

}  // namespace morvi::geometry::test

namespace morvi::geometry::test {

// What a certified chart promises, checked at graph values across it: the
// branch exists inside the box, it is the only root there for that value,
// and its space point lies in the chart's space bounds on both surfaces.
inline void expectChartIsSound(const AnalyticSurface& s1, const AnalyticSurface& s2,
                               const SurfaceIntersectionChart& chart) {
    ASSERT_TRUE(chart.certified) << chart.reason;
    ASSERT_FALSE(chart.excluded);
    ASSERT_LT(chart.graphAxis, 4u);
    const int g = static_cast<int>(chart.graphAxis);
    // Charts certified by probes across a knot need the enclosures that split
    // at knots; they enclose any box.
    const BoundingBox3 space = [&] {
        const KnotCrossingModeScope knots(true);
        return chartSpaceBounds(s1, s2, chart);
    }();
    int free[3];
    for (int k = 0, n = 0; k < 4; ++k) {
        if (k != g) free[n++] = k;
    }
    for (int i = 0; i <= 4; ++i) {
        const PatchInterval& xg = chart.box[g];
        Root start{};
        start[g] = i == 4 ? xg.hi : xg.lo + (xg.hi - xg.lo) * i / 4;
        std::optional<Root> found;
        for (int a = 0; a < 27; ++a) {
            const int index[3] = {a % 3, (a / 3) % 3, a / 9};
            for (int n = 0; n < 3; ++n) {
                const PatchInterval& d = chart.box[free[n]];
                start[free[n]] = d.lo + (d.hi - d.lo) * (0.5 + 0.45 * (index[n] - 1));
            }
            const std::optional<Root> root = newtonRoot(s1, s2, start, g);
            if (!root || !rootInBox(*root, chart.box)) continue;
            if (found) {
                for (int k = 0; k < 4; ++k) {
                    ASSERT_NEAR((*root)[k], (*found)[k], 1e-7 * (1 + std::fabs((*found)[k])))
                        << "two branches in one chart at graph value " << start[g];
                }
            }
            found = root;
        }
        ASSERT_TRUE(found) << "no branch point in the chart at graph value " << start[g];
        const std::optional<SurfaceEvaluation> p = evaluateAt(s1, (*found)[0], (*found)[1]);
        ASSERT_TRUE(p);
        const double slack = 1e-9 * (1.0 + std::fabs(p->point.x()) + std::fabs(p->point.y()) + std::fabs(p->point.z()));
        EXPECT_GE(p->point.x(), space.minimum().x() - slack);
        EXPECT_LE(p->point.x(), space.maximum().x() + slack);
        EXPECT_GE(p->point.y(), space.minimum().y() - slack);
        EXPECT_LE(p->point.y(), space.maximum().y() + slack);
        EXPECT_GE(p->point.z(), space.minimum().z() - slack);
        EXPECT_LE(p->point.z(), space.maximum().z() + slack);
    }
}

}  // namespace morvi::geometry::test
