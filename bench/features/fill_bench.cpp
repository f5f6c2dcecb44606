// A four-sided fill whose sides are cubic splines of 100 interior knots each,
// round a saddle-shaped quadrilateral: the kernel's Coons patch (side fits,
// common knots, the bicubic net, the sheet's build and validation) against
// Open CASCADE's BRepOffsetAPI_MakeFilling of the same four curves as C0
// constraints, when that library is installed. Counters: "netPoints" (ours:
// the patch's control points) and "success".

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <variant>
#include <vector>

#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/features/fill/fill_body.h"
#include "topology/features/spline_record.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepOffsetAPI_MakeFilling.hxx>
#include <Geom_BSplineCurve.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TopoDS_Edge.hxx>
#include <gp_Pnt.hxx>
#endif

namespace morvi::bench {
namespace {

constexpr int kInteriorKnots = 100;

// From a to b with a gentle wave across the side, clamped uniform knots.
topology::SplineRecord wavySide(const geometry::Point3& a, const geometry::Point3& b, double phase) {
    topology::SplineRecord side;
    side.degree = 3;
    const int controls = kInteriorKnots + 4;
    for (int i = 0; i < controls; ++i) {
        const double t = static_cast<double>(i) / (controls - 1);
        const double wave = 0.05 * std::sin(12 * std::numbers::pi * t + phase) * std::sin(std::numbers::pi * t);
        side.controlPoints.emplace_back(a.x() + t * (b.x() - a.x()), a.y() + t * (b.y() - a.y()),
                                        a.z() + t * (b.z() - a.z()) + wave);
    }
    side.knots.assign(4, 0.0);
    for (int k = 1; k <= kInteriorKnots; ++k) side.knots.push_back(static_cast<double>(k) / (kInteriorKnots + 1));
    side.knots.insert(side.knots.end(), 4, 1.0);
    return side;
}

std::vector<topology::SplineRecord> saddleLoop() {
    const geometry::Point3 p00(0, 0, 0), p10(10, 0, 2), p11(10, 10, 0), p01(0, 10, 2);
    return {wavySide(p00, p10, 0.0), wavySide(p10, p11, 1.0), wavySide(p11, p01, 2.0), wavySide(p01, p00, 3.0)};
}

void BM_Kernel_FillFourSplineSides(benchmark::State& state) {
    const std::vector<topology::SplineRecord> loop = saddleLoop();
    geometry::GeometryTolerance tolerance;
    tolerance.linear = 1e-4;
    std::shared_ptr<const topology::Brep> brep;
    for (auto _ : state) {
        brep = topology::buildFillBody(loop, tolerance, 4000);
        benchmark::DoNotOptimize(brep);
    }
    state.counters["success"] = brep ? 1.0 : 0.0;
    const auto& patch =
        std::get<geometry::BSplineSurface>(brep->findSurface(brep->storage.faces.front().surface)->value());
    state.counters["netPoints"] =
        static_cast<double>(patch.controlNet().size() * patch.controlNet().front().size());
}

BENCHMARK(BM_Kernel_FillFourSplineSides)->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_WITH_OCCT

TopoDS_Edge referenceSideEdge(const topology::SplineRecord& side) {
    const int count = static_cast<int>(side.controlPoints.size());
    TColgp_Array1OfPnt poles(1, count);
    for (int i = 0; i < count; ++i) {
        const geometry::Point3& p = side.controlPoints[static_cast<std::size_t>(i)];
        poles.SetValue(i + 1, gp_Pnt(p.x(), p.y(), p.z()));
    }
    const auto [values, multiplicities] = topology::splineKnotMultiplicities(side.knots);
    TColStd_Array1OfReal knots(1, static_cast<int>(values.size()));
    TColStd_Array1OfInteger mults(1, static_cast<int>(values.size()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        knots.SetValue(static_cast<int>(i) + 1, values[i]);
        mults.SetValue(static_cast<int>(i) + 1, static_cast<int>(multiplicities[i]));
    }
    Handle(Geom_BSplineCurve) curve = new Geom_BSplineCurve(poles, knots, mults, 3);
    return BRepBuilderAPI_MakeEdge(curve).Edge();
}

void BM_Reference_FillFourSplineSides(benchmark::State& state) {
    std::vector<TopoDS_Edge> edges;
    for (const topology::SplineRecord& side : saddleLoop()) edges.push_back(referenceSideEdge(side));
    bool done = false;
    for (auto _ : state) {
        BRepOffsetAPI_MakeFilling filling;
        for (const TopoDS_Edge& edge : edges) filling.Add(edge, GeomAbs_C0);
        filling.Build();
        done = filling.IsDone();
        benchmark::DoNotOptimize(done);
    }
    state.counters["success"] = done ? 1.0 : 0.0;
}

BENCHMARK(BM_Reference_FillFourSplineSides)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
}  // namespace morvi::bench
