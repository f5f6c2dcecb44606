// The finishing passes on split Boolean results: the coplanar and the
// cylindrical face consolidation timed alone on the same split result each
// iteration (a plate with N x N round pockets, a block bored by N stacked
// posts), against Open CASCADE's ShapeUpgrade_UnifySameDomain on the same
// Boolean made there. Counters: "faces" after the pass, "merges" (merged
// faces made) and "perMerge" (seconds per merged face).

#include <benchmark/benchmark.h>

#include <functional>

#include "tests/topology/boolean/finishing/finishing_cases.h"
#include "topology/boolean/finishing/coplanar_face_consolidation.h"
#include "topology/boolean/finishing/cylindrical_face_consolidation.h"
#include "topology/brep/brep.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include <ShapeUpgrade_UnifySameDomain.hxx>
#include <TopExp_Explorer.hxx>

#include "tests/topology/boolean/prismatic/reference_curved_prisms.h"
#include "tests/topology/boolean/reference_prisms.h"
#endif

namespace morvi::bench {
namespace {

using topology::SolidUnionResult;
using topology::testing::FinishingCase;

FinishingCase finishingCase(std::int64_t kind, std::int64_t size) {
    return kind == 0 ? topology::testing::pocketedPlate(static_cast<std::size_t>(size))
                     : topology::testing::boredByStackedPosts(static_cast<std::size_t>(size));
}

// The Boolean with no face consolidation: what the passes get.
SolidUnionResult splitResult(const FinishingCase& c) {
    topology::SolidUnionCanonicalization canonicalization = topology::newestSolidUnionCanonicalization();
    canonicalization.mergeCoplanarFaces = false;
    canonicalization.mergeCylindricalFaces = false;
    canonicalization.mergeCollinearEdges = false;
    return topology::testing::runFinishingCase(c, canonicalization);
}

void timePass(benchmark::State& state, const std::function<SolidUnionResult(SolidUnionResult)>& pass) {
    const FinishingCase c = finishingCase(state.range(0), state.range(1));
    const SolidUnionResult split = splitResult(c);
    if (split.brep == nullptr) {
        state.SkipWithError("the Boolean failed");
        return;
    }
    double faces = 0.0;
    double merges = 0.0;
    for (auto _ : state) {
        const SolidUnionResult merged = pass(split);
        faces = merged.brep != nullptr ? static_cast<double>(merged.brep->storage.faces.size()) : 0.0;
        merges = 0.0;
        for (const auto& merge : merged.faceMerges) merges += static_cast<double>(merge.replaced.size());
    }
    state.counters["faces"] = faces;
    state.counters["merges"] = merges;
    state.counters["perMerge"] =
        benchmark::Counter(merges, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_Kernel_CoplanarFaces(benchmark::State& state) {
    timePass(state, [](SolidUnionResult r) {
        return topology::consolidateCoplanarFaces(std::move(r), {}, {}, {}, false, true);
    });
}

void BM_Kernel_CylindricalFaces(benchmark::State& state) {
    timePass(state, [](SolidUnionResult r) {
        return topology::consolidateCylindricalFaces(std::move(r), {}, {}, {}, {true, true, true, true, true});
    });
}

// Both passes, as the finishing runs them.
void BM_Kernel_FacePasses(benchmark::State& state) {
    timePass(state, [](SolidUnionResult r) {
        SolidUnionResult planar = topology::consolidateCoplanarFaces(std::move(r), {}, {}, {}, true, true);
        return topology::consolidateCylindricalFaces(std::move(planar), {}, {}, {}, {true, true, true, true, true});
    });
}

// kind 0: N x N pockets; kind 1: N stacked posts.
void finishingArgs(benchmark::internal::Benchmark* b) {
    b->Args({0, 3})->Args({0, 10})->Args({1, 10})->Args({1, 50})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Kernel_CoplanarFaces)->Apply(finishingArgs);
BENCHMARK(BM_Kernel_CylindricalFaces)->Apply(finishingArgs);
BENCHMARK(BM_Kernel_FacePasses)->Apply(finishingArgs);

#ifdef MORVI_BENCH_WITH_OCCT
void BM_Reference_UnifySameDomain(benchmark::State& state) {
    const FinishingCase c = finishingCase(state.range(0), state.range(1));
    const TopoDS_Shape made =
        topology::testing::referenceBoolean(c.operation, topology::testing::referenceCurvedPrisms(c.operands));
    if (made.IsNull()) {
        state.SkipWithError("the reference Boolean failed");
        return;
    }
    double faces = 0.0;
    for (auto _ : state) {
        ShapeUpgrade_UnifySameDomain unify(made, true, true, false);
        unify.Build();
        faces = 0.0;
        for (TopExp_Explorer it(unify.Shape(), TopAbs_FACE); it.More(); it.Next()) faces += 1.0;
    }
    state.counters["faces"] = faces;
}
BENCHMARK(BM_Reference_UnifySameDomain)->Apply(finishingArgs);
#endif

}  // namespace
}  // namespace morvi::bench
