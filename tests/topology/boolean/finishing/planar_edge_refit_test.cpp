// The result edge post-pass: straight spline edges where a plane meets a
// cylinder (or a second plane) come back as exact lines with every identity
// kept, through the Boolean entry and directly, and from the newest revision
// the sections of other curved faces as exact circles; the exact sections of a plane
// by the symmetric surfaces against closed-form answers; and no exception
// ever leaves the pass.

#include "topology/boolean/finishing/planar_edge_refit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/curved_boolean_cases.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/finishing/plane_sections.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/face_edge_uses.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;
using geometry::Point3;
using geometry::Vector3;
constexpr double halfTurnAngle = std::numbers::pi;

bool planeAndCylinder(const Brep& brep, const EdgeId& edge) {
    const std::vector<FaceId> faces = facesUsingEdge(brep, edge);
    if (faces.size() != 2) return false;
    const auto k0 = brep.findSurface(brep.findFace(faces[0])->surface)->kind();
    const auto k1 = brep.findSurface(brep.findFace(faces[1])->surface)->kind();
    return (k0 == geometry::SurfaceKind::planar) != (k1 == geometry::SurfaceKind::planar);
}

// The solid with the straight edges that `pick` selects stored as degree-1
// B-splines of the same parameter: still valid, but not exact lines.
std::shared_ptr<const Brep> withSplineEdges(const Brep& brep, const std::function<bool(const Edge&)>& pick) {
    BrepStorage storage = brep.storage;
    for (const Edge& edge : storage.edges) {
        if (!pick(edge)) continue;
        for (geometry::AnalyticCurve& curve : storage.curves) {
            const auto* straight = std::get_if<geometry::StraightLineCurve>(&curve.value());
            if (curve.id() != edge.curve || straight == nullptr) continue;
            const geometry::ParameterDomain d = straight->domain();
            curve = geometry::BSplineCurve(curve.id(), 1, {curve.pointAt(d.lower), curve.pointAt(d.upper)},
                                           {d.lower, d.upper}, {2, 2}, false, false);
        }
    }
    return makeBrep(std::move(storage));
}

// A half-round bar: the flat side on x = 1, the round side about (1, 0.5).
PlanarSolid halfRound() {
    const Profile profile{lineCurve({1, 0}, {1, 1}), arcCurve({1, 0.5}, 0.5, halfTurnAngle / 2, halfTurnAngle)};
    return makeCurvedPrism(100, profile, 0, 1);
}

std::size_t splineEdgeCount(const Brep& brep) {
    std::size_t count = 0;
    for (const Edge& edge : brep.storage.edges)
        if (brep.findCurve(edge.curve)->kind() == geometry::CurveKind::bspline) ++count;
    return count;
}

template <class Record>
std::vector<std::pair<std::uint64_t, std::uint64_t>> refitIdsOf(const std::vector<Record>& table) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids;
    for (const Record& r : table) {
        if constexpr (requires { r.id(); }) {
            ids.emplace_back(r.id().namespaceWord(), r.id().value());
        } else {
            ids.emplace_back(r.id.namespaceWord(), r.id.value());
        }
    }
    return ids;
}

void expectSameIdentities(const Brep& a, const Brep& b) {
    EXPECT_EQ(refitIdsOf(a.storage.curves), refitIdsOf(b.storage.curves));
    EXPECT_EQ(refitIdsOf(a.storage.surfaces), refitIdsOf(b.storage.surfaces));
    EXPECT_EQ(refitIdsOf(a.storage.edges), refitIdsOf(b.storage.edges));
    EXPECT_EQ(refitIdsOf(a.storage.pCurves), refitIdsOf(b.storage.pCurves));
    EXPECT_EQ(refitIdsOf(a.storage.faces), refitIdsOf(b.storage.faces));
}

TEST(PlanarEdgeRefit, SplineEdgesOfABooleanResultBecomeExactLinesKeepingEveryIdentity) {
    const PlanarSolid solid = halfRound();
    const std::shared_ptr<const Brep> splined =
        withSplineEdges(*solid.brep, [&](const Edge& e) { return planeAndCylinder(*solid.brep, e.id); });
    ASSERT_EQ(splineEdgeCount(*splined), 2u);
    ASSERT_TRUE(validateBrep(*splined, {}).valid);

    // An engine that hands the spline-edged solid back as its result.
    const std::vector<SolidUnionOperand> operands{operandOf(solid, 1)};
    BooleanEngines engines = builtInBooleanEngines();
    engines.prismatic = [&](SolidBooleanOperation, std::span<const SolidUnionOperand>, std::uint64_t,
                            BrepValidationPolicy, SolidUnionLimits, BooleanCancel) {
        SolidUnionResult result;
        result.brep = splined;
        result.code = "boolean_ready";
        for (const Face& face : splined->storage.faces) result.faceSources.push_back({face.id, {0, 1}, face.id});
        return result;
    };
    const BooleanEnginesScope scope(engines);
    for (std::uint32_t revision : {6u, geometry::kNewestGeometryRevision}) {
        SCOPED_TRACE(revision);
        SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
        canonicalization.revision = revision;
        const SolidUnionResult result =
            evaluateSolidBoolean(SolidBooleanOperation::unite, operands, 900, {}, {}, {}, canonicalization);
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        const Brep& out = *result.brep;
        EXPECT_TRUE(validateBrep(out, {}).valid);
        expectSameIdentities(out, *splined);
        EXPECT_NEAR(prismaticBrepVolume(out), halfTurnAngle / 8, 1e-12);
        // The pass runs from revision 7 on.
        EXPECT_EQ(splineEdgeCount(out), revision < 7 ? 2u : 0u);
        if (revision < 7) continue;
        for (const Edge& edge : out.storage.edges) {
            const Edge* before = splined->findEdge(edge.id);
            if (splined->findCurve(before->curve)->kind() != geometry::CurveKind::bspline) continue;
            const geometry::AnalyticCurve& curve = *out.findCurve(edge.curve);
            const auto* line = std::get_if<geometry::StraightLineCurve>(&curve.value());
            ASSERT_NE(line, nullptr);
            EXPECT_TRUE(edge.sameSense);
            // The exact ruling through the edge's ends: x = 1, y on 0 or 1.
            const Point3 a = out.findVertex(edge.start)->position;
            const Point3 b = out.findVertex(edge.end)->position;
            EXPECT_NEAR((curve.pointAt(line->domain().lower) - a).length(), 0.0, 1e-15);
            EXPECT_NEAR((curve.pointAt(line->domain().upper) - b).length(), 0.0, 1e-15);
            EXPECT_NEAR(std::abs(line->direction().vector().z()), 1.0, 1e-15);
        }
    }
}

TEST(PlanarEdgeRefit, EdgesBetweenTwoPlanesAreRefittedOnlyWhenAsked) {
    const PlanarSolid block = makeBlock(100, 0, 0, 0, 2, 1, 1);
    bool picked = false;
    const std::shared_ptr<const Brep> splined = withSplineEdges(*block.brep, [&](const Edge&) {
        if (picked) return false;
        return picked = true;
    });
    ASSERT_EQ(splineEdgeCount(*splined), 1u);
    SolidUnionResult input;
    input.brep = splined;
    EXPECT_EQ(refitPlanarIntersectionEdges(input, {}, {}, false).brep, splined);
    const SolidUnionResult refitted = refitPlanarIntersectionEdges(input, {}, {}, true);
    ASSERT_NE(refitted.brep, nullptr);
    EXPECT_EQ(splineEdgeCount(*refitted.brep), 0u);
    EXPECT_TRUE(validateBrep(*refitted.brep, {}).valid);
    expectSameIdentities(*refitted.brep, *splined);
}

// The equator of a torus halved by a box face comes out of the Boolean as a
// spline; from the newest revision the pass finds its p-curve on the torus
// and makes it the exact circle, before it only ever looked on cylinders.
TEST(PlanarEdgeRefit, EdgesOnOtherCurvedFacesAreRefittedFromTheNewestRevision) {
    std::optional<CurvedBooleanCase> halved;
    for (const CurvedBooleanCase& c : curvedSolidBooleanCases())
        if (c.name == "torus minus the box above its equator plane") halved = c;
    ASSERT_TRUE(halved.has_value());
    const std::vector<SolidUnionOperand> operands = curvedOperands(halved->operands);
    for (const std::uint32_t revision : {geometry::kRevisionEdgeRefitOnCurvedFaces - 1, geometry::kNewestGeometryRevision}) {
        SCOPED_TRACE(revision);
        SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization();
        canonicalization.revision = revision;
        const SolidUnionResult result =
            evaluateSolidBoolean(halved->operation, operands, 900, {}, {}, {}, canonicalization);
        ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
        EXPECT_TRUE(validateBrep(*result.brep, {}).valid);
        EXPECT_EQ(result.brep->storage.faces.size(), halved->faces);
        EXPECT_NEAR(trimmedRegionVolume(*result.brep), halved->volume, 1e-6 * halved->volume);
        if (revision < geometry::kRevisionEdgeRefitOnCurvedFaces) {
            EXPECT_EQ(splineEdgeCount(*result.brep), 1u);
            continue;
        }
        EXPECT_EQ(splineEdgeCount(*result.brep), 0u);
        // Exact circles bring the area to the closed form's.
        EXPECT_NEAR(trimmedSurfaceArea(*result.brep), halved->area, 1e-9 * halved->area);
    }
}

TEST(PlanarEdgeRefit, NoExceptionLeavesThePass) {
    const PlanarSolid solid = halfRound();
    SolidUnionResult input;
    input.brep = withSplineEdges(*solid.brep, [&](const Edge& e) { return planeAndCylinder(*solid.brep, e.id); });
    input.code = "boolean_ready";
    EXPECT_EQ(refitPlanarIntersectionEdges(
                  input, {}, [] { return true; }, false)
                  .code,
              "union_cancelled");
    SolidUnionResult thrown;
    EXPECT_NO_THROW(thrown = refitPlanarIntersectionEdges(
                        input, {}, []() -> bool { throw std::runtime_error("callback broke"); }, false));
    EXPECT_EQ(thrown.code, "union_edge_refit");
    EXPECT_EQ(thrown.message, "callback broke");
    EXPECT_EQ(thrown.brep, nullptr);
    const SolidUnionResult none = refitPlanarIntersectionEdges(failedSolidUnion("union_x", "none"), {}, {}, false);
    EXPECT_EQ(none.code, "union_x");
}

TEST(PlaneSections, SymmetricSurfacesCutByAPlaneGiveTheirExactLinesAndCircles) {
    const SurfaceId sid(1, 1);
    const geometry::Direction3 z(Vector3(0, 0, 1));
    const geometry::Direction3 x(Vector3(1, 0, 0));
    const geometry::AxisPlacement3 axisZ(Point3(0, 0, 0), z, x);
    auto planeAt = [&](const Point3& origin, const Vector3& normal) {
        return geometry::PlanarSurface(
            SurfaceId(1, 2), origin, geometry::Direction3(normal),
            geometry::Direction3(std::abs(normal.x()) < 0.9 ? Vector3(1, 0, 0) : Vector3(0, 1, 0)));
    };
    const geometry::AnalyticSurface cylinder =
        geometry::CylindricalSurface(sid, axisZ, 1.0, {{0, 2 * halfTurnAngle}, {-5, 5}});
    const geometry::AnalyticSurface sphere =
        geometry::SphericalSurface(sid, axisZ, 2.0, {{0, 2 * halfTurnAngle}, {-halfTurnAngle / 2, halfTurnAngle / 2}});
    const geometry::AnalyticSurface torus =
        geometry::ToroidalSurface(sid, axisZ, 3.0, 1.0, {{0, 2 * halfTurnAngle}, {0, 2 * halfTurnAngle}});
    struct Case {
        const char* name;
        const geometry::AnalyticSurface* surface;
        Point3 planeOrigin;
        Vector3 normal;
        Point3 start;
        std::optional<std::uint8_t> kind;
        double radius;
        Point3 point;  // centre, or a point of the line
    };
    const double h = std::sqrt(0.75);
    const Case cases[] = {
        {"cylinder square to its axis", &cylinder, {0, 0, 2}, {0, 0, 1}, {1, 0, 2}, planeSectionCircle, 1.0, {0, 0, 2}},
        {"sphere off its centre",
         &sphere,
         {0, 0, 1},
         {0, 0, -1},
         {std::sqrt(3.0), 0, 1},
         planeSectionCircle,
         std::sqrt(3.0),
         {0, 0, 1}},
        {"torus, the outer circle",
         &torus,
         {0, 0, 0.5},
         {0, 0, 1},
         {3 + h, 0, 0.5},
         planeSectionCircle,
         3 + h,
         {0, 0, 0.5}},
        {"torus, the inner circle",
         &torus,
         {0, 0, 0.5},
         {0, 0, 1},
         {3 - h, 0, 0.5},
         planeSectionCircle,
         3 - h,
         {0, 0, 0.5}},
        {"cylinder through its axis", &cylinder, {0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, planeSectionLine, 0, {-1, 0, 0}},
        {"cylinder beside its axis",
         &cylinder,
         {0, 0.6, 0},
         {0, 1, 0},
         {0.8, 0.6, 1},
         planeSectionLine,
         0,
         {0.8, 0.6, 0}},
        {"sphere through its centre", &sphere, {0, 0, 0}, {0, 1, 0}, {2, 0, 0}, planeSectionCircle, 2.0, {0, 0, 0}},
        {"cylinder missed by the plane", &cylinder, {0, 1.5, 0}, {0, 1, 0}, {0, 1.5, 0}, std::nullopt, 0, {0, 0, 0}},
        {"oblique plane", &cylinder, {0, 0, 0}, {0, 1, 1}, {1, 0, 0}, std::nullopt, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector3 n = c.normal / c.normal.length();
        const std::optional<PlaneSection> section =
            planeAxialSection(planeAt(c.planeOrigin, n), *c.surface, c.start, c.start + Vector3(0, 0, 0.1), 1e-6);
        ASSERT_EQ(section.has_value(), c.kind.has_value());
        if (!section) continue;
        EXPECT_EQ(section->kind, *c.kind);
        if (section->kind == planeSectionCircle) {
            EXPECT_NEAR(section->radius, c.radius, 1e-12);
            EXPECT_NEAR((section->point - c.point).length(), 0.0, 1e-12);
            EXPECT_NEAR(std::abs(geometry::dot(section->direction, n)), 1.0, 1e-12);
        } else {
            EXPECT_NEAR(lineDistance(section->point, section->direction, c.point), 0.0, 1e-12);
            EXPECT_NEAR(std::abs(section->direction.z()), 1.0, 1e-12);
        }
    }
    // Two planes meet in the line through the point of both nearest the start.
    const std::optional<PlaneSection> corner =
        planePlaneSection(planeAt({0, 0, 1}, {0, 0, 1}), planeAt({2, 0, 0}, {1, 0, 0}), {2.5, 3, 1.5}, {2, 4, 1}, 1e-6);
    ASSERT_TRUE(corner.has_value());
    EXPECT_NEAR((corner->point - Point3(2, 3, 1)).length(), 0.0, 1e-12);
    EXPECT_FALSE(
        planePlaneSection(planeAt({0, 0, 1}, {0, 0, 1}), planeAt({0, 0, 2}, {0, 0, 1}), {0, 0, 1}, {1, 0, 1}, 1e-6));
}

}  // namespace
}  // namespace morvi::topology
