// Analytic recognition of spline geometry, through the engine's preparation
// of real solids whose swept faces are exact rational splines: the spline
// surface of each face must come out as the analytic surface it was made
// from, with the construction's exact parameters, and a face perturbed by
// ten tolerances must stay a spline.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "topology/boolean/freeform/spline_analytic_forms.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using geometry::Point3;
using geometry::SurfaceKind;
using geometry::Vector3;
using namespace testing;

// What a swept face must become: its kind and, for the round kinds, the
// exact radius function r(z) of the surface of revolution about z.
struct Expected {
    SurfaceKind kind;
    // Cylinders and cones: radius at height z; spheres and tori: the tube's
    // centre distance from the axis and its radius, the centre's height.
    double a = 0.0;
    double b = 0.0;
    double c = 0.0;
};

struct RecognitionCase {
    std::string name;
    SectorShape prismShape;
    std::vector<Expected> swept;
};

std::vector<RecognitionCase> recognitionCases() {
    // The cone sides of the shell meet the axis at the centre at 60 degrees
    // from it: r(z) = |z| tan(pi/3).
    return {
        {"ring",
         ringShape(),
         {{SurfaceKind::planar, 0},
          {SurfaceKind::cylindrical, 3},
          {SurfaceKind::planar, 4},
          {SurfaceKind::cylindrical, 2}}},
        {"taper",
         taperShape(),
         {{SurfaceKind::planar, 0},
          {SurfaceKind::conical, 4, -0.25},
          {SurfaceKind::planar, 4},
          {SurfaceKind::cylindrical, 2}}},
        {"shell",
         shellShape(),
         {{SurfaceKind::spherical, 0, 3, 0},
          {SurfaceKind::conical, 0, std::tan(pi / 3)},
          {SurfaceKind::spherical, 0, 2, 0},
          {SurfaceKind::conical, 0, -std::tan(pi / 3)}}},
        {"tube",
         tubeShape(),
         {{SurfaceKind::toroidal, 5, 1, 0}, {SurfaceKind::toroidal, 5, 1, 0}, {SurfaceKind::cylindrical, 5}}},
    };
}

std::unique_ptr<freeform_detail::Engine> preparedAlone(const SectorSolid& solid, std::uint32_t revision) {
    GeometryRevisionScope scope(revision);
    auto engine = makeEngine();
    const SolidUnionOperand operand = freeformOperand(solid.brep, solid.body, 1);
    engine->prepare({&operand, 1});
    return engine;
}

// The distance of p from the z axis and its height.
std::pair<double, double> radial(const Point3& p) { return {std::hypot(p.x(), p.y()), p.z()}; }

// Every point of the input spline lies on the expected surface of
// revolution, within a hair of exact.
void expectSplineOn(const geometry::AnalyticSurface& spline, const Expected& e) {
    for (double u : {0.0, 0.3, 0.7, 1.0}) {
        for (double v : {0.0, 0.4, 1.0}) {
            const auto [r, z] = radial(geometry::surfacePointAt(spline, u, v));
            switch (e.kind) {
                case SurfaceKind::cylindrical:
                case SurfaceKind::conical:
                    EXPECT_NEAR(r, e.a + e.b * z, 1e-12);
                    break;
                case SurfaceKind::spherical:
                case SurfaceKind::toroidal:
                    EXPECT_NEAR(std::hypot(r - e.a, z - e.c), e.b, 1e-12);
                    break;
                default:
                    EXPECT_NEAR(z, e.a, 1e-12);
                    break;
            }
        }
    }
}

// The recognised surface has the construction's exact parameters: the z
// axis, and the radii and heights of the case.
void expectRecognised(const geometry::AnalyticSurface& surface, const Expected& e) {
    ASSERT_EQ(surface.kind(), e.kind);
    const Vector3 z(0, 0, 1);
    auto onAxis = [](const Point3& p) { return std::hypot(p.x(), p.y()); };
    if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value())) {
        EXPECT_NEAR(std::fabs(dot(plane->placement().axis(), z)), 1.0, 1e-15);
        EXPECT_NEAR(plane->placement().origin().z(), e.a, 1e-12);
    } else if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
        EXPECT_NEAR(std::fabs(dot(cylinder->placement().axis(), z)), 1.0, 1e-15);
        EXPECT_NEAR(onAxis(cylinder->placement().origin()), 0.0, 1e-12);
        EXPECT_NEAR(cylinder->radius(), e.a, 1e-12);
    } else if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface.value())) {
        EXPECT_NEAR(std::fabs(dot(cone->placement().axis(), z)), 1.0, 1e-15);
        EXPECT_NEAR(onAxis(cone->placement().origin()), 0.0, 1e-12);
        EXPECT_NEAR(std::tan(cone->semiAngle()), std::fabs(e.b), 1e-12);
        const double zRef = cone->placement().origin().z();
        EXPECT_NEAR(cone->referenceRadius(), e.a + e.b * zRef, 1e-12);
        // It widens along its axis the way the side does.
        EXPECT_GT(dot(cone->placement().axis(), z) * e.b, 0.0);
    } else if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface.value())) {
        EXPECT_NEAR((sphere->placement().origin() - Point3(0, 0, e.c)).length(), 0.0, 1e-12);
        EXPECT_NEAR(sphere->radius(), e.b, 1e-12);
    } else if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface.value())) {
        EXPECT_NEAR(std::fabs(dot(torus->placement().axis(), z)), 1.0, 1e-15);
        EXPECT_NEAR((torus->placement().origin() - Point3(0, 0, e.c)).length(), 0.0, 1e-12);
        EXPECT_NEAR(torus->majorRadius(), e.a, 1e-12);
        EXPECT_NEAR(torus->minorRadius(), e.b, 1e-12);
    }
}

TEST(AnalyticRecognition, SweptSplinesBecomeTheirExactSurfaces) {
    for (const RecognitionCase& c : recognitionCases()) {
        SCOPED_TRACE(c.name);
        const SectorSolid solid = makeSector(3, c.prismShape);
        auto engine = preparedAlone(solid, 21);
        ASSERT_EQ(solid.sweptFaces.size(), c.swept.size());
        for (std::size_t s = 0; s < c.swept.size(); ++s) {
            SCOPED_TRACE(s);
            expectSplineOn(*solid.brep->findSurface(solid.sweptSurfaces[s]), c.swept[s]);
            const freeform_detail::FaceData& face = engine->faces[faceIndexOf(*engine, 1, solid.sweptFaces[s])];
            expectRecognised(*engine->brep->findSurface(face.surface), c.swept[s]);
            // The face keeps its material side: at a point of the face its
            // normal (the surface's, turned by the face's sense) still agrees
            // with the spline face's outward normal.
            const geometry::SurfaceEvaluation original =
                std::visit([](const auto& s) { return s.evaluate(0.5, 0.5); },
                           solid.brep->findSurface(solid.sweptSurfaces[s])->value());
            const geometry::Vector3 analyticNormal = std::visit(
                [&](const auto& s) -> geometry::Vector3 {
                    if constexpr (requires { s.normalAt(original.point); }) {
                        return s.normalAt(original.point).vector();
                    } else {
                        return s.placement().axis().vector();
                    }
                },
                engine->brep->findSurface(face.surface)->value());
            const bool sameSense = engine->brep->findFace(face.face)->sameSense;
            EXPECT_GT(dot(analyticNormal, original.normal) * (sameSense ? 1.0 : -1.0), 0.0);
            EXPECT_EQ(face.outwardNormal, sameSense);
        }
        EXPECT_TRUE(validateBrep(*engine->brep, {}).valid);
        // Every arc edge is now an exact circle over [0, its angle], from
        // the same start point to the same end point as before.
        std::size_t circles = 0;
        for (const Edge& edge : engine->brep->storage.edges) {
            const auto* circle = std::get_if<geometry::CircularCurve>(&engine->brep->findCurve(edge.curve)->value());
            if (circle == nullptr) continue;
            ++circles;
            EXPECT_EQ(circle->domain().lower, 0.0);
            const NativeEntityCopy& copy = engine->nativeTopologySources.at(edge.id);
            const EdgeId source(copy.sources.at(0).entity.namespaceWord, copy.sources.at(0).entity.value);
            const geometry::AnalyticCurve& before = *solid.brep->findCurve(solid.brep->findEdge(source)->curve);
            const geometry::ParameterDomain a = circle->domain();
            const geometry::ParameterDomain b = before.domain();
            for (double f : {0.0, 0.5, 1.0}) {
                const Point3 now = circle->evaluate(std::lerp(a.lower, a.upper, f)).point;
                EXPECT_NEAR((now - before.pointAt(std::lerp(b.lower, b.upper, f))).length(), 0.0, 1e-12);
            }
        }
        EXPECT_GE(circles, c.prismShape.profile.size());
        EXPECT_EQ(engine->brep->storage.surfaces.size(), solid.brep->storage.surfaces.size());
    }
}

TEST(AnalyticRecognition, OffBeforeRevision21) {
    const SectorSolid solid = makeSector(3, ringShape());
    auto engine = preparedAlone(solid, 20);
    for (const FaceId& face : solid.sweptFaces) {
        const freeform_detail::FaceData& data = engine->faces[faceIndexOf(*engine, 1, face)];
        EXPECT_EQ(engine->brep->findSurface(data.surface)->kind(), SurfaceKind::rationalBSpline);
    }
}

// The arc of profile control `key` is bent outward until its middle leaves
// the circle by ten tolerances; the swept faces through it stay splines.
TEST(AnalyticRecognition, NearMissesStaySplines) {
    struct NearMiss {
        std::string name;
        SectorShape prismShape;
        std::pair<std::size_t, std::size_t> bent;
        std::vector<std::size_t> staySpline;
        std::vector<std::size_t> recognised;
    };
    // A quarter arc's middle moves by scale - 1 times r / (1 + cos 45)
    // (weights 1, cos 45, 1): solve for ten tolerances.
    auto bend = [](double r) { return 1.0 + 10 * linearTolerance * (1.0 + std::cos(pi / 4)) / r; };
    std::vector<NearMiss> cases{
        {"cylinder row", ringShape(), {1, 0}, {1}, {3}},
        {"cone row", taperShape(), {2, 0}, {1}, {3}},
        // A round face that keeps a spline edge cannot become round, and its
        // neighbours through that edge neither.
        {"sphere row", shellShape(), {0, 1}, {0, 1, 2, 3}, {}},
        {"torus row", tubeShape(), {0, 1}, {0, 1, 2}, {}},
    };
    for (NearMiss& c : cases) {
        SCOPED_TRACE(c.name);
        const RZ bentPoint = c.prismShape.profile[c.bent.first].controls[c.bent.second];
        c.prismShape.cornerScale[c.bent] = bend(bentPoint.r);
        const SectorSolid solid = makeSector(5, c.prismShape);
        auto engine = preparedAlone(solid, 21);
        for (std::size_t s : c.staySpline) {
            const freeform_detail::FaceData& face = engine->faces[faceIndexOf(*engine, 1, solid.sweptFaces[s])];
            EXPECT_EQ(engine->brep->findSurface(face.surface)->kind(), SurfaceKind::rationalBSpline) << s;
        }
        for (std::size_t s : c.recognised) {
            const freeform_detail::FaceData& face = engine->faces[faceIndexOf(*engine, 1, solid.sweptFaces[s])];
            EXPECT_NE(engine->brep->findSurface(face.surface)->kind(), SurfaceKind::rationalBSpline) << s;
        }
    }
}

TEST(AnalyticRecognition, PlanarLidAndBumpedLid) {
    struct Lid {
        double bump;
        SurfaceKind kind;
    };
    for (const Lid lid : {Lid{0.0, SurfaceKind::planar}, Lid{10 * linearTolerance, SurfaceKind::bspline},
                          Lid{linearTolerance / 256, SurfaceKind::planar}}) {
        SCOPED_TRACE(lid.bump);
        const LidBox box = makeLidBox(3, 2, 3, 4, lid.bump);
        GeometryRevisionScope scope(21);
        auto engine = makeEngine();
        const SolidUnionOperand operand = freeformOperand(box.brep, box.body, 1);
        engine->prepare({&operand, 1});
        const freeform_detail::FaceData& face = engine->faces[faceIndexOf(*engine, 1, box.lid)];
        const geometry::AnalyticSurface& surface = *engine->brep->findSurface(face.surface);
        ASSERT_EQ(surface.kind(), lid.kind);
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value())) {
            EXPECT_EQ(plane->placement().origin(), Point3(0, 0, 4));
            EXPECT_EQ(plane->placement().axis().vector(), Vector3(0, 0, 1));
        }
    }
}

// The building blocks on their own, against exact construction values.
TEST(AnalyticForms, CircularArcsOfRationalSplines) {
    const double w = std::cos(pi / 4);
    auto quarterArcs = [&](int arcs) {
        std::vector<Point3> points{Point3(5, 0, 1)};
        std::vector<double> weights{1};
        std::vector<double> knots{0, 0, 0};
        for (int k = 0; k < arcs; ++k) {
            const double a0 = k * pi / 2;
            const double a1 = a0 + pi / 2;
            points.emplace_back(5 * (std::cos(a0) - std::sin(a0)), 5 * (std::sin(a0) + std::cos(a0)), 1);
            points.emplace_back(5 * std::cos(a1), 5 * std::sin(a1), 1);
            weights.insert(weights.end(), {w, 1});
            if (k + 1 < arcs) knots.insert(knots.end(), {double(k + 1), double(k + 1)});
        }
        knots.insert(knots.end(), {double(arcs), double(arcs), double(arcs)});
        return std::tuple{points, weights, knots};
    };
    for (int arcs : {1, 3}) {
        auto [points, weights, knots] = quarterArcs(arcs);
        const auto circle = freeform_detail::circularArcOfSpline(points, weights, knots, 2);
        ASSERT_TRUE(circle) << arcs;
        EXPECT_NEAR((circle->centre - Point3(0, 0, 1)).length(), 0, 1e-12);
        EXPECT_NEAR(circle->radius, 5, 1e-12);
        EXPECT_NEAR(circle->angle, arcs * pi / 2, 1e-12);
        EXPECT_NEAR(circle->normal.z(), 1, 1e-15);
        EXPECT_NEAR(circle->xDirection.x(), 1, 1e-15);
    }
    // A full circle is not an arc; neither is a wrong weight or degree.
    auto [full, fullWeights, fullKnots] = quarterArcs(4);
    EXPECT_FALSE(freeform_detail::circularArcOfSpline(full, fullWeights, fullKnots, 2));
    auto [one, oneWeights, oneKnots] = quarterArcs(1);
    std::vector<double> heavy = oneWeights;
    heavy[1] *= 1.001;
    EXPECT_FALSE(freeform_detail::circularArcOfSpline(one, heavy, oneKnots, 2));
    EXPECT_FALSE(freeform_detail::circularArcOfSpline(one, oneWeights, oneKnots, 3));
}

TEST(AnalyticForms, RuledArcsGiveCylindersAndCones) {
    const double w = std::cos(pi / 4);
    auto ruled = [&](double r1, double r2, double z2) {
        std::vector<std::vector<Point3>> net{{Point3(r1, 0, 0), Point3(r1, r1, 0), Point3(0, r1, 0)},
                                             {Point3(r2, 0, z2), Point3(r2, r2, z2), Point3(0, r2, z2)}};
        return geometry::AnalyticSurface(geometry::RationalBSplineSurface(SurfaceId(1, 1), 1, 2, net, {0, 1}, {2, 2},
                                                                          {0, 1}, {3, 3}, {{1, w, 1}, {1, w, 1}}, false,
                                                                          false, false, false));
    };
    struct Case {
        double r1, r2, z2;
        bool recognised;
        bool conical;
        double semiAngle;
        double axisZ;
    };
    for (const Case c : {Case{5, 5, 10, true, false, 0, 1}, Case{5, 7, 10, true, true, std::atan2(2, 10), 1},
                         Case{7, 5, 10, true, true, std::atan2(2, 10), -1}, Case{5, 7, 0, false, false, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.r1 << " " << c.r2 << " " << c.z2);
        const auto arcs = freeform_detail::ruledArcSurface(ruled(c.r1, c.r2, c.z2));
        ASSERT_TRUE(arcs);
        const auto frame = freeform_detail::axialFrameOf(*arcs);
        ASSERT_EQ(frame.has_value(), c.recognised);
        if (!frame) continue;
        EXPECT_EQ(frame->conical, c.conical);
        EXPECT_NEAR(frame->semiAngle, c.semiAngle, 1e-15);
        EXPECT_NEAR(frame->axis.z(), c.axisZ, 1e-15);
        EXPECT_NEAR(frame->radius, c.r1, 1e-12);
        // The arc spans [0, pi/2] about the frame's axis, whichever way it runs.
        const double start = frame->angleOf(Point3(c.r1, 0, 0));
        const double end = frame->angleOf(Point3(0, c.r1, 0));
        EXPECT_NEAR(std::min(start, end), 0.0, 1e-12);
        EXPECT_NEAR(std::max(start, end), pi / 2, 1e-12);
    }
}

}  // namespace
}  // namespace morvi::topology
