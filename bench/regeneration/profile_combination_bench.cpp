// An Extrude joining a 10 x 10 boss into a perforated plate of 50 to 2000
// faces (round holes) through combineProfileTool: with the construction cache cleared
// before every join (the Boolean runs) and with it warm (the cached B-rep is
// returned). "faces" is the result's face count.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/regeneration/plate_sizes.h"
#include "document/features/feature_record.h"
#include "document/profiles/sketch_profile.h"
#include "document/regeneration/construction_cache.h"
#include "document/regeneration/profile_combination.h"
#include "document/solids/extrude_loops.h"
#include "document/state/document_state.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::bench {
namespace {

using namespace morvi::document;

constexpr std::uint64_t kNamespace = 7;

// A 200 x 100 plate with round holes of diameter 2 on a 4 mm grid in its
// left half, enough of them for the faces asked: 6, plus 4 per hole (the
// extrusion builder cuts a circle into quarter turns). One entity a hole
// keeps the widest plate within a sketch's entity limit.
SketchFeature perforatedPlateSketch(int faces) {
    std::vector<SketchEntity> curves = testing::polygonCurves(1, {{0, 0}, {200, 0}, {200, 100}, {0, 100}});
    const int holes = (faces - 6) / 4;
    for (int k = 0; k < holes; ++k)
        curves.push_back(testing::circleCurve(10 + std::uint64_t(k), 3.0 + 4.0 * (k % 24), 3.0 + 4.0 * (k / 24), 1.0));
    return testing::planarSketch(std::move(curves));
}

// The prism of the sketch's region with the most holes.
std::shared_ptr<const topology::Brep> prismOfSketch(const SketchFeature& sketch, double start, double end,
                                                    std::uint64_t idNamespace) {
    SketchProfileOptions options;
    options.segmentLimit = 65536;  // the widest plate has some 2000 lines
    options.workLimit = 16000000;
    const SketchProfileResult profile = sketchProfile(sketch, options);
    const ProfileRegion* region = &profile.regions.at(0);
    for (const ProfileRegion& candidate : profile.regions)
        if (candidate.holes.size() > region->holes.size()) region = &candidate;
    std::vector<ExtrusionLoop> loops{{region->outer.members, true}};
    for (const ProfileLoop& hole : region->holes) loops.push_back({hole.members, true});
    return extrudeLoops(sketch, loops, start, end, {}, idNamespace, false, false);
}

// A state whose plate Extrude publishes one body, and the boss about to join it.
struct BossJoin {
    DocumentState state;
    FeatureRecord boss;
    SketchFeature bossSketch;
    ExtrusionParameters parameters;
    std::shared_ptr<const topology::Brep> tool;

    explicit BossJoin(int plateFaces) {
        state.documentId = DocumentId(kNamespace, 1);
        const SketchFeature plateSketch = perforatedPlateSketch(plateFaces);
        ExtrusionFeature plate;
        plate.header.id = FeatureId(kNamespace, 10);
        plate.header.kind = FeatureKind::extrude;
        plate.brep = prismOfSketch(plateSketch, 0.0, 5.0, 10);
        BrepBodyRecord body;
        body.id = BodyId(kNamespace, 11);
        body.producer = plate.header.id;
        body.brepBody = plate.brep->storage.bodies.front().id;
        plate.bodies = {body.id};
        state.bodies.push_back(body);
        state.features.emplace_back(std::move(plate));

        bossSketch = testing::planarSketch(testing::polygonCurves(1, {{140, 40}, {150, 40}, {150, 50}, {140, 50}}));
        parameters.depth = 9.0;
        parameters.targets = {body.id};
        ExtrusionFeature extrude;
        extrude.header.id = FeatureId(kNamespace, 20);
        extrude.header.kind = FeatureKind::extrude;
        extrude.header.setVersion({3, 20, 11});
        extrude.parameters = parameters;
        boss = std::move(extrude);
        tool = prismOfSketch(bossSketch, 3.0, 12.0, 20);
    }

    [[nodiscard]] ProfileCombinationRequest request() const {
        ProfileCombinationRequest r;
        r.state = &state;
        r.feature = &boss;
        r.featureIndex = state.features.size();
        r.firstOutputBody = BodyId(kNamespace, 21);
        r.tool = tool;
        r.parameters = &parameters;
        r.targets = parameters.targets;
        r.geometryRevision = 24;
        r.combination = 20;
        r.extent = {3.0, 12.0};
        r.profileSketch = &bossSketch;
        return r;
    }
};

// The plate as a unique pointer: a sketch the profile cannot take reports
// instead of ending the run.
std::unique_ptr<BossJoin> bossJoinOf(benchmark::State& state) {
    try {
        return std::make_unique<BossJoin>(static_cast<int>(state.range(0)));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

void BM_CombineBossJoinMiss(benchmark::State& state) {
    const std::unique_ptr<BossJoin> join = bossJoinOf(state);
    if (!join) return;
    const ProfileCombinationRequest request = join->request();
    std::size_t faces = 0;
    for (auto _ : state) {
        clearConstructionCache();
        try {
            const auto brep = combineProfileTool(request, {});
            faces = brep->storage.faces.size();
        } catch (const std::invalid_argument& error) {
            state.SkipWithError(error.what());
            return;
        }
        benchmark::DoNotOptimize(faces);
    }
    state.counters["faces"] = static_cast<double>(faces);
}

void BM_CombineBossJoinCacheHit(benchmark::State& state) {
    const std::unique_ptr<BossJoin> join = bossJoinOf(state);
    if (!join) return;
    const ProfileCombinationRequest request = join->request();
    clearConstructionCache();
    std::shared_ptr<const topology::Brep> kept;
    try {
        kept = combineProfileTool(request, {});
    } catch (const std::invalid_argument& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        const auto brep = combineProfileTool(request, {});
        benchmark::DoNotOptimize(brep.get());
    }
    state.counters["faces"] = static_cast<double>(kept->storage.faces.size());
}

BENCHMARK(BM_CombineBossJoinMiss)->Apply(plateSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CombineBossJoinCacheHit)->Apply(plateSizes)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace morvi::bench
