// Publishing changed copies of a scene: which fields each publisher
// replaces and which it keeps shared, its revision rule, and the behaviour
// of the larger publishers (highlights, sections, lights, prototypes).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "tests/viewport/support/render_mesh_fixtures.h"
#include "viewport/automatic_spotlights.h"
#include "viewport/render_scene.h"
#include "viewport/scene_entity_target.h"

namespace morvi::viewport {
namespace {

using test::boxMesh;

// Two bodies with one edge each (two segments on the first), a curve and a
// marker of the caller's, three lights and one primitive.
std::shared_ptr<const RenderScene> publicationBase() {
    RenderDocumentMesh first = boxMesh({0, 0, 0}, {1, 1, 1}, 1);
    first.edges = {{{0, 0, 0}, {1, 0, 0}, first.body, EdgeId(5, 1), geometry::CurveId(9, 1),
                    geometry::StableId<geometry::VertexIdTag>(4, 1), std::nullopt, 0.0, 1.0},
                   {{1, 0, 0}, {1, 1, 0}, first.body, EdgeId(5, 1), geometry::CurveId(9, 1), std::nullopt,
                    std::nullopt, 1.0, 2.0},
                   {{1, 1, 0}, {1, 1, 1}, first.body, EdgeId(5, 1), geometry::CurveId(9, 1), std::nullopt,
                    geometry::StableId<geometry::VertexIdTag>(4, 2), 2.0, 3.0}};
    RenderDocumentMesh second = boxMesh({3, 0, 0}, {4, 1, 2}, 2, 100);
    second.edges = {{{3, 0, 0}, {4, 0, 0}, second.body, EdgeId(5, 2), geometry::CurveId(9, 2), std::nullopt,
                     std::nullopt, 0.0, 1.0}};
    ScenePrimitive ball;
    ball.centre = {-3, 0, 1};
    ball.radius = 0.5;
    auto scene = std::make_shared<RenderScene>(std::vector<ScenePrimitive>{ball}, defaultSpotlights(),
                                               FloorSettings{true, 1.5, 1.0},
                                               std::vector<RenderDocumentMesh>{first, second}, std::function<bool()>{},
                                               nullptr, nullptr);
    RenderCurve own;
    own.identity.kind = 3;
    auto withOwn = scene->withCurves({own});
    return withOwn->withCurveMarkers({RenderCurveMarker{}});
}

enum class RevisionRule { fresh, kept, rebuilt };

struct PublisherCase {
    const char* name;
    std::function<std::shared_ptr<RenderScene>(const RenderScene&)> publish;
    RevisionRule revision;
    std::set<std::string> replaced;
};

std::vector<std::pair<std::string, const void*>> sharedLists(const RenderScene& s) {
    return {{"curves", s.curves.get()},
            {"curveMarkers", s.curveMarkers.get()},
            {"sectionCaps", s.sectionCaps.get()},
            {"sourceMeshes", s.sourceMeshes.get()},
            {"documentMeshes", s.documentMeshes.get()},
            {"triangleRefs", s.triangleRefs.get()},
            {"documentBvh", s.documentBvh.get()},
            {"hiddenBodies", s.hiddenBodies.get()}};
}

TEST(RenderScenePublication, EachPublisherReplacesOnlyItsPart) {
    const auto base = publicationBase();
    const SceneEntityTarget face{2, BodyId(3, 1), FaceId(7, 3), EdgeId()};
    SectionPlane cut;
    cut.mode = 1;
    cut.point = {0.5, 0.5, 0.5};
    cut.normal = {1, 0, 0};
    const std::vector<PublisherCase> cases = {
        {"entity highlights", [](const RenderScene& s) { return s.withEntityHighlights({}); }, RevisionRule::kept, {}},
        {"automatic spotlights",
         [](const RenderScene& s) { return s.withAutomaticSpotlights(AutomaticSpotlightSettings{}); },
         RevisionRule::fresh, {}},
        {"curve markers", [](const RenderScene& s) { return s.withCurveMarkers({}); }, RevisionRule::fresh,
         {"curveMarkers"}},
        {"curves", [](const RenderScene& s) { return s.withCurves({}); }, RevisionRule::fresh, {"curves"}},
        {"prototypes", [](const RenderScene& s) { return s.withDiagnosticPrototypes(true); }, RevisionRule::fresh, {}},
        {"curve highlights",
         [&](const RenderScene& s) { return s.withCurveHighlights({face}, {}, true, {}); }, RevisionRule::kept,
         {"curves", "documentMeshes"}},
        {"floor", [](const RenderScene& s) { return s.withFloor({true, 3.0, 0.5}); }, RevisionRule::fresh, {}},
        {"hidden bodies", [](const RenderScene& s) { return s.withHiddenBodies({BodyId(3, 2)}); },
         RevisionRule::kept, {"hiddenBodies"}},
        {"primitive opacities", [](const RenderScene& s) { return s.withPrimitiveOpacities({0.16}); },
         RevisionRule::fresh, {}},
        {"primitive", [](const RenderScene& s) { return s.withPrimitive(0, ScenePrimitive{}); }, RevisionRule::fresh,
         {}},
        {"spotlight", [](const RenderScene& s) { return s.withSpotlight(1, Spotlight{}); }, RevisionRule::fresh, {}},
        {"view mode", [](const RenderScene& s) { return s.withViewMode(2); }, RevisionRule::fresh, {}},
        {"floor suppressed", [](const RenderScene& s) { return s.withFloorSuppressed(true, 2.0); },
         RevisionRule::fresh, {}},
        {"unchanged theme", [](const RenderScene& s) { return s.withThemeColours({1, 0, 0}, {0, 1, 0}); },
         RevisionRule::fresh, {}},
        {"section plane", [&](const RenderScene& s) { return s.withSectionPlane(cut); }, RevisionRule::fresh,
         {"curves", "sectionCaps"}},
        {"document mesh", [](const RenderScene& s) { return s.withDocumentMesh(boxMesh({0, 3, 0}, {1, 4, 1}, 9)); },
         RevisionRule::rebuilt, {"sourceMeshes", "documentMeshes", "triangleRefs", "documentBvh"}},
    };
    const auto before = sharedLists(*base);
    for (const PublisherCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto published = c.publish(*base);
        ASSERT_NE(published, nullptr);
        switch (c.revision) {
            case RevisionRule::kept:
                EXPECT_EQ(published->revision, base->revision);
                break;
            case RevisionRule::fresh:
                EXPECT_GT(published->revision, base->revision);
                EXPECT_EQ(published->geometryRevision, base->geometryRevision);
                break;
            case RevisionRule::rebuilt:
                EXPECT_GT(published->geometryRevision, base->revision);
                EXPECT_GT(published->revision, published->geometryRevision);
                break;
        }
        for (const auto& [field, pointer] : sharedLists(*published)) {
            const void* original = nullptr;
            for (const auto& [name, p] : before) {
                if (name == field) original = p;
            }
            EXPECT_EQ(pointer != original, c.replaced.count(field) == 1) << field;
        }
        EXPECT_EQ(sharedLists(*base), before) << "the source is never changed";
    }
}

TEST(RenderScenePublication, TwoPublishersOnOneSourceGetDistinctRevisions) {
    const auto base = publicationBase();
    const auto a = base->withViewMode(0);
    const auto b = base->withViewMode(3);
    EXPECT_NE(a->revision, b->revision);
    EXPECT_EQ(base->viewMode, 1);
}

TEST(RenderScenePublication, HiddenBodiesAreUniqueAndHighlightsSortedWithDuplicates) {
    const auto base = publicationBase();
    const BodyId a(1, 1), b(1, 2);
    const auto hidden = base->withHiddenBodies({b, a, b});
    EXPECT_EQ(*hidden->hiddenBodies, (std::vector<BodyId>{a, b}));
    EXPECT_TRUE(hidden->isBodyHidden(b));
    const auto highlighted = base->withEntityHighlights({{FaceId(1, 5), FaceId(1, 2), FaceId(1, 5)}, {}, {b, a}});
    EXPECT_EQ(highlighted->entityHighlights.faces, (std::vector<FaceId>{FaceId(1, 2), FaceId(1, 5), FaceId(1, 5)}));
    EXPECT_EQ(highlighted->entityHighlights.bodies, (std::vector<BodyId>{a, b}));
}

// Triangle for triangle the same materials (the tinting a publisher applies).
bool sameMaterials(const std::vector<RenderDocumentMesh>& a, const std::vector<RenderDocumentMesh>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].triangles.size() != b[i].triangles.size()) return false;
        for (std::size_t j = 0; j < a[i].triangles.size(); ++j) {
            if (!(a[i].triangles[j].material == b[i].triangles[j].material)) return false;
        }
    }
    return true;
}

const RenderTriangle& triangleOfFace(const RenderScene& scene, const FaceId& face) {
    for (const RenderDocumentMesh& mesh : *scene.documentMeshes) {
        for (const RenderTriangle& triangle : mesh.triangles) {
            if (triangle.face == face) return triangle;
        }
    }
    throw std::logic_error("no such face");
}

TEST(RenderScenePublication, SelectionTintsFacesAndDrawsEdgesOnce) {
    const auto base = publicationBase()->withEntityHighlights({{FaceId(7, 3), FaceId(7, 4)}, {}, {}});
    const SceneEntityTarget selectedFace{2, BodyId(3, 1), FaceId(7, 3), EdgeId()};
    const SceneEntityTarget hoveredEdge{3, BodyId(3, 1), FaceId(), EdgeId(5, 1)};
    const auto once = base->withCurveHighlights({selectedFace}, hoveredEdge, true, {});
    const Material& selected = triangleOfFace(*once, FaceId(7, 3)).material;
    EXPECT_EQ(selected.colour, (Vec3{0.18, 0.72, 0.82})) << "selection wins over the highlight tint";
    EXPECT_EQ(selected.emission, (Vec3{0.02, 0.07, 0.09}));
    const Material& tinted = triangleOfFace(*once, FaceId(7, 4)).material;
    EXPECT_NEAR(tinted.colour.x, 0.62 * 0.72 + 0.266, 1e-15);
    EXPECT_EQ(triangleOfFace(*once, FaceId(7, 5)).material, Material{});
    EXPECT_EQ(once->highlightedFaces, (std::vector<FaceId>{FaceId(7, 3), FaceId(7, 4)}));
    EXPECT_EQ(once->sourceMeshes, base->sourceMeshes);

    // The caller's curve, then one curve per edge: three segments, four samples.
    ASSERT_EQ(once->curves->size(), 3u);
    EXPECT_EQ((*once->curves)[0].identity.kind, 3);
    const RenderCurve& edge = (*once->curves)[1];
    ASSERT_EQ(edge.samples.size(), 4u);
    EXPECT_EQ(edge.samples[3].arcLength, 3.0);
    EXPECT_TRUE(edge.hovered);
    EXPECT_FALSE(edge.highlighted);
    EXPECT_TRUE(edge.identity.identities[4].present);

    // Published again on its own output, the same result.
    const auto twice = once->withCurveHighlights({selectedFace}, hoveredEdge, true, {});
    ASSERT_EQ(twice->curves->size(), once->curves->size());
    for (std::size_t i = 0; i < twice->curves->size(); ++i) {
        EXPECT_EQ((*twice->curves)[i].samples.size(), (*once->curves)[i].samples.size());
        EXPECT_EQ((*twice->curves)[i].identity.sourceId, (*once->curves)[i].identity.sourceId);
    }
    EXPECT_TRUE(sameMaterials(*twice->documentMeshes, *once->documentMeshes));

    // A hovered face tints nothing.
    const auto hoverOnly = publicationBase()->withCurveHighlights({}, selectedFace, false, {});
    EXPECT_EQ(hoverOnly->documentMeshes, hoverOnly->sourceMeshes);
    EXPECT_EQ(hoverOnly->curves->size(), 1u) << "no edges without drawAllEdges or highlights";
}

TEST(RenderScenePublication, SelectedAndSecondaryBodiesGetOverlayCurves) {
    const auto base = publicationBase();
    const SceneEntityTarget body{1, BodyId(3, 1), FaceId(), EdgeId()};
    const SceneEntityTarget secondaryEdge{3, BodyId(3, 2), FaceId(), EdgeId(5, 2)};
    const auto scene = base->withCurveHighlights({body}, {}, false, {secondaryEdge});
    std::vector<const RenderCurve*> overlays;
    for (const RenderCurve& curve : *scene->curves) {
        if (curve.identity.kind == 7) overlays.push_back(&curve);
    }
    ASSERT_EQ(overlays.size(), 4u);
    EXPECT_TRUE(overlays[0]->highlighted);
    EXPECT_EQ(overlays[0]->colour, (Vec3{0.2, 0.9, 0.92}));
    EXPECT_EQ(overlays[0]->samples[1].arcLength, 1.0);
    EXPECT_FALSE(overlays[3]->highlighted);
    EXPECT_EQ(overlays[3]->colour, (Vec3{0.72, 0.42, 1.0}));
    EXPECT_EQ(overlays[3]->width, 2.4);
}

// A face selected while a preview adds a mesh must not stay selected-coloured
// once the selection is cleared.
TEST(RenderScenePublication, PreviewMeshDoesNotKeepASelectionTint) {
    const SceneEntityTarget selectedFace{2, BodyId(3, 1), FaceId(7, 3), EdgeId()};
    const auto selected = publicationBase()->withCurveHighlight(selectedFace, {}, false);
    ASSERT_EQ(triangleOfFace(*selected, FaceId(7, 3)).material.colour, (Vec3{0.18, 0.72, 0.82}));
    const auto preview = selected->withDocumentMesh(boxMesh({0, 3, 0}, {1, 4, 1}, 9));
    EXPECT_EQ(preview->documentMeshes->size(), 3u);
    EXPECT_TRUE(preview->highlightedFaces.empty());
    EXPECT_EQ(triangleOfFace(*preview, FaceId(7, 3)).material, Material{});
    const auto cleared = preview->withCurveHighlight({}, {}, false);
    EXPECT_EQ(triangleOfFace(*cleared, FaceId(7, 3)).material, Material{});
}

TEST(RenderScenePublication, SectionPlaneCutsCapsAndClears) {
    const auto base = publicationBase();
    SectionPlane plane;
    plane.mode = 1;
    plane.point = {0.5, 0.5, 0.5};
    plane.normal = {0, 0, 2};
    const auto cut = base->withSectionPlane(plane);
    EXPECT_EQ(cut->sectionPlane.normal, (Vec3{0, 0, 1}));
    EXPECT_EQ(cut->sectionCacheRevision, cut->geometryRevision);
    EXPECT_EQ(cut->sectionCachePlane, cut->sectionPlane);
    double capArea = 0.0;
    for (const RenderTriangle& cap : *cut->sectionCaps) {
        capArea += cross(cap.positions[1] - cap.positions[0], cap.positions[2] - cap.positions[0]).length() / 2;
    }
    EXPECT_NEAR(capArea, 2.0, 1e-9) << "both unit squares";
    ASSERT_NE(cut->sectionCapBvh, nullptr);
    EXPECT_EQ(cut->sectionCapBvh->primitiveOrder.size(), cut->sectionCaps->size());
    int sectionCurves = 0;
    for (const RenderCurve& curve : *cut->curves) {
        if (curve.identity.kind != 6) continue;
        ++sectionCurves;
        EXPECT_EQ(curve.identity.sourceId, SceneId(3, static_cast<std::uint64_t>(sectionCurves)));
        EXPECT_EQ(curve.depthPolicy, 2);
    }
    EXPECT_GE(sectionCurves, 8);

    // Touching the first box's top within its tolerance cuts only the second.
    plane.point = {0, 0, 1 + 1e-9};
    const auto touching = base->withSectionPlane(plane);
    for (const RenderTriangle& cap : *touching->sectionCaps) EXPECT_EQ(cap.body, BodyId(3, 2));
    for (const RenderCurve& curve : *touching->curves) {
        if (curve.identity.kind == 6) {
            EXPECT_EQ(curve.identity.identities[0].id, SceneId(3, 2));
        }
    }

    plane.mode = 0;
    const auto off = cut->withSectionPlane(plane);
    for (const RenderCurve& curve : *off->curves) EXPECT_NE(curve.identity.kind, 6);
    EXPECT_TRUE(off->sectionCaps->empty());
    EXPECT_EQ(off->sectionCapBvh, nullptr);
    EXPECT_EQ(off->sectionCacheRevision, 0u);
    plane.mode = 2;
    plane.normal = {0, 0, 1e-9};
    EXPECT_EQ(cut->withSectionPlane(plane)->sectionPlane.mode, 0);
}

TEST(RenderScenePublication, IndexedPublishersRefuseIndicesPastTheEnd) {
    const auto base = publicationBase();
    EXPECT_EQ(base->withSpotlight(3, Spotlight{}), nullptr);
    EXPECT_EQ(base->withPrimitive(1, ScenePrimitive{}), nullptr);
    Spotlight moved = base->spotlights[2];
    moved.position = {0, 0, 9};
    const auto lit = base->withSpotlight(2, moved);
    EXPECT_EQ(lit->renderPrimitives[lit->modelPrimitiveCount + 13].start, moved.position) << "the third lamp's head";
    EXPECT_EQ(lit->spotlightRecords[13].start, moved.position);
    const auto faded = base->withDiagnosticPrototypes(true)->withPrimitiveOpacities({0.1, 0.2, 0.3, 0.4, 0.5});
    ASSERT_EQ(faded->primitives.size(), 3u);
    EXPECT_EQ(faded->primitives[2].material.opacity, 0.3);
    EXPECT_EQ(faded->renderPrimitives[2].material.opacity, 0.3);
    EXPECT_EQ(faded->primitiveRecords[1].material.opacity, 0.2);
}

TEST(RenderScenePublication, DiagnosticPrototypesFitTheMeshes) {
    const auto empty = makeDocumentScene({})->withDiagnosticPrototypes(true);
    ASSERT_EQ(empty->primitives.size(), 3u);
    EXPECT_EQ(empty->primitives[1].centre, (Vec3{0.95, -0.55, -0.15}));
    EXPECT_EQ(empty->primitives[2].radius, 0.48);
    EXPECT_EQ(empty->modelPrimitiveCount, 3u);
    EXPECT_EQ(empty->renderPrimitives.size(), 3u + 18u);
    const auto fitted = makeDocumentScene({boxMesh({0, 0, 0}, {10, 4, 2}, 1)})->withDiagnosticPrototypes(true);
    EXPECT_DOUBLE_EQ(fitted->primitives[0].radius, 10.5);
    EXPECT_DOUBLE_EQ(fitted->primitives[1].radius, 8.5);
    EXPECT_DOUBLE_EQ(fitted->primitives[2].radius, 4.8);
    EXPECT_DOUBLE_EQ(fitted->primitives[0].centre.x, 5 - 17);
    EXPECT_DOUBLE_EQ(fitted->primitives[2].centre.z, 4.8);
    EXPECT_TRUE(fitted->withDiagnosticPrototypes(false)->primitives.empty());
}

TEST(RenderScenePublication, AutomaticSpotlightsClampAndNeedThreeLights) {
    const auto base = publicationBase();
    AutomaticSpotlightSettings settings;
    settings.colours = {Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}};
    const auto place = [&](double height, double brightness) {
        AutomaticSpotlightSettings s = settings;
        s.heightPercent = height;
        s.brightness = brightness;
        return base->withAutomaticSpotlights(s);
    };
    EXPECT_EQ(place(20, 1)->spotlights, place(50, 1)->spotlights);
    EXPECT_EQ(place(900, 1)->spotlights, place(500, 1)->spotlights);
    EXPECT_EQ(place(100, 0)->spotlights, place(100, 0.01)->spotlights);
    const auto lit = place(100, 2);
    const WorkspaceFloor& floor = lit->floor;
    const Vec3 centre{(floor.minimumX + floor.maximumX) / 2, (floor.minimumY + floor.maximumY) / 2, floor.height};
    for (std::size_t i = 0; i < 3; ++i) {
        const Spotlight& light = lit->spotlights[i];
        const double distance = (centre - light.position).length();
        EXPECT_NEAR(dot(light.direction, (centre - light.position) / distance), 1.0, 1e-15);
        EXPECT_NEAR(light.intensity, 2 * (distance / 0.05) * (distance / 0.05), 1e-9);
        EXPECT_EQ(light.colour, settings.colours[i]);
        EXPECT_EQ(lit->renderPrimitives[lit->modelPrimitiveCount + 6 * i + 1].start, light.position);
    }
    EXPECT_NEAR(lit->spotlights[0].position.x, centre.x, 1e-12) << "the first lamp stands at 90 degrees";

    auto twoLights = std::make_shared<RenderScene>(*base);
    twoLights->spotlights.pop_back();
    const auto unchanged = twoLights->withAutomaticSpotlights(settings);
    EXPECT_EQ(unchanged->spotlights, twoLights->spotlights);
    EXPECT_NE(unchanged->revision, twoLights->revision);
}

TEST(RenderScenePublication, ThemeColoursReachPresentationSurfacesOnlyWhenChanged) {
    RenderDocumentMesh sheet = boxMesh({0, 0, 0}, {1, 1, 0.1}, 5);
    for (RenderTriangle& triangle : sheet.triangles) {
        triangle.material.presentation = true;
        triangle.material.themeColourSlot = 1;
    }
    RenderCurve line;
    line.identity.kind = 1;
    line.depthPolicy = 4;
    const auto base = makeDocumentScene({sheet})->withCurves({line});
    const auto themed = base->withThemeColours({1, 1, 1}, {0.2, 0.3, 0.4});
    EXPECT_NE(themed->geometryRevision, base->geometryRevision);
    EXPECT_EQ((*themed->sourceMeshes)[0].triangles[0].material.emission, (Vec3{0.2, 0.3, 0.4}));
    EXPECT_EQ(themed->documentMeshes, themed->sourceMeshes);
    EXPECT_EQ((*themed->curves)[0].colour, (Vec3{0.2, 0.3, 0.4}));
    const auto again = themed->withThemeColours({1, 1, 1}, {0.2, 0.3, 0.4});
    EXPECT_EQ(again->geometryRevision, themed->geometryRevision);
    EXPECT_EQ(again->sourceMeshes, themed->sourceMeshes);
    EXPECT_EQ(again->curves, themed->curves);
}

TEST(RenderScenePublication, ConeAngleKeepsTheDiffusion) {
    Spotlight light = defaultSpotlights()[0];
    const double diffusion = light.diffusion();
    EXPECT_EQ(light.withConeAngle(5).outerCosine, light.withConeAngle(10).outerCosine);
    const Spotlight wide = light.withConeAngle(400);
    EXPECT_EQ(wide.outerCosine, -1.0);
    EXPECT_NEAR(wide.diffusion(), diffusion, 1e-12);
    const Spotlight sixty = light.withConeAngle(60);
    EXPECT_NEAR(sixty.outerCosine, std::cos(M_PI / 6), 1e-15);
    EXPECT_NEAR(sixty.diffusion(), diffusion, 1e-12);
    EXPECT_EQ(sixty.position, light.position);
}

}  // namespace
}  // namespace morvi::viewport
