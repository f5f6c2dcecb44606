// Building a render scene: triangle references, hierarchies shared or
// rebuilt, cancellation, edge curves, records, the floor disc and the
// conversion of display meshes into display coordinates.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "display/tessellation/display_mesh.h"
#include "geometry/primitives/transform3.h"
#include "geometry/units/display_coordinate_context.h"
#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/floor_grid.h"
#include "viewport/render_document_meshes.h"
#include "viewport/render_scene.h"
#include "viewport/scene_colours.h"
#include "viewport/spotlight_fixture.h"

namespace morvi::viewport {
namespace {

using test::boxMesh;
using test::flatTriangle;

std::shared_ptr<const RenderScene> sceneWith(std::vector<RenderDocumentMesh> meshes, const RenderScene* reuse = nullptr,
                                             const RenderScene* refit = nullptr,
                                             const std::function<bool()>& cancel = {}) {
    return std::make_shared<const RenderScene>(std::vector<ScenePrimitive>{}, defaultSpotlights(),
                                               FloorSettings{true, 1.5, 1.0}, std::move(meshes), cancel, reuse, refit);
}

TEST(RenderSceneConstruction, EmptyDocumentSceneHasLampsAndAHiddenFloorAroundThem) {
    const auto scene = makeDocumentScene({});
    EXPECT_TRUE(scene->documentMeshes->empty());
    ASSERT_EQ(scene->spotlights.size(), 3u);
    EXPECT_EQ(scene->spotlightRecords.size(), 18u);
    EXPECT_EQ(scene->renderPrimitives.size(), 18u);
    EXPECT_EQ(scene->modelPrimitiveCount, 0u);
    EXPECT_TRUE(scene->triangleRefs->empty());
    ASSERT_TRUE(scene->documentBvh);
    EXPECT_TRUE(scene->documentBvh->nodes.empty());
    EXPECT_EQ(scene->bodyBvhs, nullptr);
    EXPECT_GT(scene->revision, scene->geometryRevision);
    // Lights at x -2.2..2.2, y -2..1.5: centre (0, -0.25), 4.4 x 4 (the
    // depth widened to 4), margin 0.15 of each side.
    const WorkspaceFloor& floor = scene->floor;
    EXPECT_FALSE(floor.visible);
    EXPECT_DOUBLE_EQ(floor.centreX, 0.0);
    EXPECT_DOUBLE_EQ(floor.centreY, -0.25);
    EXPECT_NEAR(floor.minimumX, -2.2 - 0.66, 1e-12);
    EXPECT_NEAR(floor.maximumY, 1.75 + 0.6, 1e-12);
    EXPECT_NEAR(floor.radius, std::hypot(4.4, 4.0) / 2 + 0.15 * 4.4, 1e-12);
    EXPECT_EQ(floor.height, 0.0);
    // Every light looks at the origin, in the table's order.
    EXPECT_EQ(scene->spotlights[1].intensity, 14.0);
    for (const Spotlight& light : scene->spotlights) {
        EXPECT_NEAR(dot(light.direction, normalized(-light.position)), 1.0, 1e-15);
        EXPECT_NEAR(light.coneAngleDegrees(), 77.48, 0.01);
    }
}

TEST(RenderSceneConstruction, ReferencesNameEveryTriangleInDocumentOrder) {
    RenderDocumentMesh first = boxMesh({0, 0, 0}, {1, 1, 1}, 1);
    first.triangles.resize(3);
    RenderDocumentMesh empty;
    std::vector<RenderDocumentMesh> meshes{first, empty};
    const auto scene = makeDocumentScene(std::move(meshes));
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{{0, 0}, {0, 1}, {0, 2}};
    EXPECT_EQ(*scene->triangleRefs, expected);
    EXPECT_EQ(scene->documentBvh->primitiveOrder.size(), 3u);
}

TEST(RenderSceneConstruction, ReuseSharesHierarchiesOnlyOverEqualPositions) {
    const std::vector<RenderDocumentMesh> meshes{boxMesh({0, 0, 0}, {1, 1, 1}, 1), boxMesh({2, 0, 0}, {3, 1, 1}, 2)};
    const auto original = sceneWith(meshes);

    std::vector<RenderDocumentMesh> recoloured = meshes;
    for (RenderTriangle& triangle : recoloured[1].triangles) triangle.material.colour = {0, 1, 1};
    const auto shared = sceneWith(recoloured, original.get());
    EXPECT_EQ(shared->documentBvh, original->documentBvh);
    EXPECT_EQ(shared->triangleRefs, original->triangleRefs);
    EXPECT_NE(shared->geometryRevision, original->geometryRevision);

    std::vector<RenderDocumentMesh> moved = meshes;
    moved[1].triangles[5].positions[2].z = std::nextafter(1.0, 2.0);
    const auto rebuilt = sceneWith(moved, original.get());
    EXPECT_NE(rebuilt->documentBvh, original->documentBvh);
    EXPECT_NE(rebuilt->triangleRefs, original->triangleRefs);
}

TEST(RenderSceneConstruction, RefitSourceKeepsBodyHierarchiesAndRefitsBounds) {
    const std::vector<RenderDocumentMesh> meshes{boxMesh({0, 0, 0}, {1, 1, 1}, 1), boxMesh({2, 0, 0}, {3, 1, 1}, 2)};
    const auto first = sceneWith(meshes, nullptr, nullptr);
    EXPECT_EQ(first->bodyBvhs, nullptr);
    const auto withBodies = sceneWith(meshes, nullptr, first.get());
    ASSERT_NE(withBodies->bodyBvhs, nullptr);
    ASSERT_EQ(withBodies->bodyBvhs->size(), 2u);

    // The second body moves up by 5: same counts, so its hierarchy is kept
    // and the composed root grows to the new bounds.
    std::vector<RenderDocumentMesh> moved = meshes;
    moved[1] = boxMesh({2, 0, 5}, {3, 1, 6}, 2);
    const auto refitted = sceneWith(moved, nullptr, withBodies.get());
    EXPECT_EQ(refitted->bodyBvhs, withBodies->bodyBvhs);
    EXPECT_EQ(refitted->documentBvh->nodes[0].maximum[2], 6.0);
    EXPECT_EQ(refitted->documentBvh->primitiveOrder.size(), 24u);

    // A changed triangle count rebuilds the per-body list.
    moved[0].triangles.pop_back();
    const auto rebuilt = sceneWith(moved, nullptr, refitted.get());
    ASSERT_NE(rebuilt->bodyBvhs, nullptr);
    EXPECT_NE(rebuilt->bodyBvhs, refitted->bodyBvhs);
    EXPECT_EQ((*rebuilt->bodyBvhs)[0].primitiveOrder.size(), 11u);
}

TEST(RenderSceneConstruction, CancellationIsAskedAtTheFirstTriangle) {
    int asked = 0;
    const auto cancelAtOnce = [&] {
        ++asked;
        return true;
    };
    std::vector<RenderDocumentMesh> meshes{RenderDocumentMesh{}, boxMesh({0, 0, 0}, {1, 1, 1}, 1)};
    try {
        (void)sceneWith(meshes, nullptr, nullptr, cancelAtOnce);
        FAIL() << "cancellation ignored";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(std::string(error.what()), "Display BVH construction was cancelled");
    }
    EXPECT_EQ(asked, 1);

    // Two meshes of 12 triangles: asked once per mesh when it never cancels.
    asked = 0;
    const auto neverCancel = [&] {
        ++asked;
        return false;
    };
    (void)sceneWith({boxMesh({0, 0, 0}, {1, 1, 1}, 1), boxMesh({2, 0, 0}, {3, 1, 1}, 2)}, nullptr, nullptr,
                    neverCancel);
    EXPECT_GE(asked, 2);
}

TEST(RenderSceneConstruction, EdgeSegmentsBecomeOneCurvePerEdgeAcrossMeshes) {
    RenderDocumentMesh a;
    RenderDocumentMesh b;
    const EdgeId shared(5, 1);
    RenderEdgeSegment first{{0, 0, 0}, {3, 4, 0}, BodyId(3, 1), shared, geometry::CurveId(9, 1),
                            geometry::StableId<geometry::VertexIdTag>(4, 1), std::nullopt, 0.0, 0.5};
    RenderEdgeSegment other{{0, 0, 0}, {0, 0, 2}, BodyId(3, 1), EdgeId(5, 2), geometry::CurveId(9, 2),
                            std::nullopt, std::nullopt, 0.0, 1.0};
    RenderEdgeSegment second{{3, 4, 0}, {3, 4, 1}, BodyId(3, 2), shared, geometry::CurveId(9, 1), std::nullopt,
                             geometry::StableId<geometry::VertexIdTag>(4, 2), 0.5, 1.0};
    a.edges = {first, other};
    b.edges = {second};
    const auto scene = makeDocumentScene({a, b});
    ASSERT_EQ(scene->curves->size(), 2u);
    const RenderCurve& curve = scene->curves->front();
    EXPECT_EQ(curve.identity.kind, 0);
    EXPECT_EQ(curve.identity.sourceId, SceneId(5, 1));
    ASSERT_EQ(curve.samples.size(), 3u);
    EXPECT_EQ(curve.samples[2].point, (Vec3{3, 4, 1}));
    EXPECT_EQ(curve.samples[1].arcLength, 5.0);
    EXPECT_EQ(curve.samples[2].arcLength, 6.0);
    EXPECT_EQ(curve.samples[2].parameter, 1.0);
    EXPECT_EQ(curve.width, 1.15);
    EXPECT_TRUE(curve.identity.identities[3].present);
    EXPECT_EQ(curve.identity.identities[3].id, SceneId(4, 1));
    EXPECT_TRUE(curve.identity.identities[4].present);
    EXPECT_EQ(curve.identity.identities[4].id, SceneId(4, 2));
    EXPECT_FALSE(scene->curves->back().identity.identities[3].present);
}

TEST(RenderSceneConstruction, PrimitivesComeFirstThenSixLampPartsPerLight) {
    ScenePrimitive ball;
    ball.radius = 1.0;
    ScenePrimitive cube;
    cube.shape = 1;
    cube.centre = {4, 0, 0};
    cube.radius = 0.5;
    const RenderScene scene({ball, cube}, defaultSpotlights(), FloorSettings{true, 1.5, 1.0}, {}, {}, nullptr,
                            nullptr);
    EXPECT_EQ(scene.modelPrimitiveCount, 2u);
    ASSERT_EQ(scene.renderPrimitives.size(), 2u + 18u);
    EXPECT_EQ(scene.renderPrimitives[1].kind, 2);
    EXPECT_EQ(scene.renderPrimitives[2].kind, 1) << "the first lamp's stand";
    EXPECT_EQ(scene.renderPrimitives[3].kind, 0) << "the first lamp's head";
    EXPECT_TRUE(scene.floor.visible);
}

TEST(SpotlightFixture, PartsFollowTheLampAndItsLens) {
    Spotlight light = defaultSpotlights()[0];
    light.position = {1, 2, 3};
    light.direction = {0, 0, -2};
    light.size = 2.0;
    const auto parts = spotlightRenderPrimitives(light);
    EXPECT_EQ(parts[0].start, (Vec3{1, 2, 3 - 1.24}));
    EXPECT_EQ(parts[0].startRadius, 0.104);
    EXPECT_EQ(parts[5].end, (Vec3{1, 2, 3 - 0.796}));
    EXPECT_EQ(parts[5].material.emission, light.colour * 1.15);
    EXPECT_EQ(parts[5].material.colour, light.colour * 0.72);
    light.enabled = false;
    const auto dark = spotlightRenderPrimitives(light);
    EXPECT_EQ(dark[5].material.emission, (Vec3{}));
    const auto handles = spotlightHandlePoints(light);
    EXPECT_EQ(handles[0], (Vec3{1, 2, 3 - 1.24}));
    EXPECT_EQ(handles[2], (Vec3{1, 2, 3 - 0.8}));
}

struct FloorCase {
    const char* name;
    double glass;
    double margin;
    double expectedReflectivity;
    double expectedOpacity;
    double expectedMinimumX;
};

TEST(WorkspaceFloorLayout, UnitSphereAndItsSettings) {
    const FloorCase cases[] = {
        {"document floor", 1.0, 1.5, 0.22, 0.10, -1.3},
        {"half glass", 0.5, 1.5, 0.11, 0.05, -1.3},
        {"glass above one", 7.0, 1.5, 0.22, 0.10, -1.3},
        {"negative glass", -1.0, 1.5, 0.0, 0.0, -1.3},
        {"margin clamped", 1.0, 20.0, 0.22, 0.10, -3.0},
    };
    for (const FloorCase& c : cases) {
        ScenePrimitive ball;
        ball.radius = 1.0;
        const RenderScene scene({ball}, {}, FloorSettings{true, c.margin, c.glass}, {}, {}, nullptr, nullptr);
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(scene.floor.visible);
        EXPECT_NEAR(scene.floor.material.reflectivity, c.expectedReflectivity, 1e-15);
        EXPECT_NEAR(scene.floor.material.opacity, c.expectedOpacity, 1e-15);
        EXPECT_NEAR(scene.floor.minimumX, c.expectedMinimumX, 1e-15);
        EXPECT_NEAR(scene.floor.maximumY, -c.expectedMinimumX, 1e-15);
        EXPECT_EQ(scene.floor.height, -1.04);
        const double m = std::min(c.margin * 0.1, 1.0);
        EXPECT_NEAR(scene.floor.radius, std::hypot(2.0, 2.0) / 2 + 2 * m, 1e-15);
        EXPECT_NEAR(scene.floor.fadeWidth, scene.floor.radius / 2, 1e-15);
    }
}

TEST(WorkspaceFloorLayout, ContentAboveTheFloorLeavesItAtZeroAndDisabledHidesIt) {
    const auto lifted = makeDocumentScene({boxMesh({0, 0, 1.5}, {2, 1, 3}, 1)});
    EXPECT_TRUE(lifted->floor.visible);
    EXPECT_EQ(lifted->floor.height, 0.0);
    EXPECT_EQ(lifted->floor.centreX, 1.0);
    const RenderScene off({}, {}, FloorSettings{false, 1.5, 1.0}, {boxMesh({0, 0, 0}, {1, 1, 1}, 1)}, {}, nullptr,
                          nullptr);
    EXPECT_FALSE(off.floor.visible);
    EXPECT_EQ(off.floor.radius, 0.0);
}

TEST(FloorGrid, StrokeCoverageAndGridLevels) {
    EXPECT_EQ(screenStrokeCoverage(0.0, 0.01, 1.0), 1.0);
    EXPECT_EQ(screenStrokeCoverage(0.01, 0.01, 1.0), 0.0);
    EXPECT_EQ(screenStrokeCoverage(0.005, 0.01, 1.0), 0.5);
    // Without a footprint the default width of 0.018 applies.
    EXPECT_EQ(screenStrokeCoverage(0.018, 0.0, 1.0), 0.0);
    // Pixel 0.001: spacing0 0.008, finest 10^-3; 0.01 is 0.097 decades above
    // the minimum spacing and 0.1 is 1.097: on x = 0.1 every level covers,
    // and the level 1 (0.1) line is major with weight 0.35 + 0.65 x 0.097.
    const double decades = std::log10(0.1 / 0.008) - 1.0;
    const FloorGridLine onMajor = workspaceFloorGridLine(0.1, 0.001, 1.0);
    EXPECT_NEAR(onMajor.strength, 0.35 + 0.65 * decades, 1e-12);
    EXPECT_NEAR(onMajor.major, decades, 1e-12);
    const FloorGridLine onMinor = workspaceFloorGridLine(0.01, 0.001, 1.0);
    EXPECT_NEAR(onMinor.strength, 0.35 * std::log10(0.01 / 0.008), 1e-12);
    EXPECT_EQ(onMinor.major, 0.0);
    const FloorGridLine between = workspaceFloorGridLine(0.005, 0.001, 1.0);
    EXPECT_EQ(between.strength, 0.0);
    EXPECT_EQ(between.major, 0.0);
}

TEST(SceneColourTables, SeededMixAndNamedColours) {
    // SplitMix64 of seed 0 is 0xE220A8397B1DCDAF: index 7, then 2 and 5.
    const auto mixed = spotlightColourByName("", 0);
    EXPECT_EQ(mixed[0], spotlightColour("green"));
    EXPECT_EQ(mixed[1], spotlightColour("neutral_white"));
    EXPECT_EQ(mixed[2], spotlightColour("violet"));
    const auto named = spotlightColourByName("blue", 99);
    EXPECT_EQ(named[0], (Vec3{0.42, 0.66, 1.0}));
    EXPECT_EQ(named[2], named[0]);
    EXPECT_EQ(spotlightColour("purple"), (Vec3{1.0, 0.72, 0.42}));
    EXPECT_EQ(backgroundColour("Black"), (Vec3{}));
    EXPECT_NEAR(backgroundColour("navy").z, std::pow(44.0 / 255.0, 2.2), 1e-15);
}

// Display meshes in millimetres become display units through the context's
// scale and rotation; bounds cover triangles and edges.
TEST(RenderDocumentMeshes, ScaleAndTurnIntoDisplayCoordinates) {
    display::DisplayMesh mesh;
    mesh.body = BodyId(3, 4);
    mesh.vertices = {{{1000, 0, 0}, {0, 0, 2}}, {{0, 2000, 0}, {0, 0, 1}}, {{0, 0, 500}, {1, 0, 0}}};
    mesh.triangles = {{0, 1, 2, 0, FaceId(7, 1)}};
    const display::DisplayEdgeSegment edge{{0, 0, -3000}, {1000, 0, 0}, EdgeId(5, 1), geometry::CurveId(9, 1),
                                           geometry::StableId<geometry::VertexIdTag>(4, 1), {}, 0.0, 1.0};
    mesh.edgeSegments = {edge};
    // A quarter turn about z: (x, y, z) -> (-y, x, z).
    const auto turn = geometry::Transform3::fromMatrix({0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    const geometry::DocumentDisplayCoordinateContext context(turn, 1000.0);
    Material material;
    material.colour = {0, 0, 1};
    const auto meshes = renderDocumentMeshes({mesh}, context, material);
    ASSERT_EQ(meshes.size(), 1u);
    const RenderDocumentMesh& out = meshes[0];
    ASSERT_EQ(out.triangles.size(), 1u);
    EXPECT_EQ(out.triangles[0].positions[0], (Vec3{0, 1, 0}));
    EXPECT_EQ(out.triangles[0].positions[1], (Vec3{-2, 0, 0}));
    EXPECT_EQ(out.triangles[0].normals[2], (Vec3{0, 1, 0}));
    EXPECT_EQ(out.triangles[0].normals[0], (Vec3{0, 0, 1}));
    EXPECT_EQ(out.triangles[0].face, FaceId(7, 1));
    EXPECT_EQ(out.triangles[0].body, BodyId(3, 4));
    EXPECT_EQ(out.triangles[0].material.colour, (Vec3{0, 0, 1}));
    EXPECT_EQ(out.minimum, (Vec3{-2, 0, -3}));
    EXPECT_EQ(out.maximum, (Vec3{0, 1, 0.5}));
    ASSERT_EQ(out.edges.size(), 1u);
    EXPECT_TRUE(out.edges[0].startVertex.has_value());
    EXPECT_FALSE(out.edges[0].endVertex.has_value());
}

TEST(RenderDocumentMeshes, NonFiniteCoordinatesAndZeroNormalsAreRefused) {
    display::DisplayMesh mesh;
    mesh.vertices = {{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}, {{0, 1, 0}, {0, 0, 1}}};
    mesh.triangles = {{0, 1, 2, 0, FaceId(7, 1)}};
    const geometry::DocumentDisplayCoordinateContext context;
    // Point3 refuses infinities itself, so the overflow comes from the scale.
    const geometry::DocumentDisplayCoordinateContext tiny(geometry::Transform3::identity(), 1e-300);
    display::DisplayMesh huge = mesh;
    huge.vertices[1].position = geometry::Point3(1e300, 0, 0);
    try {
        (void)renderDocumentMeshes({huge}, tiny, Material{});
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "Geometry coordinates must be finite");
    }
    display::DisplayMesh flat = mesh;
    flat.vertices[2].normal = geometry::Vector3(0, 0, 0);
    try {
        (void)renderDocumentMeshes({flat}, context, Material{});
        FAIL();
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(std::string(error.what()), "Direction must have non-zero magnitude");
    }
}

}  // namespace
}  // namespace morvi::viewport
