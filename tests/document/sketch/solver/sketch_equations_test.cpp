// The equation system: unknowns and their scaling, and the residuals of
// relations, tangency, symmetry, patterns, dimensions and drag targets, each
// against values worked out by hand.

#include "document/sketch/solver/sketch_equations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/solver/sketch_problem.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using sketch_solver::EquationBlock;
using sketch_solver::Problem;
using sketch_solver::SpatialEquationGroup;
using Kind = SketchConstraintKind;
using geometry::ParameterPoint2;
using std::numbers::pi;

// The residuals of the sketch as it stands, or empty when they cannot be built.
std::optional<std::vector<double>> residualsOf(const SketchFeature& sketch,
                                               std::vector<SpatialEquationGroup>* groups = nullptr) {
    const Problem problem(sketch);
    std::vector<double> r;
    if (!sketch_solver::buildSketchEquations(problem, problem.initialParameters(), r, groups)) return std::nullopt;
    return r;
}

// The residuals the last record, pattern or dimension adds.
std::optional<std::vector<double>> lastGroupOf(const SketchFeature& sketch) {
    std::vector<SpatialEquationGroup> groups;
    const std::optional<std::vector<double>> r = residualsOf(sketch, &groups);
    if (!r || groups.empty()) return std::nullopt;
    return std::vector<double>(r->begin() + static_cast<std::ptrdiff_t>(groups.back().firstEquation),
                               r->begin() + static_cast<std::ptrdiff_t>(groups.back().endEquation));
}

// How many residuals the last record adds with tangency measured by
// distances throughout; none when they cannot be built.
std::optional<std::uint64_t> lastGroupSizeByDistances(const SketchFeature& sketch) {
    Problem problem(sketch);
    problem.tangentAtSharedEndpoint = false;
    std::vector<double> r;
    std::vector<SpatialEquationGroup> groups;
    if (!sketch_solver::buildSketchEquations(problem, problem.initialParameters(), r, &groups) || groups.empty())
        return std::nullopt;
    return groups.back().endEquation - groups.back().firstEquation;
}

void expectResiduals(const std::optional<std::vector<double>>& actual, const std::vector<double>& expected) {
    ASSERT_TRUE(actual.has_value()) << "the equations could not be built";
    ASSERT_EQ(actual->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR((*actual)[i], expected[i], 1e-12) << i;
}

TEST(SketchEquations, UnknownsAreScaledByTheSketchBox) {
    const Problem empty{SketchFeature{}};
    EXPECT_EQ(empty.scale, 1.0);
    EXPECT_TRUE(empty.initialParameters().empty());
    expectResiduals(residualsOf(SketchFeature{}), {});

    SketchBuilder b;
    const SketchEntityId first = b.line({0, 0}, {1000, 0});
    const SketchEntityId second = b.line({1000, 0}, {1000, 200});
    b.join({first, 2}, {second, 1});
    const SketchEntityId small = b.arc({100, 100}, 0.5, 0, 1);
    const SketchEntityId large = b.arc({500, 300}, 250, 0, 1);
    const Problem problem(b.sketch);
    EXPECT_EQ(problem.points.size(), 3U);  // the joined corner is one point
    EXPECT_EQ(problem.scale, 1000.0);
    EXPECT_EQ(problem.angleScale(small), 0.001);
    EXPECT_EQ(problem.angleScale(large), 0.25);
    EXPECT_EQ(problem.initialParameters().size(), 6U + 2 * 5U);
    EXPECT_EQ(problem.sketchAt(problem.initialParameters()), b.sketch);
    expectResiduals(residualsOf(b.sketch), {0, 0, 0, 0});

    SketchBuilder round;
    round.line({0, 0}, {100, 50});
    round.circle({50, 25}, 300);
    EXPECT_EQ(Problem(round.sketch).scale, 300.0);

    // A trial radius below zero is no geometry.
    std::vector<double> x = Problem(round.sketch).initialParameters();
    x[6] = -0.5;  // after three points: the circle's radius
    std::vector<double> r;
    EXPECT_FALSE(sketch_solver::buildSketchEquations(Problem(round.sketch), x, r));
}

TEST(SketchEquations, RelationsGiveTheirResiduals) {
    struct Case {
        const char* name;
        std::function<void(SketchBuilder&)> build;
        std::vector<double> expected;  // empty with `fails`
        bool fails = false;
    };
    // Scale 10 throughout: a 10 x 10 box.
    auto box = [](SketchBuilder& b) {
        b.point({0, 0});
        b.point({10, 10});
    };
    const Case cases[] = {
        {"horizontal line of any length",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::horizontal, {whole(b.line({1, 2}, {7, 2}))});
         },
         {0.0}},
        {"vertical line",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::vertical, {whole(b.line({1, 2}, {4, 6}))});
         },
         {3.0 / 5.0}},
        {"horizontal on one point part",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::horizontal, {startOf(b.line({1, 2}, {4, 6}))});
         },
         {},
         true},
        {"horizontal points",
         [&](SketchBuilder& b) {
             box(b);
             const SketchEntityId l = b.line({1, 2}, {4, 6});
             b.relate(Kind::horizontal, {startOf(l), endOf(l)});
         },
         {-0.4}},
        {"normal to an ellipse measures its major axis",
         [&](SketchBuilder& b) {
             box(b);
             const SketchEntityId l = b.line({1, 1}, {4, 5});
             const SketchEntityId e(1, 99);
             b.sketch.entities.push_back(SketchEllipseEntity{e, {5, 5}, {0.6, 0.8}, 3, 1, false, 0, 2 * pi});
             b.relate(Kind::normal, {whole(l), whole(e)});
         },
         {1.0}},
        {"parallel",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::parallel, {whole(b.line({0, 0}, {3, 4})), whole(b.line({1, 1}, {5, 4}))});
         },
         {(3.0 * 3.0 - 4.0 * 4.0) / 25.0}},
        {"collinear",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::collinear, {whole(b.line({0, 0}, {4, 0})), whole(b.line({0, 3}, {5, 3}))});
         },
         {0.0, 0.3}},
        {"equal lines",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::equal, {whole(b.line({0, 0}, {3, 4})), whole(b.line({0, 0}, {6, 0}))});
         },
         {-0.1}},
        {"equal circle and arc",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::equal, {whole(b.circle({3, 3}, 2)), whole(b.arc({6, 6}, 1, 0, 1))});
         },
         {0.1}},
        {"concentric",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::concentric, {whole(b.circle({3, 3}, 2)), whole(b.arc({6, 7}, 1, 0, 1))});
         },
         {-0.3, -0.4}},
        {"midpoint",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::midpoint, {whole(b.point({2, 2})), whole(b.line({0, 0}, {6, 8}))});
         },
         {-0.1, -0.2}},
        {"pierce an outside point",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::pierce, {whole(b.point({2, 2})), outsidePoint({1, 4})});
         },
         {0.1, -0.2}},
        {"coincident on a whole line",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::coincident, {startOf(b.line({1, 1}, {2, 2})), whole(b.line({0, 0}, {10, 0}))});
         },
         {-0.1}},
        {"coincident along an outside line",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::coincident, {startOf(b.line({1, 1}, {2, 2})), outsideLine({0, 0}, {10, 0})}, 0.5);
         },
         {-0.4, 0.1}},
        {"coincident on a circle at its parameter",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::coincident, {startOf(b.line({1, 1}, {2, 2})), whole(b.circle({5, 5}, 2))}, pi);
         },
         {0.0, -0.2, -0.4}},
        {"on an arc beyond its end",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::coincident, {startOf(b.line({5, 7}, {2, 2})), whole(b.arc({5, 5}, 2, 0, pi / 2))}, pi);
         },
         {pi / 2, 0.0, 0.0}},
        {"join has no planar equations",
         [&](SketchBuilder& b) {
             box(b);
             const SketchEntityId l = b.line({1, 1}, {2, 2});
             b.relate(Kind::join, {startOf(l), endOf(l)});
         },
         {},
         true},
        {"on_surface has no planar equations",
         [&](SketchBuilder& b) {
             box(b);
             b.relate(Kind::onSurface, {whole(b.line({1, 1}, {2, 2}))});
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SketchBuilder b;
        c.build(b);
        ASSERT_EQ(Problem(b.sketch).scale, 10.0);
        if (c.fails) {
            EXPECT_FALSE(residualsOf(b.sketch).has_value());
        } else {
            expectResiduals(lastGroupOf(b.sketch), c.expected);
        }
    }
}

TEST(SketchEquations, TangencyAndSymmetryTakeTheirFormFromTheEntities) {
    {
        SCOPED_TRACE("equal circles tangent inside ask for one centre, then lose the contact");
        SketchBuilder b;
        const SketchEntityId c0 = b.circle({0, 0}, 2);
        const SketchEntityId c1 = b.circle({0, 0}, 2);
        b.relate(Kind::tangent, {whole(c0), whole(c1)}, 0, true);
        EXPECT_FALSE(residualsOf(b.sketch).has_value());
        std::get<SketchCircleEntity>(b.sketch.entities[1]).centre = {0.5, 0};
        expectResiduals(lastGroupOf(b.sketch), {0.5 / 2.0});  // the scale is the radius
    }
    {
        SCOPED_TRACE("a line joined to an arc is measured at their end, or by distance and span");
        SketchBuilder b;
        const SketchEntityId arc = b.arc({0, 0}, 5, 0, pi / 2);
        const ParameterPoint2 end = *sketchEntityEndPosition(entityOf(b.sketch, arc), 2);
        const SketchEntityId line = b.line(end, {end.u - 3, end.v + 4});
        b.join({arc, 2}, {line, 1});
        b.relate(Kind::tangent, {whole(line), whole(arc)});
        expectResiduals(lastGroupOf(b.sketch), {0.8});
        EXPECT_EQ(lastGroupSizeByDistances(b.sketch), std::optional<std::uint64_t>(2));
    }
    {
        SCOPED_TRACE("arcs meeting at an end: the sine between their normals, in the sense the flag asks");
        struct Case {
            const char* name;
            bool apart;   // the second arc's centre beyond where they meet, at (0, 2)
            double turn;  // of its normal there, off the first arc's
            bool internal;
            double residual;
        };
        const Case cases[] = {{"apart, asked apart", true, 0, false, 0},
                              {"apart and turned, asked apart", true, 0.1, false, std::sin(0.1)},
                              {"together, asked apart", false, 0, false, 2},
                              {"together, asked inside", false, 0, true, 0}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            SketchBuilder b;
            const SketchEntityId first = b.arc({0, 0}, 2, 0, pi / 2);
            const double start = (c.apart ? -pi / 2 : pi / 2) + c.turn;
            const SketchEntityId second =
                b.arc({-std::cos(start), 2 - std::sin(start)}, 1, start, c.apart ? -pi / 2 : pi / 2);
            b.relate(Kind::coincident, {endOf(first), startOf(second)});
            b.relate(Kind::tangent, {whole(first), whole(second)}, 0, c.internal);
            const std::optional<std::vector<double>> r = lastGroupOf(b.sketch);
            ASSERT_TRUE(r && r->size() == 1U);
            EXPECT_NEAR(r->front(), c.residual, 1e-15);
            EXPECT_EQ(lastGroupSizeByDistances(b.sketch), std::optional<std::uint64_t>(3));
        }
    }
    {
        SCOPED_TRACE("a line whose start is held on a circle is measured there");
        SketchBuilder b;
        const SketchEntityId circle = b.circle({0, 0}, 5);
        const SketchEntityId line = b.line({0, 5}, {4, 6});
        b.relate(Kind::coincident, {startOf(line), whole(circle)}, pi / 2);
        b.relate(Kind::tangent, {whole(line), whole(circle)});
        expectResiduals(lastGroupOf(b.sketch), {1 / std::sqrt(17.0)});
    }
    {
        SCOPED_TRACE("a spline joined to a line: parallel in either sense");
        SketchBuilder b;
        const SketchEntityId s = b.spline({{0, 0}, {1, 1}, {2, 1}, {3, 1}}, 3);
        const ParameterPoint2 end = *sketchEntityEndPosition(entityOf(b.sketch, s), 2);
        const SketchEntityId l = b.line(end, {end.u - 4, end.v});
        b.join({s, 2}, {l, 1});
        b.relate(Kind::tangent, {whole(s), whole(l)});
        expectResiduals(lastGroupOf(b.sketch), {0.0});
    }
    {
        SCOPED_TRACE("two lines drawn in opposite senses pair start with end");
        SketchBuilder b;
        b.point({-10, -10});
        b.point({10, 10});
        const SketchEntityId l0 = b.line({1, 2}, {4, 3});
        const SketchEntityId l1 = b.line({4, -3}, {1, -2});
        b.relate(Kind::symmetric, {whole(l0), whole(l1), outsideLine({0, 0}, {1, 0})});
        expectResiduals(lastGroupOf(b.sketch), {0, 0, 0, 0});
    }
    {
        SCOPED_TRACE("circle and arc give three residuals, two arcs six ending in their sweeps' sum");
        SketchBuilder b;
        const SketchEntityId c = b.circle({2, 2}, 1);
        const SketchEntityId a0 = b.arc({2, -2}, 1, 0.5, 1);
        const SketchEntityId a1 = b.arc({-2, 2}, 1, -1.5, -1);
        b.relate(Kind::symmetric, {whole(c), whole(a0), outsideLine({0, 0}, {1, 0})});
        expectResiduals(lastGroupOf(b.sketch), {0, 0, 0});
        b.sketch.constraints.pop_back();
        b.relate(Kind::symmetric, {whole(a0), whole(a1), outsideLine({0, 0}, {0, 1})});
        const std::optional<std::vector<double>> r = lastGroupOf(b.sketch);
        ASSERT_TRUE(r && r->size() == 6U);
        EXPECT_DOUBLE_EQ(r->back(), 0.0);
    }
}

TEST(SketchEquations, PatternsPlaceEachInstanceAtItsStep) {
    struct Case {
        const char* name;
        double angle;
        int instances;
        double stepAngle;
    };
    const Case circular[] = {{"a full turn of 5 leaves the sixth step to the source", 2 * pi, 5, pi / 3},
                             {"half a turn of 5 ends at the half turn", pi, 5, pi / 5}};
    for (const Case& c : circular) {
        SCOPED_TRACE(c.name);
        SketchBuilder b;
        const SketchEntityId source = b.point({10, 0});
        std::vector<SketchEntityId> instances;
        for (int k = 1; k <= c.instances; ++k)
            instances.push_back(b.point({10 * std::cos(k * c.stepAngle), 10 * std::sin(k * c.stepAngle)}));
        b.pattern(true, {source}, instances, 0, 0, {0, 0}, c.angle);
        const std::optional<std::vector<double>> r = lastGroupOf(b.sketch);
        ASSERT_TRUE(r.has_value());
        ASSERT_EQ(r->size(), 2U * c.instances);
        for (double value : *r) EXPECT_NEAR(value, 0.0, 1e-15);
    }
    {
        SCOPED_TRACE("linear, two sources and six instances in three steps, one instance cleared");
        SketchBuilder b;
        const SketchEntityId s0 = b.point({0, 0});
        const SketchEntityId s1 = b.point({1, 0});
        std::vector<SketchEntityId> instances;
        for (int k = 1; k <= 3; ++k) {
            instances.push_back(b.point({2.0 * k, 1.0 * k}));
            instances.push_back(b.point({1 + 2.0 * k, 1.0 * k}));
        }
        instances[3] = SketchEntityId{};
        b.pattern(false, {s0, s1}, instances, 2, 1, {0, 0}, 0);
        const std::optional<std::vector<double>> r = lastGroupOf(b.sketch);
        ASSERT_TRUE(r && r->size() == 10U);
        for (double value : *r) EXPECT_EQ(value, 0.0);
    }
    {
        SCOPED_TRACE("four instances over three sources");
        SketchBuilder b;
        std::vector<SketchEntityId> ids;
        for (int k = 0; k < 7; ++k) ids.push_back(b.point({1.0 * k, 0}));
        b.pattern(false, {ids[0], ids[1], ids[2]}, {ids[3], ids[4], ids[5], ids[6]}, 1, 0, {0, 0}, 0);
        EXPECT_FALSE(residualsOf(b.sketch).has_value());
        b.sketch.patterns.back().instances.clear();
        expectResiduals(lastGroupOf(b.sketch), {});
    }
}

TEST(SketchEquations, DimensionsAndDragTargetsHoldTheirValues) {
    SketchBuilder b;
    const SketchEntityId base = b.line({0, 0}, {200, 0});
    const SketchEntityId measured = b.line({0, 10}, {101, 10});
    b.dimension({whole(measured)}, 100);
    expectResiduals(lastGroupOf(b.sketch), {0.005});

    b.sketch.dimensions.back().driving = 0;
    std::vector<SpatialEquationGroup> groups;
    ASSERT_TRUE(residualsOf(b.sketch, &groups).has_value());
    EXPECT_TRUE(groups.empty());
    b.sketch.dimensions.back().driving = 1;
    b.sketch.dimensions.back().value = 0;
    EXPECT_FALSE(residualsOf(b.sketch).has_value());
    b.sketch.dimensions.clear();

    const double tilt = 89 * pi / 180;
    const SketchEntityId leaning = b.line({0, 0}, {50 * std::cos(tilt), 50 * std::sin(tilt)});
    b.dimension({whole(base), whole(leaning)}, 90, "angle", {20, 20});
    expectResiduals(lastGroupOf(b.sketch), {-1.0 / 180.0});
    b.sketch.dimensions.clear();

    b.dimension({whole(base), whole(measured)}, 10, "linear", {0, 5});
    expectResiduals(lastGroupOf(b.sketch), {0.0, 0.0});
    std::get<SketchLineEntity>(b.sketch.entities[1]).end = {101, 30};
    const std::optional<std::vector<double>> skew = lastGroupOf(b.sketch);
    ASSERT_TRUE(skew && skew->size() == 2U);
    EXPECT_NEAR((*skew)[1], 200.0 * 20.0 / (200.0 * std::hypot(101.0, 20.0)), 1e-12);
    b.sketch.dimensions.clear();

    Problem problem(b.sketch);
    problem.drag = sketch_solver::EndpointTarget{{base, 2}, {210, 0}};
    problem.dragWeight = 1e-4;
    std::vector<double> r;
    ASSERT_TRUE(sketch_solver::buildSketchEquations(problem, problem.initialParameters(), r));
    ASSERT_EQ(problem.scale, 200.0);
    EXPECT_NEAR(r[r.size() - 2], -0.05 * 1e-4, 1e-18);
    EXPECT_EQ(r.back(), 0.0);
}

TEST(SketchEquations, BlocksCoverEveryResidualAndNameWhatTheyRead) {
    SketchBuilder b;
    const auto sides = b.polygon({{0, 0}, {4, 0}, {4, 3}});
    b.relate(Kind::horizontal, {whole(sides[0])});
    b.dimension({whole(sides[1])}, 3);
    const Problem problem(b.sketch);
    std::vector<double> r;
    std::vector<EquationBlock> blocks;
    std::vector<SpatialEquationGroup> groups;
    ASSERT_TRUE(sketch_solver::buildSketchEquations(problem, problem.initialParameters(), r, &groups, &blocks));
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(blocks.back().endEquation, r.size());
    // Three joined pairs, then the relation (its own item first), then the dimension.
    ASSERT_EQ(blocks.size(), 6U + 2U);
    EXPECT_EQ(blocks[6].entities, (std::vector<std::uint64_t>{3 + 0, 0}));
    EXPECT_EQ(blocks[7].entities, (std::vector<std::uint64_t>{1}));
    ASSERT_EQ(groups.size(), 2U);
    EXPECT_EQ(groups[0].relation, retagged<EntityIdTag>(sketchConstraintId(b.sketch.constraints[0])));
    EXPECT_EQ(groups[1].dimension, b.sketch.dimensions[0].id);
    EXPECT_EQ(groups[1].endEquation, r.size());
}

}  // namespace
}  // namespace morvi::document
