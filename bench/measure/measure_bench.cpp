// Nearest points between near-parallel plates of 10^5 triangles each, the
// interference check of two overlapping 10k-face prisms, and a measured
// body's first and cached requests; each beside its reference where the
// library is installed.

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "document/features/feature_record.h"
#include "document/measurement/interference_check.h"
#include "document/measurement/measurement_session.h"
#include "document/measurement/nearest_points.h"
#include "document/state/document_state.h"
#include "tests/topology/boolean/boolean_cases.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/brep/brep.h"

#if MORVI_BENCH_WITH_FCL
#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/narrowphase/distance.h>
#endif

#if MORVI_BENCH_WITH_OCCT
#include <BRepAlgoAPI_Common.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include "tests/topology/boolean/reference_prisms.h"
#endif

namespace morvi::bench {
namespace {

using geometry::Point3;

// A plate of cells x cells squares, two triangles each, over [0, 100]^2 at
// height z(x, y).
template <class Height>
void plate(std::size_t cells, double shift, Height z, std::vector<Point3>& points,
           std::vector<std::array<std::size_t, 3>>& triangles) {
    const double step = 100.0 / static_cast<double>(cells);
    const std::size_t base = points.size();
    for (std::size_t j = 0; j <= cells; ++j) {
        for (std::size_t i = 0; i <= cells; ++i) {
            const double x = static_cast<double>(i) * step + shift;
            const double y = static_cast<double>(j) * step + shift;
            points.emplace_back(x, y, z(x, y));
        }
    }
    for (std::size_t j = 0; j < cells; ++j) {
        for (std::size_t i = 0; i < cells; ++i) {
            const std::size_t a = base + j * (cells + 1) + i;
            triangles.push_back({a, a + 1, a + cells + 2});
            triangles.push_back({a, a + cells + 2, a + cells + 1});
        }
    }
}

struct Plates {
    std::vector<Point3> pointsA, pointsB;
    std::vector<std::array<std::size_t, 3>> trianglesA, trianglesB;
    std::vector<measurement::Simplex> simplicesA, simplicesB;

    Plates() {
        constexpr std::size_t cells = 224;  // 100,352 triangles a plate
        plate(cells, 0.0, [](double, double) { return 0.0; }, pointsA, trianglesA);
        plate(cells, 0.2, [](double x, double y) { return 0.3 + 1e-3 * x + 5e-4 * y; }, pointsB, trianglesB);
        for (const auto& t : trianglesA)
            simplicesA.push_back(measurement::triangleSimplex(pointsA[t[0]], pointsA[t[1]], pointsA[t[2]]));
        for (const auto& t : trianglesB)
            simplicesB.push_back(measurement::triangleSimplex(pointsB[t[0]], pointsB[t[1]], pointsB[t[2]]));
    }
};

const Plates& plates() {
    static const Plates instance;
    return instance;
}

void NearestPointsOfPlates(benchmark::State& state) {
    const Plates& p = plates();
    double distance = 0.0;
    for (auto _ : state) {
        // Only the const overload: the writable one miscompiles doubles here.
        const measurement::PointPairDistance result = measurement::nearestPoints(p.simplicesA, p.simplicesB);
        benchmark::DoNotOptimize(result);
        distance = result.distance;
    }
    state.counters["distance"] = distance;
}
BENCHMARK(NearestPointsOfPlates)->Unit(benchmark::kMillisecond);

#if MORVI_BENCH_WITH_FCL
std::shared_ptr<fcl::BVHModel<fcl::OBBRSSd>> fclModel(const std::vector<Point3>& points,
                                                      const std::vector<std::array<std::size_t, 3>>& triangles) {
    std::vector<fcl::Vector3d> vertices;
    for (const Point3& p : points) vertices.emplace_back(p.x(), p.y(), p.z());
    std::vector<fcl::Triangle> faces;
    for (const auto& t : triangles) faces.emplace_back(t[0], t[1], t[2]);
    auto model = std::make_shared<fcl::BVHModel<fcl::OBBRSSd>>();
    model->beginModel();
    model->addSubModel(vertices, faces);
    model->endModel();
    return model;
}

double fclDistance(const fcl::BVHModel<fcl::OBBRSSd>& a, const fcl::BVHModel<fcl::OBBRSSd>& b) {
    fcl::DistanceRequestd request(true);
    fcl::DistanceResultd result;
    fcl::distance(&a, fcl::Transform3d::Identity(), &b, fcl::Transform3d::Identity(), request, result);
    return result.min_distance;
}

// Both sides build their hierarchies in every iteration, as ours does.
void NearestPointsOfPlatesFcl(benchmark::State& state) {
    const Plates& p = plates();
    double distance = 0.0;
    for (auto _ : state) {
        const double found = fclDistance(*fclModel(p.pointsA, p.trianglesA), *fclModel(p.pointsB, p.trianglesB));
        benchmark::DoNotOptimize(found);
        distance = found;
    }
    state.counters["distance"] = distance;
}
BENCHMARK(NearestPointsOfPlatesFcl)->Unit(benchmark::kMillisecond);

// The query alone, on hierarchies built once: what FCL costs when its models
// are kept between queries.
void NearestPointsOfPlatesFclQueryOnly(benchmark::State& state) {
    const Plates& p = plates();
    const auto a = fclModel(p.pointsA, p.trianglesA);
    const auto b = fclModel(p.pointsB, p.trianglesB);
    double distance = 0.0;
    for (auto _ : state) {
        const double found = fclDistance(*a, *b);
        benchmark::DoNotOptimize(found);
        distance = found;
    }
    state.counters["distance"] = distance;
}
BENCHMARK(NearestPointsOfPlatesFclQueryOnly)->Unit(benchmark::kMillisecond);
#endif

// A state holding each operand's B-rep as an imported body at its placement.
std::shared_ptr<const document::DocumentState> stateOf(const std::vector<topology::SolidUnionOperand>& operands,
                                                       std::vector<document::BodyId>& bodies) {
    auto state = std::make_shared<document::DocumentState>();
    std::uint64_t next = 100;
    for (const topology::SolidUnionOperand& operand : operands) {
        document::ImportedBrepFeature feature;
        feature.header.id = document::FeatureId(5, next++);
        feature.header.kind = document::FeatureKind::importedBrep;
        feature.header.name = "Import";
        feature.brep = operand.brep;
        feature.placement = operand.placement;
        document::BrepBodyRecord record;
        record.id = document::BodyId(5, next++);
        record.producer = feature.header.id;
        record.brepBody = operand.body;
        feature.bodies = {record.id};
        bodies.push_back(record.id);
        state->bodies.push_back(std::move(record));
        state->features.emplace_back(std::move(feature));
    }
    return state;
}

// Two n-gon prisms of radius 10 and height 10, the second moved by (12, 0, 5):
// n + 2 faces each (64, or 10,000 for n = 9998).
std::vector<topology::testing::PrismShape> overlappingPrisms(std::size_t sides) {
    std::vector<topology::testing::PrismShape> shapes(2);
    shapes[0].outline = topology::testing::regularPolygon(sides, 10.0);
    shapes[0].z0 = 0.0;
    shapes[0].z1 = 10.0;
    shapes[1] = shapes[0];
    shapes[1].dx = 12.0;
    shapes[1].dz = 5.0;
    return shapes;
}

void InterferenceOfPrisms(benchmark::State& state) {
    std::vector<document::BodyId> bodies;
    const auto model =
        stateOf(topology::testing::operandsOf(overlappingPrisms(static_cast<std::size_t>(state.range(0)))), bodies);
    const measurement::InterferenceBudget budget{6, 4};
    measurement::InterferenceState verdict = measurement::InterferenceState::unresolved;
    double volume = 0.0;
    for (auto _ : state) {
        measurement::MeasurementSession session(model, nullptr);
        const auto result = measurement::checkInterference(session, bodies[0], bodies[1], {}, &budget);
        if (result.ok()) {
            verdict = result.value->state;
            volume = result.value->overlapVolume.value_or(-1.0);
        }
    }
    state.counters["state"] = static_cast<double>(verdict);
    state.counters["volume"] = volume;
}
BENCHMARK(InterferenceOfPrisms)->Arg(62)->Arg(9998)->Unit(benchmark::kMillisecond)->Iterations(2);

#if MORVI_BENCH_WITH_OCCT
void InterferenceOfPrismsReference(benchmark::State& state) {
    const std::vector<TopoDS_Shape> shapes =
        topology::testing::referencePrisms(overlappingPrisms(static_cast<std::size_t>(state.range(0))));
    double volume = 0.0;
    for (auto _ : state) {
        const TopoDS_Shape common = BRepAlgoAPI_Common(shapes[0], shapes[1]).Shape();
        GProp_GProps props;
        BRepGProp::VolumeProperties(common, props);
        volume = props.Mass();
    }
    state.counters["volume"] = volume;
}
BENCHMARK(InterferenceOfPrismsReference)->Arg(62)->Arg(9998)->Unit(benchmark::kMillisecond)->Iterations(2);
#endif

std::shared_ptr<const document::DocumentState> torusState(document::BodyId& body) {
    const topology::testing::PlanarSolid torus = topology::testing::makeTorusSolid(61, 30.0, 8.0);
    std::vector<document::BodyId> bodies;
    const auto model = stateOf({{topology::IdentityWords{}, torus.brep, torus.body, geometry::Transform3::identity()}},
                               bodies);
    body = bodies.front();
    return model;
}

// Tessellating at the refined chord is the whole cost of a first request.
void MeasuredBodyFirstRequest(benchmark::State& state) {
    document::BodyId body;
    const auto model = torusState(body);
    for (auto _ : state) {
        measurement::MeasurementSession session(model, nullptr);
        const auto measured = session.measuredBody(body);
        benchmark::DoNotOptimize(measured);
    }
}
BENCHMARK(MeasuredBodyFirstRequest)->Unit(benchmark::kMillisecond);

void MeasuredBodyCachedRequest(benchmark::State& state) {
    document::BodyId body;
    const auto model = torusState(body);
    measurement::MeasurementSession session(model, nullptr);
    (void)session.measuredBody(body);
    for (auto _ : state) {
        const auto measured = session.measuredBody(body);
        benchmark::DoNotOptimize(measured);
    }
}
BENCHMARK(MeasuredBodyCachedRequest);

}  // namespace
}  // namespace morvi::bench
