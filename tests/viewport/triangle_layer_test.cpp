// Packing the scene for the GPU tracer and telling which parts of a scene
// changed between frames.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/display_colour.h"
#include "viewport/render_scene.h"
#include "viewport/scene_comparison.h"
#include "viewport/scene_entity_target.h"
#include "viewport/triangle_layer.h"

namespace morvi::viewport {
namespace {

using test::boxMesh;

TEST(TriangleLayer, DisplayColourTable) {
    EXPECT_EQ(packedDisplayColour({1, 0.5, -3}), 0xFFBA00u);
    EXPECT_EQ(packedDisplayColour({0, 0, 0}), 0u);
    EXPECT_EQ(packedDisplayColour({std::nan(""), 2, 0}), 0x00FF00u);
}

TEST(TriangleLayer, NodeBoxesRoundOutward) {
    display::DisplayTriangleBvh tree;
    display::DisplayBvhNode node;
    node.minimum[0] = 1.0;
    node.maximum[0] = 1.0;
    node.minimum[1] = 0.1;
    node.maximum[1] = 0.1;
    node.minimum[2] = -3e-40;
    node.maximum[2] = 1e39;
    node.firstPrimitive = 4;
    node.primitiveCount = 2;
    node.rightChild = 7;
    node.skipIndex = 9;
    tree.nodes = {node};
    const NodeRecord record = packBvhNodes(tree).front();
    EXPECT_EQ(record.minimum.x, std::nextafter(1.0f, 0.0f));
    EXPECT_EQ(record.maximum.x, std::nextafter(1.0f, 2.0f));
    EXPECT_LE(static_cast<double>(record.minimum.y), 0.1);
    EXPECT_GE(static_cast<double>(record.maximum.y), 0.1);
    EXPECT_LT(static_cast<double>(record.minimum.z), -3e-40);
    EXPECT_EQ(record.maximum.z, std::numeric_limits<float>::infinity());
    EXPECT_EQ(record.minimum.w, 0.0f);
    EXPECT_EQ(record.metadata[0], 4u);
    EXPECT_EQ(record.metadata[1], 2u);
    EXPECT_EQ(record.metadata[2], 7u);
    EXPECT_EQ(record.metadata[3], 9u);
    // Random boxes: the float box always holds the double one.
    std::mt19937_64 random(2);
    std::uniform_real_distribution<double> unit(-1e3, 1e3);
    for (int i = 0; i < 1000; ++i) {
        const double value = unit(random);
        tree.nodes[0].minimum[0] = value;
        tree.nodes[0].maximum[0] = value;
        const NodeRecord r = packBvhNodes(tree).front();
        EXPECT_LT(static_cast<double>(r.minimum.x), value);
        EXPECT_GT(static_cast<double>(r.maximum.x), value);
    }
}

TEST(TriangleLayer, TrianglesFollowTheHierarchyAndCapsFollowThem) {
    RenderDocumentMesh sheet = boxMesh({0, 0, 0}, {1, 1, 1}, 1);
    sheet.triangles[5].material.presentation = true;
    const auto scene = makeDocumentScene({boxMesh({2, 0, 0}, {3, 1, 1}, 2, 100), sheet});
    const TriangleLayer plain = packTriangleLayer(*scene);
    EXPECT_EQ(plain.documentTriangleCount, 24u);
    EXPECT_EQ(plain.capTriangleCount, 0u);
    EXPECT_EQ(plain.capNodeCount, 0u);
    EXPECT_EQ(plain.documentNodeCount, scene->documentBvh->nodes.size());
    for (std::size_t i = 0; i < plain.triangles.size(); ++i) {
        const auto [mesh, index] = (*scene->triangleRefs)[scene->documentBvh->primitiveOrder[i]];
        const RenderTriangle& source = (*scene->documentMeshes)[mesh].triangles[index];
        EXPECT_EQ(plain.triangles[i].third.x, static_cast<float>(source.positions[2].x));
        EXPECT_EQ(plain.triangles[i].second.w, source.material.presentation ? 1.0f : 0.0f);
        EXPECT_EQ(plain.triangles[i].first.w, 0.0f);
        EXPECT_EQ(plain.triangles[i].emissionOpacity.w, 1.0f);
    }

    SectionPlane plane;
    plane.mode = 2;
    plane.point = {0.5, 0.5, 0.5};
    plane.normal = {0, 0, 1};
    const auto cut = scene->withSectionPlane(plane);
    const TriangleLayer withCaps = packTriangleLayer(*cut);
    ASSERT_GT(withCaps.capTriangleCount, 0u);
    EXPECT_EQ(withCaps.capNodeCount, cut->sectionCapBvh->nodes.size());
    EXPECT_EQ(withCaps.triangles.size(), withCaps.documentTriangleCount + withCaps.capTriangleCount);
    EXPECT_EQ(withCaps.triangles.back().first.w, 1.0f);

    // Sixteen caps and no cap hierarchy: listed in order, no cap nodes.
    auto sixteen = std::make_shared<RenderScene>(*scene);
    std::vector<RenderTriangle> caps(16, test::flatTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0));
    for (std::size_t i = 0; i < caps.size(); ++i) caps[i].positions[0].z = static_cast<double>(i);
    sixteen->sectionCaps = std::make_shared<const std::vector<RenderTriangle>>(caps);
    const TriangleLayer listed = packTriangleLayer(*sixteen);
    EXPECT_EQ(listed.capTriangleCount, 16u);
    EXPECT_EQ(listed.capNodeCount, 0u);
    EXPECT_EQ(listed.triangles[24 + 15].first.z, 15.0f);

    display::DisplayTriangleBvh broken = *scene->documentBvh;
    broken.primitiveOrder.back() = 24;
    EXPECT_THROW((void)packMeshTrianglesInBvhOrder(*scene->documentMeshes, broken), std::out_of_range);
}

TEST(SceneComparison, OnlyShadingInputsForceATrace) {
    const auto base = makeDocumentScene({boxMesh({0, 0, 0}, {1, 1, 1}, 1)});
    const auto curvesOnly = base->withCurves({RenderCurve{}});
    EXPECT_NE(curvesOnly->revision, base->revision);
    EXPECT_TRUE(sameShadingInputs(*base, *curvesOnly));
    EXPECT_TRUE(sameTriangleLayer(*base, *curvesOnly));
    EXPECT_TRUE(sameShadingInputs(*base, *base->withHiddenBodies({BodyId(3, 1)})));
    EXPECT_TRUE(sameShadingInputs(*base, *base->withEntityHighlights({{}, {EdgeId(5, 1)}, {}})));

    Spotlight brighter = base->spotlights[1];
    brighter.intensity += 1;
    EXPECT_FALSE(sameShadingInputs(*base, *base->withSpotlight(1, brighter)));
    EXPECT_FALSE(sameShadingInputs(*base, *base->withViewMode(3)));
    EXPECT_FALSE(sameShadingInputs(*base, *base->withFloor({true, 4.0, 1.0})));
    const SceneEntityTarget face{2, BodyId(3, 1), FaceId(7, 1), EdgeId()};
    const auto selected = base->withCurveHighlight(face, {}, false);
    EXPECT_FALSE(sameTriangleLayer(*base, *selected));
    EXPECT_FALSE(sameShadingInputs(*base, *selected));
    EXPECT_FALSE(sameShadingInputs(*base, *base->withDocumentMesh(boxMesh({2, 0, 0}, {3, 1, 1}, 2))));

    auto nan = std::make_shared<RenderScene>(*base);
    nan->floor.radius = std::nan("");
    EXPECT_FALSE(sameShadingInputs(*nan, *nan));
}

TEST(SceneComparison, ThemeColoursCurrent) {
    RenderDocumentMesh sheet = boxMesh({0, 0, 0}, {1, 1, 0.1}, 5);
    sheet.triangles[0].material.presentation = true;
    sheet.triangles[0].material.themeColourSlot = 0;
    const auto scene = makeDocumentScene({sheet});
    EXPECT_TRUE(themeColoursCurrent(*scene, {0, 0, 0}, {1, 1, 1}));
    EXPECT_FALSE(themeColoursCurrent(*scene, {1, 0, 0}, {1, 1, 1}));
    const auto themed = scene->withThemeColours({1, 0, 0}, {1, 1, 1});
    EXPECT_TRUE(themeColoursCurrent(*themed, {1, 0, 0}, {1, 1, 1}));
    RenderCurve drawingLine;
    drawingLine.identity.kind = 9;
    EXPECT_FALSE(themeColoursCurrent(*themed->withCurves({drawingLine}), {1, 0, 0}, {1, 1, 1}));
}

}  // namespace
}  // namespace morvi::viewport
