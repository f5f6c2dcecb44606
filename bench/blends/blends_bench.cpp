// Sections, face evaluator queries and p-curve fits of the blend numerics.

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/curves/bspline_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "topology/blends/analytic_section.h"
#include "topology/blends/blend_failure.h"
#include "topology/blends/nearby_surface.h"
#include "topology/blends/numeric_section.h"
#include "topology/blends/parameter_curve.h"
#include "topology/blends/surface_parameters.h"

#if defined(MORVI_BENCH_WITH_OCCT)
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <GeomProjLib.hxx>
#include <Geom2d_Curve.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_Circle.hxx>
#include <Geom_SphericalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Ax2.hxx>
#include <gp_Ax3.hxx>
#endif

namespace morvi::bench {
namespace {

using namespace topology::edge_blend_detail;
using geometry::Point3;
using geometry::Vector3;
namespace fixtures = topology::testing;

using std::numbers::pi;

SectionQuery filletQuery(const Point3& p, const Vector3& t, double size) {
    SectionQuery query(p, t);
    query.size = size;
    query.tolerance = 1e-5;
    return query;
}

// The convex edge of the block x < 0, y < 0 along z, face 0 the top y = 0.
const AnalyticSectionFace topFace{{0, 1, 0}, {-1, 0, 0}};
const AnalyticSectionFace sideFace{{1, 0, 0}, {0, -1, 0}};

AnalyticSectionFace bossFace() {
    AnalyticSectionFace face{Vector3(3, 4, 0) / 5, Vector3(4, -3, 0) / 5};
    face.circular = true;
    face.axisPoint = {-3, -4, 0};
    face.radius = 5;
    return face;
}

void BM_SectionClosedFormPlanes(benchmark::State& state) {
    const SectionQuery query = filletQuery({0, 0, 0}, {0, 0, 1}, 1);
    for (auto _ : state) benchmark::DoNotOptimize(analyticSection(query, topFace, sideFace));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SectionClosedFormPlanes);

void BM_SectionClosedFormPlaneCylinder(benchmark::State& state) {
    const SectionQuery query = filletQuery({0, 0, 0}, {0, 0, 1}, 1);
    const AnalyticSectionFace boss = bossFace();
    for (auto _ : state) benchmark::DoNotOptimize(analyticSection(query, topFace, boss));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SectionClosedFormPlaneCylinder);

// Newton fillets between a plane and a second face of
// each kind, through face evaluators as the blend code runs them.
struct NewtonPair {
    geometry::AnalyticSurface first;
    geometry::AnalyticSurface second;
    SectionQuery query;
    SectionFace face0;
    SectionFace face1;
    BlendSection start;
};

std::unique_ptr<NewtonPair> newtonPair(int kind) {
    const Point3 o(0, 0, 0);
    auto evaluated = [](const geometry::AnalyticSurface& s) { return std::make_shared<NearbySurface>(&s, false); };
    std::unique_ptr<NewtonPair> pair;
    auto make = [&](geometry::AnalyticSurface a, geometry::AnalyticSurface b, SectionQuery q) {
        pair = std::make_unique<NewtonPair>(NewtonPair{std::move(a), std::move(b), q, {}, {}, {o, o, o}});
    };
    switch (kind) {
        case 0:  // two planes
            make(fixtures::planeThrough(o, {0, 1, 0}), fixtures::planeThrough(o, {1, 0, 0}),
                 filletQuery(o, {0, 0, 1}, 1));
            pair->face0 = {&pair->first, 1, {-1, 0, 0}, evaluated(pair->first)};
            pair->face1 = {&pair->second, 1, {0, -1, 0}, evaluated(pair->second)};
            pair->start = analyticSection(pair->query, topFace, sideFace);
            break;
        case 1: {  // plane and cylinder
            make(fixtures::planeThrough(o, {0, 1, 0}),
                 geometry::CylindricalSurface(geometry::SurfaceId(7, 40), fixtures::worldFrame({-3, -4, 0}), 5,
                                              {{0, 2 * pi}, {-10, 10}}),
                 filletQuery(o, {0, 0, 1}, 1));
            pair->face0 = {&pair->first, 1, {-1, 0, 0}, evaluated(pair->first)};
            pair->face1 = {&pair->second, 1, Vector3(4, -3, 0) / 5, evaluated(pair->second)};
            pair->start = analyticSection(pair->query, topFace, bossFace());
            break;
        }
        default: {  // a plane and a sphere, torus or spline face meeting it at a convex edge
            geometry::AnalyticSurface second = kind == 2   ? fixtures::sphereOf(5, {0, 0, 3})
                                               : kind == 3 ? fixtures::torusOf(2.5, 2)
                                                           : fixtures::wavySplinePatch();
            const NearbySurface probe(&second, false);
            const Point3 edge = kind == 2   ? Point3(4, 0, 0)
                                : kind == 3 ? Point3(4.5, 0, 0)
                                            : std::get<geometry::BSplineSurface>(second.value()).evaluate(0.5, 0.5).point;
            const Vector3 n0 = kind == 4 ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
            const Vector3 n1 = probe.normalNear(edge);
            const Vector3 t = geometry::cross(n0, n1);
            // Each face runs from the edge away from the other's outside.
            Vector3 in0 = geometry::cross(t, n0);
            if (geometry::dot(in0, n1) > 0) in0 = -in0;
            Vector3 in1 = geometry::cross(t, n1);
            if (geometry::dot(in1, n0) > 0) in1 = -in1;
            make(fixtures::planeThrough(edge, n0), std::move(second), filletQuery(edge, t, 0.3));
            pair->face0 = {&pair->first, 1, in0, evaluated(pair->first)};
            pair->face1 = {&pair->second, 1, in1, evaluated(pair->second)};
            pair->start = analyticSection(pair->query, {n0, in0}, {n1, in1});
        }
    }
    return pair;
}

void BM_SectionNewton(benchmark::State& state) {
    const std::unique_ptr<NewtonPair> pair = newtonPair(static_cast<int>(state.range(0)));
    std::size_t refused = 0;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(numericSection(pair->query, pair->face0, pair->face1, pair->start, {}));
        } catch (const BlendFailure&) {
            ++refused;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["refused"] = static_cast<double>(refused);
    static const char* names[] = {"planes", "plane+cylinder", "plane+sphere", "plane+torus", "plane+spline"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_SectionNewton)->DenseRange(0, 4);

// Points above the spline patch: far apart (every query starts cold from the
// grid) or a walk of 0.01 steps (every query starts from the last answer).
std::vector<Point3> queryPoints(bool walk) {
    std::vector<Point3> points;
    for (int k = 0; k < 256; ++k) {
        if (walk) {
            points.emplace_back(3 + 0.01 * k * 0.7, 3 + 0.01 * k * 0.7, 1.2);
        } else {
            points.emplace_back(1 + 8.0 * ((k * 37) % 256) / 256, 1 + 8.0 * ((k * 91) % 256) / 256, 1.2);
        }
    }
    return points;
}

void BM_EvaluatorQuery(benchmark::State& state) {
    const geometry::AnalyticSurface patch = fixtures::wavySplinePatch();
    const bool warm = state.range(0) == 1;
    const std::vector<Point3> points = queryPoints(warm);
    const NearbySurface evaluator(&patch, false);
    (void)evaluator.signedDistance(points[0]);
    for (auto _ : state)
        for (const Point3& p : points) benchmark::DoNotOptimize(evaluator.signedDistance(p));
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
    state.SetLabel(warm ? "warm" : "cold");
}
BENCHMARK(BM_EvaluatorQuery)->Arg(0)->Arg(1);

// A circle tilted across a sphere: its p-curve is a fitted chain.
void BM_ParameterCurveFitSphere(benchmark::State& state) {
    const geometry::AnalyticSurface sphere = fixtures::sphereOf(5);
    const geometry::Direction3 axis(std::sin(0.3), 0, std::cos(0.3));
    const geometry::AxisPlacement3 frame(Point3(0, 0, 0) + axis.vector() * 2, axis, geometry::Direction3(0, 1, 0));
    const geometry::AnalyticCurve circle = fixtures::circleOf(frame, std::sqrt(21.0), 0, 2 * pi);
    const geometry::ParameterPoint2 near = closedFormParameters(&sphere, circle.pointAt(0));
    for (auto _ : state) benchmark::DoNotOptimize(parameterCurveOn(&sphere, circle, near, 1e-5, false, false));
}
BENCHMARK(BM_ParameterCurveFitSphere)->Unit(benchmark::kMicrosecond);

// A cubic spline edge of n spans wandering over a flat spline patch that is
// parametrised bilinearly, fitted span by span.
void BM_ParameterCurveFitBySpans(benchmark::State& state) {
    const geometry::AnalyticSurface patch = geometry::BSplineSurface(
        geometry::SurfaceId(7, 60), 1, 1, {{{0, 0, 0}, {0, 10, 0}}, {{10, 0, 0}, {6, 10, 0}}}, {0, 1}, {2, 2}, {0, 1},
        {2, 2}, false, false, false, false);
    const auto spans = static_cast<int>(state.range(0));
    std::vector<Point3> points;
    for (int i = 0; i < spans + 3; ++i) {
        const double s = static_cast<double>(i) / (spans + 2);
        points.emplace_back(1 + 5 * s, 2 + 6 * s + 0.5 * std::sin(9 * s), 0);
    }
    std::vector<double> knots;
    std::vector<std::uint32_t> multiplicities;
    for (int i = 0; i <= spans; ++i) {
        knots.push_back(static_cast<double>(i) / spans);
        multiplicities.push_back(i == 0 || i == spans ? 4 : 1);
    }
    const geometry::AnalyticCurve edge =
        geometry::BSplineCurve(geometry::CurveId(7, 70), 3, points, knots, multiplicities, false, false);
    for (auto _ : state) benchmark::DoNotOptimize(fitParameterCurveBySpans(&patch, edge, {0.1, 0.2}, 1e-5));
    state.SetComplexityN(spans);
}
BENCHMARK(BM_ParameterCurveFitBySpans)->RangeMultiplier(4)->Range(16, 1024)->Complexity(benchmark::oN)->Unit(benchmark::kMicrosecond);

#if defined(MORVI_BENCH_WITH_OCCT)

Handle(Geom_BSplineSurface) referencePatch() {
    const geometry::AnalyticSurface patch = fixtures::wavySplinePatch();
    const auto& spline = std::get<geometry::BSplineSurface>(patch.value());
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            const Point3& p = spline.controlNet()[i][j];
            poles.SetValue(i + 1, j + 1, gp_Pnt(p.x(), p.y(), p.z()));
        }
    TColStd_Array1OfReal knots(1, 2);
    TColStd_Array1OfInteger mults(1, 2);
    knots.SetValue(1, 0);
    knots.SetValue(2, 1);
    mults.SetValue(1, 4);
    mults.SetValue(2, 4);
    return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

void BM_ReferenceProjectPoint(benchmark::State& state) {
    const Handle(Geom_BSplineSurface) surface = referencePatch();
    const std::vector<Point3> points = queryPoints(state.range(0) == 1);
    GeomAPI_ProjectPointOnSurf projection;
    for (auto _ : state)
        for (const Point3& p : points) {
            projection.Init(gp_Pnt(p.x(), p.y(), p.z()), surface);
            benchmark::DoNotOptimize(projection.LowerDistance());
        }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(points.size()));
    state.SetLabel(state.range(0) == 1 ? "walk" : "scattered");
}
BENCHMARK(BM_ReferenceProjectPoint)->Arg(0)->Arg(1);

void BM_ReferenceCurve2dSphere(benchmark::State& state) {
    const geometry::Direction3 axis(std::sin(0.3), 0, std::cos(0.3));
    const Point3 o = Point3(0, 0, 0) + axis.vector() * 2;
    Handle(Geom_Curve) circle = new Geom_Circle(
        gp_Ax2(gp_Pnt(o.x(), o.y(), o.z()), gp_Dir(axis.x(), axis.y(), axis.z()), gp_Dir(0, 1, 0)), std::sqrt(21.0));
    Handle(Geom_Surface) sphere = new Geom_SphericalSurface(gp_Ax3(gp_Pnt(0, 0, 0), gp_Dir(0, 0, 1), gp_Dir(1, 0, 0)), 5);
    for (auto _ : state) {
        double tolerance = 1e-5;
        benchmark::DoNotOptimize(GeomProjLib::Curve2d(circle, 0, 2 * pi, sphere, tolerance));
    }
}
BENCHMARK(BM_ReferenceCurve2dSphere)->Unit(benchmark::kMicrosecond);

#endif

}  // namespace
}  // namespace morvi::bench
