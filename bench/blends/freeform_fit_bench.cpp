// Freeform blend fitting: a fillet along a spline edge between spline faces
// (ours fitted to 1e-5; the reference's edge fillet on the same faces, sewn
// into a shell), fit time against the edge's span count, and how often the
// fit's section cache answers an interval end.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "bench/blends/peak_growth.h"
#include "geometry/surfaces/bspline_surface.h"
#include "tests/topology/blends/freeform_fixtures.h"
#include "topology/blends/freeform_blend.h"
#include "topology/blends/freeform_fit.h"
#include "topology/blends/nearby_surface.h"

#if defined(MORVI_BENCH_WITH_OCCT)
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRep_Tool.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_IndexedDataMapOfShapeListOfShape.hxx>
#include <TopExp.hxx>
#include <TopoDS.hxx>
#endif

namespace morvi::bench {
namespace {

using namespace topology::edge_blend_detail;
namespace fixtures = topology::testing;

constexpr double filletSize = 1.5;

// Sections computed through a side's evaluator, counted by its focus calls.
class CountingSide final : public SurfaceEvaluator {
public:
    explicit CountingSide(const geometry::AnalyticSurface* surface) : inner_(surface, false) {}
    double signedDistance(const geometry::Point3& p) const override { return inner_.signedDistance(p); }
    geometry::Vector3 normalNear(const geometry::Point3& p) const override { return inner_.normalNear(p); }
    void focusAt(double) const override { ++sections; }
    mutable std::int64_t sections = 0;

private:
    NearbySurface inner_;
};

void BM_FreeformFilletSplineFaces(benchmark::State& state) {
    const int spans = static_cast<int>(state.range(0));
    const fixtures::BlendedEdge edge = fixtures::sweptSplineEdge(true, filletSize, spans);
    std::size_t patches = 0;
    for (auto _ : state) {
        const FreeformBlend blend = fitFreeformBlend(edge.setup, edge.guide, edge.guide.parameters);
        patches = blend.patches.size();
        benchmark::DoNotOptimize(blend.patches.data());
    }
    state.counters["patches"] = static_cast<double>(patches);
    state.counters["peak_growth_kib"] =
        peakGrowthKiB([&] { benchmark::DoNotOptimize(fitFreeformBlend(edge.setup, edge.guide, edge.guide.parameters)); });
    state.SetComplexityN(spans);
}
BENCHMARK(BM_FreeformFilletSplineFaces)->Arg(10)->Arg(30)->Arg(100)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Every interval the fit tries looks up both of its ends; a patch that fails
// splits into two, so 2P - I candidates (P patches, I breakpoint intervals)
// make 2 (2P - I) lookups, of which the sections sampled into the cache are
// the misses.
void BM_FreeformFitSectionCache(benchmark::State& state) {
    fixtures::BlendedEdge edge = fixtures::sweptSplineEdge(true, filletSize, 30);
    auto counter = std::make_shared<CountingSide>(edge.face0.get());
    edge.setup.sides[0].evaluator = counter;
    double hitRate = 0;
    double sectionsPerPatch = 0;
    for (auto _ : state) {
        counter->sections = 0;
        const FreeformBlend blend = fitFreeformBlend(edge.setup, edge.guide, edge.guide.parameters);
        const double patches = static_cast<double>(blend.patches.size());
        const double intervals = static_cast<double>(edge.guide.parameters.size() - 1);
        const double lookups = 2 * (2 * patches - intervals);
        const double misses = static_cast<double>(blend.breaks.size());
        hitRate = 1 - misses / lookups;
        sectionsPerPatch = static_cast<double>(counter->sections) / patches;
    }
    state.counters["cache_hit_rate"] = hitRate;
    state.counters["sections_per_patch"] = sectionsPerPatch;
}
BENCHMARK(BM_FreeformFitSectionCache)->Unit(benchmark::kMillisecond);

#if defined(MORVI_BENCH_WITH_OCCT)

Handle(Geom_BSplineSurface) referenceSurface(const geometry::AnalyticSurface& surface) {
    const auto& spline = std::get<geometry::BSplineSurface>(surface.value());
    const geometry::ControlNet& net = spline.controlNet();
    TColgp_Array2OfPnt poles(1, static_cast<int>(net.size()), 1, static_cast<int>(net.front().size()));
    for (std::size_t i = 0; i < net.size(); ++i)
        for (std::size_t j = 0; j < net[i].size(); ++j)
            poles.SetValue(int(i) + 1, int(j) + 1, gp_Pnt(net[i][j].x(), net[i][j].y(), net[i][j].z()));
    auto knots = [](const std::vector<double>& values) {
        TColStd_Array1OfReal array(1, static_cast<int>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) array.SetValue(int(i) + 1, values[i]);
        return array;
    };
    auto multiplicities = [](const std::vector<std::uint32_t>& values) {
        TColStd_Array1OfInteger array(1, static_cast<int>(values.size()));
        for (std::size_t i = 0; i < values.size(); ++i) array.SetValue(int(i) + 1, static_cast<int>(values[i]));
        return array;
    };
    return new Geom_BSplineSurface(poles, knots(spline.knotValuesU()), knots(spline.knotValuesV()),
                                   multiplicities(spline.multiplicitiesU()), multiplicities(spline.multiplicitiesV()),
                                   static_cast<int>(spline.degreeU()), static_cast<int>(spline.degreeV()));
}

// The two faces sewn into a shell, and the edge they share.
struct ReferenceShell {
    TopoDS_Shape shell;
    TopoDS_Edge shared;
};

ReferenceShell referenceShell(const fixtures::BlendedEdge& edge) {
    BRepBuilderAPI_Sewing sewing(1e-7);
    sewing.Add(BRepBuilderAPI_MakeFace(referenceSurface(*edge.face0), 1e-7).Face());
    sewing.Add(BRepBuilderAPI_MakeFace(referenceSurface(*edge.face1), 1e-7).Face());
    sewing.Perform();
    ReferenceShell result{sewing.SewedShape(), {}};
    TopTools_IndexedDataMapOfShapeListOfShape edgeFaces;
    TopExp::MapShapesAndAncestors(result.shell, TopAbs_EDGE, TopAbs_FACE, edgeFaces);
    for (int i = 1; i <= edgeFaces.Extent(); ++i)
        if (edgeFaces(i).Extent() == 2) result.shared = TopoDS::Edge(edgeFaces.FindKey(i));
    return result;
}

void BM_ReferenceFilletSplineFaces(benchmark::State& state) {
    const fixtures::BlendedEdge edge = fixtures::sweptSplineEdge(true, filletSize, static_cast<int>(state.range(0)));
    const ReferenceShell shell = referenceShell(edge);
    if (shell.shared.IsNull()) {
        state.SkipWithError("the reference did not sew the two faces");
        return;
    }
    bool built = false;
    TopoDS_Shape result;
    for (auto _ : state) {
        BRepFilletAPI_MakeFillet fillet(shell.shell);
        fillet.Add(filletSize, shell.shared);
        fillet.Build();
        built = fillet.IsDone();
        if (built) result = fillet.Shape();
        benchmark::DoNotOptimize(built);
    }
    if (!built) {
        state.SkipWithError("the reference fillet failed");
        return;
    }
    state.counters["peak_growth_kib"] = peakGrowthKiB([&] {
        BRepFilletAPI_MakeFillet fillet(shell.shell);
        fillet.Add(filletSize, shell.shared);
        fillet.Build();
        benchmark::DoNotOptimize(fillet.IsDone());
    });
    // Our fitted blend measured against the reference's fillet face: the
    // largest distance of our points from the nearest face of its result.
    const FreeformBlend ours = fitFreeformBlend(edge.setup, edge.guide, edge.guide.parameters);
    double largest = 0;
    for (int i = 1; i < 32; ++i) {
        const double u = ours.breaks.back() * i / 32;
        for (const double v : {0.0, 0.5, 1.0}) {
            const geometry::Point3 p = ours.pointAt(u, v);
            double nearest = 1e300;
            for (TopExp_Explorer it(result, TopAbs_FACE); it.More(); it.Next()) {
                GeomAPI_ProjectPointOnSurf projection(gp_Pnt(p.x(), p.y(), p.z()),
                                                      BRep_Tool::Surface(TopoDS::Face(it.Current())));
                if (projection.NbPoints() > 0) nearest = std::min(nearest, projection.LowerDistance());
            }
            largest = std::max(largest, nearest);
        }
    }
    state.counters["largest_gap_to_ours"] = largest;
}
BENCHMARK(BM_ReferenceFilletSplineFaces)->Arg(30)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
}  // namespace morvi::bench
