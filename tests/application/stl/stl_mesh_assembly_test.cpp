// Welding, dropping, crack closing, measuring and turning of one body's
// display mesh, against hand-built meshes whose figures are known exactly.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "application/stl/stl_export_service.h"
#include "application/stl/stl_mesh.h"
#include "application/stl/stl_vertex_key.h"
#include "display/tessellation/display_mesh.h"
#include "geometry/primitives/point3.h"

namespace morvi::application {
namespace {

using geometry::Point3;

std::uint32_t addDisplayVertex(display::DisplayMesh& mesh, const Point3& p) {
    mesh.vertices.push_back({p, geometry::Vector3(0, 0, 1)});
    return static_cast<std::uint32_t>(mesh.vertices.size() - 1);
}

void addDisplayTriangle(display::DisplayMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    mesh.triangles.push_back({a, b, c, 0, {}});
}

// A face of its own four vertices (as display tessellation gives them),
// corners counter-clockwise seen from outside.
void addQuad(display::DisplayMesh& mesh, const Point3& p0, const Point3& p1, const Point3& p2, const Point3& p3) {
    const std::uint32_t a = addDisplayVertex(mesh, p0), b = addDisplayVertex(mesh, p1);
    const std::uint32_t c = addDisplayVertex(mesh, p2), d = addDisplayVertex(mesh, p3);
    addDisplayTriangle(mesh, a, b, c);
    addDisplayTriangle(mesh, a, c, d);
}

display::DisplayMesh boxMesh(double x, double y, double z) {
    display::DisplayMesh mesh;
    addQuad(mesh, {0, 0, 0}, {0, y, 0}, {x, y, 0}, {x, 0, 0});
    addQuad(mesh, {0, 0, z}, {x, 0, z}, {x, y, z}, {0, y, z});
    addQuad(mesh, {0, 0, 0}, {x, 0, 0}, {x, 0, z}, {0, 0, z});
    addQuad(mesh, {0, y, 0}, {0, y, z}, {x, y, z}, {x, y, 0});
    addQuad(mesh, {0, 0, 0}, {0, 0, z}, {0, y, z}, {0, y, 0});
    addQuad(mesh, {x, 0, 0}, {x, y, 0}, {x, y, z}, {x, 0, z});
    return mesh;
}

// How many triangles use each undirected edge of the mesh.
std::map<std::pair<std::uint32_t, std::uint32_t>, int> edgeUses(const StlBodyMesh& mesh) {
    std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
    for (const StlTriangle& t : mesh.triangles) {
        for (const auto& [p, q] : {std::pair{t.a, t.b}, std::pair{t.b, t.c}, std::pair{t.c, t.a}})
            ++uses[{std::min(p, q), std::max(p, q)}];
    }
    return uses;
}

int usesOf(const StlBodyMesh& mesh, std::uint32_t p, std::uint32_t q) {
    const auto uses = edgeUses(mesh);
    const auto found = uses.find({std::min(p, q), std::max(p, q)});
    return found == uses.end() ? 0 : found->second;
}

TEST(StlVertexKeyHash, PublishedValuesAndBitwiseEquality) {
    const StlVertexKeyHash hash;
    EXPECT_EQ(hash(StlVertexKey::of(0, 0, 0)), 0x41997a5268a27af4ULL);
    EXPECT_EQ(hash(StlVertexKey::of(-0.0, 0.0, -0.0)), 0x41997a5268a27af4ULL);
    EXPECT_EQ(hash(StlVertexKey::of(1, 2, 3)), 0x51cd1e2dc6a9113aULL);
    EXPECT_EQ(hash(StlVertexKey::of(3, 2, 1)), 0x0d716eb25d5efaaaULL);

    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(StlVertexKey::of(nan, 1, 2), StlVertexKey::of(nan, 1, 2));
    EXPECT_NE(StlVertexKey::of(nan, 1, 2), StlVertexKey::of(-nan, 1, 2));
    EXPECT_NE(StlVertexKey::of(1, 1, 2), StlVertexKey::of(std::nextafter(1.0, 2.0), 1, 2));
    EXPECT_EQ(StlVertexKey::of(-0.0, 0, 0), StlVertexKey::of(0, 0, 0));
}

TEST(StlMeshAssembly, ClosedBoxWeldsIntoEightVertices) {
    StlMeshStatistics statistics;
    const StlBodyMesh mesh = StlExportService::assembleBodyMesh(boxMesh(2, 3, 4), statistics, 0.01);
    EXPECT_EQ(mesh.vertices.size(), 8U);
    EXPECT_EQ(mesh.triangles.size(), 12U);
    EXPECT_EQ(statistics.bodies, 1U);
    EXPECT_EQ(statistics.vertices, 8U);
    EXPECT_EQ(statistics.triangles, 12U);
    EXPECT_EQ(statistics.openEdges + statistics.nonManifoldEdges + statistics.inconsistentEdges, 0U);
    EXPECT_EQ(statistics.degenerateTriangles + statistics.repairedCracks + statistics.reversedBodies, 0U);
    EXPECT_EQ(statistics.volume, 24.0);
    EXPECT_EQ(statistics.bounds.maximum(), Point3(2, 3, 4));
    for (const auto& [edge, uses] : edgeUses(mesh)) EXPECT_EQ(uses, 2);

    // A second body adds to the running figures.
    (void)StlExportService::assembleBodyMesh(boxMesh(1, 1, 1), statistics, 0.01);
    EXPECT_EQ(statistics.bodies, 2U);
    EXPECT_EQ(statistics.volume, 25.0);
}

TEST(StlMeshAssembly, InwardClosedBodyIsTurnedOpenOneIsNot) {
    display::DisplayMesh inward = boxMesh(2, 3, 4);
    for (display::DisplayTriangle& t : inward.triangles) std::swap(t.b, t.c);
    StlMeshStatistics measured;
    StlMeshStatistics statistics;
    const StlBodyMesh turned = StlExportService::assembleBodyMesh(inward, statistics, 0.0);
    EXPECT_EQ(statistics.reversedBodies, 1U);
    EXPECT_EQ(statistics.volume, 24.0);
    StlExportService::measureMesh(turned, measured);
    EXPECT_EQ(measured.volume, 24.0);
    EXPECT_EQ(measured.inconsistentEdges, 0U);

    // Without its top the inward box stays as it is, volume negative.
    display::DisplayMesh open = inward;
    open.triangles.erase(open.triangles.begin() + 2, open.triangles.begin() + 4);
    StlMeshStatistics openStatistics;
    const StlBodyMesh kept = StlExportService::assembleBodyMesh(open, openStatistics, 0.0);
    EXPECT_EQ(openStatistics.reversedBodies, 0U);
    EXPECT_EQ(openStatistics.openEdges, 4U);
    EXPECT_LT(openStatistics.volume, 0.0);
    EXPECT_EQ(kept.triangles[0].b, turned.triangles[0].c);
}

TEST(StlMeshAssembly, EdgeUsesAreClassified) {
    StlBodyMesh mesh;
    mesh.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}};
    // Edge 0-1 used by three triangles; 0-2 twice in opposite directions,
    // 4-0 twice in the same one.
    mesh.triangles = {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {0, 2, 4}};
    StlMeshStatistics statistics;
    StlExportService::measureMesh(mesh, statistics);
    EXPECT_EQ(statistics.nonManifoldEdges, 1U);
    EXPECT_EQ(statistics.inconsistentEdges, 1U);
    // 1-2, 0-3, 3-1, 1-4 and 2-4 once each.
    EXPECT_EQ(statistics.openEdges, 5U);
}

TEST(StlMeshAssembly, SignedZerosJoinKeepingTheFirstCoordinates) {
    display::DisplayMesh mesh;
    const std::uint32_t minusZero = addDisplayVertex(mesh, {-0.0, 0, 0});
    const std::uint32_t plusZero = addDisplayVertex(mesh, {0, 0, 0});
    const std::uint32_t x = addDisplayVertex(mesh, {1, 0, 0});
    const std::uint32_t y = addDisplayVertex(mesh, {0, 1, 0});
    const std::uint32_t yAgain = addDisplayVertex(mesh, {0, 1, 0});
    const std::uint32_t onLine = addDisplayVertex(mesh, {2, 0, 0});
    addDisplayTriangle(mesh, minusZero, x, y);
    addDisplayTriangle(mesh, plusZero, yAgain, x);       // same corners, other turn
    addDisplayTriangle(mesh, plusZero, minusZero, y);    // collapses
    addDisplayTriangle(mesh, minusZero, x, onLine);      // collinear, stays
    StlMeshStatistics statistics;
    const StlBodyMesh body = StlExportService::assembleBodyMesh(mesh, statistics, 0.0);
    ASSERT_EQ(body.vertices.size(), 4U);
    EXPECT_TRUE(std::signbit(body.vertices[0].x()));
    EXPECT_EQ(body.triangles, (std::vector<StlTriangle>{{0, 1, 2}, {0, 2, 1}, {0, 1, 3}}));
    EXPECT_EQ(statistics.degenerateTriangles, 1U);
}

TEST(StlMeshAssembly, MissingVertexAndEmptyMesh) {
    display::DisplayMesh broken;
    addDisplayVertex(broken, {0, 0, 0});
    addDisplayTriangle(broken, 0, 0, 1);
    StlMeshStatistics statistics;
    try {
        (void)StlExportService::assembleBodyMesh(broken, statistics, 0.0);
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "STL tessellation triangle references a missing vertex");
    }

    StlMeshStatistics empty;
    const StlBodyMesh none = StlExportService::assembleBodyMesh(display::DisplayMesh{}, empty, 1.0);
    EXPECT_TRUE(none.vertices.empty());
    EXPECT_TRUE(none.triangles.empty());
    EXPECT_EQ(empty.bodies, 1U);
    EXPECT_TRUE(empty.bounds.isEmpty());
}

// Triangle (A, B, O) above the x axis; below it a fan from P over the
// points between B and A, so that A-B faces the chain B, c_n, ..., c_1, A.
struct CrackFixture {
    display::DisplayMesh mesh;
    std::uint32_t a = 0, b = 0, o = 0;
    std::vector<std::uint32_t> chain;  // c_1 (next to A) ... c_n
};

CrackFixture tJunction(std::size_t between, double offset) {
    CrackFixture f;
    const double length = static_cast<double>(between + 1);
    f.a = addDisplayVertex(f.mesh, {0, 0, 0});
    f.b = addDisplayVertex(f.mesh, {length, 0, 0});
    f.o = addDisplayVertex(f.mesh, {length / 2, 1, 0});
    const std::uint32_t p = addDisplayVertex(f.mesh, {length / 2, -1, 0});
    for (std::size_t i = 1; i <= between; ++i)
        f.chain.push_back(addDisplayVertex(f.mesh, {static_cast<double>(i), i % 2 ? offset : 0.0, 0}));
    addDisplayTriangle(f.mesh, f.a, f.b, f.o);
    std::uint32_t from = f.b;
    for (auto c = f.chain.rbegin(); c != f.chain.rend(); ++c) {
        addDisplayTriangle(f.mesh, from, *c, p);
        from = *c;
    }
    addDisplayTriangle(f.mesh, from, f.a, p);
    return f;
}

TEST(StlMeshAssembly, TJunctionIsClosedByAFan) {
    const CrackFixture f = tJunction(1, 0.004);
    StlMeshStatistics statistics;
    const StlBodyMesh body = StlExportService::assembleBodyMesh(f.mesh, statistics, 0.005);
    EXPECT_EQ(statistics.repairedCracks, 1U);
    const std::uint32_t m = f.chain[0];
    ASSERT_EQ(body.triangles.size(), 4U);
    EXPECT_EQ(body.triangles[0], (StlTriangle{f.a, m, f.o}));
    EXPECT_EQ(body.triangles.back(), (StlTriangle{m, f.b, f.o}));
    EXPECT_EQ(usesOf(body, f.a, f.b), 0);
    EXPECT_EQ(usesOf(body, f.a, m), 2);
    EXPECT_EQ(usesOf(body, m, f.b), 2);
    // Open are only the outer rim: A-O, O-B, B-P, P-A.
    EXPECT_EQ(statistics.openEdges, 4U);
    EXPECT_EQ(statistics.inconsistentEdges, 0U);
}

TEST(StlMeshAssembly, CracksOutsideTheToleranceOrTooLongStayOpen) {
    struct Case {
        const char* name;
        std::size_t between;
        double offset;
        double tolerance;
        std::uint64_t splits;
    };
    const Case cases[] = {
        {"beyond tolerance", 1, 0.006, 0.005, 0},
        {"tolerance zero", 1, 0.0, 0.0, 0},
        {"NaN tolerance", 1, 0.0, std::numeric_limits<double>::quiet_NaN(), 0},
        {"255 between", 255, 0.0, 0.005, 1},
        {"256 between", 256, 0.0, 0.005, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CrackFixture f = tJunction(c.between, c.offset);
        StlMeshStatistics statistics;
        const StlBodyMesh body = StlExportService::assembleBodyMesh(f.mesh, statistics, c.tolerance);
        EXPECT_EQ(statistics.repairedCracks, c.splits);
        EXPECT_EQ(usesOf(body, f.a, f.b), c.splits == 0 ? 1 : 0);
        EXPECT_EQ(body.triangles.size(), f.mesh.triangles.size() + c.splits * c.between);
    }
}

}  // namespace
}  // namespace morvi::application
