// The publishers that replace one small part of a scene: lights, floor,
// primitives, meshes, theme colours, curves, markers, view mode, hidden
// bodies and highlights.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "viewport/render_scene.h"
#include "viewport/scene_comparison.h"
#include "viewport/scene_publication_copy.h"

namespace morvi::viewport {

namespace {

template <class Id>
void sortSceneIds(std::vector<Id>& ids) {
    std::sort(ids.begin(), ids.end());
}

const Vec3& themeColourOf(const Material& material, const Vec3& first, const Vec3& second) noexcept {
    return material.themeColourSlot == 1 ? second : first;
}

bool needsThemeEmission(const Material& material, const Vec3& first, const Vec3& second) noexcept {
    return material.presentation && material.themeColourSlot != 2 &&
           !(material.emission == themeColourOf(material, first, second));
}

}  // namespace

std::shared_ptr<RenderScene> RenderScene::withEntityHighlights(EntityHighlights highlights) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::kept);
    // Sorted for the searches; duplicates are kept, so nothing may rely on
    // the lists being unique.
    sortSceneIds(highlights.faces);
    sortSceneIds(highlights.edges);
    sortSceneIds(highlights.bodies);
    scene->entityHighlights = std::move(highlights);
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withCurveMarkers(std::vector<RenderCurveMarker> markers) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    scene->curveMarkers = std::make_shared<const std::vector<RenderCurveMarker>>(std::move(markers));
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withCurves(std::vector<RenderCurve> list) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    scene->curves = std::make_shared<const std::vector<RenderCurve>>(std::move(list));
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withFloor(FloorSettings settings) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    scene->floorSettings = settings;
    scene->updateFloor(true);
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withHiddenBodies(std::vector<BodyId> bodies) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::kept);
    sortSceneIds(bodies);
    bodies.erase(std::unique(bodies.begin(), bodies.end()), bodies.end());
    scene->hiddenBodies = std::make_shared<const std::vector<BodyId>>(std::move(bodies));
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withPrimitiveOpacities(const std::vector<double>& opacities) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    const std::size_t count = std::min(scene->primitives.size(), opacities.size());
    for (std::size_t i = 0; i < count; ++i) {
        scene->primitives[i].material.opacity = opacities[i];
        if (i < scene->primitiveRecords.size()) scene->primitiveRecords[i].material.opacity = opacities[i];
        if (i < scene->renderPrimitives.size()) scene->renderPrimitives[i].material.opacity = opacities[i];
    }
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withPrimitive(std::size_t index, ScenePrimitive primitive) const {
    if (index >= primitives.size()) return nullptr;
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    const RenderPrimitive record = makeRenderPrimitive(primitive);
    scene->primitives[index] = std::move(primitive);
    if (index < scene->primitiveRecords.size()) scene->primitiveRecords[index] = record;
    if (index < scene->renderPrimitives.size()) scene->renderPrimitives[index] = record;
    scene->updateFloor(true);
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withSpotlight(std::size_t index, const Spotlight& light) const {
    if (index >= spotlights.size()) return nullptr;
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    scene->spotlights[index] = light;
    writeSpotlightRecords(*scene, index);
    scene->updateFloor(true);
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withViewMode(ViewMode mode) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    scene->viewMode = mode;
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withFloorSuppressed(bool suppressed, double length) const {
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    scene->floorSuppressed = suppressed;
    if (std::isfinite(length) && length > 0.0) scene->referenceLength = length;
    scene->updateFloor(true);
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withDocumentMeshes(std::vector<RenderDocumentMesh> meshes) const {
    // From the untinted source list: a tinted copy would carry a selection's
    // colour into the new scene, where nothing clears it any more.
    std::vector<RenderDocumentMesh> combined = sourceMeshes ? *sourceMeshes : std::vector<RenderDocumentMesh>{};
    combined.reserve(combined.size() + meshes.size());
    for (RenderDocumentMesh& mesh : meshes) combined.push_back(std::move(mesh));
    const RenderScene built({}, {}, floorSettings, std::move(combined), std::function<bool()>{}, nullptr, nullptr);
    auto scene = std::make_shared<RenderScene>(*this);
    scene->sourceMeshes = built.sourceMeshes;
    scene->documentMeshes = built.documentMeshes;
    scene->triangleRefs = built.triangleRefs;
    scene->documentBvh = built.documentBvh;
    scene->bodyBvhs = built.bodyBvhs;
    scene->geometryRevision = built.geometryRevision;
    scene->revision = built.revision;
    scene->highlightedFaces.clear();
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withDocumentMesh(RenderDocumentMesh mesh) const {
    std::vector<RenderDocumentMesh> single;
    single.push_back(std::move(mesh));
    return withDocumentMeshes(std::move(single));
}

std::shared_ptr<RenderScene> RenderScene::withThemeColours(const Vec3& first, const Vec3& second) const {
    bool trianglesChange = false;
    if (sourceMeshes) {
        for (const RenderDocumentMesh& mesh : *sourceMeshes) {
            for (const RenderTriangle& triangle : mesh.triangles) {
                trianglesChange = trianglesChange || needsThemeEmission(triangle.material, first, second);
            }
        }
    }
    bool curvesChange = false;
    if (curves) {
        for (const RenderCurve& curve : *curves) {
            curvesChange = curvesChange || (isThemedPresentationCurve(curve) && !(curve.colour == second));
        }
    }
    auto scene = publishedSceneCopy(*this, PublishedRevision::fresh);
    if (trianglesChange) {
        auto meshes = std::make_shared<std::vector<RenderDocumentMesh>>(*sourceMeshes);
        for (RenderDocumentMesh& mesh : *meshes) {
            for (RenderTriangle& triangle : mesh.triangles) {
                if (needsThemeEmission(triangle.material, first, second)) {
                    triangle.material.emission = themeColourOf(triangle.material, first, second);
                }
            }
        }
        scene->sourceMeshes = meshes;
        scene->documentMeshes = meshes;
        scene->highlightedFaces.clear();
        scene->geometryRevision = nextSceneRevision();
    }
    if (curvesChange) {
        auto list = std::make_shared<std::vector<RenderCurve>>(*curves);
        for (RenderCurve& curve : *list) {
            if (isThemedPresentationCurve(curve)) curve.colour = second;
        }
        scene->curves = list;
    }
    return scene;
}

}  // namespace morvi::viewport
