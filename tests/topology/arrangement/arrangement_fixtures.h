#pragma once

// Fragments of cut faces in a parameter plane for the arrangement tests, and
// structural checks of an arrangement's regions that do not rely on the
// arrangement's own final witness test.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <numbers>
#include <set>
#include <vector>

#include "geometry/trims/native_trim_loop.h"
#include "topology/arrangement/face_arrangement_records.h"

namespace morvi::topology::arrangementtest {

using geometry::ParameterPoint2;

using std::numbers::pi;

inline geometry::ParameterLine segment(const ParameterPoint2& a, const ParameterPoint2& b) {
    return geometry::ParameterLine(a, {b.u - a.u, b.v - a.v}, {0.0, 1.0});
}

// A straight fragment from junction `from` at a to junction `to` at b.
inline NativeFaceArrangementFragment lineFragment(std::uint64_t edge, std::uint64_t from, std::uint64_t to,
                                                  const ParameterPoint2& a, const ParameterPoint2& b, bool boundary) {
    return {{1, edge, 2, edge}, true, from, to, segment(a, b), 0.0, 1.0, true, boundary};
}

// The same segment stored from b to a and read backwards.
inline NativeFaceArrangementFragment reversedLineFragment(std::uint64_t edge, std::uint64_t from, std::uint64_t to,
                                                          const ParameterPoint2& a, const ParameterPoint2& b,
                                                          bool boundary) {
    return {{1, edge, 2, edge}, false, from, to, segment(b, a), 0.0, 1.0, false, boundary};
}

// A closed counter-clockwise circle fragment starting and ending at one junction.
inline NativeFaceArrangementFragment circleFragment(std::uint64_t edge, std::uint64_t junction,
                                                    const ParameterPoint2& centre, double radius, bool boundary,
                                                    bool counterClockwise = true) {
    const geometry::ParameterCircle circle(centre, {radius, 0.0}, {0.0, radius}, {0.0, 2.0 * pi});
    return {{1, edge, 2, edge}, true, junction, junction, circle, 0.0, 2.0 * pi, counterClockwise, boundary};
}

inline geometry::NativeTrimLoop polygonTrim(const std::vector<ParameterPoint2>& corners) {
    geometry::NativeTrimLoop loop;
    for (std::size_t i = 0; i < corners.size(); ++i)
        loop.occurrences.push_back({i + 1, segment(corners[i], corners[(i + 1) % corners.size()]), 0.0, 1.0, true});
    return loop;
}

inline FaceArrangementLimits generousLimits() { return {1000, 100, 1000000, {}}; }

// Plain crossing-number test of a point against a region's loops, each loop
// sampled densely along its fragments.
inline bool sampledInside(const FaceArrangementRegion& region,
                          const std::map<FragmentIdentity, NativeFaceArrangementFragment>& fragments,
                          const ParameterPoint2& p) {
    bool inside = false;
    for (const FaceArrangementLoop& loop : region.loops) {
        std::vector<ParameterPoint2> polygon;
        for (const FaceArrangementLoopEdge& edge : loop.edges) {
            const NativeFaceArrangementFragment& f = fragments.at(edge.identity);
            const bool forward = edge.direction == f.direction ? f.sameSense : !f.sameSense;
            for (int i = 0; i < 64; ++i) {
                const double s = forward ? i / 64.0 : 1.0 - i / 64.0;
                polygon.push_back(f.pcurve.evaluate(f.first + s * (f.last - f.first)).point);
            }
        }
        for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
            const ParameterPoint2& a = polygon[i];
            const ParameterPoint2& b = polygon[j];
            if ((a.v > p.v) != (b.v > p.v) && p.u < (b.u - a.u) * (p.v - a.v) / (b.v - a.v) + a.u) inside = !inside;
        }
    }
    return inside;
}

// Every loop closes through its occurrences and geometrically; every face
// boundary fragment is used once and every cut twice in opposite directions;
// each witness lies inside its region by an independent count.
inline void expectSoundRegions(const NativeFaceArrangement& result,
                               const std::vector<NativeFaceArrangementFragment>& fragments, double tolerance) {
    ASSERT_EQ(result.code, "face_arrangement_ready") << result.message;
    EXPECT_EQ(result.message, "Native split-face cycles and interior witnesses reconstructed");
    std::map<FragmentIdentity, NativeFaceArrangementFragment> byIdentity;
    for (const auto& f : fragments) byIdentity.emplace(f.identity, f);
    std::map<FragmentIdentity, std::vector<bool>> uses;
    for (const FaceArrangementRegion& region : result.regions) {
        ASSERT_FALSE(region.loops.empty());
        EXPECT_EQ(region.loops.front().role, 0u);
        for (std::size_t l = 1; l < region.loops.size(); ++l) EXPECT_EQ(region.loops[l].role, 1u);
        for (const FaceArrangementLoop& loop : region.loops) {
            EXPECT_TRUE(loop.orientation);
            std::set<std::uint64_t> occurrences;
            const std::size_t n = loop.edges.size();
            for (std::size_t i = 0; i < n; ++i) {
                const FaceArrangementLoopEdge& edge = loop.edges[i];
                const FaceArrangementLoopEdge& next = loop.edges[(i + 1) % n];
                EXPECT_TRUE(occurrences.insert(edge.fromOccurrence).second);
                EXPECT_EQ(edge.toOccurrence, next.fromOccurrence);
                uses[edge.identity].push_back(edge.direction);
                const auto& f = byIdentity.at(edge.identity);
                const auto& g = byIdentity.at(next.identity);
                const bool forward = (edge.direction == f.direction) == f.sameSense;
                const bool nextForward = (next.direction == g.direction) == g.sameSense;
                const ParameterPoint2 end = f.pcurve.evaluate(forward ? f.last : f.first).point;
                const ParameterPoint2 start = g.pcurve.evaluate(nextForward ? g.first : g.last).point;
                EXPECT_LE(std::hypot(end.u - start.u, end.v - start.v), tolerance);
            }
        }
        EXPECT_TRUE(sampledInside(region, byIdentity, region.witness)) << region.witness.u << " " << region.witness.v;
    }
    for (const auto& f : fragments) {
        const std::vector<bool>& used = uses[f.identity];
        if (f.faceBoundary) {
            EXPECT_EQ(used.size(), 1u);
            if (!used.empty()) {
                EXPECT_EQ(used[0], f.direction);
            }
        } else {
            ASSERT_EQ(used.size(), 2u);
            EXPECT_NE(used[0], used[1]);
        }
    }
}

// The region whose witness the independent count puts inside `p`'s region.
inline std::size_t regionHolding(const NativeFaceArrangement& result,
                                 const std::vector<NativeFaceArrangementFragment>& fragments,
                                 const ParameterPoint2& p) {
    std::map<FragmentIdentity, NativeFaceArrangementFragment> byIdentity;
    for (const auto& f : fragments) byIdentity.emplace(f.identity, f);
    std::size_t found = result.regions.size();
    for (std::size_t r = 0; r < result.regions.size(); ++r) {
        if (!sampledInside(result.regions[r], byIdentity, p)) continue;
        EXPECT_EQ(found, result.regions.size()) << "two regions hold the point";
        found = r;
    }
    return found;
}

}  // namespace morvi::topology::arrangementtest
