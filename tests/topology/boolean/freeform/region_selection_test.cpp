// The freeform engine's concurrent region selection: the same answer as one
// call of the selection service over all regions, on every thread count,
// and the expected kept faces of a union of two overlapping blocks.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <span>
#include <variant>
#include <vector>

#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/kernel_parallel_for.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "topology/arrangement/face_region_selection.h"
#include "topology/boolean/freeform/freeform_measures.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;

// Block A = [0, 2]^3 and block B = [1.5, 3] x [-1, 1.5] x [-1, 1.5]: every
// face centre lies clear of the other block's boundary; A's face x = 2 and
// B's face x = 1.5 lie inside the other block.
std::unique_ptr<Engine> preparedBlocks() {
    auto engine = testing::makeEngine();
    engine->prepare(std::vector<SolidUnionOperand>{testing::blockOperand(1, 0, 0, 0, 2, 2, 2),
                                                   testing::blockOperand(2, 1.5, -1, -1, 3, 1.5, 1.5)});
    return engine;
}

// One whole-face region per face, keyed by face index + 1 (keys in reverse
// face order when `reversed`), witnessed at the centre of its trim box.
std::vector<NativeBooleanFaceRegion> wholeFaceRegions(const Engine& engine, bool reversed = false) {
    std::vector<NativeBooleanFaceRegion> regions;
    const std::size_t n = engine.faces.size();
    for (std::size_t i = 0; i < n; ++i) {
        const freeform_detail::FaceData& face = engine.faces[i];
        const geometry::SurfaceParameterDomain box = *freeform_detail::trimBox(face.trims);
        regions.push_back(NativeBooleanFaceRegion{
            reversed ? n - i : i + 1, face.operand, engine.brep, face.face,
            geometry::ParameterPoint2{(box.u.lower + box.u.upper) / 2, (box.v.lower + box.v.upper) / 2},
            face.parameterTolerance});
    }
    return regions;
}

std::vector<std::uint64_t> keptKeys(const BooleanFaceSelection& selection) {
    std::vector<std::uint64_t> keys;
    for (const SelectedFaceRegion& region : selection.regions) keys.push_back(region.key);
    return keys;
}

TEST(FreeformRegionSelection, ParallelAnswerEqualsOneCallOverAllRegions) {
    const GeometryRevisionScope scope(24);
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        auto reference = preparedBlocks();
        const std::vector<NativeBooleanFaceRegion> regions = wholeFaceRegions(*reference, reversed);
        const BooleanFaceSelection single = selectNativeBooleanFaceRegions(reference->operation, reference->operands,
                                                                           regions, reference->policy, {}, {}, nullptr);
        ASSERT_TRUE(single.ready()) << single.message;

        // The union keeps the ten faces not inside the other block.
        std::set<std::uint64_t> dropped;
        for (std::size_t i = 0; i < reference->faces.size(); ++i) {
            const geometry::SurfaceParameterDomain box = *freeform_detail::trimBox(reference->faces[i].trims);
            const geometry::Point3 centre =
                reference->faceSurface(i) != nullptr
                    ? std::get<geometry::PlanarSurface>(reference->faceSurface(i)->value())
                          .point((box.u.lower + box.u.upper) / 2, (box.v.lower + box.v.upper) / 2)
                    : geometry::Point3(0, 0, 0);
            if (std::fabs(centre.x() - 2.0) < 1e-12 || std::fabs(centre.x() - 1.5) < 1e-12)
                dropped.insert(regions[i].key);
        }
        ASSERT_EQ(dropped.size(), 2u);
        std::vector<std::uint64_t> expected;
        for (const NativeBooleanFaceRegion& region : regions)
            if (dropped.count(region.key) == 0) expected.push_back(region.key);
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keptKeys(single), expected);

        for (const std::uint64_t threads : {1u, 4u}) {
            SCOPED_TRACE(threads);
            const geometry::ParallelHardwareThreadsScope hardware(threads);
            auto engine = preparedBlocks();
            EvaluationProgress progress;
            engine->progress = &progress;
            const BooleanFaceSelection concurrent = engine->selectRegionsConcurrently(regions, {});
            EXPECT_EQ(concurrent.code, single.code);
            EXPECT_EQ(concurrent.message, single.message);
            EXPECT_EQ(keptKeys(concurrent), keptKeys(single));
            EXPECT_EQ(progress.stage.load(), 4);
            EXPECT_EQ(progress.completed.load(), regions.size());
            EXPECT_GT(engine->workUsed.load(), 0u);
        }
    }
}

TEST(FreeformRegionSelection, FailedOrUnaffordableItemsFallBackToOneCall) {
    const GeometryRevisionScope scope(24);
    auto reference = preparedBlocks();
    std::vector<NativeBooleanFaceRegion> regions = wholeFaceRegions(*reference);
    // A repeated key: the items all answer, the acceptance refuses the
    // repetition, and the single call judges it.
    regions.back().key = regions.front().key;
    const BooleanFaceSelection single = selectNativeBooleanFaceRegions(reference->operation, reference->operands,
                                                                       regions, reference->policy, {}, {}, nullptr);
    auto engine = preparedBlocks();
    const BooleanFaceSelection concurrent = engine->selectRegionsConcurrently(regions, {});
    EXPECT_EQ(concurrent.code, single.code);
    EXPECT_EQ(keptKeys(concurrent), keptKeys(single));

    // No work left: the items stop at once and the single call meets the
    // spent budget itself.
    auto spent = preparedBlocks();
    spent->workLimit = spent->workUsed.load();
    const BooleanFaceSelection stopped = spent->selectRegionsConcurrently(wholeFaceRegions(*spent), {});
    EXPECT_FALSE(stopped.ready());
    EXPECT_TRUE(stopped.regions.empty());
}

TEST(FreeformRegionSelection, NoneOrOneRegionIsOneCall) {
    const GeometryRevisionScope scope(24);
    auto engine = preparedBlocks();
    const std::vector<NativeBooleanFaceRegion> regions = wholeFaceRegions(*engine);
    const BooleanFaceSelection none = engine->selectRegionsConcurrently({}, {});
    const BooleanFaceSelection noneSingle =
        selectNativeBooleanFaceRegions(engine->operation, engine->operands, {}, engine->policy, {}, {}, nullptr);
    EXPECT_EQ(none.code, noneSingle.code);
    const BooleanFaceSelection one = engine->selectRegionsConcurrently(std::span(regions).first(1), {});
    ASSERT_TRUE(one.ready()) << one.message;
    EXPECT_EQ(keptKeys(one), std::vector<std::uint64_t>{regions.front().key});
}

}  // namespace
}  // namespace morvi::topology
