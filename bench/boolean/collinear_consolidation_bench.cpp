// Joining the cut edges of a Boolean result: an L of two boxes with three
// edges cut into n pieces each, joined by the collinear edge pass (each join
// validated), and the same solid unified by Open CASCADE's
// ShapeUpgrade_UnifySameDomain (edges only) when that library is installed.

#include <benchmark/benchmark.h>

#include <vector>

#include "tests/topology/boolean/boolean_cases.h"
#include "tests/topology/boolean/finishing/reference_planar_breps.h"
#include "tests/topology/boolean/finishing/split_edge_fixtures.h"
#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"

namespace morvi::bench {
namespace {

using namespace topology;

// The L with edges 0, 4 and 9 cut into `pieces` each.
SolidUnionResult cutLShape(std::size_t pieces) {
    const std::vector<SolidUnionOperand> operands =
        testing::operandsOf({testing::box(0, 0, 0, 2, 1, 1), testing::box(0, 0, 1, 1, 1, 2)});
    const SolidUnionResult lShape = evaluateSolidBoolean(SolidBooleanOperation::unite, operands, 900, {}, {}, {},
                                                         newestSolidUnionCanonicalization());
    SolidUnionResult cut = lShape;
    for (const std::size_t index : {0u, 4u, 9u}) {
        const EdgeId edge = lShape.brep->storage.edges[index].id;
        const geometry::ParameterDomain d = lShape.brep->findCurve(lShape.brep->findEdge(edge)->curve)->domain();
        std::vector<double> cuts;
        for (std::size_t k = 1; k < pieces; ++k) cuts.push_back(d.lower + d.width() * static_cast<double>(k) / pieces);
        cut = testing::splitEdge(cut, edge, cuts).result;
    }
    return cut;
}

void BM_CollinearLineJoin(benchmark::State& state) {
    const SolidUnionResult given = cutLShape(static_cast<std::size_t>(state.range(0)));
    double edges = 0.0;
    for (auto _ : state) {
        const SolidUnionResult joined = consolidateCollinearLineEdges(given, {}, {}, {});
        edges = joined.brep != nullptr ? static_cast<double>(joined.brep->storage.edges.size()) : 0.0;
    }
    state.counters["edges"] = edges;
}
BENCHMARK(BM_CollinearLineJoin)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_WITH_OCCT
void BM_Reference_UnifyEdges(benchmark::State& state) {
    const TopoDS_Shape shape = testing::referencePlanarBrep(*cutLShape(static_cast<std::size_t>(state.range(0))).brep);
    double edges = 0.0;
    for (auto _ : state) edges = static_cast<double>(testing::unifiedEdgeCount(shape));
    state.counters["edges"] = edges;
}
BENCHMARK(BM_Reference_UnifyEdges)->Arg(2)->Arg(20)->Arg(200)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
}  // namespace morvi::bench
