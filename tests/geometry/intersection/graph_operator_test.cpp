// The interval graph operator on surface pairs whose intersection is known in
// closed form: exclusion, certified single branches and contraction, each
// checked against the true intersection points.

#include "geometry/intersection/graph_operator.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/geometry/intersection/cover_roots.h"
#include "tests/geometry/intersection/intersection_test_surfaces.h"

namespace morvi::geometry {
namespace {

using test::kId;
using test::kPi;
using test::plane;
using test::Root;
const std::string kExcluded = "Interval intersection operator excludes all roots in this box";
const std::string kUnresolved = "Local branch uniqueness unresolved; subdivide or classify degeneracy";

bool inBox(const ParameterBox& box, const Root& r) {
    for (int i = 0; i < 4; ++i) {
        if (r[i] < box[i].lo || r[i] > box[i].hi) return false;
    }
    return true;
}

// The checks every answer of the operator must pass, given the true roots
// along the intersection curve (sampled densely by the caller) and, for the
// graph axes the caller can solve, all roots with a given graph-axis value.
void expectAnswerIsSound(const SurfaceIntersectionChart& chart, const ParameterBox& input,
                         const std::vector<Root>& curve,
                         const std::function<std::vector<Root>(std::uint32_t axis, double value)>& rootsAt) {
    if (chart.excluded) {
        for (const Root& r : curve) ASSERT_FALSE(inBox(input, r)) << "excluded a box that holds a root";
        return;
    }
    if (!chart.certified) return;
    const std::uint32_t g = chart.graphAxis;
    for (const Root& r : curve) {
        // No root of the input box may be lost by contraction.
        if (inBox(input, r)) {
            ASSERT_TRUE(inBox(chart.box, r)) << "contraction lost a root";
        }
    }
    const PatchInterval& xg = input[g];
    for (int s = 0; s <= 16; ++s) {
        const double t = (s == 16) ? xg.hi : xg.lo + (xg.hi - xg.lo) * s / 16;
        const std::vector<Root> roots = rootsAt(g, t);
        int inside = 0;
        for (const Root& r : roots) inside += inBox(input, r) ? 1 : 0;
        ASSERT_EQ(inside, 1) << "graph axis " << g << " value " << t << " has " << inside << " roots in the box ["
                             << input[0].lo << ", " << input[0].hi << "] [" << input[1].lo << ", " << input[1].hi
                             << "] [" << input[2].lo << ", " << input[2].hi << "] [" << input[3].lo << ", "
                             << input[3].hi << "]" << (roots.empty() ? "" : " first root ")
                             << (roots.empty() ? 0.0 : roots[0][1]) << " " << (roots.empty() ? 0.0 : roots[0][2]) << " "
                             << (roots.empty() ? 0.0 : roots[0][3]);
    }
}

TEST(IntersectionGraphOperator, PerpendicularPlanesAreCertifiedOrExcluded) {
    // Ground (x, y, 0) and wall (0, u, v): the line x = 0, z = 0, roots (0, t, t, 0).
    const AnalyticSurface ground = plane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface wall = plane(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const PatchRectangle r1{{-1, 1}, {-2, 2}};
    const PatchRectangle r2{{-3, 3}, {-1, 1}};
    const SurfaceIntersectionChart any = certifyAnyGraphChart(ground, r1, wall, r2);
    ASSERT_TRUE(any.certified) << any.reason;
    EXPECT_FALSE(any.excluded);
    EXPECT_TRUE(any.reason.empty());
    // Removing u1 leaves two parallel columns; v1 is the first usable axis.
    EXPECT_EQ(any.graphAxis, 1u);
    EXPECT_EQ(any.box[0].lo, -1.0);
    EXPECT_EQ(any.box[3].hi, 1.0);

    // Without a revision the candidates are tried in the order 0, 1, 2, 3.
    {
        topology::GeometryRevisionScope scope(0);
        const SurfaceIntersectionChart plainOrder = certifyAnyGraphChart(ground, r1, wall, r2);
        ASSERT_TRUE(plainOrder.certified) << plainOrder.reason;
        EXPECT_EQ(plainOrder.graphAxis, 1u);
    }

    const SurfaceIntersectionChart onAxis2 = certifyGraphChart(ground, r1, wall, {{-1.5, 1.5}, {-1, 1}}, 2);
    ASSERT_TRUE(onAxis2.certified) << onAxis2.reason;
    EXPECT_EQ(onAxis2.graphAxis, 2u);

    // The line misses the ground's u range.
    const SurfaceIntersectionChart missed = certifyAnyGraphChart(ground, {{0.5, 1}, {-2, 2}}, wall, r2);
    EXPECT_TRUE(missed.excluded);
    EXPECT_FALSE(missed.certified);
    EXPECT_EQ(missed.reason, kExcluded);
    EXPECT_EQ(missed.graphAxis, 0u);

    // Graph axis u1 has no usable minor.
    const SurfaceIntersectionChart singular = certifyGraphChart(ground, r1, wall, r2, 0);
    EXPECT_FALSE(singular.certified);
    EXPECT_FALSE(singular.excluded);
    EXPECT_EQ(singular.reason, kUnresolved);
}

TEST(IntersectionGraphOperator, ParallelPlanesAndBadInputAreNeverCertified) {
    const AnalyticSurface ground = plane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AnalyticSurface lifted = plane(Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    for (const AnalyticSurface* other : {&ground, &lifted}) {
        const SurfaceIntersectionChart c = certifyAnyGraphChart(ground, {{0, 1}, {0, 1}}, *other, {{0, 1}, {0, 1}});
        EXPECT_FALSE(c.certified);
        EXPECT_FALSE(c.excluded);
        EXPECT_EQ(c.reason, kUnresolved);
    }

    const SurfaceIntersectionChart invalid = certifyGraphChart(ground, {{0, 1}, {0, 1}}, lifted, {{0, 1}, {0, 1}}, 4);
    EXPECT_FALSE(invalid.certified);
    EXPECT_EQ(invalid.reason, "Invalid graph axis");
    EXPECT_EQ(invalid.box[2].lo, 0.0);
    EXPECT_EQ(invalid.box[2].hi, 1.0);

    const AnalyticSurface wall = plane(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const SurfaceIntersectionChart point = certifyAnyGraphChart(ground, {{0, 0}, {0, 0}}, wall, {{0, 1}, {0, 1}});
    EXPECT_FALSE(point.certified);
    EXPECT_EQ(point.reason, "Curve parameter domain must be finite and increasing");
    EXPECT_EQ(point.box[0].lo, 0.0);

    const SurfaceIntersectionChart nan =
        certifyAnyGraphChart(ground, {{0, std::nan("")}, {0, 1}}, wall, {{0, 1}, {0, 1}});
    EXPECT_FALSE(nan.certified);
    EXPECT_FALSE(nan.excluded);
    EXPECT_FALSE(nan.reason.empty());

    // Numerical breakdown becomes the reason, never an exception.
    const AnalyticSurface far = plane(Point3(1e308, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const SurfaceIntersectionChart overflow =
        certifyAnyGraphChart(ground, {{-1e308, 1e308}, {0, 1}}, far, {{0, 1}, {0, 1}});
    EXPECT_FALSE(overflow.certified);
    EXPECT_FALSE(overflow.reason.empty());
}

// Sphere of radius 2 at the origin (surface 1) and the plane z = 1 (surface
// 2): the circle at latitude pi/6, roots (t, pi/6, sqrt(3) cos t, sqrt(3) sin t).
class PlaneSphere : public testing::Test {
protected:
    const AnalyticSurface sphere =
        SphericalSurface(kId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 2.0,
                         {{0.0, 2 * kPi}, {-kPi / 2, kPi / 2}});
    const AnalyticSurface level = plane(Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double r = std::sqrt(3.0);

    Root rootAt(double t) const { return {t, kPi / 6, r * std::cos(t), r * std::sin(t)}; }

    std::vector<Root> curve() const {
        std::vector<Root> roots;
        for (int i = 0; i <= 20000; ++i) roots.push_back(rootAt(2 * kPi * i / 20000));
        return roots;
    }

    std::vector<Root> rootsAt(std::uint32_t axis, double value) const {
        std::vector<double> angles;
        if (axis == 0) angles = {value};
        if (axis == 2 && std::fabs(value) <= r) {
            const double a = std::acos(value / r);
            angles = {a, 2 * kPi - a};
        }
        if (axis == 3 && std::fabs(value) <= r) {
            const double a = std::asin(value / r);
            angles = {a < 0 ? a + 2 * kPi : a, kPi - a};
        }
        if (axis == 1) {
            ADD_FAILURE() << "latitude cannot be a graph axis of this circle";
            return {};
        }
        std::vector<Root> roots;
        for (double t : angles) {
            Root root = rootAt(t);
            root[axis] = value;  // the exact value, not its rounding through trigonometry
            roots.push_back(root);
        }
        return roots;
    }
};

TEST_F(PlaneSphere, ConstructedBoxesGiveTheThreeOutcomes) {
    // Around t = 0.8: the circle crosses the box as a graph over the longitude.
    const Root p = rootAt(0.8);
    const PatchRectangle r1{{0.7, 0.9}, {kPi / 6 - 0.05, kPi / 6 + 0.05}};
    const PatchRectangle r2{{p[2] - 0.3, p[2] + 0.3}, {p[3] - 0.3, p[3] + 0.3}};
    const SurfaceIntersectionChart certified = certifyAnyGraphChart(sphere, r1, level, r2);
    ASSERT_TRUE(certified.certified) << certified.reason;
    expectAnswerIsSound(certified, parameterBoxOf(r1, r2), curve(),
                        [&](std::uint32_t a, double v) { return rootsAt(a, v); });

    // Latitudes above the plane.
    const SurfaceIntersectionChart excluded = certifyAnyGraphChart(sphere, {{0.7, 0.9}, {0.8, 1.0}}, level, r2);
    EXPECT_TRUE(excluded.excluded);
    EXPECT_EQ(excluded.reason, kExcluded);

    // Contraction keeps the graph axis whole, narrows the others and keeps the roots.
    const SurfaceIntersectionChart contracted = applyGraphOperator(sphere, r1, level, r2, 0, true);
    ASSERT_TRUE(contracted.certified) << contracted.reason;
    EXPECT_EQ(contracted.graphAxis, 0u);
    EXPECT_EQ(contracted.box[0].lo, r1.u.lo);
    EXPECT_EQ(contracted.box[0].hi, r1.u.hi);
    const ParameterBox input = parameterBoxOf(r1, r2);
    double shrink = 0;
    for (int i = 1; i < 4; ++i) {
        EXPECT_GE(contracted.box[i].lo, input[i].lo);
        EXPECT_LE(contracted.box[i].hi, input[i].hi);
        shrink += (input[i].hi - input[i].lo) - (contracted.box[i].hi - contracted.box[i].lo);
    }
    EXPECT_GT(shrink, 0.1);
    for (const Root& root : curve()) {
        if (inBox(input, root)) {
            ASSERT_TRUE(inBox(contracted.box, root));
        }
    }
    // Iterated contraction converges onto the branch and never loses it.
    SurfaceIntersectionChart again = contracted;
    for (int i = 0; i < 6; ++i) {
        again = applyGraphOperator(sphere, again.rectangle1(), level, again.rectangle2(), 0, true);
        ASSERT_TRUE(again.certified) << again.reason;
    }
    EXPECT_LT(again.box[1].hi - again.box[1].lo, 1e-6);
    for (const Root& root : curve()) {
        if (inBox(input, root)) {
            ASSERT_TRUE(inBox(again.box, root));
        }
    }
}

TEST_F(PlaneSphere, RandomBoxesNeverGetAWrongAnswer) {
    // Revision 0 leaves the axis order and the scaled norm out; from 16 on the
    // mean-value form runs as well.
    for (const std::uint32_t revision : {0u, 1u, 16u, 24u}) {
        SCOPED_TRACE(testing::Message() << "revision " << revision);
        topology::GeometryRevisionScope scope(revision);
        std::mt19937_64 rng(31);
        std::uniform_real_distribution<double> unit(0, 1);
        const std::vector<Root> roots = curve();
        int certified = 0, excluded = 0;
        for (int i = 0; i < 400; ++i) {
            const double t = 2 * kPi * unit(rng);
            const Root c = rootAt(t);
            const double w = std::pow(10.0, -3 + 2.5 * unit(rng));
            auto around = [&](double centre, double width, double lo, double hi) {
                const double a = std::max(lo, centre - width * (0.2 + unit(rng)));
                return PatchInterval{
                    a, std::min(hi, std::max(a + width * 0.1, centre + width * (0.2 + unit(rng)) - 0.3 * w))};
            };
            const PatchRectangle r1{around(c[0], w, 0, 2 * kPi), around(c[1], w, -kPi / 2, kPi / 2)};
            const PatchRectangle r2{around(c[2], 3 * w, -10, 10), around(c[3], 3 * w, -10, 10)};
            const SurfaceIntersectionChart chart = certifyAnyGraphChart(sphere, r1, level, r2);
            certified += chart.certified;
            excluded += chart.excluded;
            expectAnswerIsSound(chart, parameterBoxOf(r1, r2), roots,
                                [&](std::uint32_t a, double v) { return rootsAt(a, v); });
            if (HasFatalFailure()) return;
        }
        // The boxes are drawn so that both decisive answers occur.
        EXPECT_GT(certified, 0);
        EXPECT_GT(excluded, 0);
    }
}

// Cylinder of radius 1 about z (surface 1): (cos u1, sin u1, v1); cylinder of
// radius 2 about x (surface 2): (v2, 2 cos u2, 2 sin u2). Two branches over
// u1: u2 = ±acos(sin u1 / 2), v1 = 2 sin u2, v2 = cos u1.
class CrossedCylinders : public testing::Test {
protected:
    const AnalyticSurface thin =
        CylindricalSurface(kId, AxisPlacement3(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0)), 1.0,
                           {{0.0, 2 * kPi}, {-5.0, 5.0}});
    const AnalyticSurface thick =
        CylindricalSurface(kId, AxisPlacement3(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)), 2.0,
                           {{0.0, 2 * kPi}, {-5.0, 5.0}});

    static Root rootAt(double t, bool upper) {
        const double a = std::acos(std::sin(t) / 2);
        const double u2 = upper ? a : 2 * kPi - a;
        return {t, 2 * std::sin(u2), u2, std::cos(t)};
    }

    static std::vector<Root> curve() {
        std::vector<Root> roots;
        for (int i = 0; i <= 20000; ++i) {
            roots.push_back(rootAt(2 * kPi * i / 20000, true));
            roots.push_back(rootAt(2 * kPi * i / 20000, false));
        }
        return roots;
    }

    static std::vector<Root> rootsAt(std::uint32_t axis, double value) {
        if (axis != 0) return {};
        return {rootAt(value, true), rootAt(value, false)};
    }
};

TEST_F(CrossedCylinders, BranchesAreCertifiedSeparatelyAndFarBoxesExcluded) {
    const Root p = rootAt(1.0, true);
    const PatchRectangle r1{{0.9, 1.1}, {p[1] - 0.2, p[1] + 0.2}};
    const PatchRectangle r2{{p[2] - 0.2, p[2] + 0.2}, {p[3] - 0.2, p[3] + 0.2}};
    const SurfaceIntersectionChart chart = certifyGraphChart(thin, r1, thick, r2, 0);
    ASSERT_TRUE(chart.certified) << chart.reason;
    expectAnswerIsSound(chart, parameterBoxOf(r1, r2), curve(),
                        [](std::uint32_t a, double v) { return rootsAt(a, v); });

    // A box holding both branches has two roots per u1 value: never certified over u1.
    const SurfaceIntersectionChart both =
        certifyGraphChart(thin, {{0.9, 1.1}, {-2.5, 2.5}}, thick, {{0, 2 * kPi}, {0.3, 0.7}}, 0);
    EXPECT_FALSE(both.certified);
    EXPECT_FALSE(both.excluded);

    // Contraction assumes a graph but must still keep every root of a box that
    // holds two branches.
    const PatchRectangle bothR1{{0.9, 1.1}, {-2.5, 2.5}};
    const PatchRectangle bothR2{{0.2, 2 * kPi - 0.2}, {0.3, 0.7}};
    const SurfaceIntersectionChart squeezed = applyGraphOperator(thin, bothR1, thick, bothR2, 0, true);
    const ParameterBox bothBox = parameterBoxOf(bothR1, bothR2);
    int kept = 0;
    for (const Root& root : curve()) {
        if (!inBox(bothBox, root)) continue;
        ++kept;
        if (squeezed.certified) {
            ASSERT_TRUE(inBox(squeezed.box, root)) << "contraction lost a root of the second branch";
        }
    }
    EXPECT_GT(kept, 0);

    // An enclosure that refuses its rectangle becomes the reason.
    const SurfaceIntersectionChart outside = certifyAnyGraphChart(thin, {{0.9, 1.1}, {4.0, 6.0}}, thick, r2);
    EXPECT_FALSE(outside.certified);
    EXPECT_EQ(outside.reason, "Intersection rectangle is outside surface domain");

    // The thin cylinder's points at heights 2.5 to 3 lie outside the thick one.
    const SurfaceIntersectionChart far = certifyAnyGraphChart(thin, {{0.9, 1.1}, {2.5, 3.0}}, thick, r2);
    EXPECT_TRUE(far.excluded);
    EXPECT_EQ(far.reason, kExcluded);
}

TEST_F(CrossedCylinders, RandomBoxesNeverGetAWrongAnswer) {
    // Revision 0 leaves the axis order and the scaled norm out; from 16 on the
    // mean-value form runs as well.
    for (const std::uint32_t revision : {0u, 1u, 16u, 24u}) {
        SCOPED_TRACE(testing::Message() << "revision " << revision);
        topology::GeometryRevisionScope scope(revision);
        std::mt19937_64 rng(37);
        std::uniform_real_distribution<double> unit(0, 1);
        const std::vector<Root> roots = curve();
        int certified = 0, excluded = 0;
        for (int i = 0; i < 300; ++i) {
            const Root c = rootAt(2 * kPi * unit(rng), unit(rng) < 0.5);
            const double w = std::pow(10.0, -2.5 + 2.5 * unit(rng));
            auto around = [&](double centre, double lo, double hi) {
                const double a = std::max(lo, centre - w * (0.5 * unit(rng) + 0.05) - 0.2 * w);
                return PatchInterval{a, std::min(hi, std::max(a + 0.01 * w, centre + w * unit(rng)))};
            };
            // Half of the boxes are moved off the branch across v1.
            const double shift = (i % 2) ? 2.5 * w : 0.0;
            const PatchRectangle r1{around(c[0], 0, 2 * kPi), around(c[1] + shift, -5, 5)};
            const PatchRectangle r2{around(c[2], 0, 2 * kPi), around(c[3], -5, 5)};
            // Graph over u1 only: the roots along u1 are known for every value.
            const SurfaceIntersectionChart chart = certifyGraphChart(thin, r1, thick, r2, 0);
            certified += chart.certified;
            excluded += chart.excluded;
            expectAnswerIsSound(chart, parameterBoxOf(r1, r2), roots,
                                [](std::uint32_t a, double v) { return rootsAt(a, v); });
            if (HasFatalFailure()) return;
            // Any axis: exclusion and lost roots are still checked.
            const SurfaceIntersectionChart anyAxis = certifyAnyGraphChart(thin, r1, thick, r2);
            if (anyAxis.excluded) {
                for (const Root& root : roots) {
                    ASSERT_FALSE(inBox(parameterBoxOf(r1, r2), root));
                }
            }
        }
        EXPECT_GT(certified, 0);
        EXPECT_GT(excluded, 0);
    }
}

TEST(IntersectionGraphOperator, ContractionNormsAndAxisOrder) {
    ContractionNorms norms;
    const PatchInterval row0[3] = {{-0.25, 0.125}, {0.0, 0.0}, {0.5, 0.5}};
    contractionNorm(norms, row0, {1.0, 2.0, 4.0}, 0, false);
    EXPECT_GT(norms.plain, 0.75);
    EXPECT_LT(norms.plain, 0.75 + 1e-15);
    EXPECT_EQ(norms.scaled, std::numeric_limits<double>::infinity());
    // Scaled by widths: |c_p| w_p / w_l = 0.25 + 0 + 0.5 * 4 / 1 = 2.25 for row 0.
    ContractionNorms scaled;
    contractionNorm(scaled, row0, {1.0, 2.0, 4.0}, 0, true);
    EXPECT_GT(scaled.scaled, 2.25);
    EXPECT_LT(scaled.scaled, 2.25 + 1e-14);
    // Row 2 scaled by its own width 4: 0.25 / 4 + 0.5 = 0.5625; the pair keeps maxima.
    contractionNorm(scaled, row0, {1.0, 2.0, 4.0}, 2, true);
    EXPECT_GT(scaled.scaled, 2.25);
    EXPECT_LT(scaled.smaller(), 1.0);
    // A zero width leaves the scaled norm out.
    ContractionNorms flat;
    contractionNorm(flat, row0, {0.0, 2.0, 4.0}, 0, true);
    EXPECT_EQ(flat.scaled, std::numeric_limits<double>::infinity());
    // An all-zero row still counts: the plain sum is raised past zero.
    ContractionNorms zero;
    const PatchInterval zeros[3] = {};
    contractionNorm(zero, zeros, {1, 1, 1}, 0, false);
    EXPECT_GT(zero.plain, 0.0);
    const PatchInterval huge[3] = {{0, 1.7e308}, {0, 1.7e308}, {0, 0}};
    EXPECT_THROW(contractionNorm(zero, huge, {1, 1, 1}, 0, false), std::runtime_error);

    // Columns 0 and 1 parallel: removing either leaves a usable minor, removing 2 or 3 does not.
    const double m[3][4] = {{2, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 3}};
    std::vector<std::uint32_t> axes{0, 1, 2, 3};
    orderGraphAxes(axes, m);
    EXPECT_EQ(axes, (std::vector<std::uint32_t>{1, 0, 2, 3}));
    const double nanMatrix[3][4] = {{std::nan(""), 0, 0, 1}, {0, 1, 0, 0}, {0, 0, 1, 0}};
    axes = {0, 1, 2, 3};
    orderGraphAxes(axes, nanMatrix);
    EXPECT_EQ(axes.front(), 0u);  // the only minor free of the NaN
}

}  // namespace
}  // namespace morvi::geometry
