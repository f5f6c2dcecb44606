#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_point_classification.h"
#include "tests/geometry/support/trim_loop_fixtures.h"
#include "tests/topology/trims/face_fixtures.h"
#include "topology/trims/face_trim_resolution.h"
#include "topology/trims/face_trim_retry.h"

namespace morvi::topology {
namespace {

using trimtest::FaceTrimBuilder;
using trimtest::pi;
using trimtest::uvCircle;
using trimtest::uvSegment;

constexpr double tolerance = 1e-7;

struct KindFace {
    std::string name;
    FaceTrimBuilder builder;
    FaceId face;
};

geometry::ControlNet bumpNet() {
    geometry::ControlNet net;
    for (int i = 0; i < 4; ++i) {
        std::vector<geometry::Point3> row;
        for (int j = 0; j < 4; ++j) row.emplace_back(i, j, (i == 1 || i == 2) && (j == 1 || j == 2) ? 1.5 : 0.0);
        net.push_back(row);
    }
    return net;
}

// A face on `surface`: the outer pieces plus a circular hole.
KindFace kindFace(const std::string& name, FaceTrimBuilder builder, const geometry::AnalyticSurface& surface,
                  const std::vector<trimtest::UvPiece>& outer, const trimtest::UvPiece& hole) {
    KindFace f{name, std::move(builder), {}};
    f.builder.addSurface(surface);
    const FaceBoundId outerBound = f.builder.addUvBound(surface, outer, FaceBoundRole::outer);
    const FaceBoundId holeBound = f.builder.addUvBound(surface, {hole}, FaceBoundRole::inner);
    f.face = f.builder.addFace(surface.id(), {outerBound, holeBound});
    return f;
}

std::vector<trimtest::UvPiece> rectangle(double u0, double v0, double u1, double v1) {
    return {uvSegment(u0, v0, u1, v0), uvSegment(u1, v0, u1, v1), uvSegment(u1, v1, u0, v1), uvSegment(u0, v1, u0, v0)};
}

std::vector<KindFace> facesOfEveryKind() {
    std::vector<KindFace> faces;
    const geometry::AxisPlacement3 placement = trimtest::worldPlacement();
    const auto next = [](FaceTrimBuilder& b) { return b.nextId<SurfaceId>(); };
    {
        FaceTrimBuilder b;
        const geometry::PlanarSurface plane(next(b), geometry::Point3(0, 0, 1), geometry::Direction3(0, 0, 1),
                                            geometry::Direction3(1, 0, 0));
        faces.push_back(kindFace("plane", std::move(b), plane, rectangle(0, 0, 3, 2), uvCircle(1.5, 1, 0.5, false)));
    }
    {
        FaceTrimBuilder b;
        const geometry::CylindricalSurface cylinder(next(b), placement, 1.5, {{0, 2 * pi}, {0, 2}});
        faces.push_back(kindFace("cylinder with seam", std::move(b), cylinder, rectangle(0, 0, 2 * pi, 2),
                                 uvCircle(pi, 1, 0.5, false)));
    }
    {
        FaceTrimBuilder b;
        const geometry::ConicalSurface cone(next(b), placement, 1.0, 0.3, {{0, 2 * pi}, {0, 2}});
        faces.push_back(
            kindFace("cone with seam", std::move(b), cone, rectangle(0, 0, 2 * pi, 2), uvCircle(2.0, 1, 0.6, true)));
    }
    {
        FaceTrimBuilder b;
        const geometry::SphericalSurface sphere(next(b), placement, 2.0, {{0, 2 * pi}, {-pi / 2, pi / 2}});
        faces.push_back(kindFace("sphere with pole", std::move(b), sphere,
                                 {uvSegment(0, 0, 2, 0), uvSegment(2, 0, 2, pi / 2), uvSegment(0, pi / 2, 0, 0)},
                                 uvCircle(1.0, 0.6, 0.25, false)));
    }
    {
        FaceTrimBuilder b;
        const geometry::ToroidalSurface torus(next(b), placement, 3.0, 1.0, {{0, 2 * pi}, {0, 2 * pi}});
        faces.push_back(kindFace("torus with two seams", std::move(b), torus, rectangle(0, 0, 2 * pi, 2 * pi),
                                 uvCircle(pi, pi, 1.0, false)));
    }
    {
        FaceTrimBuilder b;
        const geometry::BSplineSurface spline(next(b), 3, 3, bumpNet(), {0.0, 1.0}, {4, 4}, {0.0, 1.0}, {4, 4}, false,
                                              false, false, false);
        faces.push_back(
            kindFace("B-spline", std::move(b), spline, rectangle(0.1, 0.1, 0.9, 0.9), uvCircle(0.5, 0.5, 0.2, false)));
    }
    {
        FaceTrimBuilder b;
        std::vector<std::vector<double>> weights(4, std::vector<double>{1.0, 2.0, 0.5, 1.0});
        const geometry::RationalBSplineSurface spline(next(b), 3, 3, bumpNet(), {0.0, 1.0}, {4, 4}, {0.0, 1.0}, {4, 4},
                                                      weights, false, false, false, false);
        faces.push_back(kindFace("rational B-spline", std::move(b), spline, rectangle(0.0, 0.0, 1.0, 1.0),
                                 uvCircle(0.3, 0.6, 0.15, true)));
    }
    {
        FaceTrimBuilder b;
        const geometry::RevolutionSurface revolved(
            next(b), placement, geometry::ParameterLine(geometry::ParameterPoint2(1.0, 0.0), {0.5, 1.0}, {0.0, 2.0}),
            {{0, 2 * pi}, {0, 2}});
        faces.push_back(kindFace("revolution with seam", std::move(b), revolved, rectangle(0, 0, 2 * pi, 2),
                                 uvCircle(4.0, 1.0, 0.7, false)));
    }
    return faces;
}

TEST(NativeFacePointClassification, EveryKindAgreesWithBruteForceWinding) {
    for (KindFace& f : facesOfEveryKind()) {
        const auto brep = f.builder.build();
        const NativeFaceTrims trims = resolveNativeFaceTrims(*brep, f.face, 20000, {}, 200000, 7.8125e-8, 0.0, 0.0);
        ASSERT_TRUE(trims.ready()) << f.name << ": " << trims.message;
        const auto sampled = geometry::trimtest::sampleLoops(trims.loops);
        double uMin = INFINITY, uMax = -INFINITY, vMin = INFINITY, vMax = -INFINITY;
        for (const auto& loop : sampled) {
            for (const auto& p : loop.points) {
                uMin = std::min(uMin, p.u), uMax = std::max(uMax, p.u);
                vMin = std::min(vMin, p.v), vMax = std::max(vMax, p.v);
            }
        }
        std::mt19937_64 random(99);
        std::uniform_real_distribution<double> ur(uMin - 0.3, uMax + 0.3), vr(vMin - 0.3, vMax + 0.3);
        std::vector<geometry::ParameterPoint2> points;
        for (int i = 0; i < 150; ++i) points.emplace_back(ur(random), vr(random));
        for (const auto& loop : sampled) {
            for (std::size_t i = 0; i < loop.points.size(); i += loop.points.size() / 12) {
                const auto& p = loop.points[i];
                for (double offset : {0.0, 0.3 * tolerance, 2e-4, -2e-4})
                    points.emplace_back(p.u + offset, p.v + offset);
            }
        }
        int inside = 0, outside = 0;
        for (const geometry::ParameterPoint2& p : points) {
            const geometry::TrimPointClassification result =
                classifyNativeFacePoint(*brep, f.face, p, tolerance, {}, {});
            const double distance = geometry::trimtest::bruteForceDistance(sampled, p.u, p.v);
            if (distance < 0.5 * tolerance) {
                EXPECT_EQ(result.location, geometry::TrimLocation::unresolved) << f.name << " on the trim";
            }
            if (result.location == geometry::TrimLocation::unresolved) {
                EXPECT_EQ(result.code, "trim_point_ambiguous") << f.name << ": " << result.message;
                EXPECT_LT(distance, 1e-3) << f.name << " far point unresolved: " << result.message;
                continue;
            }
            if (distance < 5e-5) continue;
            const bool expected = geometry::trimtest::bruteForceInside(sampled, p.u, p.v);
            EXPECT_EQ(result.location == geometry::TrimLocation::inside, expected)
                << f.name << " at " << p.u << ", " << p.v;
            (expected ? inside : outside)++;
        }
        EXPECT_GT(inside, 10) << f.name;
        EXPECT_GT(outside, 10) << f.name;
    }
}

}  // namespace
}  // namespace morvi::topology
