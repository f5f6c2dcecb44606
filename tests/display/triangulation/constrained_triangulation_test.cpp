// The constrained triangulation: its error table in the order the checks
// run, the region classification, refinement insertions, and random polygons
// with holes against CGAL's constrained Delaunay triangulation, shapely's
// polygon area and an exact in-circle test on the grid integers.

#include "display/triangulation/constrained_triangulation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <numbers>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/python_runner.h"
#include "tests/support/temp_dir.h"

#if MORVI_TEST_WITH_CGAL
#include <CGAL/Constrained_Delaunay_triangulation_2.h>
#include <CGAL/Exact_predicates_inexact_constructions_kernel.h>
#include <CGAL/Triangulation_face_base_with_info_2.h>
#include <CGAL/Triangulation_vertex_base_with_info_2.h>

#include "tests/display/cgal_nesting_depth.h"
#endif

namespace morvi::display {
namespace {

using Loops = std::vector<std::vector<Point2>>;
using Triple = std::array<std::uint64_t, 3>;

std::vector<Point2> square(double x0, double y0, double size, bool counterClockwise = true) {
    std::vector<Point2> loop{{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
    if (!counterClockwise) std::reverse(loop.begin(), loop.end());
    return loop;
}

std::string constructionError(const Loops& loops) {
    try {
        ConstrainedTriangulation triangulation(loops);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "";
}

double signedArea(Point2 a, Point2 b, Point2 c) { return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)); }

double interiorArea(const ConstrainedTriangulation& triangulation, const std::vector<Point2>& coordinates) {
    double area = 0.0;
    for (const Triple& t : triangulation.interiorTriangles()) {
        area += signedArea(coordinates[t[0]], coordinates[t[1]], coordinates[t[2]]);
    }
    return area;
}

// The exact in-circle determinant on grid integers: coordinates below 2^26
// in magnitude keep every term of it below 2^110.
__int128 exactInCircle(Point2 a, Point2 b, Point2 c, Point2 d) {
    const auto i = [](double v) { return static_cast<__int128>(static_cast<long long>(v)); };
    const __int128 adx = i(a.x) - i(d.x), ady = i(a.y) - i(d.y);
    const __int128 bdx = i(b.x) - i(d.x), bdy = i(b.y) - i(d.y);
    const __int128 cdx = i(c.x) - i(d.x), cdy = i(c.y) - i(d.y);
    return (adx * adx + ady * ady) * (bdx * cdy - bdy * cdx) + (bdx * bdx + bdy * bdy) * (cdx * ady - cdy * adx) +
           (cdx * cdx + cdy * cdy) * (adx * bdy - ady * bdx);
}

// Checks the links and flags of the alive triangles; returns the number of
// unconstrained edges whose far apex lies strictly inside the circumcircle.
int checkStructureAndCountNonDelaunayEdges(const ConstrainedTriangulation& triangulation) {
    int bad = 0;
    const auto& triangles = triangulation.triangles;
    for (std::size_t t = 0; t < triangles.size(); ++t) {
        const ConstrainedTriangle& triangle = triangles[t];
        if (!triangle.alive) continue;
        const auto& g = triangulation.gridPoints;
        EXPECT_GT(signedArea(g[triangle.vertices[0]], g[triangle.vertices[1]], g[triangle.vertices[2]]), 0.0);
        for (int slot = 0; slot < 3; ++slot) {
            const std::int64_t u = triangle.neighbours[slot];
            if (u < 0) continue;
            const ConstrainedTriangle& other = triangles[static_cast<std::size_t>(u)];
            EXPECT_TRUE(other.alive) << "a link to a dead triangle";
            const auto back = std::find(other.neighbours.begin(), other.neighbours.end(), static_cast<std::int64_t>(t));
            if (back == other.neighbours.end()) {
                ADD_FAILURE() << "links are not symmetric";
                continue;
            }
            const auto backSlot = back - other.neighbours.begin();
            EXPECT_EQ(other.constrained[backSlot], triangle.constrained[slot]);
            if (triangle.constrained[slot]) continue;
            const std::uint64_t apex = other.vertices[backSlot];
            if (exactInCircle(g[triangle.vertices[0]], g[triangle.vertices[1]], g[triangle.vertices[2]], g[apex]) > 0) {
                ++bad;
            }
        }
    }
    return bad;
}

std::set<std::pair<std::uint64_t, std::uint64_t>> constrainedEdges(const ConstrainedTriangulation& triangulation) {
    std::set<std::pair<std::uint64_t, std::uint64_t>> edges;
    for (const ConstrainedTriangle& triangle : triangulation.triangles) {
        if (!triangle.alive) continue;
        for (int slot = 0; slot < 3; ++slot) {
            if (!triangle.constrained[slot]) continue;
            const std::uint64_t a = triangle.vertices[(slot + 1) % 3];
            const std::uint64_t b = triangle.vertices[(slot + 2) % 3];
            edges.insert({std::min(a, b), std::max(a, b)});
        }
    }
    return edges;
}

// A star-shaped outer loop and h small holes on a ring inside it, in
// random orientations.
Loops randomPolygonWithHoles(std::mt19937_64& random, std::size_t outerCount, std::size_t holeCount,
                             std::size_t holePoints) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Loops loops(1);
    for (std::size_t i = 0; i < outerCount; ++i) {
        const double angle = 2.0 * std::numbers::pi * (i + 0.8 * unit(random)) / static_cast<double>(outerCount);
        const double radius = 0.6 + 0.4 * unit(random);
        loops[0].push_back({3.0 + radius * std::cos(angle), -2.0 + radius * std::sin(angle)});
    }
    for (std::size_t h = 0; h < holeCount; ++h) {
        const double ringAngle = 2.0 * std::numbers::pi * static_cast<double>(h) / static_cast<double>(holeCount);
        const double holeSize = std::min(0.05, 0.9 / static_cast<double>(holeCount));
        std::vector<Point2> hole;
        for (std::size_t i = 0; i < holePoints; ++i) {
            const double angle = 2.0 * std::numbers::pi * (i + 0.8 * unit(random)) / static_cast<double>(holePoints);
            const double radius = holeSize * (0.5 + 0.5 * unit(random));
            hole.push_back({3.0 + 0.35 * std::cos(ringAngle) + radius * std::cos(angle),
                            -2.0 + 0.35 * std::sin(ringAngle) + radius * std::sin(angle)});
        }
        if (unit(random) < 0.5) std::reverse(hole.begin(), hole.end());
        loops.push_back(std::move(hole));
    }
    return loops;
}

TEST(ConstrainedTriangulationTest, ConstructionErrorsInTheOrderTheyAreChecked) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        Loops loops;
        const char* message;
    } cases[] = {
        {"no loops", {}, "Constrained triangulation has no loops"},
        {"two points before a NaN", {{{0, 0}, {1, 0}}, {{nan, 0}, {1, 1}, {0, 1}}},
         "Constrained loop has fewer than three points"},
        {"NaN", {square(0, 0, 1), {{0, 0}, {nan, 1}, {2, 2}}}, "Constrained point is not finite"},
        {"infinity", {{{0, 0}, {inf, 1}, {2, 2}}}, "Constrained point is not finite"},
        {"all equal", {{{2, 3}, {2, 3}, {2, 3}}}, "Constrained domain is degenerate"},
        {"extent overflows", {{{-1e308, 0}, {1e308, 0}, {0, 1}}}, "Constrained domain is degenerate"},
        // A tenth of a cell apart around the middle of a cell.
        {"one grid cell", {{{0, 0}, {1, 0}, {0.5 - 0.05 / 4194304.0, 1}, {0.5 + 0.05 / 4194304.0, 1}}},
         "Constrained points coincide"},
        {"shared corner", {square(0, 0, 1), square(1, 1, 1)}, "Constrained points coincide"},
        {"edge through a vertex", {{{0, 0}, {2, 0}, {2, 2}, {0, 2}}, {{1, 0}, {1.5, 0.5}, {1.2, 0.8}}},
         "Constraint passes through a vertex"},
        {"crossing loops", {square(0, 0, 2), square(1, 1, 2)}, "Constraints cross"},
    };
    for (const auto& c : cases) EXPECT_EQ(constructionError(c.loops), c.message) << c.name;
}

TEST(ConstrainedTriangulationTest, UnitSquareGivesTwoInteriorTrianglesCoveringIt) {
    const ConstrainedTriangulation triangulation({square(0, 0, 1)});
    const auto interior = triangulation.interiorTriangles();
    ASSERT_EQ(interior.size(), 2u);
    EXPECT_DOUBLE_EQ(interiorArea(triangulation, triangulation.points), 1.0);
    for (const Triple& t : interior) {
        for (const std::uint64_t v : t) EXPECT_LT(v, 4u);
    }
    for (const ConstrainedTriangle& triangle : triangulation.triangles) {
        if (!triangle.alive) continue;
        const bool touchesEnclosing =
            std::any_of(triangle.vertices.begin(), triangle.vertices.end(), [](std::uint64_t v) { return v >= 4; });
        EXPECT_TRUE(!touchesEnclosing || !triangle.interior);
    }
    EXPECT_EQ(constrainedEdges(triangulation).size(), 4u);
    EXPECT_EQ(triangulation.inputPointCount, 4u);
    EXPECT_EQ(triangulation.scale, 4194304.0);
    // The enclosing vertices are stored at their grid positions mapped back.
    EXPECT_EQ(triangulation.points[4].x, -2.0);
    EXPECT_EQ(triangulation.points[5].x, 8.0);
    EXPECT_EQ(triangulation.points[6].y, 8.0);
}

TEST(ConstrainedTriangulationTest, RingIsInteriorWhateverTheLoopsOrientationOrOrder) {
    for (const bool outerCcw : {true, false}) {
        for (const bool holeCcw : {true, false}) {
            for (const bool holeFirst : {false, true}) {
                Loops loops{square(0, 0, 4, outerCcw), square(1, 1, 2, holeCcw)};
                if (holeFirst) std::swap(loops[0], loops[1]);
                const ConstrainedTriangulation triangulation(loops);
                const auto interior = triangulation.interiorTriangles();
                // n + 2h - 2 with n = 8 and one hole.
                EXPECT_EQ(interior.size(), 8u);
                EXPECT_DOUBLE_EQ(interiorArea(triangulation, triangulation.points), 12.0);
                for (const Triple& t : interior) {
                    const auto& p = triangulation.points;
                    const double cx = (p[t[0]].x + p[t[1]].x + p[t[2]].x) / 3.0;
                    const double cy = (p[t[0]].y + p[t[1]].y + p[t[2]].y) / 3.0;
                    EXPECT_FALSE(cx > 1.0 && cx < 3.0 && cy > 1.0 && cy < 3.0) << "a triangle in the hole";
                }
            }
        }
    }
}

TEST(ConstrainedTriangulationTest, IslandInAHoleIsInteriorAgain) {
    const ConstrainedTriangulation triangulation({square(0, 0, 6), square(1, 1, 4), square(2, 2, 2)});
    EXPECT_DOUBLE_EQ(interiorArea(triangulation, triangulation.points), 36.0 - 16.0 + 4.0);
}

TEST(ConstrainedTriangulationTest, RefusedInsertionsChangeNothing) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        Point2 point;
    } cases[] = {
        {"NaN", {nan, 1.0}},
        {"left of the square", {-0.01, 2.0}},
        {"above the square", {2.0, 4.01}},
        {"on a vertex", {1.0, 1.0}},
        {"inside the hole", {2.0, 2.5}},
        {"on an outer loop edge", {2.0, 0.0}},
        {"on a hole edge", {1.0, 2.0}},
        {"outside the region but inside the square", {4.0, 4.0}},
    };
    for (const auto& c : cases) {
        ConstrainedTriangulation triangulation({square(0, 0, 4), square(1, 1, 2)});
        const std::size_t triangleCount = triangulation.triangles.size();
        const std::size_t pointCount = triangulation.points.size();
        const PointInsertion result = triangulation.insertPoint(c.point, false);
        EXPECT_FALSE(result.inserted) << c.name;
        EXPECT_EQ(triangulation.triangles.size(), triangleCount) << c.name;
        EXPECT_EQ(triangulation.points.size(), pointCount) << c.name;
    }
}

TEST(ConstrainedTriangulationTest, InsertionStoresTheSnappedPointAndKeepsTheRegion) {
    ConstrainedTriangulation triangulation({square(0, 0, 4), square(1, 1, 2)});
    const std::size_t before = triangulation.triangles.size();
    const Point2 asked{0.5 + 0.3 / triangulation.scale, 0.5};
    const PointInsertion result = triangulation.insertPoint(asked, false);
    ASSERT_TRUE(result.inserted);
    EXPECT_EQ(result.index, 11u) << "after the input points and the enclosing vertices";
    const Point2 stored = triangulation.points[result.index];
    EXPECT_EQ(stored.x, std::round(asked.x * triangulation.scale) / triangulation.scale);
    EXPECT_NE(stored.x, asked.x);
    for (std::size_t t = before; t < triangulation.triangles.size(); ++t) {
        const ConstrainedTriangle& triangle = triangulation.triangles[t];
        if (!triangle.alive) continue;
        EXPECT_TRUE(triangle.interior) << "took the replaced triangle's flag";
    }
    bool usesNewPoint = false;
    for (const Triple& t : triangulation.interiorTriangles()) {
        usesNewPoint = usesNewPoint || std::find(t.begin(), t.end(), result.index) != t.end();
    }
    EXPECT_TRUE(usesNewPoint);
    EXPECT_DOUBLE_EQ(interiorArea(triangulation, triangulation.points), 12.0);
    EXPECT_EQ(checkStructureAndCountNonDelaunayEdges(triangulation), 0);
}

TEST(ConstrainedTriangulationTest, EncroachingPointIsRefusedOnlyWhenAsked) {
    // A long thin rectangle: a point near the middle of its long bottom edge
    // lies in that edge's diametral disc.
    const Loops loops{{{0, 0}, {10, 0}, {10, 1}, {0, 1}}};
    const Point2 near{5.0, 0.3};
    ConstrainedTriangulation checked(loops);
    EXPECT_FALSE(checked.insertPoint(near, true).inserted);
    ConstrainedTriangulation unchecked(loops);
    EXPECT_TRUE(unchecked.insertPoint(near, false).inserted);
    EXPECT_EQ(checkStructureAndCountNonDelaunayEdges(unchecked), 0);
}

// Shapely's area of the snapped loops (the first the shell, the others
// holes), in grid units.
std::optional<double> shapelyArea(const Loops& loops) {
    const auto python = test::pythonWithModules({"shapely"});
    if (!python) return std::nullopt;
    const test::TempDir folder;
    const std::string data = (folder / "loops.txt").string();
    FILE* file = std::fopen(data.c_str(), "w");
    if (file == nullptr) return std::nullopt;
    for (const auto& loop : loops) {
        for (const Point2& p : loop) std::fprintf(file, "%.17g %.17g ", p.x, p.y);
        std::fprintf(file, "\n");
    }
    std::fclose(file);
    const std::string script =
        "from shapely.geometry import Polygon\n"
        "import sys\n"
        "rings=[]\n"
        "for line in open(sys.argv[1]):\n"
        "  v=[float(t) for t in line.split()]\n"
        "  rings.append(list(zip(v[0::2], v[1::2])))\n"
        "print(repr(Polygon(rings[0], rings[1:]).area))\n";
    const std::string scriptPath = (folder / "area.py").string();
    file = std::fopen(scriptPath.c_str(), "w");
    if (file == nullptr) return std::nullopt;
    std::fputs(script.c_str(), file);
    std::fclose(file);
    const auto output = test::runPythonScript(*python, scriptPath + " " + data);
    if (!output) return std::nullopt;
    return std::stod(*output);
}

Loops snappedLoops(const ConstrainedTriangulation& triangulation, const Loops& loops) {
    Loops snapped;
    std::size_t index = 0;
    for (const auto& loop : loops) {
        snapped.emplace_back();
        for (std::size_t i = 0; i < loop.size(); ++i) snapped.back().push_back(triangulation.gridPoints[index++]);
    }
    return snapped;
}

void expectLoopEdgesKept(const ConstrainedTriangulation& triangulation, const Loops& loops) {
    const auto edges = constrainedEdges(triangulation);
    std::size_t base = 0;
    std::size_t total = 0;
    for (const auto& loop : loops) {
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const std::uint64_t a = base + k;
            const std::uint64_t b = base + (k + 1) % loop.size();
            EXPECT_TRUE(edges.count({std::min(a, b), std::max(a, b)})) << a << "-" << b;
        }
        base += loop.size();
        total += loop.size();
    }
    EXPECT_EQ(edges.size(), total) << "no other edge is constrained";
}

#if MORVI_TEST_WITH_CGAL
using CgalKernel = CGAL::Exact_predicates_inexact_constructions_kernel;
using CgalVertexBase = CGAL::Triangulation_vertex_base_with_info_2<std::uint64_t, CgalKernel>;
using CgalFaceBase = CGAL::Constrained_triangulation_face_base_2<CgalKernel,
                                                                CGAL::Triangulation_face_base_with_info_2<int, CgalKernel>>;
using CgalTds = CGAL::Triangulation_data_structure_2<CgalVertexBase, CgalFaceBase>;
using CgalCdt = CGAL::Constrained_Delaunay_triangulation_2<CgalKernel, CgalTds, CGAL::Exact_predicates_tag>;

// CGAL's interior triangles of the same grid loops, by the nesting depth of
// the faces (odd depth inside), as sorted index triples.
std::set<Triple> cgalInteriorTriangles(const Loops& gridLoops) {
    CgalCdt cdt;
    std::uint64_t index = 0;
    for (const auto& loop : gridLoops) {
        std::vector<CgalCdt::Vertex_handle> handles;
        for (const Point2& p : loop) {
            handles.push_back(cdt.insert(CgalKernel::Point_2(p.x, p.y)));
            handles.back()->info() = index++;
        }
        for (std::size_t k = 0; k < handles.size(); ++k) {
            cdt.insert_constraint(handles[k], handles[(k + 1) % handles.size()]);
        }
    }
    testing::markCgalNestingDepth(cdt);
    std::set<Triple> result;
    for (auto face = cdt.finite_faces_begin(); face != cdt.finite_faces_end(); ++face) {
        if (face->info() % 2 != 1) continue;
        Triple t{face->vertex(0)->info(), face->vertex(1)->info(), face->vertex(2)->info()};
        std::sort(t.begin(), t.end());
        result.insert(t);
    }
    return result;
}
#endif

TEST(ConstrainedTriangulationTest, RandomPolygonsWithHolesMatchTheReferences) {
    std::mt19937_64 random(4049);
    const struct {
        std::size_t outer, holes, holePoints;
    } sizes[] = {{12, 0, 0}, {60, 3, 7}, {400, 12, 16}, {2000, 40, 20}};
    for (const auto& size : sizes) {
        const Loops loops = randomPolygonWithHoles(random, size.outer, size.holes, size.holePoints);
        ConstrainedTriangulation triangulation(loops);
        const std::size_t n = triangulation.inputPointCount;
        auto interior = triangulation.interiorTriangles();
        EXPECT_EQ(interior.size(), n + 2 * size.holes - 2) << size.outer;
        expectLoopEdgesKept(triangulation, loops);
        EXPECT_EQ(checkStructureAndCountNonDelaunayEdges(triangulation), 0) << size.outer;

        const Loops grid = snappedLoops(triangulation, loops);
        const double gridArea = interiorArea(triangulation, triangulation.gridPoints);
        if (const auto expected = shapelyArea(grid)) {
            EXPECT_NEAR(gridArea, *expected, 1e-12 * *expected) << size.outer;
        } else {
            ADD_FAILURE() << "python3-shapely is needed for the area oracle";
        }
#if MORVI_TEST_WITH_CGAL
        std::set<Triple> ours;
        for (Triple t : interior) {
            std::sort(t.begin(), t.end());
            ours.insert(t);
        }
        EXPECT_EQ(ours, cgalInteriorTriangles(grid)) << "the same constrained Delaunay triangulation";
#endif

        // Refinement keeps the region, the loop edges and the Delaunay
        // property of the free edges.
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::size_t inserted = 0;
        for (int i = 0; i < 200; ++i) {
            const Point2 candidate{2.0 + 2.0 * unit(random), -3.0 + 2.0 * unit(random)};
            inserted += triangulation.insertPoint(candidate, i % 2 == 0).inserted ? 1 : 0;
        }
        EXPECT_GT(inserted, 20u);
        interior = triangulation.interiorTriangles();
        EXPECT_EQ(interior.size(), n + inserted * 2 + 2 * size.holes - 2) << "two more per interior point";
        EXPECT_NEAR(interiorArea(triangulation, triangulation.gridPoints), gridArea, 1e-12 * gridArea);
        expectLoopEdgesKept(triangulation, loops);
        EXPECT_EQ(checkStructureAndCountNonDelaunayEdges(triangulation), 0) << size.outer;
    }
}

}  // namespace
}  // namespace morvi::display
