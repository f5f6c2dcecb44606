// Picking under the pointer: pixel rays against the camera's own
// projection, faces against a test of every triangle, edge tolerance, ghost
// and section rules, hover cache, vertices, lamps and primitives.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "tests/display/support/bvh_ray_fixtures.h"
#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/camera.h"
#include "viewport/camera_projection.h"
#include "viewport/render_scene.h"
#include "viewport/scene_ray_intersection.h"
#include "viewport/viewport_picking.h"

namespace morvi::viewport {
namespace {

using test::boxMesh;

Camera lookingFrom(const Vec3& eye, const Vec3& direction, double distance = 8.0, double fov = 45.0) {
    Camera camera;
    camera.distance = distance;
    camera.fieldOfViewDegrees = fov;
    camera.lookFrom(eye, direction, {0, 1, 0});
    return camera;
}

std::shared_ptr<const RenderScene> sceneOf(std::vector<RenderDocumentMesh> meshes) {
    return std::make_shared<const RenderScene>(std::vector<ScenePrimitive>{}, defaultSpotlights(),
                                               FloorSettings{false, 0, 0}, std::move(meshes), std::function<bool()>{},
                                               nullptr, nullptr);
}

// The pixel whose centre the camera's projection puts a point on.
std::pair<double, double> projectedPixel(const Camera& camera, const Vec3& point, int width, int height) {
    const ProjectedPoint p = camera.project(point, static_cast<double>(width) / height, camera.effectiveDistance(), 0.0);
    EXPECT_TRUE(p.valid);
    return {(p.x * 0.5 + 0.5) * width - 0.5, (0.5 - p.y * 0.5) * height - 0.5};
}

TEST(ViewportPicking, PixelCoordinatesOfTheCorner) {
    Camera camera;
    const ViewCoordinates corner = pixelViewCoordinates(camera, {0, 0}, 100, 50);
    const double t = std::tan(22.5 * M_PI / 180);
    EXPECT_NEAR(corner.x, -1.98 * t, 1e-15);
    EXPECT_NEAR(corner.y, 0.98 * t, 1e-15);
    const ViewCoordinates tiny = pixelViewCoordinates(camera, {0, 0}, 0, -3);
    EXPECT_EQ(tiny.x, 0.0) << "sizes below 2 count as 1";
}

TEST(ViewportPicking, PixelRaysPassThroughWhatProjectsOntoThePixel) {
    std::mt19937_64 random(6);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    for (const double fov : {45.0, 20.0, 0.0}) {
        const Camera camera = lookingFrom({3, -4, 2}, {-0.5, 1, -0.3}, 6.0, fov);
        const int width = 640;
        const int height = 360;
        for (int i = 0; i < 200; ++i) {
            const ViewportPixel pixel{static_cast<std::int32_t>(unit(random) * width),
                                      static_cast<std::int32_t>(unit(random) * height)};
            const SceneRay ray = rayThroughPixel(camera, pixel, width, height);
            EXPECT_NEAR(ray.direction.length(), 1.0, 1e-15);
            const Vec3 point = ray.origin + ray.direction * (2 + 10 * unit(random));
            const auto [px, py] = projectedPixel(camera, point, width, height);
            EXPECT_NEAR(px, pixel.x, 1e-9) << fov;
            EXPECT_NEAR(py, pixel.y, 1e-9) << fov;
        }
        if (fov == 0.0) {
            Vec3 forward, right, up;
            cameraBasis(camera, forward, right, up);
            const SceneRay centre = rayThroughPixel(camera, {0, 0}, 1, 1);
            EXPECT_EQ(centre.direction, forward);
            EXPECT_NEAR((centre.origin - (camera.target - forward * (6.0 + 800.0))).length(), 0.0, 1e-12);
        }
    }
}

TEST(ViewportPicking, FacesUnderPixelsAreTheNearestOfEveryTriangle) {
    const auto triangles = display::test::randomTestTriangles(3000, 21u, 1.0);
    RenderDocumentMesh mesh;
    mesh.body = BodyId(3, 1);
    for (std::size_t i = 0; i < triangles.size(); ++i) {
        const auto& t = triangles[i];
        mesh.triangles.push_back(test::flatTriangle({t.v[0][0], t.v[0][1], t.v[0][2]},
                                                    {t.v[1][0], t.v[1][1], t.v[1][2]},
                                                    {t.v[2][0], t.v[2][1], t.v[2][2]}, i + 1));
    }
    test::closeMeshBounds(mesh);
    const auto scene = sceneOf({mesh});
    const Camera camera = lookingFrom({5, 5, 25}, {0, 0.1, -1}, 20.0);
    int picked = 0;
    for (std::int32_t y = 0; y < 60; y += 3) {
        for (std::int32_t x = 0; x < 80; x += 3) {
            const ScenePick pick = pickSurfaceAtPixel(*scene, camera, {x, y}, 80, 60, 7, false);
            const SceneRay ray = rayThroughPixel(camera, {x, y}, 80, 60);
            const display::test::TestHit expected = display::test::bruteForceTestHit(
                triangles, {{ray.origin.x, ray.origin.y, ray.origin.z}, {ray.direction.x, ray.direction.y, ray.direction.z}});
            if (expected.triangle == std::numeric_limits<std::uint32_t>::max()) {
                EXPECT_EQ(pick.target.kind, 0);
                continue;
            }
            ASSERT_EQ(pick.target.kind, 2);
            ++picked;
            EXPECT_NEAR(pick.distance, expected.t, 1e-9);
            if (pick.target.face.value() != expected.triangle + 1) {
                // Only a tie between two triangles at the same depth may differ.
                RayHit other;
                EXPECT_TRUE(intersectMeshesLinear({mesh}, ray, expected.t + 1e-9, other));
            }
        }
    }
    EXPECT_GT(picked, 100);
}

// A unit box seen from above, with its four top edges as segments.
RenderDocumentMesh boxWithTopEdges(double opacity = 1.0) {
    RenderDocumentMesh box = boxMesh({0, 0, 0}, {1, 1, 1}, 1);
    for (RenderTriangle& t : box.triangles) t.material.opacity = opacity;
    const Vec3 corners[4] = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        box.edges.push_back({corners[i], corners[(i + 1) % 4], box.body, EdgeId(5, i + 1), geometry::CurveId(9, 1),
                             geometry::StableId<geometry::VertexIdTag>(4, i + 1),
                             geometry::StableId<geometry::VertexIdTag>(4, (i + 1) % 4 + 1), 0.0, 1.0});
    }
    return box;
}

ViewportPixel pixelOf(const Camera& camera, const Vec3& point, int width, int height) {
    const auto [x, y] = projectedPixel(camera, point, width, height);
    return {static_cast<std::int32_t>(std::lround(x)), static_cast<std::int32_t>(std::lround(y))};
}

TEST(ViewportPicking, EdgesWithinSevenPixelsWinOverTheirFace) {
    const auto scene = sceneOf({boxWithTopEdges()});
    const Camera camera = lookingFrom({0.5, 0.5, 6}, {0, 0, -1}, 5.0);
    const int width = 400;
    const int height = 400;
    // One pixel spans 2 tan(22.5) 5 / 400 = 0.0104 at the top face.
    const ScenePick centre = pickSurfaceAtPixel(*scene, camera, pixelOf(camera, {0.5, 0.5, 1}, width, height), width,
                                                height, 7, false);
    EXPECT_EQ(centre.target.kind, 2);
    const SceneRay centreRay = rayThroughPixel(camera, pixelOf(camera, {0.5, 0.5, 1}, width, height), width, height);
    EXPECT_NEAR(centre.distance, 5.0 / -centreRay.direction.z, 1e-12);
    const ScenePick nearEdge = pickSurfaceAtPixel(*scene, camera, pixelOf(camera, {0.5, 0.95, 1}, width, height),
                                                  width, height, 7, false);
    EXPECT_EQ(nearEdge.target.kind, 3);
    EXPECT_EQ(nearEdge.target.edge, EdgeId(5, 3));
    EXPECT_EQ(nearEdge.target.face, FaceId());
    const ScenePick farFromEdge = pickSurfaceAtPixel(*scene, camera, pixelOf(camera, {0.5, 0.9, 1}, width, height),
                                                     width, height, 7, false);
    EXPECT_EQ(farFromEdge.target.kind, 2);
    // An edge under the face counts while it lies within two pick radii
    // (2 x 7 x 0.0104) behind it.
    for (const auto& [depthBelow, expectedKind] : {std::pair{0.1, 3}, std::pair{0.3, 2}}) {
        RenderDocumentMesh box = boxWithTopEdges();
        box.edges.push_back({{0.2, 0.5, 1 - depthBelow}, {0.8, 0.5, 1 - depthBelow}, box.body, EdgeId(5, 9),
                             geometry::CurveId(9, 2), std::nullopt, std::nullopt, 0.0, 1.0});
        const ScenePick pick = pickSurfaceAtPixel(*sceneOf({box}), camera, pixelOf(camera, {0.5, 0.5, 1}, width, height),
                                                  width, height, 7, false);
        EXPECT_EQ(pick.target.kind, expectedKind) << depthBelow;
    }
    for (const double bad : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(pickSurfaceAtPixel(*scene, camera, {200, 200}, width, height, bad, false).target.kind, 0);
    }
}

TEST(ViewportPicking, GhostedBodiesOnlyWhenTransparencyIsAllowed) {
    const auto scene = sceneOf({boxWithTopEdges(0.02)});
    const Camera camera = lookingFrom({0.5, 0.5, 6}, {0, 0, -1}, 5.0);
    EXPECT_EQ(pickSurfaceAtPixel(*scene, camera, {200, 200}, 400, 400, 7, false).target.kind, 0);
    EXPECT_EQ(pickSurfaceAtPixel(*scene, camera, {200, 200}, 400, 400, 7, true).target.kind, 2);
}

TEST(ViewportPicking, FullSectionPicksWhatIsVisibleThroughTheCut) {
    // A tube cut lengthwise by the plane x = 0, seen from +x: the near half
    // is cut away, so through the bore the far inner wall shows.
    const RenderDocumentMesh tube = test::tubeMesh(2.0, 1.0, -3, 3, 32, 1);
    SectionPlane plane;
    plane.mode = 2;
    plane.point = {0, 0, 0};
    plane.normal = {1, 0, 0};
    const auto cut = sceneOf({tube})->withSectionPlane(plane);
    ASSERT_FALSE(cut->sectionCaps->empty());
    SceneRay bore;
    bore.origin = {10, 0, 0.3};
    bore.direction = {-1, 0, 0};
    const SurfaceHit wall = cut->surfaceHit(bore, false);
    // The bore's far side has a corner of the 32-gon at x = -1.
    EXPECT_NEAR(wall.distance, 11.0, 1e-9) << "the far inner wall, not the near outer one";
    EXPECT_EQ(wall.body, BodyId(3, 1));
    // Inner wall triangles are the third and fourth of each side's eight.
    EXPECT_TRUE((wall.face.value() - 1) % 8 == 2 || (wall.face.value() - 1) % 8 == 3);
    // Through the cut wall itself the cap is in front: nothing to pick.
    SceneRay throughWall = bore;
    throughWall.origin.y = 1.5;
    EXPECT_EQ(cut->surfaceHit(throughWall, false).distance, std::numeric_limits<double>::infinity());
    // Edges of the cut-away half are not picked either.
    RenderDocumentMesh withEdge = tube;
    withEdge.edges.push_back({{1.5, 0, -3}, {1.5, 0, 3}, tube.body, EdgeId(5, 9), geometry::CurveId(9, 1),
                              std::nullopt, std::nullopt, 0.0, 1.0});
    const auto cutWithEdge = sceneOf({withEdge})->withSectionPlane(plane);
    SceneRay atEdge = bore;
    atEdge.origin = {10, 0, 0.3};
    EXPECT_EQ(cutWithEdge->nearestEdgeAlongRay(atEdge, 0.1).edge, EdgeId());
    EXPECT_EQ(sceneOf({withEdge})->nearestEdgeAlongRay(atEdge, 0.1).edge, EdgeId(5, 9));
}

TEST(ViewportPicking, HoverCacheFollowsSceneAndCamera) {
    const auto scene = sceneOf({boxWithTopEdges()});
    const Camera camera = lookingFrom({0.5, 0.5, 6}, {0, 0, -1}, 5.0);
    const ScenePick first = pickSurfaceAtPixel(*scene, camera, {200, 200}, 400, 400, 7, false);
    ASSERT_EQ(first.target.kind, 2);
    const HoverPickKey key{scene->revision, camera, 400, 400};
    Camera moved = camera;
    moved.target.x += 5;
    EXPECT_EQ(refreshHoverPick({}, key, *scene, moved, ViewportPixel{200, 200}, 400, 400).target.kind, 0);
    ScenePick stale = first;
    stale.distance = 123;
    EXPECT_EQ(refreshHoverPick(stale, key, *scene, camera, ViewportPixel{0, 0}, 400, 400).distance, 123);
    EXPECT_EQ(refreshHoverPick(stale, key, *scene, moved, ViewportPixel{200, 200}, 400, 400).target.kind, 0)
        << "the box is out of view after the move";
    EXPECT_EQ(refreshHoverPick(stale, key, *scene, moved, std::nullopt, 400, 400).target.kind, 0);
    const auto republished = scene->withViewMode(0);
    EXPECT_EQ(refreshHoverPick(stale, key, *republished, camera, ViewportPixel{200, 200}, 400, 400).distance,
              first.distance);
}

TEST(ViewportPicking, EdgeEndVerticesNearThePointer) {
    const auto scene = sceneOf({boxWithTopEdges()});
    const Camera camera = lookingFrom({0.5, 0.5, 6}, {0, 0, -1}, 5.0);
    const SceneEntityTarget edge{3, BodyId(3, 1), FaceId(), EdgeId(5, 1)};
    const VertexPick nearStart = edgeVertexAtPixel(*scene, camera, pixelOf(camera, {0.02, 0.03, 1}, 400, 400), 400,
                                                   400, edge);
    EXPECT_TRUE(nearStart.found);
    EXPECT_EQ(nearStart.vertex, (geometry::StableId<geometry::VertexIdTag>(4, 1)));
    const VertexPick nearEnd = edgeVertexAtPixel(*scene, camera, pixelOf(camera, {0.97, 0.0, 1}, 400, 400), 400, 400,
                                                 edge);
    EXPECT_EQ(nearEnd.vertex, (geometry::StableId<geometry::VertexIdTag>(4, 2)));
    EXPECT_FALSE(edgeVertexAtPixel(*scene, camera, pixelOf(camera, {0.5, 0.0, 1}, 400, 400), 400, 400, edge).found);
    const SceneEntityTarget face{2, BodyId(3, 1), FaceId(7, 1), EdgeId()};
    EXPECT_FALSE(edgeVertexAtPixel(*scene, camera, pixelOf(camera, {0.02, 0.03, 1}, 400, 400), 400, 400, face).found);
    RenderDocumentMesh bare = boxWithTopEdges();
    for (auto& segment : bare.edges) segment.startVertex = segment.endVertex = std::nullopt;
    EXPECT_FALSE(edgeVertexAtPixel(*sceneOf({bare}), camera, pixelOf(camera, {0.02, 0.03, 1}, 400, 400), 400, 400,
                                   edge)
                     .found);
}

TEST(ViewportPicking, LampsHiddenBehindABodyAndPrimitivesByOpacity) {
    const auto lit = sceneOf({});
    const Spotlight& lamp = lit->spotlights[0];
    SceneRay atHead;
    atHead.origin = lamp.position + Vec3{0, 0, 5};
    atHead.direction = {0, 0, -1};
    const SpotlightPick head = pickSpotlightHandle(*lit, atHead, true);
    EXPECT_EQ(head.part, 2);
    EXPECT_EQ(head.index, 0u);
    EXPECT_NEAR(head.distance, 5 - 0.19, 1e-12);
    EXPECT_EQ(pickSpotlightHandle(*lit, atHead, false).part, 0);
    SceneRay atMast;
    atMast.origin = lamp.position + Vec3{5, 0, -0.3};
    atMast.direction = {-1, 0, 0};
    EXPECT_EQ(pickSpotlightHandle(*lit, atMast, true).part, 1);

    // A slab between the pointer and the lamp hides it.
    const Vec3 p = lamp.position;
    const auto shaded = sceneOf({boxMesh({p.x - 1, p.y - 1, p.z + 1}, {p.x + 1, p.y + 1, p.z + 2}, 2)});
    EXPECT_EQ(pickSpotlightHandle(*shaded, atHead, true).part, 0);
    EXPECT_EQ(pickSpotlight(*shaded, atHead, true, false).part, 0);
    const SpotlightPick seenThrough = pickSpotlight(*shaded, atHead, true, true);
    EXPECT_EQ(seenThrough.part, 2);
    EXPECT_NEAR(seenThrough.distance, 5 - 0.24, 1e-12);

    const auto prototypes = lit->withDiagnosticPrototypes(true)->withPrimitiveOpacities({1.0, 0.16, 1.0});
    SceneRay atPyramid;
    atPyramid.origin = {0.95, -0.55, 5};
    atPyramid.direction = {0, 0, -1};
    EXPECT_EQ(pickPrimitive(*prototypes, atPyramid, false).distance, std::numeric_limits<double>::infinity());
    const PrimitivePick pyramid = pickPrimitive(*prototypes, atPyramid, true);
    EXPECT_EQ(pyramid.index, 1u);
    EXPECT_NEAR(pyramid.distance, 5 - (-0.15 + 0.85), 1e-12) << "the apex";
}

}  // namespace
}  // namespace morvi::viewport
