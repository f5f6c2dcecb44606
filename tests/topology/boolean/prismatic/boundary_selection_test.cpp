// Ray parity at vertices and grazing points, membership in the Boolean of
// prisms at a depth, and the selection and chaining of the result's
// boundary, checked against exact areas of the selected regions.

#include "topology/boolean/prismatic/boundary_selection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/prismatic/section_arcs.h"
#include "topology/boolean/prismatic/circular_trims.h"
#include "topology/boolean/prismatic/classification_rays.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::topology::prismatic {
namespace {

using namespace testing;

std::vector<Arc> polygon(const std::vector<SectionPoint>& points, std::uint64_t operand = 0) {
    std::vector<Arc> arcs;
    for (std::size_t i = 0; i < points.size(); ++i)
        arcs.push_back(lineArc(points[i], points[(i + 1) % points.size()], operand));
    return arcs;
}

std::vector<Arc> circle(SectionPoint centre, double radius, std::uint64_t operand = 0) {
    std::vector<Arc> arcs;
    for (int q = 0; q < 4; ++q)
        arcs.push_back(circleArc(centre, radius, q * std::numbers::pi / 2, std::numbers::pi / 2, operand));
    return arcs;
}

// A prism from z0 to z1 over the arcs (both caps alike).
PrismaticBody prism(std::vector<Arc> arcs, double z0, double z1) {
    PrismaticBody body;
    body.bottom = z0;
    body.top = z1;
    body.section = arcs;
    body.section.insert(body.section.end(), arcs.begin(), arcs.end());
    body.caps = {{z0, FaceId(1, 1), arcs}, {z1, FaceId(1, 2), arcs}};
    return body;
}

double area(const std::vector<Arc>& arcs) {
    double sum = 0.0;
    for (const Arc& arc : arcs) sum += arcAreaTerm(arc);
    return sum;
}

std::vector<SolidUnionOperand> operands(std::size_t n) {
    std::vector<SolidUnionOperand> list(n);
    for (std::size_t i = 0; i < n; ++i) list[i].identity = {1, i + 1};
    return list;
}

template <class Call>
std::string failure(Call&& call) {
    try {
        call();
    } catch (const Error& error) {
        return error.code + ": " + error.what();
    }
    return "";
}

class BoundarySelection : public ::testing::Test {
protected:
    GeometryRevisionScope revision{geometry::kNewestGeometryRevision};
    Engine engine{{}, {}, {}};
};

TEST_F(BoundarySelection, RaysThroughVerticesCountOnceAlongAChain) {
    const SectionPoint p{-1, 0};
    // Both lines rise from the V's lowest vertex: two crossings.
    EXPECT_FALSE(rayParity(engine, p, {lineArc({0, 1}, {1, 0}), lineArc({1, 0}, {2, 1})}, nullptr));
    // Both fall to the inverted V's highest vertex: none.
    EXPECT_FALSE(rayParity(engine, p, {lineArc({0, -1}, {1, 0}), lineArc({1, 0}, {2, -1})}, nullptr));
    // Passing from below to above: one.
    EXPECT_TRUE(rayParity(engine, p, {lineArc({0, -1}, {1, 0}), lineArc({1, 0}, {2, 1})}, nullptr));
    // The same through the joints of quarter circles.
    const std::vector<Arc> ring = circle({0, 0}, 1.0);
    EXPECT_TRUE(rayParity(engine, {0, 0}, ring, nullptr));
    EXPECT_FALSE(rayParity(engine, {-2, 0}, ring, nullptr));
    EXPECT_FALSE(rayParity(engine, {0, 1.5}, ring, nullptr));
    EXPECT_TRUE(rayParity(engine, {0.3, -0.2}, polygon({{0, -1}, {1, 0}, {0, 1}, {-1, 0}}), nullptr));
}

TEST_F(BoundarySelection, AGrazingRayIsCastAgainFromAShiftedPoint) {
    const std::vector<Arc> ring = circle({0, 0}, 1.0);
    // Just under the top of the circle, within a thousandth of the tolerance.
    const SectionPoint p{0.0, 1.0 - 1e-12};
    bool grazing = false;
    EXPECT_TRUE(rayParity(engine, p, ring, &grazing));
    EXPECT_TRUE(grazing);
    // Cast again 0.31 tolerances higher, where it passes the circle.
    EXPECT_FALSE(insideLoop(engine, p, ring));
    const GeometryRevisionScope older(geometry::kRevisionPrismaticGrazingRetry - 1);
    EXPECT_TRUE(insideLoop(engine, p, ring));
}

TEST_F(BoundarySelection, MembershipFollowsTheOperationAndTheDepthRanges) {
    const std::vector<PrismaticBody> bodies{prism(polygon({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0), 0, 2),
                                            prism(circle({1, 1}, 0.5, 1), -1, 3), prism(circle({3, 3}, 0.5, 2), 1, 3)};
    const std::vector<SolidUnionOperand> list = operands(3);
    bool overlap = false;
    RegionClassifier cut(engine, bodies, SolidBooleanOperation::subtract, list, list[0].identity, overlap);
    EXPECT_TRUE(cut.contains({2, 2}, 1.0));
    EXPECT_FALSE(overlap);
    EXPECT_FALSE(cut.contains({1, 1}, 1.0));
    EXPECT_TRUE(overlap);
    // The third body starts at depth 1: at depth 1 itself it is not there.
    EXPECT_TRUE(cut.contains({3, 3}, 1.0));
    EXPECT_FALSE(cut.contains({3, 3}, 1.5));
    // The plate ends at depth 2.
    EXPECT_FALSE(cut.contains({2, 2}, 2.0));

    bool unused = false;
    RegionClassifier common(engine, bodies, SolidBooleanOperation::intersect, list, list[0].identity, unused);
    EXPECT_FALSE(common.contains({1, 1}, 1.5)) << "outside the third body";
    EXPECT_FALSE(common.contains({3, 3}, 1.5)) << "outside the second body";
    const std::vector<PrismaticBody> pair{bodies[0], bodies[2]};
    RegionClassifier commonPair(engine, pair, SolidBooleanOperation::intersect, list, list[0].identity, unused);
    EXPECT_TRUE(commonPair.contains({3, 3}, 1.5));
    EXPECT_FALSE(commonPair.contains({3, 3}, 0.5));
    RegionClassifier all(engine, bodies, SolidBooleanOperation::unite, list, list[0].identity, unused);
    EXPECT_TRUE(all.contains({1, 1}, 2.5));
    EXPECT_FALSE(all.contains({2, 2}, 2.5));
}

TEST_F(BoundarySelection, SelectedBoundariesEncloseTheExactAreas) {
    // Two overlapping squares and a disc centred on a corner of the first.
    const std::vector<PrismaticBody> bodies{prism(polygon({{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 0), 0, 1),
                                            prism(polygon({{1, 1}, {3, 1}, {3, 3}, {1, 3}}, 1), 0, 1),
                                            prism(circle({0, 0}, 1.0, 2), 0, 1)};
    const std::vector<SolidUnionOperand> list = operands(3);
    const std::vector<Arc> pieces = fragments(engine, bodies);
    struct Case {
        SolidBooleanOperation operation;
        double area;
    };
    for (const Case& c : {Case{SolidBooleanOperation::unite, 7.0 + 3.0 * std::numbers::pi / 4},
                          Case{SolidBooleanOperation::subtract, 3.0 - std::numbers::pi / 4},
                          Case{SolidBooleanOperation::intersect, 0.0}}) {
        bool overlap = false;
        RegionClassifier classifier(engine, bodies, c.operation, list, list[0].identity, overlap);
        const std::vector<Arc> boundary = regionBoundary(engine, pieces, classifier, 0.5);
        EXPECT_NEAR(area(boundary), c.area, 1e-12) << static_cast<int>(c.operation);
        double loopsArea = 0.0;
        for (const std::vector<Arc>& loop : chainLoops(engine, boundary)) {
            for (std::size_t k = 0; k < loop.size(); ++k)
                EXPECT_LT(distance(loop[k].end, loop[(k + 1) % loop.size()].start), engine.tolerance);
            loopsArea += area(loop);
        }
        EXPECT_NEAR(loopsArea, c.area, 1e-12);
        // No caps inside the slab: every region continues above and below.
        EXPECT_TRUE(capBoundary(engine, pieces, classifier, 0.25, 0.75, 1).empty());
    }
    // The top caps of the union at depth 1 are the union itself.
    bool overlap = false;
    RegionClassifier union3(engine, bodies, SolidBooleanOperation::unite, list, list[0].identity, overlap);
    EXPECT_NEAR(area(capBoundary(engine, pieces, union3, 0.5, 2.0, 1)), 7.0 + 3.0 * std::numbers::pi / 4, 1e-12);
    EXPECT_TRUE(capBoundary(engine, pieces, union3, 0.5, 2.0, -1).empty());
}

TEST_F(BoundarySelection, FragmentsTooShortToProbeAreAmbiguous) {
    const double length = 1000.0 * engine.tolerance;
    const std::vector<PrismaticBody> bodies{prism(polygon({{0, 0}, {length, 0}, {length, 1}, {0, 1}}), 0, 1)};
    const std::vector<SolidUnionOperand> list = operands(1);
    const std::vector<Arc> pieces = fragments(engine, bodies);
    bool overlap = false;
    RegionClassifier classifier(engine, bodies, SolidBooleanOperation::unite, list, list[0].identity, overlap);
    EXPECT_TRUE(hasShortFragment(engine, pieces));
    EXPECT_FALSE(needsTangentRetry(engine, pieces));
    EXPECT_EQ(failure([&] { (void)regionBoundary(engine, pieces, classifier, 0.5); }),
              "union_ambiguous: Curved Boolean split is below reliable resolution");
}

TEST_F(BoundarySelection, ChainingRefusesBranchesAndGaps) {
    EXPECT_EQ(failure([&] {
                  (void)chainLoops(engine, {lineArc({0, 0}, {1, 0}), lineArc({1, 0}, {1, 1}), lineArc({1, 0}, {2, 0}),
                                            lineArc({1, 1}, {0, 0})});
              }),
              "union_non_manifold: Curved boundaries meet at a non-manifold point");
    EXPECT_EQ(failure([&] {
                  (void)chainLoops(engine, {lineArc({0, 0}, {1, 0}), lineArc({1, 0}, {1, 1})});
              }),
              "union_non_manifold: Curved result boundary is open");
    const std::vector<std::vector<Arc>> whole = chainLoops(engine, {circleArc({0, 0}, 1.0, 0.0, 2 * std::numbers::pi)});
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0].size(), 1u);
}

}  // namespace
}  // namespace morvi::topology::prismatic
