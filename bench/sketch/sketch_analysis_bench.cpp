// The constraint analysis runs on the user-interface thread whenever a
// sketch's state is shown: solved sketches of 512 and 4,096 unknowns
// (planar rectangles of corner points), a 3-D chain of 510, a chain of 50
// tangent arcs, a polygon of 200 equal sides, and, where Eigen
// is installed, the rank alone of the same dense Jacobian by Eigen's
// column-pivoting QR for comparison.

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "bench/sketch/sketch_workloads.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "document/sketch/solver/sketch_equations.h"
#include "document/sketch/solver/sketch_problem.h"
#include "document/sketch/solver/sketch_solve.h"
#include "document/sketch/spatial_entity_curve.h"

#if defined(MORVI_BENCH_HAVE_EIGEN)
#include <Eigen/Dense>
#endif

namespace {

using morvi::document::SketchFeature;

const SketchFeature& solvedCorners(std::int64_t rectangles) {
    static std::map<std::int64_t, std::unique_ptr<SketchFeature>> cache;
    auto& sketch = cache[rectangles];
    if (!sketch) {
        sketch =
            std::make_unique<SketchFeature>(morvi::bench::rectanglesOfCorners(static_cast<std::size_t>(rectangles)));
        std::string error;
        if (!morvi::document::solve(*sketch, std::nullopt, &error))
            throw std::logic_error("analysis bench sketch does not solve: " + error);
    }
    return *sketch;
}

// A zigzag of joined 3-D lines, each held at its drawn length, the first
// one pinned.
const SketchFeature& spatialChain() {
    static const SketchFeature sketch = [] {
        using namespace morvi::document;
        using morvi::geometry::Point3;
        SketchFeature s;
        s.header.parameterSchema = 26;
        s.sketchKind = SketchKind::spatial;
        const morvi::geometry::AxisPlacement3 world(Point3(0, 0, 0), morvi::geometry::Direction3(0, 0, 1),
                                                    morvi::geometry::Direction3(1, 0, 0));
        Point3 at(0, 0, 0);
        for (std::uint64_t i = 0; i < 85; ++i) {
            const Point3 next(at.x() + 3.0, at.y() + (i % 2 == 0 ? 2.0 : -2.0), at.z() + (i % 3 == 0 ? 1.0 : 0.5));
            SpatialEntityCurve line =
                constructSpatialPrimitive(SketchPrimitiveKind::line, {at, next}, world, 0, false, 1e-9).front();
            const SketchEntityId id(7, i + 1);
            std::get<SketchLineEntity>(line.entity).id = id;
            s.entities.push_back(line.entity);
            s.storeSpatialPlacement(id, line);
            if (i > 0) s.joinedEndpoints.push_back({{SketchEntityId(7, i), 2}, {id, 1}});
            SketchDimension length;
            length.id = EntityId(8, i + 1);
            length.references = {SketchSelectionReference{id, SketchReferencePart::whole, 0, std::nullopt}};
            length.value = (next - at).length();
            length.kind = "linear";
            length.driving = 1;
            s.dimensions.push_back(length);
            at = next;
        }
        return s;
    }();
    return sketch;
}

void analyseEach(benchmark::State& state, const SketchFeature& sketch) {
    for (auto _ : state) {
        const morvi::document::SketchConstraintAnalysis analysis = morvi::document::analyzeSketchConstraints(sketch);
        if (analysis.state == morvi::document::SketchConstraintState::unavailable) {
            state.SkipWithError(analysis.diagnostic.c_str());
            break;
        }
        benchmark::DoNotOptimize(analysis);
    }
    const morvi::document::SketchConstraintAnalysis analysis = morvi::document::analyzeSketchConstraints(sketch);
    state.counters["unknowns"] = static_cast<double>(analysis.parameterCount.value_or(0));
    state.counters["rank"] = static_cast<double>(analysis.rank.value_or(0));
}

void BM_AnalyseRectanglesOfCorners(benchmark::State& state) { analyseEach(state, solvedCorners(state.range(0))); }
// 64 rectangles: 512 unknowns, the densest the dense path takes; 512: 4,096.
BENCHMARK(BM_AnalyseRectanglesOfCorners)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

void BM_AnalyseSpatialChain(benchmark::State& state) { analyseEach(state, spatialChain()); }
BENCHMARK(BM_AnalyseSpatialChain)->Unit(benchmark::kMillisecond);

// 50 arcs as drawn (their sizes asked for), and a 200-sided polygon solved.
void BM_AnalyseArcChain(benchmark::State& state) {
    static const SketchFeature sketch = morvi::bench::arcChain(50, true);
    analyseEach(state, sketch);
}
BENCHMARK(BM_AnalyseArcChain)->Unit(benchmark::kMillisecond);

void BM_AnalyseEqualSidedPolygon(benchmark::State& state) {
    static const SketchFeature sketch = [] {
        SketchFeature solved = morvi::bench::equalSidedPolygon(200);
        std::string error;
        if (!morvi::document::solve(solved, std::nullopt, &error))
            throw std::logic_error("analysis bench polygon does not solve: " + error);
        return solved;
    }();
    analyseEach(state, sketch);
}
BENCHMARK(BM_AnalyseEqualSidedPolygon)->Unit(benchmark::kMillisecond);

#if defined(MORVI_BENCH_HAVE_EIGEN)
// The rank alone, of the same Jacobian (central differences taken once
// before timing), by Eigen's column-pivoting Householder QR.
void BM_EigenRankOfTheSameJacobian(benchmark::State& state) {
    using namespace morvi::document;
    const SketchFeature& sketch = state.range(0) == 0 ? spatialChain() : solvedCorners(state.range(0));
    const sketch_solver::Problem problem(sketch);
    std::vector<double> x = problem.initialParameters();
    std::vector<double> r;
    sketch_solver::buildSketchEquations(problem, x, r);
    Eigen::MatrixXd jacobian(static_cast<Eigen::Index>(r.size()), static_cast<Eigen::Index>(x.size()));
    std::vector<double> plus;
    std::vector<double> minus;
    for (std::size_t j = 0; j < x.size(); ++j) {
        const double kept = x[j];
        x[j] = kept + 1e-6;
        sketch_solver::buildSketchEquations(problem, x, plus);
        x[j] = kept - 1e-6;
        sketch_solver::buildSketchEquations(problem, x, minus);
        x[j] = kept;
        for (std::size_t i = 0; i < r.size(); ++i)
            jacobian(static_cast<Eigen::Index>(i), static_cast<Eigen::Index>(j)) = (plus[i] - minus[i]) / 2e-6;
    }
    for (auto _ : state) {
        Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(jacobian);
        qr.setThreshold(1e-7);
        benchmark::DoNotOptimize(qr.rank());
    }
    Eigen::ColPivHouseholderQR<Eigen::MatrixXd> qr(jacobian);
    qr.setThreshold(1e-7);
    state.counters["unknowns"] = static_cast<double>(x.size());
    state.counters["rank"] = static_cast<double>(qr.rank());
}
// 64 rectangles and the 3-D chain (0); a dense QR of the 4,096-unknown
// Jacobian takes tens of seconds and is left out.
BENCHMARK(BM_EigenRankOfTheSameJacobian)->Arg(64)->Arg(0)->Unit(benchmark::kMillisecond);
#endif

}  // namespace
