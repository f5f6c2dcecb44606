#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <numeric>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "document/regions/region_arrangement.h"
#include "document/regions/region_keys.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/sketch/python_oracle.h"
#include "tests/support/test_data.h"

namespace morvi::document {
namespace sketch_regions_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::arcCurve;
using testing::circleCurve;
using testing::curveId;
using testing::ellipseCurve;
using testing::lineCurve;
using testing::planarSketch;
using testing::polygonCurves;
using testing::splineCurve;
constexpr double kTolerance = 1e-6;

SketchEntity pointAt(std::uint64_t id, double x, double y) { return SketchPointEntity{curveId(id), {x, y}, false}; }

SketchRegionResult regionsOf(std::vector<SketchEntity> entities) {
    return sketchRegions(planarSketch(std::move(entities)), kTolerance);
}

std::vector<SketchEntity> rectangle(std::uint64_t first, double x0, double y0, double x1, double y1) {
    return polygonCurves(first, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

std::vector<SketchEntity> joined(std::vector<SketchEntity> a, const std::vector<SketchEntity>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The entities a loop runs along, in order.
std::vector<SketchEntityId> loopEntities(const SketchRegionResult& result, const SketchRegionLoop& loop) {
    std::vector<SketchEntityId> entities;
    for (const SketchRegionUse& use : loop.uses) entities.push_back(result.pieces.at(use.piece).entity);
    return entities;
}

double shoelace(const std::vector<ParameterPoint2>& polygon) {
    double twice = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ParameterPoint2& a = polygon[i];
        const ParameterPoint2& b = polygon[(i + 1) % polygon.size()];
        twice += a.u * b.v - a.v * b.u;
    }
    return 0.5 * twice;
}

// What holds for every result whatever the sketch: loops close through their
// pieces' vertices, areas agree with the loops' polygons, names count up,
// neighbours are mutual, half-edges in rings leave their vertex.
void expectConsistent(const SketchRegionResult& result) {
    for (std::size_t v = 0; v < result.vertexRings.size(); ++v) {
        for (const std::uint64_t h : result.vertexRings[v]) {
            const SketchRegionPiece& piece = result.pieces.at(h / 2);
            EXPECT_EQ((h & 1) ? piece.endVertex : piece.startVertex, v);
        }
    }
    for (std::size_t r = 0; r < result.regions.size(); ++r) {
        const SketchRegion& region = result.regions[r];
        EXPECT_EQ(region.name, "Region " + std::to_string(r + 1));
        EXPECT_GT(region.outer.area, 0.0);
        double area = region.outer.area;
        for (const SketchRegionLoop* loop : regionLoops(region)) {
            for (std::size_t u = 0; u < loop->uses.size(); ++u) {
                const SketchRegionUse& use = loop->uses[u];
                const SketchRegionUse& next = loop->uses[(u + 1) % loop->uses.size()];
                const SketchRegionPiece& a = result.pieces.at(use.piece);
                const SketchRegionPiece& b = result.pieces.at(next.piece);
                EXPECT_EQ(use.forward ? a.endVertex : a.startVertex, next.forward ? b.startVertex : b.endVertex);
            }
            // Loops of lines are their polygons; curved stretches are sampled
            // with 8 or more chords, so their polygon falls a few percent short
            // at most.
            const bool straight = std::all_of(loop->uses.begin(), loop->uses.end(), [&](const SketchRegionUse& use) {
                return result.pieces.at(use.piece).samples.size() == 2;
            });
            EXPECT_NEAR(shoelace(loop->polygon), loop->area,
                        (straight ? 1e-9 : 3e-2) * std::max(1.0, std::fabs(loop->area)));
        }
        for (const SketchRegionLoop& hole : region.holes) {
            EXPECT_LE(hole.area, 0.0);
            area += hole.area;
        }
        EXPECT_DOUBLE_EQ(region.area, area);
        if (r > 0) {
            EXPECT_GE(result.regions[r - 1].area, region.area);
        }
        for (const std::uint64_t n : region.neighbours) {
            EXPECT_NE(n, r);
            const std::vector<std::uint64_t>& back = result.regions.at(n).neighbours;
            EXPECT_TRUE(std::find(back.begin(), back.end(), r) != back.end());
        }
    }
    std::set<std::string> keys;
    for (const SketchRegion& region : result.regions) EXPECT_TRUE(keys.insert(region.key).second) << region.key;
    std::set<std::string> references;
    for (const SketchRegionPiece& piece : result.pieces)
        EXPECT_TRUE(references.insert(piece.reference).second) << piece.reference;
}

TEST(SketchRegions, NothingToArrange) {
    EXPECT_EQ(regionsOf({}), SketchRegionResult{});
    const SketchRegionResult onlyAids = regionsOf({pointAt(1, 0, 0), testing::constructionOf(circleCurve(2, 0, 0, 1))});
    EXPECT_EQ(onlyAids, SketchRegionResult{});
}

TEST(SketchRegions, OneCircleIsOneRegion) {
    const SketchRegionResult result = regionsOf({circleCurve(1, 1, 2, 3)});
    ASSERT_EQ(result.vertices.size(), 1u);
    ASSERT_EQ(result.pieces.size(), 1u);
    EXPECT_EQ(result.pieces[0].first, 0.0);
    EXPECT_EQ(result.pieces[0].last, 1.0);
    EXPECT_EQ(result.pieces[0].startVertex, 0u);
    EXPECT_EQ(result.pieces[0].endVertex, 0u);
    ASSERT_EQ(result.regions.size(), 1u);
    const SketchRegion& disc = result.regions[0];
    EXPECT_EQ(disc.name, "Region 1");
    EXPECT_EQ(disc.outer.uses, (std::vector<SketchRegionUse>{{0, true}}));
    EXPECT_NEAR(disc.area, 9 * pi, 1e-9);
    EXPECT_TRUE(disc.holes.empty());
    EXPECT_TRUE(result.crossings.empty());
    EXPECT_TRUE(result.diagnostics.empty());
    expectConsistent(result);
}

TEST(SketchRegions, RectangleAndItsBridge) {
    const SketchRegionResult plain = regionsOf(rectangle(1, 0, 0, 4, 2));
    EXPECT_EQ(plain.vertices.size(), 4u);
    EXPECT_EQ(plain.pieces.size(), 4u);
    ASSERT_EQ(plain.regions.size(), 1u);
    EXPECT_DOUBLE_EQ(plain.regions[0].area, 8.0);
    EXPECT_TRUE(plain.crossings.empty());
    expectConsistent(plain);

    // A line from the middle of the bottom to the middle of the top splits
    // both sides there.
    const SketchRegionResult bridged = regionsOf(joined(rectangle(1, 0, 0, 4, 2), {lineCurve(5, 1, 0, 1, 2)}));
    EXPECT_EQ(bridged.vertices.size(), 6u);
    EXPECT_EQ(bridged.pieces.size(), 7u);
    ASSERT_EQ(bridged.regions.size(), 2u);
    EXPECT_DOUBLE_EQ(bridged.regions[0].area, 6.0);
    EXPECT_DOUBLE_EQ(bridged.regions[1].area, 2.0);
    EXPECT_EQ(bridged.regions[0].neighbours, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(bridged.regions[1].neighbours, (std::vector<std::uint64_t>{0}));
    EXPECT_TRUE(bridged.crossings.empty());
    expectConsistent(bridged);
}

TEST(SketchRegions, CrossingsWithoutPointsLeaveRegionsOut) {
    // A line across the rectangle from outside to outside.
    const SketchRegionResult crossed = regionsOf(joined(rectangle(1, 0, 0, 4, 2), {lineCurve(5, -1, 1, 5, 1)}));
    EXPECT_TRUE(crossed.regions.empty());
    ASSERT_EQ(crossed.crossings.size(), 2u);
    std::set<std::vector<SketchEntityId>> named;
    for (const SketchRegionCrossing& crossing : crossed.crossings) {
        EXPECT_DOUBLE_EQ(crossing.position.v, 1.0);
        named.insert(crossing.entities);
    }
    EXPECT_EQ(named, (std::set<std::vector<SketchEntityId>>{{curveId(2), curveId(5)}, {curveId(4), curveId(5)}}));

    // Two overlapping unit circles a radius apart: two crossings and no
    // region; a sketch point on each crossing gives two crescents and a lens.
    const double h = std::sqrt(3.0) / 2;
    const SketchRegionResult lensless = regionsOf({circleCurve(1, 0, 0, 1), circleCurve(2, 1, 0, 1)});
    EXPECT_TRUE(lensless.regions.empty());
    EXPECT_EQ(lensless.crossings.size(), 2u);

    const SketchRegionResult marked =
        regionsOf({circleCurve(1, 0, 0, 1), circleCurve(2, 1, 0, 1), pointAt(3, 0.5, h), pointAt(4, 0.5, -h)});
    EXPECT_TRUE(marked.crossings.empty());
    ASSERT_EQ(marked.regions.size(), 3u);
    const double lens = 2 * pi / 3 - h;
    EXPECT_NEAR(marked.regions[0].area, pi - lens, 1e-9);
    EXPECT_NEAR(marked.regions[1].area, pi - lens, 1e-9);
    EXPECT_NEAR(marked.regions[2].area, lens, 1e-9);
    // The lens borders both crescents; the crescents meet only at points.
    EXPECT_EQ(marked.regions[2].neighbours, (std::vector<std::uint64_t>{0, 1}));
    EXPECT_EQ(marked.regions[0].neighbours, (std::vector<std::uint64_t>{2}));
    expectConsistent(marked);
}

TEST(SketchRegions, RingAroundADisc) {
    const SketchRegionResult result = regionsOf({circleCurve(1, 0, 0, 3), circleCurve(2, 0.5, 0, 1)});
    ASSERT_EQ(result.regions.size(), 2u);
    const SketchRegion& ring = result.regions[0];
    const SketchRegion& disc = result.regions[1];
    EXPECT_NEAR(ring.area, 8 * pi, 1e-9);
    ASSERT_EQ(ring.holes.size(), 1u);
    ASSERT_EQ(ring.holes[0].uses.size(), 1u);
    EXPECT_FALSE(ring.holes[0].uses[0].forward);
    EXPECT_EQ(loopEntities(result, ring.holes[0]), (std::vector<SketchEntityId>{curveId(2)}));
    EXPECT_NEAR(disc.area, pi, 1e-9);
    EXPECT_EQ(ring.neighbours, (std::vector<std::uint64_t>{1}));
    EXPECT_EQ(disc.neighbours, (std::vector<std::uint64_t>{0}));
    expectConsistent(result);

    // A free-standing part is the hole of the smallest region around it:
    // a square in the middle of two rings of circles.
    const SketchRegionResult nested =
        regionsOf(joined({circleCurve(1, 0, 0, 10), circleCurve(2, 0, 0, 8)}, rectangle(3, -0.5, -0.5, 0.5, 0.5)));
    ASSERT_EQ(nested.regions.size(), 3u);
    EXPECT_NEAR(nested.regions[0].area, 64 * pi - 1, 1e-10 * nested.regions[0].area);
    ASSERT_EQ(nested.regions[0].holes.size(), 1u);
    EXPECT_EQ(loopEntities(nested, nested.regions[0].holes[0]).size(), 4u);
    EXPECT_NEAR(nested.regions[1].area, 36 * pi, 1e-10 * nested.regions[1].area);
    ASSERT_EQ(nested.regions[1].holes.size(), 1u);
    EXPECT_EQ(loopEntities(nested, nested.regions[1].holes[0]), (std::vector<SketchEntityId>{curveId(2)}));
    EXPECT_DOUBLE_EQ(nested.regions[2].area, 1.0);
    expectConsistent(nested);
}

TEST(SketchRegions, DoubledSideKeepsTheLowerIdentity) {
    const SketchRegionResult result = regionsOf(joined(rectangle(1, 0, 0, 4, 2), {lineCurve(9, 4, 0, 0, 0)}));
    ASSERT_EQ(result.regions.size(), 1u);
    EXPECT_DOUBLE_EQ(result.regions[0].area, 8.0);
    std::vector<SketchEntityId> used = loopEntities(result, result.regions[0].outer);
    std::sort(used.begin(), used.end());
    EXPECT_EQ(used, (std::vector<SketchEntityId>{curveId(1), curveId(2), curveId(3), curveId(4)}));
    EXPECT_TRUE(result.crossings.empty());
}

TEST(SketchRegions, CurvesThatCloseNothing) {
    EXPECT_TRUE(regionsOf({arcCurve(1, 0, 0, 1, 0, 3)}).regions.empty());
    // A triangle with a tail and a separate segment: the tail and the
    // segment dangle; the triangle stays.
    std::vector<SketchEntity> tailed = polygonCurves(1, {{0, 0}, {4, 0}, {0, 3}});
    tailed.push_back(lineCurve(4, 4, 0, 6, 0));
    tailed.push_back(lineCurve(5, 10, 10, 11, 11));
    const SketchRegionResult result = regionsOf(tailed);
    ASSERT_EQ(result.regions.size(), 1u);
    EXPECT_DOUBLE_EQ(result.regions[0].area, 6.0);
    EXPECT_EQ(result.pieces.size(), 3u);
    // Two squares joined at one corner by a line: the line is a bridge.
    std::vector<SketchEntity> bridged = joined(rectangle(1, 0, 0, 1, 1), rectangle(5, 3, 0, 4, 1));
    bridged.push_back(lineCurve(9, 1, 1, 3, 1));
    const SketchRegionResult pair = regionsOf(bridged);
    ASSERT_EQ(pair.regions.size(), 2u);
    EXPECT_EQ(pair.pieces.size(), 8u);
}

TEST(SketchRegions, CurveKindsBoundRegions) {
    // An ellipse, a closed spline, and a half disc of an arc and its chord.
    const SketchRegionResult ellipse = regionsOf({ellipseCurve(1, 2, 1, 3, 2, 0.4, 0, 2 * pi)});
    ASSERT_EQ(ellipse.regions.size(), 1u);
    EXPECT_NEAR(ellipse.regions[0].area, 6 * pi, 1e-8);

    const SketchRegionResult half = regionsOf({arcCurve(1, 0, 0, 2, 0, pi), lineCurve(2, -2, 0, 2, 0)});
    ASSERT_EQ(half.regions.size(), 1u);
    EXPECT_NEAR(half.regions[0].area, 2 * pi, 1e-9);

    // A cubic spline whose first and last controls coincide.
    const SketchRegionResult spline = regionsOf({splineCurve(1, {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}})});
    ASSERT_EQ(spline.regions.size(), 1u);
    expectConsistent(spline);
}

TEST(SketchRegions, EntityProblemsBecomeSortedDiagnostics) {
    // A cubic whose middle loops back over itself, closed by a line: the
    // profile sees the curve cross itself, so neither bounds anything.
    const SketchRegionResult looped =
        regionsOf({splineCurve(1, {{0, 0}, {2, 1}, {-1, 1}, {1, 0}}), lineCurve(2, 1, 0, 0, 0)});
    EXPECT_TRUE(looped.regions.empty());
    ASSERT_EQ(looped.diagnostics.size(), 1u);
    EXPECT_EQ(looped.diagnostics[0], (SketchDiagnostic{"self_intersection", {curveId(1)}}));

    // 130 lines too short for the tolerance, drawn with falling identities:
    // the first 128 met are kept, then sorted.
    std::vector<SketchEntity> tiny;
    for (std::uint64_t id = 130; id >= 1; --id) tiny.push_back(lineCurve(id, 0, 0, 1e-8, 0));
    const SketchRegionResult many = regionsOf(tiny);
    ASSERT_EQ(many.diagnostics.size(), 128u);
    EXPECT_EQ(many.diagnostics.front(), (SketchDiagnostic{"invalid_geometry", {curveId(3)}}));
    EXPECT_EQ(many.diagnostics.back(), (SketchDiagnostic{"invalid_geometry", {curveId(130)}}));
    EXPECT_TRUE(std::is_sorted(many.diagnostics.begin(), many.diagnostics.end()));
}

TEST(SketchRegions, MoreThan512CurvesGiveOnlyTheLimit) {
    std::vector<SketchEntity> curves{lineCurve(1000, 0, 0, 0, 0)};
    for (std::uint64_t i = 0; i < 513; ++i) curves.push_back(circleCurve(i + 1, 3.0 * static_cast<double>(i), 0, 1));
    const SketchRegionResult result = regionsOf(curves);
    EXPECT_TRUE(result.vertices.empty());
    EXPECT_TRUE(result.pieces.empty());
    EXPECT_TRUE(result.regions.empty());
    EXPECT_EQ(result.diagnostics,
              (std::vector<SketchDiagnostic>{{"invalid_geometry", {curveId(1000)}}, {"entity_limit", {}}}));
    curves.pop_back();
    EXPECT_EQ(regionsOf(curves).regions.size(), 512u);
}

// Unit cells of a grid: once as short segments between lattice points (every
// vertex an end), once as long lines with a sketch point on every crossing.
TEST(SketchRegions, GridsGiveEveryCell) {
    constexpr int n = 12;
    std::vector<SketchEntity> segments;
    std::uint64_t id = 1;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j + 1 < n; ++j) {
            segments.push_back(lineCurve(id++, j, i, j + 1, i));
            segments.push_back(lineCurve(id++, i, j, i, j + 1));
        }
    }
    const SketchRegionResult cells = regionsOf(segments);
    ASSERT_EQ(cells.regions.size(), static_cast<std::size_t>((n - 1) * (n - 1)));
    for (const SketchRegion& cell : cells.regions) EXPECT_DOUBLE_EQ(cell.area, 1.0);
    EXPECT_EQ(cells.vertices.size(), static_cast<std::size_t>(n * n));
    expectConsistent(cells);

    constexpr int m = 7;
    std::vector<SketchEntity> lines;
    id = 1;
    for (int i = 0; i < m; ++i) {
        lines.push_back(lineCurve(id++, 0, i, m - 1, i));
        lines.push_back(lineCurve(id++, i, 0, i, m - 1));
    }
    EXPECT_TRUE(regionsOf(lines).regions.empty());
    for (int i = 1; i + 1 < m; ++i)
        for (int j = 1; j + 1 < m; ++j) lines.push_back(pointAt(id++, i, j));
    const SketchRegionResult marked = regionsOf(lines);
    EXPECT_TRUE(marked.crossings.empty());
    ASSERT_EQ(marked.regions.size(), static_cast<std::size_t>((m - 1) * (m - 1)));
    for (const SketchRegion& cell : marked.regions) EXPECT_NEAR(cell.area, 1.0, 1e-12);
}

TEST(SketchRegions, RepeatedRunsAndPlaneAgree) {
    std::vector<SketchEntity> entities = joined(
        rectangle(1, -3, -2, 5, 4), {circleCurve(5, 0, 0, 1.5), circleCurve(6, 1.5, 0, 1), lineCurve(7, -3, 1, 5, 1)});
    entities.push_back(pointAt(8, -1, 0));
    const SketchFeature sketch = planarSketch(entities);
    const SketchRegionResult first = sketchRegions(sketch, kTolerance);
    EXPECT_EQ(sketchRegions(sketch, kTolerance), first);
    // The plane the sketch stands on changes nothing of the arrangement.
    const SketchFeature tilted = testing::planarSketchOn(entities, geometry::Point3(5, -2, 7),
                                                         geometry::Vector3(1, 1, 1), geometry::Vector3(1, -1, 0));
    EXPECT_EQ(sketchRegions(tilted, kTolerance), first);
    expectConsistent(first);
}

// Random line sketches against shapely's polygonize of the same segments.
struct OracleCase {
    std::vector<SketchEntity> lines;
    std::vector<ParameterPoint2> crossings;
    std::size_t keptCrossings = 0;  // where stretches of two segments still meet
    std::vector<double> faces;      // every bounded face's area
    std::vector<double> untouched;  // the faces whose boundary meets no crossing
};

std::vector<OracleCase> readOracleCases(const std::string& text) {
    std::vector<OracleCase> cases;
    std::istringstream in(text);
    std::string tag;
    std::uint64_t id = 1;
    while (in >> tag) {
        if (tag == "case") {
            std::string seed;
            in >> seed;
            cases.emplace_back();
            id = 1;
        } else if (tag == "L") {
            double x0, y0, x1, y1;
            in >> x0 >> y0 >> x1 >> y1;
            cases.back().lines.push_back(lineCurve(id++, x0, y0, x1, y1));
        } else if (tag == "P") {
            double x, y;
            int kept;
            in >> x >> y >> kept;
            cases.back().crossings.emplace_back(x, y);
            if (kept != 0) ++cases.back().keptCrossings;
        } else if (tag == "F") {
            double area;
            int touches;
            in >> area >> touches;
            cases.back().faces.push_back(area);
            if (touches == 0) cases.back().untouched.push_back(area);
        }
    }
    return cases;
}

std::vector<double> descending(std::vector<double> areas) {
    std::sort(areas.begin(), areas.end(), std::greater<>());
    return areas;
}

std::vector<double> regionAreas(const SketchRegionResult& result) {
    std::vector<double> areas;
    for (const SketchRegion& region : result.regions) areas.push_back(region.area);
    return areas;
}

void expectSameAreas(const std::vector<double>& ours, const std::vector<double>& theirs) {
    ASSERT_EQ(ours.size(), theirs.size());
    for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], 1e-7 * std::max(1.0, theirs[i]));
}

TEST(SketchRegions, RandomLineSketchesAgreeWithPolygonize) {
    const std::optional<std::string> python = testing::pythonWithModules({"shapely"});
    if (!python) GTEST_SKIP() << "python3-shapely is not installed";
    const std::string script = ::morvi::test::testDataFolder().string() + "/../document/regions/region_polygonize.py";
    std::string seeds;
    for (int seed = 1; seed <= 24; ++seed) seeds += " " + std::to_string(seed);
    const std::optional<std::string> output = testing::runPythonScript(*python, script + seeds);
    ASSERT_TRUE(output.has_value());
    const std::vector<OracleCase> cases = readOracleCases(*output);
    ASSERT_EQ(cases.size(), 24u);
    for (std::size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("seed " + std::to_string(c + 1));
        const OracleCase& oracle = cases[c];
        const SketchRegionResult bare = regionsOf(oracle.lines);
        EXPECT_EQ(bare.crossings.size(), oracle.keptCrossings);
        expectSameAreas(regionAreas(bare), descending(oracle.untouched));
        expectConsistent(bare);

        std::vector<SketchEntity> pointed = oracle.lines;
        std::uint64_t id = 1000;
        for (const ParameterPoint2& p : oracle.crossings) pointed.push_back(pointAt(id++, p.u, p.v));
        const SketchRegionResult marked = regionsOf(pointed);
        EXPECT_TRUE(marked.crossings.empty());
        expectSameAreas(regionAreas(marked), descending(oracle.faces));
        expectConsistent(marked);
    }
}

// Hostile tolerances and values become diagnostics.
TEST(SketchRegions, HostileTolerancesAndCoordinates) {
    const std::vector<SketchEntity> square = rectangle(1, 0, 0, 2, 2);
    // Validation refuses every curve at a tolerance that is not a positive
    // finite length (or that swallows the sketch).
    for (const double tolerance : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity(), 1e300}) {
        const SketchRegionResult result = sketchRegions(planarSketch(square), tolerance);
        EXPECT_TRUE(result.regions.empty()) << tolerance;
        ASSERT_EQ(result.diagnostics.size(), 4u) << tolerance;
        for (const SketchDiagnostic& diagnostic : result.diagnostics) EXPECT_EQ(diagnostic.code, "invalid_geometry");
    }
    // A circle whose radius is not a number is invalid geometry.
    std::vector<SketchEntity> broken = square;
    broken.push_back(SketchCircleEntity{curveId(9), {0, 0}, std::numeric_limits<double>::quiet_NaN(), false});
    const SketchRegionResult result = regionsOf(broken);
    ASSERT_EQ(result.regions.size(), 1u);
    EXPECT_EQ(result.diagnostics, (std::vector<SketchDiagnostic>{{"invalid_geometry", {curveId(9)}}}));
}

// Random circles and segments with a point on every crossing: every face of
// shapely's polygonize (circles as 4096-gons) is a region.
TEST(SketchRegions, RandomCircleSketchesAgreeWithPolygonize) {
    const std::optional<std::string> python = testing::pythonWithModules({"shapely"});
    if (!python) GTEST_SKIP() << "python3-shapely is not installed";
    const std::string script =
        ::morvi::test::testDataFolder().string() + "/../document/regions/region_polygonize_circles.py";
    std::string seeds;
    for (int seed = 1; seed <= 12; ++seed) seeds += " " + std::to_string(seed);
    const std::optional<std::string> output = testing::runPythonScript(*python, script + seeds);
    ASSERT_TRUE(output.has_value());
    std::istringstream in(*output);
    std::vector<std::vector<SketchEntity>> sketches;
    std::vector<std::vector<double>> faces;
    std::string tag;
    std::uint64_t id = 1;
    while (in >> tag) {
        double a = 0, b = 0, c = 0, d = 0;
        if (tag == "case") {
            in >> a;
            sketches.emplace_back();
            faces.emplace_back();
            id = 1;
        } else if (tag == "L") {
            in >> a >> b >> c >> d;
            sketches.back().push_back(lineCurve(id++, a, b, c, d));
        } else if (tag == "C") {
            in >> a >> b >> c;
            sketches.back().push_back(circleCurve(id++, a, b, c));
        } else if (tag == "P") {
            in >> a >> b;
            sketches.back().push_back(pointAt(1000 + id++, a, b));
        } else if (tag == "F") {
            in >> a;
            faces.back().push_back(a);
        }
    }
    ASSERT_EQ(sketches.size(), 12u);
    for (std::size_t c = 0; c < sketches.size(); ++c) {
        SCOPED_TRACE("seed " + std::to_string(c + 1));
        const SketchRegionResult result = regionsOf(sketches[c]);
        EXPECT_TRUE(result.crossings.empty());
        const std::vector<double> ours = regionAreas(result);
        const std::vector<double> theirs = descending(faces[c]);
        ASSERT_EQ(ours.size(), theirs.size());
        for (std::size_t i = 0; i < ours.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], std::max(2e-3, 1e-5 * theirs[i]));
        expectConsistent(result);
    }
}

TEST(RegionOrder, AreasThatAreNotANumberGoLast) {
    const double nan = std::nan("");
    std::vector<SketchRegion> regions(5);
    const std::vector<std::pair<double, const char*>> given{{nan, "b"}, {2.0, "z"}, {nan, "a"}, {2.0, "c"}, {5.0, "y"}};
    for (std::size_t i = 0; i < given.size(); ++i) {
        regions[i].area = given[i].first;
        regions[i].key = given[i].second;
    }
    orderAndNameRegions(regions);
    std::vector<std::string> keys;
    for (const SketchRegion& region : regions) keys.push_back(region.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"y", "c", "z", "a", "b"}));
    EXPECT_EQ(regions[4].name, "Region 5");
}

TEST(RegionOrder, SortedUniqueKeysCompareBytes) {
    EXPECT_EQ(sortedUniqueKeys({"b", "a\xff", "a", "b", "ab", "a\x01"}),
              (std::vector<std::string>{"a", "a\x01", "ab", "a\xff", "b"}));
}

}  // namespace sketch_regions_test
}  // namespace morvi::document
