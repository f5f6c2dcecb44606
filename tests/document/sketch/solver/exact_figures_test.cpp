// Figures whose solutions are known in closed form (exact_figures.py works
// them out with sympy): each is drawn off its solution and solved.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>

#include "document/sketch/sketch_entity.h"
#include "document/sketch/solver/sketch_continuation.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/sketch_solve.h"
#include "tests/document/sketch/solver/generated_tables.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

namespace exact {
#include "tests/document/sketch/solver/exact_figures.inc"
}

using namespace testing;
using Kind = SketchConstraintKind;
using std::numbers::pi;

struct Expected {
    const char* what;
    std::function<double(const SketchFeature&)> measure;
    double value;
};

struct Figure {
    const char* name;
    std::function<std::pair<SketchFeature, std::vector<Expected>>()> build;
};

double u(const geometry::ParameterPoint2& p) { return p.u; }
double v(const geometry::ParameterPoint2& p) { return p.v; }

std::pair<SketchFeature, std::vector<Expected>> rectangle() {
    SketchBuilder b;
    const auto sides = b.heldRectangle();
    const SketchEntityId far = sides[1];
    const SketchEntityId last = sides[3];
    return {
        b.sketch,
        {{"far corner u", [=](const SketchFeature& s) { return u(lineOf(s, far).end); }, exact::rectangleFarU},
         {"far corner v", [=](const SketchFeature& s) { return v(lineOf(s, far).end); }, exact::rectangleFarV},
         {"last corner u", [=](const SketchFeature& s) { return u(lineOf(s, last).start); }, 1.0},
         {"last corner v", [=](const SketchFeature& s) { return v(lineOf(s, last).start); }, exact::rectangleFarV}}};
}

std::pair<SketchFeature, std::vector<Expected>> rightTriangle() {
    SketchBuilder b;
    const auto sides = b.polygon({{0, 0}, {4.3, 0.2}, {3.8, 2.6}});
    b.fix(startOf(sides[0]));
    b.relate(Kind::horizontal, {whole(sides[0])});
    b.dimension({whole(sides[0])}, 4);
    b.dimension({whole(sides[1])}, 3);
    b.dimension({whole(sides[2])}, 5);
    const SketchEntityId apex = sides[1];
    return {b.sketch,
            {{"apex u", [=](const SketchFeature& s) { return u(lineOf(s, apex).end); }, exact::rightTriangleApexU},
             {"apex v", [=](const SketchFeature& s) { return v(lineOf(s, apex).end); }, exact::rightTriangleApexV}}};
}

std::pair<SketchFeature, std::vector<Expected>> incircle() {
    SketchBuilder b;
    const auto sides = b.polygon({{0, 0}, {7.1, 0.1}, {2.5, 4.3}});
    const SketchEntityId circle = b.circle({2.8, 1.5}, 1.4);
    b.fix(startOf(sides[0]));
    b.relate(Kind::horizontal, {whole(sides[0])});
    b.dimension({whole(sides[0])}, 7);
    b.dimension({whole(sides[1])}, 6);
    b.dimension({whole(sides[2])}, 5);
    for (SketchEntityId side : sides) b.relate(Kind::tangent, {whole(side), whole(circle)});
    const SketchEntityId apex = sides[1];
    return {
        b.sketch,
        {{"apex u", [=](const SketchFeature& s) { return u(lineOf(s, apex).end); }, exact::incircleApexU},
         {"apex v", [=](const SketchFeature& s) { return v(lineOf(s, apex).end); }, exact::incircleApexV},
         {"radius", [=](const SketchFeature& s) { return circleOf(s, circle).radius; }, exact::incircleRadius},
         {"centre u", [=](const SketchFeature& s) { return u(circleOf(s, circle).centre); }, exact::incircleCentreU},
         {"centre v", [=](const SketchFeature& s) { return v(circleOf(s, circle).centre); }, exact::incircleCentreV}}};
}

std::pair<SketchFeature, std::vector<Expected>> slot() {
    SketchBuilder b;
    const double r = 2.2;
    const double length = 8.4;
    const SketchEntityId right = b.arc({length, 0}, r, -pi / 2, pi);
    const SketchEntityId left = b.arc({0, 0}, r, pi / 2, pi);
    auto end = [&](SketchEntityId arc, std::uint8_t which) {
        return *sketchEntityEndPosition(entityOf(b.sketch, arc), which);
    };
    const SketchEntityId bottom = b.line(end(left, 2), end(right, 1));
    const SketchEntityId top = b.line(end(right, 2), end(left, 1));
    b.join({bottom, 2}, {right, 1});
    b.join({right, 2}, {top, 1});
    b.join({top, 2}, {left, 1});
    b.join({left, 2}, {bottom, 1});
    b.relate(Kind::tangent, {whole(bottom), whole(right)});
    b.relate(Kind::tangent, {whole(right), whole(top)});
    b.relate(Kind::tangent, {whole(top), whole(left)});
    b.relate(Kind::tangent, {whole(left), whole(bottom)});
    b.relate(Kind::equal, {whole(right), whole(left)});
    b.relate(Kind::horizontal, {whole(bottom)});
    b.fix(centreOf(left));
    b.dimension({whole(right)}, exact::slotRadius, "radius");
    b.dimension({centreOf(left), centreOf(right)}, exact::slotLength, "linear", {4, 5});
    return {b.sketch,
            {{"bottom start u", [=](const SketchFeature& s) { return u(lineOf(s, bottom).start); }, 0.0},
             {"bottom start v", [=](const SketchFeature& s) { return v(lineOf(s, bottom).start); }, -exact::slotRadius},
             {"bottom end u", [=](const SketchFeature& s) { return u(lineOf(s, bottom).end); }, exact::slotLength},
             {"top start u", [=](const SketchFeature& s) { return u(lineOf(s, top).start); }, exact::slotLength},
             {"top start v", [=](const SketchFeature& s) { return v(lineOf(s, top).start); }, exact::slotRadius},
             {"top end u", [=](const SketchFeature& s) { return u(lineOf(s, top).end); }, 0.0},
             {"right centre u", [=](const SketchFeature& s) { return u(arcOf(s, right).centre); }, exact::slotLength},
             {"right centre v", [=](const SketchFeature& s) { return v(arcOf(s, right).centre); }, 0.0}}};
}

// The tangent runs from the end of an arc of the first circle to the start of
// an arc of the second, so that each contact is a shared, well-conditioned
// point rather than a double root of a line touching a circle.
std::pair<SketchFeature, std::vector<Expected>> commonTangent() {
    SketchBuilder b;
    const SketchEntityId big = b.arc({0, 0}, 3, 0.5, 0.9);
    const SketchEntityId small = b.arc({10, 0}, 1, 1.45, 1.0);
    const SketchEntityId line = b.line(*sketchEntityEndPosition(entityOf(b.sketch, big), 2),
                                       *sketchEntityEndPosition(entityOf(b.sketch, small), 1));
    b.join({big, 2}, {line, 1});
    b.join({line, 2}, {small, 1});
    b.fix(centreOf(big));
    b.fix(centreOf(small));
    b.dimension({whole(big)}, 3, "radius");
    b.dimension({whole(small)}, 1, "radius");
    b.relate(Kind::tangent, {whole(line), whole(big)});
    b.relate(Kind::tangent, {whole(line), whole(small)});
    return {b.sketch,
            {{"first u", [=](const SketchFeature& s) { return u(lineOf(s, line).start); }, exact::tangentFirstU},
             {"first v", [=](const SketchFeature& s) { return v(lineOf(s, line).start); }, exact::tangentFirstV},
             {"second u", [=](const SketchFeature& s) { return u(lineOf(s, line).end); }, exact::tangentSecondU},
             {"second v", [=](const SketchFeature& s) { return v(lineOf(s, line).end); }, exact::tangentSecondV}}};
}

std::pair<SketchFeature, std::vector<Expected>> circularPattern() {
    SketchBuilder b;
    const SketchEntityId source = b.circle({8, 3}, 1.5);
    b.fix(whole(source));
    const double expected[5][2] = {{exact::patternCentre1U, exact::patternCentre1V},
                                   {exact::patternCentre2U, exact::patternCentre2V},
                                   {exact::patternCentre3U, exact::patternCentre3V},
                                   {exact::patternCentre4U, exact::patternCentre4V},
                                   {exact::patternCentre5U, exact::patternCentre5V}};
    std::vector<SketchEntityId> instances;
    for (const auto& centre : expected) instances.push_back(b.circle({centre[0] + 0.4, centre[1] - 0.3}, 1.3));
    b.pattern(true, {source}, instances, 0, 0, {1, 1}, 2 * pi);
    std::vector<Expected> checks;
    for (std::size_t k = 0; k < instances.size(); ++k) {
        const SketchEntityId id = instances[k];
        checks.push_back(
            {"instance centre u", [=](const SketchFeature& s) { return u(circleOf(s, id).centre); }, expected[k][0]});
        checks.push_back(
            {"instance centre v", [=](const SketchFeature& s) { return v(circleOf(s, id).centre); }, expected[k][1]});
        checks.push_back({"instance radius", [=](const SketchFeature& s) { return circleOf(s, id).radius; }, 1.5});
    }
    return {b.sketch, checks};
}

std::pair<SketchFeature, std::vector<Expected>> mirroredPoint() {
    SketchBuilder b;
    const SketchEntityId held = b.point({5, 1});
    const SketchEntityId image = b.point({3.2, 3.9});
    b.fix(whole(held));
    const geometry::ParameterPoint2 base{1, 0.5};
    b.relate(Kind::symmetric,
             {startOf(held), startOf(image), outsideLine(base, {1 + std::cos(pi / 6), 0.5 + std::sin(pi / 6)})});
    return {b.sketch,
            {{"image u", [=](const SketchFeature& s) { return u(pointOf(s, image).position); }, exact::mirrorU},
             {"image v", [=](const SketchFeature& s) { return v(pointOf(s, image).position); }, exact::mirrorV}}};
}

const Figure figures[] = {
    {"rectangle", rectangle},
    {"3-4-5 triangle", rightTriangle},
    {"incircle", incircle},
    {"slot", slot},
    {"common tangent", commonTangent},
    {"circular pattern of 6", circularPattern},
    {"symmetric pair about 30 degrees", mirroredPoint},
};

TEST(ExactFigures, SolveToTheirClosedFormsWithinABillionthOfScale) {
    for (const Figure& figure : figures) {
        SCOPED_TRACE(figure.name);
        auto [sketch, expectations] = figure.build();
        const double scale = sketch_solver::Problem(sketch).scale;
        std::string error;
        ASSERT_TRUE(solveSketch(sketch, std::nullopt, &error)) << error;
        EXPECT_TRUE(sketchConstraintsSatisfied(sketch));
        for (const Expected& expected : expectations) {
            EXPECT_NEAR(expected.measure(sketch), expected.value, 1e-9 * scale) << expected.what;
        }
    }
}

// The constants above are what the closed forms give: regenerated and
// compared whenever sympy is at hand.
TEST(ExactFigures, TableMatchesItsGenerator) {
    const std::optional<GeneratedTable> table = regenerateTable("exact_figures.py", "exact_figures.inc");
    if (!table) GTEST_SKIP() << "python3-sympy is not installed";
    ASSERT_EQ(table->exitStatus, 0);
    EXPECT_EQ(table->generated, table->stored);
}

}  // namespace
}  // namespace morvi::document
