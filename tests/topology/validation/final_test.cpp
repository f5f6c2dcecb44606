#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/validation/validation_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/face_geometry_checks.h"
#include "topology/validation/final_checks.h"
#include "topology/validation/kernel_stages.h"

namespace morvi::topology {
namespace {

using namespace validation_testing;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;

constexpr double epsilon = 1e-5;
const FinalStageValues values{epsilon, std::sin(1e-8), false, nullptr};

// The box's first edge runs (0,0,0) to (2,0,0) over [0, 2]; on the bottom
// face's plane a point (x, y, 0) has parameters (x, -y).
BrepStorage boxWithPCurve(geometry::ParametricCurve curve) {
    BrepStorage s = boxStorage();
    s.pCurves.push_back(PCurve{PCurveId(21, 95000), s.edges[0].id, s.surfaces[0].id(), 0, std::move(curve), {}});
    return s;
}

std::vector<std::string> pcurveFindings(const BrepStorage& storage, std::size_t index = 0) {
    const auto brep = publish(storage);
    BrepValidationReport report;
    checkPCurveAgreement(values, *brep, brep->storage.pCurves.at(index), report);
    std::vector<std::string> details;
    for (const BrepDiagnostic& d : report.diagnostics) {
        EXPECT_EQ(d.stage, 8);
        EXPECT_EQ(d.code, static_cast<std::uint16_t>(BrepDiagnosticCode::pCurveDisagreement));
        EXPECT_EQ(d.primary, makeEntityRef(BrepEntityKind::pCurve, brep->storage.pCurves.at(index).id));
        EXPECT_EQ(d.secondary, makeEntityRef(BrepEntityKind::edge, brep->storage.pCurves.at(index).edge));
        details.push_back(d.detail);
    }
    return details;
}

// u = t, v = a degree-4 bump of height 3h/8 on every eighth of [0, 2] that
// vanishes with its slope at the span ends.
geometry::ParametricCurve bulgingPCurve(double h) {
    std::vector<ParameterPoint2> controls;
    std::vector<double> knots;
    std::vector<std::uint32_t> multiplicities;
    for (int span = 0; span < 8; ++span) {
        const double a = span * 0.25;
        for (int k = 0; k < 4; ++k) controls.emplace_back(a + 0.0625 * k, k == 2 ? h : 0.0);
        knots.push_back(a);
        multiplicities.push_back(span == 0 ? 5 : 4);
    }
    controls.emplace_back(2.0, 0.0);
    knots.push_back(2.0);
    multiplicities.push_back(5);
    return geometry::ParameterBSplineCurve(4, controls, knots, multiplicities, false, false);
}

TEST(ValidationPCurves, SamplesCompareDomainsPositionsAndTangents) {
    struct Case {
        const char* name;
        geometry::ParametricCurve curve;
        std::vector<std::string> findings;
    };
    const std::vector<Case> cases{
        {"matching", ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, 2.0}), {}},
        {"domain within its rounding", ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, 2.0 + 1e-12}), {}},
        {"domain too long",
         ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, 2.00001}),
         {"P-curve and 3D curve parameter domains disagree"}},
        {"beside the edge",
         ParameterLine(ParameterPoint2(0, -0.01), {1, 0}, {0.0, 2.0}),
         {"P-curve mapping disagrees with its 3D curve at parameter 0 (position error 0.01, tangent cosine 1, sine "
          "0 against 1e-08)"}},
        {"leaning off the edge",
         ParameterLine(ParameterPoint2(0, 0), {1, 1e-4}, {0.0, 2.0}),
         {"P-curve mapping disagrees with its 3D curve at parameter 0 (position error 0, tangent cosine 1, sine "
          "0.0001 against 1e-08)"}},
        {"bulging between its samples", bulgingPCurve(8e-3 / 3), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pcurveFindings(boxWithPCurve(c.curve)), c.findings);
    }
}

TEST(ValidationPCurves, BetweenSamplesCheckRunsFromRevisionFifteen) {
    const BrepStorage bulging = boxWithPCurve(bulgingPCurve(8e-3 / 3));
    EXPECT_TRUE(pcurveFindings(bulging).empty());
    const auto revision15 = makeRevisionFlag15bScope(true);
    EXPECT_EQ(pcurveFindings(bulging),
              std::vector<std::string>{"P-curve mapping disagrees with its 3D curve between its samples, at "
                                       "parameter 0.125000 (position error 0.001000)"});
    // A bump lower than the tolerance passes.
    EXPECT_TRUE(pcurveFindings(boxWithPCurve(bulgingPCurve(8e-6 / 3))).empty());
}

TEST(ValidationPCurves, ParameterOutsideTheSurfaceDomainIsReportedWithItsPlace) {
    BrepStorage s = closedCylinderStorage(2, 3, true);
    s.pCurves[0].curve = ParameterLine(ParameterPoint2(0, -0.1), {1, 0}, {0.0, 2 * std::numbers::pi});
    EXPECT_EQ(pcurveFindings(s),
              std::vector<std::string>{"P-curve leaves its supporting surface parameter domain at (0.000000, "
                                       "-0.100000): Cylinder parameters are outside the finite axial domain"});
    // Within the snapping allowance the parameter is taken onto the domain.
    s.pCurves[0].curve = ParameterLine(ParameterPoint2(0, -1e-13), {1, 0}, {0.0, 2 * std::numbers::pi});
    EXPECT_TRUE(pcurveFindings(s).empty());
}

TEST(ValidationPCurves, TangentAllowanceWidensOnShortSplineSpans) {
    const geometry::AnalyticCurve line =
        geometry::StraightLineCurve(CurveId(1, 1), Point3(0, 0, 0), Direction3(1, 0, 0), {0.0, 1.0});
    EXPECT_EQ(tangentAllowance(line, 0.5, 1e-5, 1e-8), 1e-8);
    // Knots 0, 0, 1e-3, 1, 1 (degree 1): the span under 5e-4 is 1e-3 long.
    const geometry::AnalyticCurve spline =
        geometry::BSplineCurve(CurveId(1, 2), 1, {Point3(0, 0, 0), Point3(1e-3, 0, 0), Point3(1, 0, 0)},
                               {0.0, 1e-3, 1.0}, {2, 1, 2}, false, false);
    EXPECT_NEAR(tangentAllowance(spline, 5e-4, 1e-5, 1e-8), 1e-4, 1e-18);
    EXPECT_NEAR(tangentAllowance(spline, 0.5, 1e-5, 1e-8), 1e-5 / (2 * (1 - 1e-3)), 1e-18);
    std::vector<double> midpoints;
    appendKnotSpanMidpoints(0.25, 1.0, {0.0, 0.0, 0.5, 1.0, 1.0}, midpoints);
    EXPECT_EQ(midpoints, (std::vector<double>{0.375, 0.75}));
}

TEST(ValidationPCurves, MismatchTextsUseTheirNumberFormats) {
    EXPECT_EQ(describePCurveSampleMismatch(0.25, 1.5e-7, -0.99999999, 1e-12, 3.4567891e-5),
              "P-curve mapping disagrees with its 3D curve at parameter 0.25 (position error 1.5e-07, tangent cosine "
              "-1, sine 1e-12 against 3.45679e-05)");
}

std::vector<std::string> geometryAgreementDetails(const BrepStorage& storage, std::size_t face) {
    const auto brep = publish(storage);
    BrepValidationReport report;
    checkFaceGeometryAgreement(values, *brep, brep->storage.faces.at(face), report);
    std::vector<std::string> details;
    for (const BrepDiagnostic& d : report.diagnostics) {
        EXPECT_EQ(d.stage, 8);
        details.push_back(d.detail);
    }
    return details;
}

const std::string vertexOutside = "Face-bound vertex is outside its analytic surface domain or tolerance";
const std::string edgeOutside = "Edge leaves its supporting surface domain or tolerance";
const std::string conicOff = "Analytic conic edge is not coplanar with its planar face";
const std::string turnedOver = "Face topology normal disagrees with its analytic surface orientation";

template <class Surface, class Make>
void replaceSurface(BrepStorage& s, std::size_t index, Make make) {
    const Surface& old = std::get<Surface>(s.surfaces[index].value());
    s.surfaces[index] = make(old);
}

TEST(ValidationFaceGeometry, BoundsMustLieOnTheirSurfaceWithinItsTestedDomain) {
    struct Case {
        const char* name;
        BrepStorage storage;
        std::size_t face;
        std::vector<std::string> findings;
    };
    // The box's top plane lifted by two tolerances: four vertices off it;
    // its straight edges are not tested.
    BrepStorage liftedTop = boxStorage();
    replaceSurface<geometry::PlanarSurface>(liftedTop, 1, [](const geometry::PlanarSurface& p) {
        return geometry::PlanarSurface(p.id(), Point3(0, 0, 4 + 2e-5), Direction3(0, 0, 1), Direction3(1, 0, 0));
    });
    // The cylinder's top cap lifted likewise: its circle is off the plane too.
    BrepStorage liftedCap = closedCylinderStorage(2, 3, true);
    liftedCap.surfaces[2] = geometry::PlanarSurface(liftedCap.surfaces[2].id(), Point3(0, 0, 3 + 2e-5),
                                                    Direction3(0, 0, 1), Direction3(0, 1, 0));
    BrepStorage shortCylinder = closedCylinderStorage(2, 3, true);
    replaceSurface<geometry::CylindricalSurface>(shortCylinder, 0, [](const geometry::CylindricalSurface& c) {
        return geometry::CylindricalSurface(c.id(), c.placement(), c.radius(),
                                            {{0.0, 2 * std::numbers::pi}, {0.0, 3 - 1e-3}});
    });
    BrepStorage narrowCylinder = closedCylinderStorage(2, 3, false);
    replaceSurface<geometry::CylindricalSurface>(narrowCylinder, 0, [](const geometry::CylindricalSurface& c) {
        return geometry::CylindricalSurface(c.id(), c.placement(), c.radius(), {{1.0, 2.0}, {0.0, 3.0}});
    });
    auto sphereReaching = [](double upper) {
        BrepStorage s = sphereStorage(2);
        replaceSurface<geometry::SphericalSurface>(s, 0, [&](const geometry::SphericalSurface& sphere) {
            return geometry::SphericalSurface(sphere.id(), sphere.placement(), 2,
                                              {{0.0, 2 * std::numbers::pi}, {-std::numbers::pi / 2, upper}});
        });
        return s;
    };
    const std::vector<Case> cases{
        {"box top", boxStorage(), 1, {}},
        {"lifted box top", liftedTop, 1, {vertexOutside, vertexOutside, vertexOutside, vertexOutside}},
        {"lifted cylinder cap", liftedCap, 2, {vertexOutside, vertexOutside, vertexOutside, conicOff}},
        {"cylinder band", closedCylinderStorage(2, 3, true), 0, {}},
        {"cylinder shorter than its band",
         shortCylinder,
         0,
         {vertexOutside, vertexOutside, edgeOutside, edgeOutside, edgeOutside}},
        {"angular domain is not tested", narrowCylinder, 0, {}},
        {"sphere pole within its latitude allowance", sphereReaching(std::numbers::pi / 2 - 4e-6), 0, {}},
        {"sphere pole beyond its latitude allowance",
         sphereReaching(std::numbers::pi / 2 - 6e-6),
         0,
         {vertexOutside, edgeOutside, edgeOutside}},
        {"torus", torusStorage(4, 1), 0, {}},
        {"B-spline top", splineTopBoxStorage(), 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(geometryAgreementDetails(c.storage, c.face), c.findings);
    }
}

TEST(ValidationFaceGeometry, PlanarOuterBoundMustTurnAboutTheFaceNormal) {
    BrepStorage s = boxStorage();
    // The bottom face's loop turns about -z; a plane facing +z disagrees
    // unless the face is read against its plane.
    replaceSurface<geometry::PlanarSurface>(s, 0, [](const geometry::PlanarSurface& p) {
        return geometry::PlanarSurface(p.id(), Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    });
    EXPECT_EQ(geometryAgreementDetails(s, 0), std::vector<std::string>{turnedOver});
    s.faces[0].sameSense = false;
    EXPECT_TRUE(geometryAgreementDetails(s, 0).empty());

    // A bound whose points lie on one line has no turning to test (and no
    // direction to divide out).
    BrepStorage flat = boxStorage();
    flat.vertices[2].position = Point3(0.5, 0, 0);
    flat.vertices[3].position = Point3(1.5, 0, 0);
    EXPECT_TRUE(geometryAgreementDetails(flat, 0).empty());
}

TEST(ValidationFaceGeometry, ContainmentAnswersAreReplayedFromTheCache) {
    BrepStorage lifted = boxStorage();
    replaceSurface<geometry::PlanarSurface>(lifted, 1, [](const geometry::PlanarSurface& p) {
        return geometry::PlanarSurface(p.id(), Point3(0, 0, 4 + 2e-5), Direction3(0, 0, 1), Direction3(1, 0, 0));
    });
    BrepValidationCache cache;
    const FinalStageValues cached{epsilon, std::sin(1e-8), false, &cache.state()};
    BrepValidationReport first;
    checkFaceGeometryAgreement(cached, *publish(boxStorage()), boxStorage().faces[1], first);
    EXPECT_TRUE(first.diagnostics.empty());
    // Same surface identity and same points: the stored answers hold.
    const auto liftedBrep = publish(lifted);
    BrepValidationReport replayed;
    checkFaceGeometryAgreement(cached, *liftedBrep, liftedBrep->storage.faces[1], replayed);
    EXPECT_TRUE(replayed.diagnostics.empty());
    BrepValidationReport fresh;
    checkFaceGeometryAgreement(values, *liftedBrep, liftedBrep->storage.faces[1], fresh);
    EXPECT_EQ(fresh.diagnostics.size(), 4u);
}

TEST(ValidationFinalStage, StageRunsPCurvesThenFacesAndReplaysWithACache) {
    BrepStorage s = closedCylinderStorage(2, 3, true);
    s.pCurves[1].curve = ParameterLine(ParameterPoint2(0, 3.01), {1, 0}, {0.0, 2 * std::numbers::pi});
    const auto brep = publish(s);
    const BrepValidationPolicy policy;
    BrepValidationCache cache;
    BrepValidationReport first;
    first.tolerance = epsilon;
    EXPECT_FALSE(checkFinalStage(*brep, first, policy, &cache.state()));
    ASSERT_EQ(first.diagnostics.size(), 1u);
    EXPECT_EQ(first.diagnostics[0].primary, makeEntityRef(BrepEntityKind::pCurve, s.pCurves[1].id));
    BrepValidationReport second;
    second.tolerance = epsilon;
    EXPECT_FALSE(checkFinalStage(*brep, second, policy, &cache.state()));
    EXPECT_EQ(first.diagnostics, second.diagnostics);

    BrepValidationPolicy cancelling;
    cancelling.cancel = [] { return true; };
    BrepValidationReport cancelled;
    cancelled.tolerance = epsilon;
    EXPECT_THROW((void)checkFinalStage(*brep, cancelled, cancelling, nullptr), std::runtime_error);
}

}  // namespace
}  // namespace morvi::topology
