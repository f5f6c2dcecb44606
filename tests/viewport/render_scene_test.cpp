// The render scene's records: defaults, equality, sharing on copy, the
// hidden-body search and the process-wide revision counter.

#include "viewport/render_scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace morvi::viewport {
namespace {

TEST(RenderSceneTest, RevisionsAreUniqueAcrossThreadsAndIncreasePerThread) {
    const auto first = makeDocumentScene({});
    constexpr int kThreads = 4;
    constexpr int kPerThread = 500;
    std::vector<std::vector<std::uint64_t>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kPerThread; ++i) {
                const std::uint64_t revision = i % 2 == 0 ? nextSceneRevision() : makeDocumentScene({})->revision;
                EXPECT_TRUE(seen[t].empty() || revision > seen[t].back());
                seen[t].push_back(revision);
            }
        });
    }
    for (auto& thread : threads) thread.join();
    std::vector<std::uint64_t> all;
    for (const auto& list : seen) all.insert(all.end(), list.begin(), list.end());
    std::sort(all.begin(), all.end());
    EXPECT_EQ(std::adjacent_find(all.begin(), all.end()), all.end()) << "no two scenes share a revision";
    EXPECT_GT(all.front(), first->revision);
    EXPECT_NE(first->geometryRevision, first->revision);
    EXPECT_NE(first->geometryRevision, 0u);
}

TEST(RenderSceneTest, DocumentSceneStartsWithItsMeshesAndTheDocumentFloor) {
    RenderDocumentMesh mesh;
    mesh.body = BodyId(1, 7);
    const auto scene = makeDocumentScene({mesh});
    ASSERT_EQ(scene->documentMeshes->size(), 1u);
    EXPECT_EQ(scene->documentMeshes, scene->sourceMeshes);
    EXPECT_EQ(scene->documentMeshes->front().body, BodyId(1, 7));
    EXPECT_TRUE(scene->floorSettings.enabled);
    EXPECT_EQ(scene->floorSettings.margin, 1.5);
    EXPECT_EQ(scene->floorSettings.glass, 1.0);
    EXPECT_EQ(scene->viewMode, 1);
    EXPECT_TRUE(scene->curves && scene->curves->empty());
    EXPECT_TRUE(scene->sectionCaps && scene->sectionCaps->empty());
    EXPECT_EQ(scene->sectionCapBvh, nullptr);
    EXPECT_EQ(scene->referenceLength, 1.0);
}

TEST(RenderSceneTest, CopySharesTheListsButOwnsItsRecords) {
    RenderScene scene;
    Spotlight light;
    light.intensity = 2.0;
    scene.spotlights.push_back(light);
    scene.revision = 41;
    const RenderScene copy(scene);
    EXPECT_EQ(copy.documentMeshes, scene.documentMeshes);
    EXPECT_EQ(copy.curves, scene.curves);
    EXPECT_EQ(copy.hiddenBodies, scene.hiddenBodies);
    EXPECT_EQ(copy.triangleRefs, scene.triangleRefs);
    ASSERT_EQ(copy.spotlights.size(), 1u);
    EXPECT_EQ(copy.spotlights, scene.spotlights);
    EXPECT_NE(copy.spotlights.data(), scene.spotlights.data());
    EXPECT_EQ(copy.revision, 41u) << "a publisher, not the copy, sets the fresh revision";
}

TEST(RenderSceneTest, HiddenBodySearchFindsTheEndsAndNotTheGaps) {
    RenderScene scene;
    // Ordered by the first word, then the second, both unsigned.
    scene.hiddenBodies = std::make_shared<const std::vector<BodyId>>(
        std::vector<BodyId>{BodyId(1, 5), BodyId(1, 9), BodyId(2, 1), BodyId(~0ull, 3)});
    EXPECT_TRUE(scene.isBodyHidden(BodyId(1, 5)));
    EXPECT_TRUE(scene.isBodyHidden(BodyId(~0ull, 3)));
    EXPECT_TRUE(scene.isBodyHidden(BodyId(2, 1)));
    EXPECT_FALSE(scene.isBodyHidden(BodyId(1, 7)));
    EXPECT_FALSE(scene.isBodyHidden(BodyId(2, 0)));
    EXPECT_FALSE(scene.isBodyHidden(BodyId(0, 0)));
    scene.hiddenBodies.reset();
    EXPECT_FALSE(scene.isBodyHidden(BodyId(1, 5)));
}

TEST(RenderSceneTest, RecordsHoldTheirDocumentedDefaults) {
    const Material material;
    EXPECT_EQ(material.colour.x, 0.62);
    EXPECT_EQ(material.colour.y, 0.48);
    EXPECT_EQ(material.colour.z, 0.10);
    EXPECT_EQ(material.reflectivity, 0.12);
    EXPECT_EQ(material.opacity, 1.0);
    EXPECT_EQ(material.themeColourSlot, 0);
    EXPECT_EQ(material.ambient, 1.0);

    const WorkspaceFloor floor;
    EXPECT_FALSE(floor.visible);
    EXPECT_EQ(floor.fadeWidth, 1.0);
    EXPECT_EQ(floor.material.colour.z, 0.52);
    EXPECT_EQ(floor.material.reflectivity, 0.22);
    EXPECT_EQ(floor.material.opacity, 0.10);

    const SectionPlane plane;
    EXPECT_EQ(plane.mode, 0);
    EXPECT_EQ(plane.normal.z, 1.0);
    EXPECT_EQ(plane.ghostTransparency, 0.84);
    EXPECT_FALSE(plane.sketchPlane);

    const RenderCurve curve;
    EXPECT_EQ(curve.identity.kind, 0);
    EXPECT_FALSE(curve.identity.sourceId.isValid());
    for (const auto& slot : curve.identity.identities) EXPECT_FALSE(slot.present);
    EXPECT_EQ(curve.colour.x, 0.12);
    EXPECT_EQ(curve.colour.y, 0.18);
    EXPECT_EQ(curve.colour.z, 0.20);
    EXPECT_EQ(curve.opacity, 1.0);
    EXPECT_EQ(curve.width, 1.0);
    EXPECT_EQ(curve.dashOn + curve.dashOff + curve.dashPhase, 0.0);
    EXPECT_EQ(curve.endCap, 1);
    EXPECT_EQ(curve.joinCap, 1);
    EXPECT_EQ(curve.depthPolicy, 0);
    EXPECT_EQ(curve.paperWidth + curve.paperHiddenWidth + curve.paperDashOn + curve.paperDashOff + curve.hiddenWidth,
              0.0);
    EXPECT_FALSE(curve.hovered || curve.highlighted || curve.sectionExempt);
    EXPECT_FALSE(curve.circle.has_value());
    EXPECT_TRUE(curve.samples.empty() && curve.points.empty());
}

TEST(RenderSceneTest, EqualityComparesEveryFieldAndNeverMatchesNaN) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Material a;
    Material b;
    EXPECT_EQ(a, b);
    b.themeColourSlot = 2;
    EXPECT_NE(a, b);
    b = a;
    b.presentation = true;
    EXPECT_NE(a, b);
    b = a;
    b.emission.z = 1e-300;
    EXPECT_NE(a, b);
    a.ambient = nan;
    EXPECT_NE(a, a) << "a NaN never equals itself";

    SectionPlane p;
    SectionPlane q;
    EXPECT_EQ(p, q);
    q.sketchPlane = true;
    EXPECT_NE(p, q);
    q = p;
    q.point.y = -0.0;
    EXPECT_EQ(p, q) << "doubles compare by value";
    q.ghostTransparency = nan;
    EXPECT_NE(q, q);

    Spotlight s;
    Spotlight t;
    EXPECT_EQ(s, t);
    t.enabled = true;
    EXPECT_NE(s, t);
    t = s;
    t.size = 2.0;
    EXPECT_NE(s, t);
}

TEST(RenderSceneTest, GhostOpacityOfCutAwayGeometry) {
    SectionPlane plane;
    const struct {
        SectionMode mode;
        double transparency;
        double opacity;
    } cases[] = {{1, 0.84, 1.0 - 0.84}, {0, 0.25, 0.75}, {2, 0.25, 0.0}, {1, 1.7, 0.0}, {1, -0.5, 1.0}};
    for (const auto& c : cases) {
        plane.mode = c.mode;
        plane.ghostTransparency = c.transparency;
        EXPECT_DOUBLE_EQ(sectionGhostOpacity(plane), c.opacity) << c.mode << " " << c.transparency;
    }
}

TEST(RenderSceneTest, SpotlightConeAndDiffusion) {
    Spotlight light;
    light.outerCosine = 0.78;
    light.innerCosine = 0.9;
    EXPECT_NEAR(light.coneAngleDegrees(), 2.0 * std::acos(0.78) * 180.0 / 3.14159265358979323846, 1e-12);
    EXPECT_NEAR(light.coneAngleDegrees(), 77.48, 0.005);
    EXPECT_NEAR(light.diffusion(), 0.12 / 0.22, 1e-12);
    light.outerCosine = 1.0;
    EXPECT_EQ(light.diffusion(), 0.0);
    light.outerCosine = -3.0;
    EXPECT_NEAR(light.coneAngleDegrees(), 360.0, 1e-12) << "clamped to the full turn";
    light.outerCosine = 0.5;
    light.innerCosine = 0.2;
    EXPECT_EQ(light.diffusion(), 0.0) << "clamped below";
}

TEST(RenderSceneTest, PrimitiveRecordsAndFrames) {
    ScenePrimitive box;
    box.shape = 1;
    box.centre = {1, 2, 3};
    box.radius = 0.5;
    box.orientation = {0, 3, 0};
    box.up = {0, 0, 0};
    const RenderPrimitive record = makeRenderPrimitive(box);
    EXPECT_EQ(record.kind, 2);
    EXPECT_EQ(record.start.z, 3.0);
    EXPECT_EQ(record.end.z, 3.0);
    EXPECT_EQ(record.endRadius, 0.5);
    EXPECT_EQ(record.orientation.y, 1.0);
    EXPECT_EQ(record.up.length(), 0.0);

    struct FrameCase {
        const char* name;
        Vec3 orientation;
        Vec3 up;
        Vec3 x, y, z;
    };
    const FrameCase cases[] = {
        {"zero orientation", {0, 0, 0}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"up parallel to orientation", {2, 0, 0}, {5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
        {"orientation along z falls back to y", {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {"slanted up", {0, 1, 0}, {0, 1, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        RenderPrimitive primitive;
        primitive.orientation = c.orientation;
        primitive.up = c.up;
        const PrimitiveAxes axes = primitiveFrame(primitive);
        for (const auto& [actual, expected] : {std::pair{axes.x, c.x}, std::pair{axes.y, c.y}, std::pair{axes.z, c.z}}) {
            EXPECT_NEAR(actual.x, expected.x, 1e-15) << c.name;
            EXPECT_NEAR(actual.y, expected.y, 1e-15) << c.name;
            EXPECT_NEAR(actual.z, expected.z, 1e-15) << c.name;
        }
        // Right-handed whatever the input.
        EXPECT_NEAR(dot(cross(axes.x, axes.y), axes.z), 1.0, 1e-15) << c.name;
    }
}

TEST(RenderSceneTest, SnapshotNames) {
    const std::pair<ViewMode, std::string> views[] = {{0, "shaded"},
                                                      {1, "shaded_with_edges"},
                                                      {2, "wireframe_hidden_edges"},
                                                      {3, "wireframe_no_hidden_edges"},
                                                      {9, "shaded_with_edges"}};
    for (const auto& [mode, name] : views) EXPECT_EQ(viewModeName(mode), name);
    const std::pair<SectionMode, std::string> sections[] = {{0, "none"}, {1, "ghost"}, {2, "full"}, {-1, "none"}};
    for (const auto& [mode, name] : sections) EXPECT_EQ(sectionModeName(mode), name);
    const std::pair<PrimitiveShape, std::string> shapes[] = {{0, "sphere"}, {1, "box"}, {2, "pyramid"}, {3, "unknown"}};
    for (const auto& [shape, name] : shapes) EXPECT_EQ(primitiveShapeName(shape), name);
}

}  // namespace
}  // namespace morvi::viewport
