#include "viewport/curve_picking.h"

#include "viewport/curve_frame.h"
#include "viewport/render_curve.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace morvi::viewport {
namespace {

constexpr double kPickAnywhere = std::numeric_limits<double>::infinity();

// A 64 × 32 frame whose tiles all list every segment and marker.
CurveFrame pickFrame(std::vector<CurveSegment> segments, std::vector<CurveMarker> markers = {}) {
    CurveFrame frame;
    frame.width = 64;
    frame.height = 32;
    frame.tilesX = 4;
    frame.tilesY = 2;
    frame.orthographic = true;
    frame.segments = std::move(segments);
    frame.markers = std::move(markers);
    std::vector<std::uint32_t> all;
    for (std::uint32_t j = 0; j < frame.segments.size(); ++j) all.push_back(j);
    for (std::uint32_t i = 0; i < frame.markers.size(); ++i) all.push_back(i | kCurveMarkerEntryBit);
    for (int t = 0; t < 8; ++t) {
        frame.tileRanges.push_back({std::uint32_t(frame.tileEntries.size()), std::uint32_t(all.size())});
        frame.tileEntries.insert(frame.tileEntries.end(), all.begin(), all.end());
    }
    return frame;
}

CurveSegment horizontal(float y, std::int32_t kind, std::uint64_t id, float depth = 5.0f) {
    CurveSegment s;
    s.startX = 2.0f;
    s.endX = 60.0f;
    s.startY = s.endY = y;
    s.startDepth = s.endDepth = depth;
    s.source.kind = kind;
    s.source.sourceId = SceneId(1, id);
    return s;
}

CurveMarker pickMarker(float x, float y, std::uint64_t id) {
    CurveMarker m;
    m.x = x;
    m.y = y;
    m.depth = 5.0f;
    m.size = 4.0;
    m.pickRadius = 2.0;
    m.identity.kind = 3;
    m.identity.sourceId = SceneId(2, id);
    m.identity.identities[0] = {SceneId(9, 9), true};
    return m;
}

TEST(CurvePicking, RangeAndNonFiniteQueries) {
    const CurveFrame frame = pickFrame({horizontal(10.0f, 3, 1)});
    EXPECT_TRUE(pickCurve(frame, 20.0, 10.0, kPickAnywhere, 5.0, true).found);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const auto& [x, y] : {std::pair{64.0, 10.0}, std::pair{-0.5, 10.0}, std::pair{20.0, 32.0},
                               std::pair{nan, 10.0}, std::pair{20.0, nan}, std::pair{kPickAnywhere, 10.0}}) {
        EXPECT_FALSE(pickCurve(frame, x, y, kPickAnywhere, 5.0, true).found) << x << ", " << y;
    }
    // Beyond the tolerance and the half width: nothing.
    EXPECT_FALSE(pickCurve(frame, 20.0, 16.0, kPickAnywhere, 5.0, true).found);
    const CurvePick pick = pickCurve(frame, 20.0, 14.0, kPickAnywhere, 5.0, true);
    ASSERT_TRUE(pick.found);
    EXPECT_DOUBLE_EQ(pick.distance, 4.0);
    EXPECT_FALSE(pick.marker);
    EXPECT_EQ(pick.sourceId().sourceId, SceneId(1, 1));
}

TEST(CurvePicking, MarkersWinAndTiesKeepTheEarlier) {
    // A marker 5.9 pixels away beats a segment 0.5 pixels away.
    CurveMarker far = pickMarker(20.0f, 15.9f, 7);
    far.pickRadius = 6.0;
    const CurveFrame frame = pickFrame({horizontal(10.5f, 3, 1)}, {far});
    const CurvePick pick = pickCurve(frame, 20.0, 10.0, kPickAnywhere, 5.0, true);
    ASSERT_TRUE(pick.found);
    EXPECT_TRUE(pick.marker);
    EXPECT_NEAR(pick.distance, 5.9, 1e-6);
    EXPECT_EQ(pick.source.kind, 3);
    EXPECT_EQ(pick.source.sourceId, SceneId(2, 7));
    EXPECT_FALSE(pick.source.secondary.present);
    EXPECT_TRUE(pick.markerIdentity.identities[0].present);
    // Without markers the segment is found.
    EXPECT_FALSE(pickCurve(frame, 20.0, 10.0, kPickAnywhere, 5.0, false).marker);
    // Two markers at equal distance: the first in tile order.
    const CurveFrame two = pickFrame({}, {pickMarker(18.0f, 10.0f, 1), pickMarker(22.0f, 10.0f, 2)});
    EXPECT_EQ(pickCurve(two, 20.0, 10.0, kPickAnywhere, 5.0, true).source.sourceId, SceneId(2, 1));
    // A filter that refuses the first leaves the second.
    const CurvePickFilter notFirst = [](const CurvePick& p) { return p.source.sourceId != SceneId(2, 1); };
    EXPECT_EQ(pickCurveFiltered(two, 20.0, 10.0, kPickAnywhere, 5.0, true, &notFirst).source.sourceId,
              SceneId(2, 2));
}

TEST(CurvePicking, EqualDistancesPreferTheSmallerIdentity) {
    struct Case {
        std::int32_t kindA;
        std::uint64_t idA;
        std::int32_t kindB;
        std::uint64_t idB;
        std::uint64_t winner;
    };
    for (const Case c : {Case{3, 5, 3, 4, 4}, Case{3, 4, 3, 5, 4}, Case{5, 1, 3, 9, 9}, Case{3, 7, 3, 7, 7}}) {
        // Both 2 pixels from the query, one above and one below.
        const CurveFrame frame = pickFrame({horizontal(8.0f, c.kindA, c.idA), horizontal(12.0f, c.kindB, c.idB)});
        const CurvePick pick = pickCurve(frame, 30.0, 10.0, kPickAnywhere, 5.0, true);
        ASSERT_TRUE(pick.found);
        EXPECT_EQ(pick.source.sourceId.value(), c.winner);
    }
    // A negative kind compares unsigned: above every other kind.
    const CurveFrame negative = pickFrame({horizontal(8.0f, -1, 1), horizontal(12.0f, 7, 2)});
    EXPECT_EQ(pickCurve(negative, 30.0, 10.0, kPickAnywhere, 5.0, true).source.kind, 7);
}

TEST(CurvePicking, OcclusionByDepthPolicy) {
    for (const std::uint32_t policy : {0u, 1u, 2u, 3u, 4u, 5u}) {
        CurveSegment segment = horizontal(10.0f, 3, 1, 5.0f);
        segment.depthPolicy = policy;
        CurveMarker marker = pickMarker(40.0f, 10.0f, 1);
        marker.depthPolicy = policy;
        const CurveFrame frame = pickFrame({segment}, {marker});
        const bool hideable = policy != 1 && policy != 3;
        EXPECT_EQ(pickCurve(frame, 20.0, 10.0, 4.0, 5.0, false).occluded, hideable) << policy;
        EXPECT_EQ(pickCurve(frame, 40.0, 10.0, 4.0, 5.0, true).occluded, hideable) << policy;
        EXPECT_FALSE(pickCurve(frame, 20.0, 10.0, kPickAnywhere, 5.0, false).occluded);
        EXPECT_FALSE(pickCurve(frame, 20.0, 10.0, 5.0, 5.0, false).occluded);
    }
}

}  // namespace
}  // namespace morvi::viewport
