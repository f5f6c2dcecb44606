#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "topology/face_move/constraint_solver.h"
#include "topology/face_move/edge_tracing.h"
#include "topology/face_move/surf.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include <GeomAPI_IntSS.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <gp_Ax3.hxx>
#include <math_Jacobi.hxx>
#include <math_Matrix.hxx>
#endif

namespace {

using morvi::geometry::Point3;
using morvi::geometry::Vector3;
namespace fm = morvi::topology::face_move;

// Gram matrices of three random gradients, as the solver builds them.
const std::vector<std::array<double, 9>>& solverMatrices() {
    static const std::vector<std::array<double, 9>> matrices = [] {
        std::mt19937_64 random(2026);
        std::uniform_real_distribution<double> component(-1.0, 1.0);
        std::vector<std::array<double, 9>> all(1024);
        for (auto& m : all) {
            m = {};
            for (int g = 0; g < 3; ++g) {
                const double v[3] = {component(random), component(random), component(random)};
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j) m[3 * i + j] += v[i] * v[j];
            }
        }
        return all;
    }();
    return matrices;
}

void jacobiWithRule(benchmark::State& state, fm::JacobiStop stop) {
    const auto& matrices = solverMatrices();
    std::size_t next = 0;
    double sweeps = 0.0;
    double calls = 0.0;
    for (auto _ : state) {
        const fm::SymmetricEigen3 eigen = fm::jacobiEigen(matrices[next], stop);
        benchmark::DoNotOptimize(eigen.values);
        sweeps += eigen.sweeps;
        calls += 1.0;
        next = (next + 1) % matrices.size();
    }
    state.counters["sweeps_per_call"] = sweeps / calls;
}

void BM_JacobiEigen(benchmark::State& state) { jacobiWithRule(state, fm::JacobiStop::negligible); }
BENCHMARK(BM_JacobiEigen);

// The stopping rule before its mend: off-diagonal sum below 1e-300.
void BM_JacobiEigenBelowFloorRule(benchmark::State& state) { jacobiWithRule(state, fm::JacobiStop::belowFloor); }
BENCHMARK(BM_JacobiEigenBelowFloorRule);

// Cylinders about z (radius ra) and about x (radius rb < ra) meet in two
// loops; the edge is the arc of the loop at x > 0 over the angle about x.
struct CrossedCylinders {
    double ra;
    double rb;

    [[nodiscard]] Point3 pointAt(double angle) const {
        const double y = rb * std::cos(angle);
        return {std::sqrt(ra * ra - y * y), y, rb * std::sin(angle)};
    }
};

fm::Surf cylinderAbout(const Vector3& axis, const Vector3& reference, double radius) {
    fm::Surf surf;
    surf.kind = fm::cylinderSurf;
    surf.origin = Point3(0.0, 0.0, 0.0);
    surf.axis = axis;
    surf.referenceDirection = reference;
    surf.radius = radius;
    return surf;
}

// The old edge between cylinders of radii 3 and 2, traced onto the pair
// moved (offset) to radii 3.2 and 2.1.
fm::TracedEdge movedCylinderEdge() {
    const CrossedCylinders before{3.0, 2.0};
    const CrossedCylinders after{3.2, 2.1};
    fm::TracedEdge edge;
    edge.exact = [before](double angle) { return before.pointAt(angle); };
    edge.lo = 0.2;
    edge.len = 2.6;
    edge.start = after.pointAt(0.2);
    edge.end = after.pointAt(2.8);
    edge.startOffset = edge.start - edge.exact(0.2);
    edge.endOffset = edge.end - edge.exact(2.8);
    edge.first = std::make_shared<const fm::Surf>(cylinderAbout(Vector3(0, 0, 1), Vector3(1, 0, 0), 3.2));
    edge.second = std::make_shared<const fm::Surf>(cylinderAbout(Vector3(1, 0, 0), Vector3(0, 1, 0), 2.1));
    edge.tolerance = 1e-6;
    return edge;
}

void BM_TraceMovedCylinderEdge(benchmark::State& state) {
    const fm::TracedEdge edge = movedCylinderEdge();
    const int samples = static_cast<int>(state.range(0));
    for (auto _ : state) {
        std::vector<Point3> points;
        points.reserve(static_cast<std::size_t>(samples) + 1);
        for (int i = 0; i <= samples; ++i) {
            const std::optional<Point3> p = edge.tracedPoint(static_cast<double>(i) / samples);
            if (!p) state.SkipWithError("no traced point");
            if (!p) break;
            points.push_back(*p);
        }
        benchmark::DoNotOptimize(edge.acceptsSamples(points));
    }
    state.SetComplexityN(samples);
}
BENCHMARK(BM_TraceMovedCylinderEdge)->RangeMultiplier(2)->Range(16, 1024)->Complexity(benchmark::oN);

#ifdef MORVI_BENCH_WITH_OCCT

void BM_ReferenceJacobi(benchmark::State& state) {
    const auto& matrices = solverMatrices();
    std::size_t next = 0;
    math_Matrix a(1, 3, 1, 3);
    for (auto _ : state) {
        const auto& m = matrices[next];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a(i + 1, j + 1) = m[3 * i + j];
        math_Jacobi jacobi(a);
        benchmark::DoNotOptimize(jacobi.Value(1));
        next = (next + 1) % matrices.size();
    }
}
BENCHMARK(BM_ReferenceJacobi);

void BM_ReferenceCylinderIntersection(benchmark::State& state) {
    const Handle(Geom_Surface) first = new Geom_CylindricalSurface(gp_Ax3(gp::Origin(), gp::DZ(), gp::DX()), 3.2);
    const Handle(Geom_Surface) second = new Geom_CylindricalSurface(gp_Ax3(gp::Origin(), gp::DX(), gp::DY()), 2.1);
    for (auto _ : state) {
        GeomAPI_IntSS meeting(first, second, 1e-6);
        if (!meeting.IsDone() || meeting.NbLines() == 0) state.SkipWithError("no intersection");
        benchmark::DoNotOptimize(meeting.NbLines());
    }
}
BENCHMARK(BM_ReferenceCylinderIntersection);

#endif

}  // namespace
