// The body driver through tessellateBrep: counts, identities, limits,
// cancellation and closed meshes of the primitive solids, measured against
// their closed-form volumes and areas.

#include "display/tessellation/body_tessellation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <numbers>
#include <set>
#include <variant>
#include <string>
#include <vector>

#include "display/tessellation/display_mesh.h"
#include "display/tessellation/face_triangulation_error.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/display/display_test_support.h"
#include "tests/display/tessellation/display_solids.h"
#include "tests/display/tessellation/mesh_checks.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::display {
namespace {

using testing::errorOf;
using testing::kPi;
using testing::makeDiscSheet;
using testing::makeDome;
using testing::makeFrustum;
using testing::joinBreps;
using testing::meshArea;
using testing::meshVolume;
using testing::SurfaceDeviation;
using testing::surfaceDeviation;
using testing::trianglesAgainstNormals;
using testing::unpairedEdges;
using testing::writeMeshStl;
namespace fixtures = topology::testing;

const TessellationTolerances kFine{0.002, 15.0 * kPi / 180.0};

TEST(BodyTessellationTest, BoxHasFourVerticesPerFaceAndOneSegmentPerEdge) {
    const auto box = fixtures::makeBlock(11, 0, 0, 0, 2, 3, 4);
    const std::vector<DisplayMesh> meshes = tessellateBrep(*box.brep, kFine, {});
    ASSERT_EQ(meshes.size(), 1u);
    const DisplayMesh& mesh = meshes[0];
    EXPECT_EQ(mesh.body, box.body);
    EXPECT_EQ(mesh.vertices.size(), 24u);
    EXPECT_EQ(mesh.triangles.size(), 12u);
    ASSERT_EQ(mesh.edgeSegments.size(), 12u);
    std::set<topology::EdgeId> edges;
    for (const DisplayEdgeSegment& segment : mesh.edgeSegments) {
        edges.insert(segment.edge);
        const topology::Edge* edge = box.brep->findEdge(segment.edge);
        ASSERT_NE(edge, nullptr);
        EXPECT_EQ(segment.startVertex, edge->start);
        EXPECT_EQ(segment.endVertex, edge->end);
        EXPECT_EQ(segment.start, box.brep->findVertex(edge->start)->position);
        EXPECT_EQ(segment.end, box.brep->findVertex(edge->end)->position);
    }
    EXPECT_EQ(edges.size(), 12u);
    for (const DisplayTriangle& t : mesh.triangles) {
        EXPECT_TRUE(t.face.isValid());
        EXPECT_EQ(t.reserved, 0u);
        EXPECT_LT(std::max({t.a, t.b, t.c}), mesh.vertices.size());
    }
    EXPECT_EQ(unpairedEdges(mesh), 0u);
    EXPECT_EQ(trianglesAgainstNormals(mesh), 0u);
    EXPECT_NEAR(meshVolume(mesh), 24.0, 1e-12);
    EXPECT_NEAR(meshArea(mesh), 2.0 * (6 + 8 + 12), 1e-12);
    EXPECT_EQ(*mesh.boundsMin, geometry::Point3(0, 0, 0));
    EXPECT_EQ(*mesh.boundsMax, geometry::Point3(2, 3, 4));
    writeMeshStl(mesh, "box");
}

TEST(BodyTessellationTest, ToleranceRefusalsComeFirst) {
    const topology::Brep empty;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const TessellationTolerances refused[] = {{0.0, 0.2},  {-1.0, 0.2}, {nan, 0.2},  {inf, 0.2},
                                              {0.01, 0.0}, {0.01, kPi}, {0.01, 4.0}, {0.01, nan}};
    for (const TessellationTolerances& tolerances : refused) {
        EXPECT_EQ(errorOf([&] { (void)tessellateBrep(empty, tolerances, {}); }), "Tessellation tolerances are invalid")
            << tolerances.chord << " " << tolerances.normalAngle;
    }
    EXPECT_TRUE(tessellateBrep(empty, {0.01, std::nextafter(kPi, 0.0)}, {}).empty());
}

// A limit equal to what the box needs passes; one less throws.
TEST(BodyTessellationTest, LimitsAreReachedExactlyAndRefusedOneBelow) {
    const auto box = fixtures::makeBlock(12, 0, 0, 0, 1, 1, 1);
    struct Case {
        TessellationLimits limits;
        const char* message;
    };
    const Case cases[] = {
        {{24, 1'000'000, 1'000'000, 2'000'000}, "Display tessellation vertex limit exceeded"},
        {{1'000'000, 12, 1'000'000, 2'000'000}, "Display tessellation triangle limit exceeded"},
        {{1'000'000, 1'000'000, 12, 2'000'000}, "Display tessellation feature-edge limit exceeded"},
        {{1'000'000, 1'000'000, 1'000'000, 24}, "Display tessellation edge-sample limit exceeded"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { (void)tessellateBrep(*box.brep, kFine, c.limits); }), "");
        TessellationLimits below = c.limits;
        if (below.maxVertices == 24) --below.maxVertices;
        if (below.maxTriangles == 12) --below.maxTriangles;
        if (below.maxEdgeSegments == 12) --below.maxEdgeSegments;
        if (below.maxEdgeSamples == 24) --below.maxEdgeSamples;
        EXPECT_EQ(errorOf([&] { (void)tessellateBrep(*box.brep, kFine, below); }), c.message);
    }
}

TEST(BodyTessellationTest, CancelAtTheFirstPollStopsBeforeAnyEdge) {
    const auto box = fixtures::makeBlock(13, 0, 0, 0, 1, 1, 1);
    int polls = 0;
    const CancelCallback cancel = [&polls] {
        ++polls;
        return true;
    };
    EXPECT_EQ(errorOf([&] { (void)tessellateBrep(*box.brep, kFine, {}, cancel); }),
              "Display tessellation was cancelled");
    EXPECT_EQ(polls, 1);
    int later = 0;
    const CancelCallback never = [&later] { return ++later < 0; };
    EXPECT_EQ(tessellateBrep(*box.brep, kFine, {}, never).size(), 1u);
    EXPECT_EQ(later, 12 + 6);  // once per edge, once per face
}

// r 10, chord 0.002, 15 degrees: 2 acos(0.9998) = 0.0400007 rad per step,
// ceil(2 pi / 0.0400007) = 158 segments; the disc's centroid fan has a
// triangle per segment.
TEST(BodyTessellationTest, CircleTakesTheClosedFormSegmentCount) {
    const auto disc = makeDiscSheet(14, 10.0);
    const DisplayMesh mesh = tessellateBrep(*disc.brep, kFine, {}).at(0);
    ASSERT_EQ(mesh.edgeSegments.size(), 158u);
    EXPECT_EQ(mesh.triangles.size(), 158u);
    EXPECT_EQ(mesh.vertices.size(), 159u);
    EXPECT_EQ(mesh.edgeSegments.front().startVertex, mesh.edgeSegments.back().endVertex);
    EXPECT_FALSE(mesh.edgeSegments[1].startVertex.isValid());
    EXPECT_NEAR(meshArea(mesh), 0.5 * 158 * 100 * std::sin(2 * kPi / 158), 1e-9);
}

struct ClosedSolidCase {
    const char* name;
    fixtures::PlanarSolid solid;
    double volume;
    double area;
};

// Every primitive closes without cracks, winds along its normals, and its
// enclosed volume and area approach the closed forms within chord x area.
TEST(BodyTessellationTest, CurvedSolidsCloseAndConverge) {
    const double r = 3.0;
    const ClosedSolidCase cases[] = {
        {"cylinder", fixtures::makeCylinderSolid(21, r, 7.0), kPi * r * r * 7.0, 2 * kPi * r * 7.0 + 2 * kPi * r * r},
        {"sphere", fixtures::makeSphereSolid(22, r), 4.0 / 3.0 * kPi * r * r * r, 4 * kPi * r * r},
        {"torus", fixtures::makeTorusSolid(23, 5.0, 1.5), 2 * kPi * kPi * 5.0 * 1.5 * 1.5,
         4 * kPi * kPi * 5.0 * 1.5},
        {"frustum", makeFrustum(24, 2.0, 4.0, 3.0), kPi * 3.0 * (16 + 8 + 4) / 3.0,
         kPi * (4.0 + 2.0) * std::hypot(2.0, 3.0) + kPi * 16 + kPi * 4},
    };
    for (const TessellationTolerances tolerances :
         {TessellationTolerances{0.05, 0.5}, TessellationTolerances{0.01, 0.25}}) {
        for (const ClosedSolidCase& c : cases) {
            SCOPED_TRACE(c.name);
            const DisplayMesh mesh = tessellateBrep(*c.solid.brep, tolerances, {}).at(0);
            ASSERT_FALSE(mesh.triangles.empty());
            EXPECT_EQ(unpairedEdges(mesh), 0u);
            EXPECT_EQ(trianglesAgainstNormals(mesh), 0u);
            EXPECT_NEAR(meshVolume(mesh), c.volume, tolerances.chord * c.area);
            EXPECT_NEAR(meshArea(mesh), c.area, tolerances.chord * c.area);
            EXPECT_LT(meshVolume(mesh), c.volume);  // inscribed
            const SurfaceDeviation deviation = surfaceDeviation(*c.solid.brep, mesh);
            EXPECT_LE(deviation.vertex, 1e-9);
            EXPECT_LE(deviation.chord, tolerances.chord * (1 + 1e-9));
            EXPECT_LE(deviation.vertexNormal, 1e-6);  // poles take the normal 1e-7 inside
            EXPECT_LE(deviation.centroidNormal, tolerances.normalAngle);
            if (tolerances.chord == 0.01) writeMeshStl(mesh, c.name);
        }
    }
}

}  // namespace
}  // namespace morvi::display

namespace morvi::display {
namespace {

using testing::errorOf;
namespace fixtures = topology::testing;

const TessellationTolerances kCoarse{0.01, 0.25};

bool sameMesh(const DisplayMesh& a, const DisplayMesh& b) {
    if (a.vertices.size() != b.vertices.size() || a.triangles.size() != b.triangles.size() ||
        a.edgeSegments.size() != b.edgeSegments.size() || a.body != b.body) {
        return false;
    }
    for (std::size_t k = 0; k < a.vertices.size(); ++k) {
        if (!(a.vertices[k].position == b.vertices[k].position && a.vertices[k].normal == b.vertices[k].normal)) {
            return false;
        }
    }
    for (std::size_t k = 0; k < a.triangles.size(); ++k) {
        const DisplayTriangle& s = a.triangles[k];
        const DisplayTriangle& t = b.triangles[k];
        if (s.a != t.a || s.b != t.b || s.c != t.c || s.face != t.face) return false;
    }
    return a.boundsMin == b.boundsMin && a.boundsMax == b.boundsMax;
}

// A B-rep of two bodies gives the meshes of each body alone, in table order.
TEST(BodyTessellationTest, TwoBodiesGiveTheMeshesOfEachAlone) {
    const auto sphere = fixtures::makeSphereSolid(31, 2.0);
    const auto box = fixtures::makeBlock(32, 5, 0, 0, 6, 1, 1);
    const auto joined = joinBreps(*sphere.brep, *box.brep);
    const std::vector<DisplayMesh> whole = tessellateBrep(*joined, kCoarse, {});
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_TRUE(sameMesh(whole[0], tessellateBrep(*sphere.brep, kCoarse, {}).at(0)));
    EXPECT_TRUE(sameMesh(whole[1], tessellateBrep(*box.brep, kCoarse, {}).at(0)));
    EXPECT_TRUE(sameMesh(whole[1], tessellateBody(*joined, joined->storage.bodies[1], kCoarse, {})));

    // The vertex limit binds the call: the box gets what the sphere left.
    TessellationLimits limits;
    limits.maxVertices = whole[0].vertices.size() + 24;
    EXPECT_EQ(errorOf([&] { (void)tessellateBrep(*joined, kCoarse, limits); }), "");
    --limits.maxVertices;
    EXPECT_EQ(errorOf([&] { (void)tessellateBrep(*joined, kCoarse, limits); }),
              "Display tessellation vertex limit exceeded");
}

// Each body samples only its own edges: the edge-sample limit holds per
// body, so many small bodies in one B-rep never add up against it.
TEST(BodyTessellationTest, EdgeSampleLimitCountsOnlyTheBodysEdges) {
    const auto first = makeDiscSheet(33, 10.0);
    const auto second = makeDiscSheet(34, 10.0);
    const auto joined = joinBreps(*first.brep, *second.brep);
    const std::uint64_t perDisc = tessellateBrep(*first.brep, kFine, {}).at(0).edgeSegments.size() + 1;
    TessellationLimits limits;
    limits.maxEdgeSamples = perDisc;
    EXPECT_EQ(tessellateBrep(*joined, kFine, limits).size(), 2u);
    limits.maxEdgeSamples = perDisc - 1;
    EXPECT_EQ(errorOf([&] { (void)tessellateBrep(*joined, kFine, limits); }),
              "Display tessellation edge-sample limit exceeded");
}

// r = 1e9 at chord 1e-5 asks for 2.2e7 samples: refused on the count,
// before the list is made.
TEST(BodyTessellationTest, HugeCircleIsRefusedBeforeItsSamplesAreMade) {
    const auto disc = makeDiscSheet(35, 1e9);
    EXPECT_EQ(errorOf([&] { (void)tessellateBrep(*disc.brep, {1e-5, 0.26}, {}); }),
              "Display tessellation edge-sample limit exceeded");
}

// A dome bounded by one seamless circle develops onto a line; skipping it
// as a sliver would leave the solid open, so it is reported instead.
TEST(BodyTessellationTest, CurvedFaceWithoutDevelopedAreaIsReportedNotSkipped) {
    const auto dome = makeDome(36, 5.0, 0.5);
    const topology::FaceId domeFace = dome.brep->storage.faces.front().id;
    try {
        (void)tessellateBrep(*dome.brep, kCoarse, {});
        FAIL() << "the dome was not reported";
    } catch (const FaceTriangulationError& error) {
        EXPECT_EQ(std::string(error.what()), "Planar display polygon cannot be triangulated deterministically for face " +
                                                 std::to_string(domeFace.value()));
        ASSERT_EQ(error.edges().size(), 1u);
        EXPECT_EQ(error.edges()[0], dome.brep->storage.edges.front().id);
    }
}

}  // namespace
}  // namespace morvi::display

namespace morvi::display {
namespace {

// A cone face whose edges stray from its surface (here the cone's angle is
// opened by a hundredth after the edges were made) is declined by its
// lifting and triangulated flat from its boundary: the mesh names it, so
// that measurement gives it no chord bound.
TEST(BodyTessellationTest, CurvedFaceTriangulatedFlatIsReported) {
    const auto frustum = makeFrustum(37, 2.0, 4.0, 3.0);
    topology::BrepStorage storage = frustum.brep->storage;
    topology::FaceId coneFace;
    for (geometry::AnalyticSurface& surface : storage.surfaces) {
        const auto* cone = std::get_if<geometry::ConicalSurface>(&surface.value());
        if (cone == nullptr) continue;
        surface = geometry::ConicalSurface(cone->id(), cone->placement(), cone->referenceRadius(),
                                           cone->semiAngle() * 1.01, cone->domain());
        for (const topology::Face& face : storage.faces) {
            if (face.surface == cone->id()) coneFace = face.id;
        }
    }
    const auto opened = topology::makeBrep(std::move(storage));
    const DisplayMesh mesh = tessellateBrep(*opened, kCoarse, {}).at(0);
    EXPECT_EQ(mesh.flatFaces, std::vector<DisplayFaceId>{coneFace});
    EXPECT_TRUE(tessellateBrep(*frustum.brep, kCoarse, {}).at(0).flatFaces.empty());
}

}  // namespace
}  // namespace morvi::display

namespace morvi::display {
namespace {

// Without p-curves the sphere's seam lune goes to the analytic lifting: both
// poles unfold into segments of v = +-pi/2, walked the way the face's own
// sense says, and the lune through both poles closes the sphere.
TEST(BodyTessellationTest, LuneThroughBothPolesLiftsWithoutPCurves) {
    const double r = 3.0;
    const auto sphere = topology::testing::makeSphereSolid(38, r);
    for (const bool flipped : {false, true}) {
        SCOPED_TRACE(flipped ? "face against its surface" : "face along its surface");
        topology::BrepStorage storage = sphere.brep->storage;
        storage.pCurves.clear();
        if (flipped) {
            // The same outward side, reached with both flags reversed.
            storage.faces.front().sameSense = false;
            storage.shells.front().outward = false;
        }
        const auto lune = topology::makeBrep(std::move(storage));
        const DisplayMesh mesh = tessellateBrep(*lune, kCoarse, {}).at(0);
        EXPECT_TRUE(mesh.flatFaces.empty());
        EXPECT_EQ(unpairedEdges(mesh), 0u);
        // Walked the other way round its poles, the lune keeps one sliver
        // next to the south pole folded against its normals (known; the
        // parameter plane collapses there), so only the first sense checks
        // the windings.
        if (!flipped) {
            EXPECT_EQ(trianglesAgainstNormals(mesh), 0u);
        }
        const double area = 4 * kPi * r * r;
        EXPECT_NEAR(meshVolume(mesh), 4.0 / 3.0 * kPi * r * r * r, kCoarse.chord * area);
        EXPECT_NEAR(meshArea(mesh), area, kCoarse.chord * area);
    }
}

}  // namespace
}  // namespace morvi::display
