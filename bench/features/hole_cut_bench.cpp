// A 200 x 200 x 10 plate drilled with N through holes of 5 mm on a square
// grid (N = 10, 100, 400): the kernel's hole cut (probes, extents, revolved
// tools and one subtraction) against Open CASCADE cutting its own revolved
// tools of the same half-sections with BRepAlgoAPI_Cut in one call, when that
// library is installed. Counters: "success" and "volumeError" (relative,
// against the plate less N cylinders); a refused cut is labelled with its code.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "document/holes/hole_callout.h"
#include "document/holes/hole_cut.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include <BRepAlgoAPI_Cut.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <GProp_GProps.hxx>
#include <TopTools_ListOfShape.hxx>

#include "tests/document/fixtures/reference_hole_tool.h"
#endif

namespace morvi::bench {
namespace {

constexpr double kSide = 200.0;
constexpr double kThickness = 10.0;
constexpr double kDiameter = 5.0;

document::HoleCallout throughHole() {
    document::HoleCallout hole;
    hole.standard = document::HoleStandard::custom;
    hole.boreDiameter = kDiameter;
    hole.extent = document::HoleExtent::throughAll;
    return hole;
}

std::vector<geometry::Point3> gridPoints(std::size_t count) {
    const auto columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const double pitch = kSide / static_cast<double>(columns);
    std::vector<geometry::Point3> points;
    for (std::size_t i = 0; i < count; ++i)
        points.emplace_back(pitch * (0.5 + static_cast<double>(i % columns)),
                            pitch * (0.5 + static_cast<double>(i / columns)), kThickness);
    return points;
}

double expectedVolume(std::size_t count) {
    const double r = kDiameter / 2.0;
    return kSide * kSide * kThickness - static_cast<double>(count) * std::numbers::pi * r * r * kThickness;
}

void BM_Kernel_HoleCutPlate(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const topology::testing::PlanarSolid plate = topology::testing::makeBlock(11, 0, 0, 0, kSide, kSide, kThickness);
    const std::vector<geometry::Point3> points = gridPoints(count);
    topology::HoleCutResult out;
    for (auto _ : state) {
        topology::cutHoles(out, topology::testing::operandOf(plate, 1), points, geometry::Vector3(0, 0, 1),
                           throughHole(), {}, 900, {});
        benchmark::DoNotOptimize(out.result.brep);
    }
    state.counters["success"] = out.code.empty() ? 1.0 : 0.0;
    if (!out.code.empty()) return state.SetLabel(out.code + ": " + out.message);
    const double volume = topology::testing::trimmedRegionVolume(*out.result.brep);
    state.counters["volumeError"] = std::fabs(volume - expectedVolume(count)) / expectedVolume(count);
}

BENCHMARK(BM_Kernel_HoleCutPlate)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_WITH_OCCT

// The same tools: the through depth the kernel gives a hole through this
// plate (10 + max(0.1, 1)) and the same overshoot.
void BM_Reference_HoleCutPlate(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    TopTools_ListOfShape arguments;
    arguments.Append(BRepPrimAPI_MakeBox(gp_Pnt(0, 0, 0), gp_Pnt(kSide, kSide, kThickness)).Shape());
    TopTools_ListOfShape tools;
    for (const geometry::Point3& p : gridPoints(count))
        tools.Append(document::testing::referenceHoleTool(throughHole(), p, kThickness + 1.0, 1e-4));
    TopoDS_Shape result;
    for (auto _ : state) {
        BRepAlgoAPI_Cut cut;
        cut.SetArguments(arguments);
        cut.SetTools(tools);
        cut.Build();
        result = cut.Shape();
        benchmark::DoNotOptimize(result);
    }
    state.counters["success"] = result.IsNull() ? 0.0 : 1.0;
    if (result.IsNull()) return;
    GProp_GProps props;
    BRepGProp::VolumeProperties(result, props);
    state.counters["volumeError"] = std::fabs(props.Mass() - expectedVolume(count)) / expectedVolume(count);
}

BENCHMARK(BM_Reference_HoleCutPlate)->Arg(10)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

#endif

}  // namespace
}  // namespace morvi::bench
