// Scene ray intersection: the hierarchy walk against a test of every
// triangle and against Embree, exact tie-breaks on shared edges, the box,
// primitive and floor tests against closed forms, and the section rule.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "tests/display/support/bvh_ray_fixtures.h"
#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/floor_grid.h"
#include "viewport/render_scene.h"
#include "viewport/scene_primitive.h"
#include "viewport/scene_ray.h"
#include "viewport/scene_ray_intersection.h"

#ifdef MORVI_TEST_WITH_EMBREE
#include "tests/display/support/reference_ray_scene.h"
#endif

namespace morvi::viewport {
namespace {

using test::boxMesh;
using test::flatTriangle;
constexpr double kNoBound = std::numeric_limits<double>::infinity();

Vec3 vecOf(const std::array<double, 3>& v) { return {v[0], v[1], v[2]}; }

// The triangles over two meshes; triangle i carries face value i + 1.
std::vector<RenderDocumentMesh> meshesOf(const std::vector<display::test::TestTriangle>& triangles) {
    std::vector<RenderDocumentMesh> meshes(2);
    meshes[0].body = BodyId(3, 1);
    meshes[1].body = BodyId(3, 2);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& t = triangles[i];
        meshes[i < triangles.size() / 2 ? 0 : 1].triangles.push_back(
            flatTriangle(vecOf(t.v[0]), vecOf(t.v[1]), vecOf(t.v[2]), i + 1));
    }
    for (auto& mesh : meshes) test::closeMeshBounds(mesh);
    return meshes;
}

// No lights and no floor: only what the test puts in.
std::shared_ptr<const RenderScene> bareScene(std::vector<RenderDocumentMesh> meshes,
                                             std::vector<ScenePrimitive> primitives = {}) {
    return std::make_shared<const RenderScene>(std::move(primitives), std::vector<Spotlight>{},
                                               FloorSettings{false, 0, 0}, std::move(meshes),
                                               std::function<bool()>{}, nullptr, nullptr);
}

SceneRay rayOf(const Vec3& origin, const Vec3& direction) {
    SceneRay ray;
    ray.origin = origin;
    ray.direction = normalized(direction);
    return ray;
}

SceneRay rayOf(const display::test::TestRay& r) { return rayOf(vecOf(r.origin), vecOf(r.direction)); }

TEST(SceneRayIntersection, HierarchyFindsWhatEveryTriangleTestFinds) {
    for (const std::size_t count : {std::size_t{16}, std::size_t{17}, std::size_t{100000}}) {
        SCOPED_TRACE(count);
        const auto triangles = display::test::randomTestTriangles(count, 11u + count, count > 100 ? 0.4 : 3.0);
        const auto scene = bareScene(meshesOf(triangles));
        ASSERT_EQ(scene->triangleRefs->size(), count);
        const auto rays = display::test::randomTestRays(count > 100 ? 400 : 2000, triangles, 5u);
        int hits = 0;
        for (const auto& testRay : rays) {
            const SceneRay ray = rayOf(testRay);
            RayHit walked;
            RayHit linear;
            const bool foundWalked = scene->intersectScene(ray, kNoBound, walked, false, false);
            const bool foundLinear = intersectMeshesLinear(*scene->documentMeshes, ray, kNoBound, linear);
            ASSERT_EQ(foundWalked, foundLinear);
            if (!foundLinear) {
                EXPECT_EQ(walked.distance, kNoBound);
                continue;
            }
            ++hits;
            EXPECT_EQ(walked.face, linear.face);
            EXPECT_EQ(walked.distance, linear.distance);
            EXPECT_EQ(walked.body, linear.body);
            EXPECT_TRUE(walked.sectionable);
            EXPECT_LE(dot(walked.normal, ray.direction), 0.0);
        }
        EXPECT_GT(hits, static_cast<int>(rays.size() / 4));
    }
}

#ifdef MORVI_TEST_WITH_EMBREE
TEST(SceneRayIntersection, NearestHitsAgreeWithEmbree) {
    const auto triangles = display::test::randomTestTriangles(100000, 3u, 0.4);
    const auto scene = bareScene(meshesOf(triangles));
    const display::test::ReferenceRayScene reference(triangles);
    const auto rays = display::test::randomTestRays(4000, triangles, 9u);
    int disagreements = 0;
    int hits = 0;
    for (const auto& testRay : rays) {
        RayHit hit;
        const bool found = scene->intersectScene(rayOf(testRay), kNoBound, hit, false, false);
        const display::test::ReferenceRayHit expected = reference.nearest(testRay);
        const bool expectedFound = expected.triangle != std::numeric_limits<std::uint32_t>::max();
        if (found != expectedFound) {
            ++disagreements;
            continue;
        }
        if (!found) continue;
        ++hits;
        // Float precision: the same triangle, or another one at the same depth.
        const bool sameTriangle = hit.face->value() == expected.triangle + 1;
        const bool sameDepth = std::abs(hit.distance - expected.t) <= 1e-5 * std::max(1.0, hit.distance);
        if (!sameTriangle && !sameDepth) ++disagreements;
        if (sameTriangle) {
            EXPECT_NEAR(hit.distance, expected.t, 1e-5 * std::max(1.0, hit.distance));
        }
    }
    EXPECT_GT(hits, 1000);
    // Rays grazing an edge may fall on either side in single precision.
    EXPECT_LE(disagreements, 4);
}
#endif

TEST(SceneRayIntersection, SharedEdgeGoesToTheEarlierTriangle) {
    // A unit square split along its diagonal; the ray meets the diagonal.
    const Vec3 a{0, 0, 0}, b{1, 0, 0}, c{1, 1, 0}, d{0, 1, 0};
    const RenderTriangle lower = flatTriangle(a, b, c, 100);
    const RenderTriangle upper = flatTriangle(a, c, d, 200);
    const SceneRay ray = rayOf({0.5, 0.5, 3}, {0, 0, -1});
    for (const bool upperFirst : {false, true}) {
        for (const int padding : {0, 40}) {
            RenderDocumentMesh mesh;
            mesh.triangles = upperFirst ? std::vector{upper, lower} : std::vector{lower, upper};
            // Far-away triangles force the hierarchy walk.
            for (int i = 0; i < padding; ++i) {
                const double x = 10.0 + i;
                mesh.triangles.push_back(flatTriangle({x, 0, 0}, {x + 0.5, 0, 0}, {x, 0.5, 0}, 1000 + i));
            }
            test::closeMeshBounds(mesh);
            const auto scene = bareScene({mesh});
            RayHit hit;
            ASSERT_TRUE(scene->intersectScene(ray, kNoBound, hit, false, false));
            EXPECT_EQ(hit.face->value(), upperFirst ? 200u : 100u) << "padding " << padding;
            EXPECT_EQ(hit.distance, 3.0);
        }
    }
}

TEST(SceneRayIntersection, FanAroundAVertexHasNoCracks) {
    // Rays aimed exactly at the shared vertex and along shared edges of a
    // fan with irrational spokes always hit one of its triangles.
    RenderDocumentMesh mesh;
    const int spokes = 7;
    const Vec3 centre{0.1, 0.3, 0.7};
    std::vector<Vec3> rim;
    for (int i = 0; i < spokes; ++i) {
        const double a = 2 * M_PI * i / spokes;
        rim.push_back(centre + Vec3{std::cos(a), std::sin(a), 0.2 * std::sin(3 * a)});
    }
    for (int i = 0; i < spokes; ++i) mesh.triangles.push_back(flatTriangle(centre, rim[i], rim[(i + 1) % spokes], i + 1));
    test::closeMeshBounds(mesh);
    const auto scene = bareScene({mesh});
    std::mt19937_64 random(4);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int i = 0; i < 500; ++i) {
        // Steep enough that the wavy fan never folds over in the ray's view.
        const Vec3 origin{unit(random), unit(random), 5 + unit(random)};
        const Vec3 spoke = mesh.triangles[i % spokes].positions[1];
        const Vec3 target = i % 2 == 0 ? centre : centre + (spoke - centre) * (0.5 + 0.4 * unit(random));
        RayHit hit;
        EXPECT_TRUE(scene->intersectScene(rayOf(origin, target - origin), kNoBound, hit, false, false)) << i;
    }
}

TEST(SceneRayIntersection, TriangleBoundsAndDegenerateRays) {
    const RenderTriangle triangle = flatTriangle({0, 0, 0}, {2, 0, 0}, {0, 2, 0}, 1);
    const SceneRay down = rayOf({0.5, 0.25, 4}, {0, 0, -1});
    const auto found = intersectTriangle(triangle, down, kNoBound);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->distance, 4.0);
    EXPECT_EQ(found->u, 0.25);
    EXPECT_EQ(found->v, 0.125);
    EXPECT_FALSE(intersectTriangle(triangle, down, 4.0)) << "the bound is exclusive";
    EXPECT_FALSE(intersectTriangle(triangle, rayOf({0.5, 0.25, 5e-8}, {0, 0, -1}), kNoBound)) << "within 1e-7";
    SceneRay zero;
    zero.origin = {0.5, 0.25, 1};
    EXPECT_FALSE(intersectTriangle(triangle, zero, kNoBound));
    const RenderTriangle sliver = flatTriangle({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 2);
    EXPECT_FALSE(intersectTriangle(sliver, rayOf({1, 0, 1}, {0, 0, -1}), kNoBound));
}

TEST(SceneRayIntersection, BoxEntryTable) {
    display::DisplayBvhBox box;
    box.minimum[0] = 0, box.minimum[1] = 0, box.minimum[2] = 0;
    box.maximum[0] = 1, box.maximum[1] = 1, box.maximum[2] = 1;
    struct BoxCase {
        const char* name;
        Vec3 origin;
        Vec3 direction;
        double limit;
        std::optional<double> entry;
    };
    const BoxCase cases[] = {
        {"straight in", {0.5, 0.5, 3}, {0, 0, -1}, kNoBound, 2.0},
        {"lying on the face", {0.5, 1.0, 3}, {0, 0, -1}, kNoBound, 2.0},
        {"beside the face", {0.5, 1.0 + 1e-12, 3}, {0, 0, -1}, kNoBound, std::nullopt},
        {"from inside", {0.5, 0.5, 0.5}, {1, 0, 0}, kNoBound, 0.0},
        {"limit before the box", {0.5, 0.5, 3}, {0, 0, -1}, 2.0, std::nullopt},
        {"pointing away", {0.5, 0.5, 3}, {0, 0, 1}, kNoBound, std::nullopt},
        {"diagonal", {-1, -1, -1}, {1, 1, 1}, kNoBound, std::sqrt(3.0)},
    };
    for (const BoxCase& c : cases) {
        const auto entry = rayBoxEntry(box, rayOf(c.origin, c.direction), c.limit);
        EXPECT_EQ(entry.has_value(), c.entry.has_value()) << c.name;
        if (entry && c.entry) {
            EXPECT_NEAR(*entry, *c.entry, 1e-15) << c.name;
        }
    }
}

RenderPrimitive primitiveOf(int kind, const Vec3& centre, double radius, const Vec3& orientation = {},
                            const Vec3& up = {}) {
    RenderPrimitive p;
    p.kind = kind;
    p.start = p.end = centre;
    p.startRadius = p.endRadius = radius;
    p.orientation = normalized(orientation);
    p.up = normalized(up);
    return p;
}

// Boxes and pyramids against their own triangles, placed by the frame.
RenderDocumentMesh primitiveAsMesh(const RenderPrimitive& p) {
    const PrimitiveAxes axes = primitiveFrame(p);
    const auto world = [&](double x, double y, double z) { return p.start + axes.x * x + axes.y * y + axes.z * z; };
    RenderDocumentMesh mesh;
    if (p.kind == 2) {
        const double h = 0.72 * p.startRadius;
        mesh = boxMesh({-h, -h, -h}, {h, h, h}, 1);
        for (RenderTriangle& t : mesh.triangles) {
            for (Vec3& v : t.positions) v = world(v.x, v.y, v.z);
            t = flatTriangle(t.positions[0], t.positions[1], t.positions[2], 1);
        }
    } else {
        const double r = p.startRadius;
        const double h = 0.76 * r;
        const Vec3 c[5] = {world(-h, -h, -r), world(h, -h, -r), world(h, h, -r), world(-h, h, -r), world(0, 0, r)};
        constexpr int kFaces[6][3] = {{0, 2, 1}, {0, 3, 2}, {0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
        for (const auto& f : kFaces) mesh.triangles.push_back(flatTriangle(c[f[0]], c[f[1]], c[f[2]], 1));
    }
    return mesh;
}

TEST(SceneRayIntersection, BoxesAndPyramidsMatchTheirTriangles) {
    const RenderPrimitive shapes[] = {
        primitiveOf(2, {1, 2, 3}, 1.3, {1, 1, 0}, {0, 0.3, 1}),
        primitiveOf(3, {-1, 0.5, 2}, 0.8, {0, 1, 1}, {1, 0, 0}),
        primitiveOf(2, {0, 0, 0}, 1.0),
    };
    std::mt19937_64 random(8);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (const RenderPrimitive& shape : shapes) {
        const RenderDocumentMesh mesh = primitiveAsMesh(shape);
        int hits = 0;
        for (int i = 0; i < 400; ++i) {
            const Vec3 origin = shape.start + Vec3{unit(random), unit(random), unit(random)} * 4.0;
            const Vec3 target = shape.start + Vec3{unit(random), unit(random), unit(random)} * shape.startRadius;
            const SceneRay ray = rayOf(origin, target - origin);
            const auto found = intersectRenderPrimitive(shape, ray, kNoBound);
            RayHit expected;
            const bool expectedFound = intersectMeshesLinear({mesh}, ray, kNoBound, expected);
            ASSERT_EQ(found.has_value(), expectedFound) << i;
            if (!found) continue;
            ++hits;
            EXPECT_NEAR(found->distance, expected.distance, 1e-12);
            EXPECT_NEAR(dot(found->normal, expected.normal), 1.0, 1e-12);
        }
        EXPECT_GT(hits, 150);
    }
}

TEST(SceneRayIntersection, SpheresFrustaAndTheInsideOfABox) {
    const RenderPrimitive sphere = primitiveOf(0, {1, 1, 1}, 0.5);
    auto hit = intersectRenderPrimitive(sphere, rayOf({1, 1, 5}, {0, 0, -1}), kNoBound);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->distance, 3.5);
    EXPECT_EQ(hit->normal, (Vec3{0, 0, 1}));
    hit = intersectRenderPrimitive(sphere, rayOf({1, 1, 1}, {1, 0, 0}), kNoBound);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->distance, 0.5) << "from inside: the far side";

    // A cone from radius 1 at z = 0 to radius 0.5 at z = 2.
    RenderPrimitive cone = primitiveOf(1, {0, 0, 0}, 1.0);
    cone.end = {0, 0, 2};
    cone.endRadius = 0.5;
    hit = intersectRenderPrimitive(cone, rayOf({5, 0, 1}, {-1, 0, 0}), kNoBound);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 5 - 0.75, 1e-12);
    // The radius shrinks by 0.25 per unit of height: the normal leans up by that.
    EXPECT_NEAR(hit->normal.x, 1 / std::sqrt(1.0625), 1e-12);
    EXPECT_NEAR(hit->normal.z, 0.25 / std::sqrt(1.0625), 1e-12);
    hit = intersectRenderPrimitive(cone, rayOf({0.2, 0, 7}, {0, 0, -1}), kNoBound);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->distance, 5.0) << "the end disc";
    EXPECT_EQ(hit->normal, (Vec3{0, 0, 1}));
    hit = intersectRenderPrimitive(cone, rayOf({0.2, 0, -3}, {0, 0, 1}), kNoBound);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->distance, 3.0) << "the start disc";
    EXPECT_EQ(hit->normal, (Vec3{0, 0, -1}));
    RenderPrimitive flat = cone;
    flat.end = flat.start;
    EXPECT_FALSE(intersectRenderPrimitive(flat, rayOf({0, 0, 5}, {0, 0, -1}), kNoBound));

    const RenderPrimitive box = primitiveOf(2, {0, 0, 0}, 1.0);
    hit = intersectRenderPrimitive(box, rayOf({0.1, 0.2, 0.3}, {0, 1, 0}), kNoBound);
    ASSERT_TRUE(hit);
    EXPECT_NEAR(hit->distance, 0.72 - 0.2, 1e-15);
    EXPECT_EQ(hit->normal, (Vec3{0, -1, 0})) << "the far face, seen from inside";
}

TEST(SceneRayIntersection, PrimitivesInTheSceneWithBandAndIndexLimit) {
    ScenePrimitive ball;
    ball.radius = 1.0;
    ball.orientation = {0, 0, 1};
    ball.material.colour = {0.5, 0.25, 0.0};
    const auto scene = std::make_shared<const RenderScene>(std::vector<ScenePrimitive>{ball}, defaultSpotlights(),
                                                           FloorSettings{false, 0, 0},
                                                           std::vector<RenderDocumentMesh>{}, std::function<bool()>{},
                                                           nullptr, nullptr);
    // At the equator the normal is square to the orientation: full band.
    RayHit hit;
    ASSERT_TRUE(scene->intersectRay(rayOf({5, 0, 0}, {-1, 0, 0}), kNoBound, hit));
    EXPECT_EQ(hit.distance, 4.0);
    EXPECT_TRUE(hit.sectionable);
    EXPECT_FALSE(hit.body.has_value());
    EXPECT_NEAR(hit.material.colour.x, 0.5 * 1.32 + 0.035, 1e-15);
    EXPECT_NEAR(hit.material.colour.z, 0.035, 1e-15);
    // At the pole: no band.
    RayHit pole;
    ASSERT_TRUE(scene->intersectRay(rayOf({0, 0, 5}, {0, 0, -1}), kNoBound, pole));
    EXPECT_EQ(pole.material.colour, ball.material.colour);
    // intersectPrimitive neither bands nor reaches past the model records.
    RayHit plain;
    EXPECT_TRUE(scene->intersectPrimitive(0, rayOf({5, 0, 0}, {-1, 0, 0}), kNoBound, plain));
    EXPECT_EQ(plain.material.colour, ball.material.colour);
    EXPECT_FALSE(scene->intersectPrimitive(1, rayOf({5, 0, 0}, {-1, 0, 0}), kNoBound, plain));

    // The first lamp's head, only with fixtures.
    const Vec3 lamp = scene->spotlights[0].position;
    const SceneRay atLamp = rayOf(lamp + Vec3{0, 0, 3}, {0, 0, -1});
    RayHit none;
    EXPECT_FALSE(scene->intersectRay(atLamp, kNoBound, none));
    EXPECT_EQ(none.distance, kNoBound);
    RayHit fixture;
    ASSERT_TRUE(scene->intersectRayWithFixtures(atLamp, kNoBound, fixture));
    EXPECT_FALSE(fixture.sectionable);
    EXPECT_NEAR(fixture.distance, 3 - 0.13, 1e-12);
}

TEST(SceneRayIntersection, FloorDiscFromAboveBelowAndAtItsRim) {
    const auto scene = makeDocumentScene({boxMesh({-1, -1, 0}, {1, 1, 1}, 1)});
    const WorkspaceFloor& floor = scene->floor;
    ASSERT_TRUE(floor.visible);
    // 2 % of the box's smaller extent below it.
    ASSERT_EQ(floor.height, -0.04);
    const double x = 1.5;
    RayHit above;
    ASSERT_TRUE(scene->intersectScene(rayOf({x, 0, 2}, {0, 0, -1}), kNoBound, above, false, false));
    EXPECT_EQ(above.distance, 2.04);
    EXPECT_EQ(above.normal, (Vec3{0, 0, 1}));
    EXPECT_FALSE(above.sectionable);
    EXPECT_FALSE(above.face.has_value());
    RayHit below;
    ASSERT_TRUE(scene->intersectScene(rayOf({x, 0, -2}, {0, 0, 1}), kNoBound, below, false, false));
    EXPECT_EQ(below.normal, (Vec3{0, 0, -1}));
    RayHit level;
    EXPECT_FALSE(scene->intersectScene(rayOf({x, 0, 1e-9}, {1, 0, 1e-9}), kNoBound, level, false, false));
    // On the rim the fade is complete.
    RayHit rim;
    ASSERT_TRUE(scene->intersectScene(rayOf({floor.radius, 0, 2}, {0, 0, -1}), kNoBound, rim, false, false));
    EXPECT_EQ(rim.material.opacity, 0.0);
    EXPECT_EQ(rim.material.reflectivity, 0.0);
    RayHit outside;
    EXPECT_FALSE(scene->intersectScene(rayOf({floor.radius * 1.01, 0, 2}, {0, 0, -1}), kNoBound, outside, false, false));
    // The box itself stands in front of the floor.
    RayHit box;
    ASSERT_TRUE(scene->intersectScene(rayOf({0.5, 0.5, 3}, {0, 0, -1}), kNoBound, box, false, false));
    EXPECT_EQ(box.distance, 2.0);
    EXPECT_TRUE(box.face.has_value());
}

TEST(SceneRayIntersection, FloorMarkingsOnTheAxes) {
    WorkspaceFloor floor;
    floor.radius = 10;
    const Vec3 footprint{0.01, 0.01, 0};
    // On the X axis (y = 0, also a grid line of every level) away from the
    // lines across it: the grid mark, then red at 0.55 coverage on top.
    const Material onAxis = floorMaterialAt(floor, {0.0503, 0, 0}, 1.0, footprint, 1.0);
    const FloorGridLine line = workspaceFloorGridLine(0.0, 0.01, 1.0);
    ASSERT_GT(line.strength, 0.55);
    EXPECT_NEAR(onAxis.ambient, line.strength, 1e-12);
    const double gridOpacity = (1 - line.strength) * 0.10 + line.strength * 0.62;
    EXPECT_NEAR(onAxis.opacity, 0.45 * gridOpacity + 0.55 * 0.85, 1e-12);
    EXPECT_GT(onAxis.colour.x, onAxis.colour.z);
    const Material plain = floorMaterialAt(floor, {0.0503, 0.0507, 0}, 0.5, footprint, 1.0);
    EXPECT_EQ(plain.ambient, 0.0);
    EXPECT_EQ(plain.colour, floor.material.colour);
    EXPECT_NEAR(plain.opacity, 0.05, 1e-15);
    EXPECT_NEAR(plain.reflectivity, 0.11, 1e-15);
}

TEST(SceneRayIntersection, SectionGhostsWhatIsCutAway) {
    // A box from x = 0 to 1 cut by the plane x = 0.5, normal +x.
    auto cut = std::make_shared<RenderScene>(*bareScene({boxMesh({0, 0, 0}, {1, 1, 1}, 1)}));
    cut->sectionPlane.mode = 1;
    cut->sectionPlane.point = {0.5, 0, 0};
    cut->sectionPlane.normal = {1, 0, 0};
    const SceneRay fromFront = rayOf({5, 0.5, 0.5}, {-1, 0, 0});
    RayHit ghost;
    ASSERT_TRUE(cut->intersectRayClipped(fromFront, kNoBound, ghost, false, std::nullopt, false));
    EXPECT_EQ(ghost.distance, 4.0);
    EXPECT_NEAR(ghost.material.opacity, 0.16, 1e-15);
    cut->sectionPlane.mode = 2;
    RayHit full;
    ASSERT_TRUE(cut->intersectRayClipped(fromFront, kNoBound, full, false, std::nullopt, false));
    EXPECT_EQ(full.material.opacity, 0.0);
    // From behind, the part on the viewer's side goes, unless the side is
    // given as the other one.
    const SceneRay fromBack = rayOf({-5, 0.5, 0.5}, {1, 0, 0});
    RayHit back;
    ASSERT_TRUE(cut->intersectRayClipped(fromBack, kNoBound, back, false, std::nullopt, false));
    EXPECT_EQ(back.material.opacity, 0.0);
    RayHit kept;
    ASSERT_TRUE(cut->intersectRayClipped(fromBack, kNoBound, kept, false, 1.0, false));
    EXPECT_EQ(kept.material.opacity, 1.0);
    // The plane on the face x = 0, looked at from its negative side: dimmed
    // unless it is the sketch plane.
    cut->sectionPlane.point = {0, 0, 0};
    RayHit reverse;
    ASSERT_TRUE(cut->intersectRayClipped(fromBack, kNoBound, reverse, false, std::nullopt, false));
    EXPECT_EQ(reverse.material.opacity, 0.0);
    cut->sectionPlane.sketchPlane = true;
    RayHit sketch;
    ASSERT_TRUE(cut->intersectRayClipped(fromBack, kNoBound, sketch, false, std::nullopt, false));
    EXPECT_EQ(sketch.material.opacity, 1.0);
    // A given side overrides the ray's own; no hit leaves the record alone.
    cut->sectionPlane = SectionPlane{};
    cut->sectionPlane.mode = 1;
    cut->sectionPlane.point = {0.5, 0, 0};
    cut->sectionPlane.normal = {1, 0, 0};
    RayHit flipped;
    ASSERT_TRUE(cut->intersectRayClipped(fromFront, kNoBound, flipped, false, -1.0, false));
    EXPECT_EQ(flipped.material.opacity, 1.0);
    RayHit untouched;
    untouched.distance = 1.0;
    EXPECT_FALSE(cut->intersectRayClipped(rayOf({5, 5, 5}, {1, 0, 0}), kNoBound, untouched, false, std::nullopt, false));
    EXPECT_EQ(untouched.distance, 1.0);
}

TEST(SceneRayIntersection, CapsAreHitOnlyWhenAskedAndBehindEarlierHitsOnTies) {
    auto scene = std::make_shared<RenderScene>(*bareScene({boxMesh({0, 0, 0}, {1, 1, 1}, 1)}));
    // A cap square in the plane z = 1, on top of the box's top face.
    std::vector<RenderTriangle> caps{flatTriangle({0, 0, 1}, {1, 0, 1}, {1, 1, 1}, 0),
                                     flatTriangle({0, 0, 1}, {1, 1, 1}, {0, 1, 1}, 0)};
    for (RenderTriangle& cap : caps) cap.face = FaceId();
    scene->sectionCaps = std::make_shared<const std::vector<RenderTriangle>>(caps);
    const SceneRay down = rayOf({0.3, 0.6, 3}, {0, 0, -1});
    RayHit document;
    ASSERT_TRUE(scene->intersectScene(down, kNoBound, document, false, true));
    EXPECT_FALSE(document.sectionCap) << "the document triangle came first at the same distance";
    // Lifted a little, the cap is nearer.
    for (RenderTriangle& cap : caps) {
        for (Vec3& p : cap.positions) p.z = 1.25;
    }
    scene->sectionCaps = std::make_shared<const std::vector<RenderTriangle>>(caps);
    RayHit cap;
    ASSERT_TRUE(scene->intersectScene(down, kNoBound, cap, false, true));
    EXPECT_TRUE(cap.sectionCap);
    EXPECT_FALSE(cap.sectionable);
    EXPECT_FALSE(cap.face.has_value());
    RayHit noCaps;
    ASSERT_TRUE(scene->intersectScene(down, kNoBound, noCaps, false, false));
    EXPECT_FALSE(noCaps.sectionCap);
}

}  // namespace
}  // namespace morvi::viewport
