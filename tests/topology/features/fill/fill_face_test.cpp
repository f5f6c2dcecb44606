#include "topology/features/fill/fill_face.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/features/fill/fill_test_curves.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/features/fill/fill_body.h"
#include "topology/features/fill/fill_loop.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {
namespace fill_face_test {

using fill_testing::polygonLoop;
using geometry::Point3;
using std::numbers::pi;

constexpr std::uint64_t kNamespace = 7300;

geometry::GeometryTolerance toleranceOf(double linear) {
    geometry::GeometryTolerance tolerance;
    tolerance.linear = linear;
    return tolerance;
}
const geometry::GeometryTolerance kTolerance = toleranceOf(1e-6);

std::string fillFailure(const std::vector<SplineRecord>& loop, const geometry::GeometryTolerance& tolerance) {
    try {
        (void)buildFillBody(loop, tolerance, kNamespace);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "ok";
}

const Face& onlyFace(const Brep& brep) {
    EXPECT_EQ(brep.storage.faces.size(), 1u);
    return brep.storage.faces.front();
}

SplineRecord cubicPiece(const std::vector<Point3>& controls) {
    SplineRecord piece;
    piece.degree = 3;
    piece.controlPoints = controls;
    piece.knots = {0, 0, 0, 0, 1, 1, 1, 1};
    return piece;
}

Point3 at(const SplineRecord& piece, double t) { return evaluateSplineRecord(piece, t).point; }

TEST(FillFaceTest, APlanarLoopGetsAPlaneThroughItsCentroid) {
    const auto brep = buildFillBody(polygonLoop({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 0), Point3(0, 1, 0)}),
                                    kTolerance, kNamespace);
    ASSERT_TRUE(brep);
    EXPECT_TRUE(validateBrep(*brep, BrepValidationPolicy{}).valid);
    ASSERT_EQ(brep->storage.bodies.size(), 1u);
    EXPECT_FALSE(brep->storage.bodies.front().solid);
    const Face& face = onlyFace(*brep);
    const auto& plane = std::get<geometry::PlanarSurface>(brep->findSurface(face.surface)->value());
    EXPECT_EQ(plane.placement().origin(), Point3(0.5, 0.5, 0));
    EXPECT_NEAR(plane.placement().axis().z(), 1.0, 1e-15);
    EXPECT_NEAR(plane.placement().xDirection().x(), -std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(plane.placement().xDirection().y(), -std::sqrt(0.5), 1e-15);
    EXPECT_TRUE(brep->storage.pCurves.empty());
    EXPECT_NEAR(testing::faceArea(*brep, face), 1.0, 1e-12);
}

TEST(FillFaceTest, APlanarLoopOfHalfCirclesFillsTheDisc) {
    std::vector<geometry::AnalyticCurve> halves{fill_testing::arcAbout(Point3(1, 2, 0), 3, 0, pi),
                                                fill_testing::arcAbout(Point3(1, 2, 0), 3, pi, 2 * pi)};
    const auto loop = fillLoopFromEdges(fill_testing::edgesOf(halves), kTolerance.linear);
    ASSERT_EQ(loop.size(), 4u);
    const auto brep = buildFillBody(loop, kTolerance, kNamespace);
    EXPECT_TRUE(validateBrep(*brep, BrepValidationPolicy{}).valid);
    EXPECT_EQ(brep->storage.edges.size(), 4u);
    EXPECT_NEAR(testing::faceArea(*brep, onlyFace(*brep)), 9 * pi, 1e-9);
}

// The edges of one face of a placed body, listed in an order of their own.
std::vector<FillEdgeRef> faceEdges(const Brep& brep, const FaceId& face, const geometry::Transform3& placement) {
    std::vector<FillEdgeRef> edges;
    for (const FaceBoundId& bound : brep.findFace(face)->bounds) {
        for (const EdgeUseId& use : brep.findLoop(brep.findFaceBound(bound)->loop)->edgeUses) {
            const Edge* edge = brep.findEdge(brep.findEdgeUse(use)->edge);
            edges.push_back({brep.findCurve(edge->curve), edge->sameSense, placement});
        }
    }
    std::reverse(edges.begin() + 1, edges.end());
    return edges;
}

TEST(FillFaceTest, TheEdgesOfABodysFaceFillItAgain) {
    const geometry::Transform3 placement = testing::translation(5, -2, 7);
    const testing::PlanarSolid block = testing::makeBlock(77, 0, 0, 0, 4, 3, 2);
    const testing::PlanarSolid cylinder = testing::makeCylinderSolid(78, 2.5, 5.0);
    struct Case {
        const char* name;
        const testing::PlanarSolid& solid;
        double area;
    };
    for (const Case& c : {Case{"block", block, 12.0}, Case{"cylinder", cylinder, pi * 6.25}}) {
        SCOPED_TRACE(c.name);
        // The face at the top, z = height: the plane whose points all lie highest.
        const Brep& source = *c.solid.brep;
        FaceId top;
        double highest = -1.0;
        for (const Face& face : source.storage.faces) {
            const auto* plane = std::get_if<geometry::PlanarSurface>(&source.findSurface(face.surface)->value());
            if (plane != nullptr && plane->placement().origin().z() > highest) {
                highest = plane->placement().origin().z();
                top = face.id;
            }
        }
        const auto loop = fillLoopFromEdges(faceEdges(source, top, placement), kTolerance.linear);
        const auto brep = buildFillBody(loop, kTolerance, kNamespace);
        EXPECT_TRUE(validateBrep(*brep, BrepValidationPolicy{}).valid);
        const Face& face = onlyFace(*brep);
        EXPECT_NEAR(testing::faceArea(*brep, face), c.area, 1e-9);
        const auto& plane = std::get<geometry::PlanarSurface>(brep->findSurface(face.surface)->value());
        EXPECT_NEAR(plane.placement().origin().z(), highest + 7, 1e-12);
    }
}

// Four cubic sides whose corners are not flat: the patch is the Coons
// surface of the sides, which a bicubic net over their Greville abscissae
// reproduces exactly.
TEST(FillFaceTest, ANonPlanarQuadrilateralIsTheCoonsSurfaceOfItsSides) {
    const SplineRecord s0 = cubicPiece({Point3(0, 0, 0), Point3(1, -0.5, 0.3), Point3(2, 0.4, -0.2), Point3(3, 0, 0)});
    const SplineRecord s1 = cubicPiece({Point3(3, 0, 0), Point3(3.6, 1, 0.5), Point3(3.2, 2, 0.1), Point3(3, 3, 1)});
    const SplineRecord s2 = cubicPiece({Point3(3, 3, 1), Point3(2, 3.5, 1.2), Point3(1, 2.6, 0.8), Point3(0, 3, 0.5)});
    const SplineRecord s3 = cubicPiece({Point3(0, 3, 0.5), Point3(-0.4, 2, 0.2), Point3(0.3, 1, -0.3), Point3(0, 0, 0)});
    const auto brep = buildFillBody({s0, s1, s2, s3}, kTolerance, kNamespace);
    ASSERT_TRUE(brep);
    EXPECT_TRUE(validateBrep(*brep, BrepValidationPolicy{}).valid);
    const Face& face = onlyFace(*brep);
    const auto& patch = std::get<geometry::BSplineSurface>(brep->findSurface(face.surface)->value());
    EXPECT_EQ(brep->storage.pCurves.size(), 4u);

    auto c0 = [&](double u) { return at(s0, u); };
    auto d1 = [&](double v) { return at(s1, v); };
    auto c1 = [&](double u) { return at(s2, 1 - u); };
    auto d0 = [&](double v) { return at(s3, 1 - v); };
    const Point3 p00 = c0(0), p10 = c0(1), p01 = c1(0), p11 = c1(1);
    const Point3 o(0, 0, 0);
    double worst = 0.0;
    for (int i = 0; i <= 20; ++i) {
        for (int j = 0; j <= 20; ++j) {
            const double u = i / 20.0;
            const double v = j / 20.0;
            const geometry::Vector3 coons = (c0(u) - o) * (1 - v) + (c1(u) - o) * v + (d0(v) - o) * (1 - u) +
                                            (d1(v) - o) * u -
                                            ((p00 - o) * ((1 - u) * (1 - v)) + (p10 - o) * (u * (1 - v)) +
                                             (p01 - o) * ((1 - u) * v) + (p11 - o) * (u * v));
            worst = std::max(worst, (patch.evaluate(u, v).point - (o + coons)).length());
        }
    }
    EXPECT_LE(worst, 1e-12);
    // The normal turns with the loop: at the centre it has the loop's sense.
    const geometry::Vector3 normal = patch.evaluate(0.5, 0.5).normal.vector();
    EXPECT_GT(normal.z(), 0.0);
}

TEST(FillFaceTest, ALiftedCornerMakesAPatchWithOneParameterLinePerSide) {
    const auto brep = buildFillBody(
        polygonLoop({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 1e-5), Point3(0, 1, 0)}), kTolerance, kNamespace);
    EXPECT_TRUE(validateBrep(*brep, BrepValidationPolicy{}).valid);
    const Face& face = onlyFace(*brep);
    EXPECT_TRUE(std::holds_alternative<geometry::BSplineSurface>(brep->findSurface(face.surface)->value()));
    ASSERT_EQ(brep->storage.pCurves.size(), 4u);
    std::vector<std::pair<double, double>> fixed;  // (u or v held, which)
    for (const PCurve& pcurve : brep->storage.pCurves) {
        const auto& line = std::get<geometry::ParameterLine>(pcurve.curve.value());
        const bool alongU = line.direction().v == 0.0;
        fixed.emplace_back(alongU ? line.origin().v : line.origin().u, alongU ? 0 : 1);
    }
    EXPECT_EQ(fixed, (std::vector<std::pair<double, double>>{{0, 0}, {1, 1}, {1, 0}, {0, 1}}));
}

TEST(FillFaceTest, ATriangleCollapsesOppositeItsLongestSide) {
    // The second side, a cubic bowing up from (2, 0, 0) to (0, 3, 0), is the
    // longest; the loop leaves its plane, so it needs a patch.
    std::vector<SplineRecord> loop = polygonLoop({Point3(0, 0, 0), Point3(2, 0, 0), Point3(0, 3, 0)});
    loop[1] = cubicPiece({Point3(2, 0, 0), Point3(1.5, 1, 1), Point3(0.5, 2, 1), Point3(0, 3, 0)});
    const auto brep = buildFillBody(loop, kTolerance, kNamespace);
    EXPECT_TRUE(validateBrep(*brep, BrepValidationPolicy{}).valid);
    const auto& patch = std::get<geometry::BSplineSurface>(brep->findSurface(onlyFace(*brep).surface)->value());
    // The net's corners; its whole v = 1 row is the apex (no normal there).
    const auto& net = patch.controlNet();
    EXPECT_EQ(net.front().front(), Point3(2, 0, 0));
    EXPECT_EQ(net.back().front(), Point3(0, 3, 0));
    for (const auto& row : net) EXPECT_EQ(row.back(), Point3(0, 0, 0));
    EXPECT_NEAR((patch.evaluate(0.5, 0).point - at(loop[1], 0.5)).length(), 0.0, 1e-7);
    EXPECT_EQ(brep->storage.pCurves.size(), 3u);
}

TEST(FillFaceTest, RefusesLoopsAFaceCannotFill) {
    const auto offPlane = [](std::vector<Point3> points) {
        points[1] = Point3(points[1].x(), points[1].y(), 0.5);
        return polygonLoop(points);
    };
    std::vector<Point3> pentagon;
    for (int i = 0; i < 5; ++i) pentagon.emplace_back(std::cos(2 * pi * i / 5), std::sin(2 * pi * i / 5), 0);
    const SplineRecord arcUp = cubicPiece({Point3(0, 0, 0), Point3(1, 1, 1), Point3(2, 1, 1), Point3(3, 0, 0)});
    const SplineRecord arcBack = cubicPiece({Point3(3, 0, 0), Point3(2, -1, 1), Point3(1, -1, 1), Point3(0, 0, 0)});
    std::vector<Point3> polygon256, polygon257;
    for (int i = 0; i < 256; ++i) polygon256.emplace_back(std::cos(2 * pi * i / 256), std::sin(2 * pi * i / 256), 0);
    for (int i = 0; i < 257; ++i) polygon257.emplace_back(std::cos(2 * pi * i / 257), std::sin(2 * pi * i / 257), 0);

    EXPECT_EQ(fillFailure(polygonLoop({Point3(0, 0, 0), Point3(5e-4, 0, 0), Point3(5e-4, 5e-4, 0), Point3(0, 5e-4, 0)}),
                          toleranceOf(1e-3)),
              "fill_loop_invalid: the loop encloses no area");
    EXPECT_EQ(fillFailure(offPlane(pentagon), kTolerance),
              "fill_too_many_sides: a non-planar loop has 5 sides; Fill takes three or four");
    EXPECT_EQ(fillFailure({arcUp, arcBack}, kTolerance),
              "fill_loop_invalid: a non-planar loop needs three or four sides");
    EXPECT_EQ(fillFailure({polygonLoop(pentagon).front()}, kTolerance),
              "fill_loop_invalid: the loop needs at least two curves");
    EXPECT_EQ(fillFailure(polygonLoop(polygon256), kTolerance), "ok");
    EXPECT_EQ(fillFailure(polygonLoop(polygon257), kTolerance), "fill_loop_invalid: the loop has more than 256 pieces");
}

TEST(FillFaceTest, APatchOverTheBuildersControlLimitIsRefusedBeforeItsNetIsMade) {
    BrepLimits limits = testing::generousLimits();
    // Four lines use eight controls; the 4 x 4 patch would need sixteen more.
    limits.maxControlPoints = 20;
    BrepBuilder builder(kNamespace, {}, limits);
    try {
        (void)addFillFace(builder, polygonLoop({Point3(0, 0, 0), Point3(1, 0, 0), Point3(1, 1, 1), Point3(0, 1, 0)}),
                          kTolerance);
        ADD_FAILURE() << "the patch does not fit";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "fill_brep_invalid: B-spline surface resource limit exceeded");
    }
}

}  // namespace fill_face_test
}  // namespace morvi::topology
