// Building a render scene around the document's display meshes: triangle
// references, hierarchies (built, borrowed or refitted), edge curves,
// primitive and lamp records.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "display/display_triangle_bvh.h"
#include "viewport/render_curve.h"
#include "viewport/render_document_mesh.h"
#include "viewport/render_scene.h"
#include "viewport/render_triangle_box.h"
#include "viewport/scene_primitive.h"
#include "viewport/spotlight.h"
#include "viewport/spotlight_fixture.h"

namespace morvi::viewport {

namespace {

using TriangleRefList = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

constexpr std::size_t kCancelPollTriangles = 4096;
constexpr std::uint64_t kRendererIndexLimit = 0xFFFFFFFFu;
constexpr double kDocumentEdgeWidth = 1.15;

struct DocumentIndex {
    TriangleRefList refs;
    std::vector<display::DisplayBvhBox> boxes;
};

DocumentIndex indexDocumentTriangles(const std::vector<RenderDocumentMesh>& meshes,
                                     const std::function<bool()>& cancel) {
    std::size_t total = 0;
    for (const RenderDocumentMesh& mesh : meshes) total += mesh.triangles.size();
    DocumentIndex index;
    index.refs.reserve(total);
    index.boxes.reserve(total);
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        const auto& triangles = meshes[i].triangles;
        for (std::size_t j = 0; j < triangles.size(); ++j) {
            if (j % kCancelPollTriangles == 0 && cancel && cancel()) {
                throw std::runtime_error("Display BVH construction was cancelled");
            }
            if (i > kRendererIndexLimit || j > kRendererIndexLimit) {
                throw std::length_error("Document mesh indexing exceeds 32-bit renderer contract");
            }
            index.refs.emplace_back(static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(j));
            index.boxes.push_back(renderTriangleBox(triangles[j]));
        }
    }
    return index;
}

bool bodyHierarchiesFit(const std::vector<display::DisplayTriangleBvh>& trees,
                        const std::vector<RenderDocumentMesh>& meshes) noexcept {
    if (trees.size() != meshes.size()) return false;
    for (std::size_t i = 0; i < trees.size(); ++i) {
        if (trees[i].primitiveOrder.size() != meshes[i].triangles.size()) return false;
    }
    return true;
}

std::shared_ptr<std::vector<display::DisplayTriangleBvh>> bodyHierarchiesFor(
    const RenderScene& refitSource, const std::vector<RenderDocumentMesh>& meshes,
    const std::vector<display::DisplayBvhBox>& boxes, const std::function<bool()>& cancel) {
    if (refitSource.bodyBvhs && bodyHierarchiesFit(*refitSource.bodyBvhs, meshes)) {
        return refitSource.bodyBvhs;
    }
    auto trees = std::make_shared<std::vector<display::DisplayTriangleBvh>>();
    trees->reserve(meshes.size());
    std::size_t first = 0;
    for (const RenderDocumentMesh& mesh : meshes) {
        const std::span<const display::DisplayBvhBox> slice(boxes.data() + first, mesh.triangles.size());
        trees->push_back(display::DisplayTriangleBvh::build(slice, cancel));
        first += mesh.triangles.size();
    }
    return trees;
}

void optionalScene(OptionalSceneId& slot, std::uint64_t namespaceWord, std::uint64_t valueWord) noexcept {
    slot.id = SceneId(namespaceWord, valueWord);
    slot.present = true;
}

// One curve per edge, in order of first appearance; segments are appended
// as they come, whichever mesh holds them.
std::vector<RenderCurve> documentEdgeCurves(const std::vector<RenderDocumentMesh>& meshes) {
    std::vector<RenderCurve> curves;
    std::map<EdgeId, std::size_t> curveOfEdge;
    for (const RenderDocumentMesh& mesh : meshes) {
        for (const RenderEdgeSegment& segment : mesh.edges) {
            auto [slot, inserted] = curveOfEdge.try_emplace(segment.edge, curves.size());
            if (inserted) {
                RenderCurve& curve = curves.emplace_back();
                curve.identity.kind = 0;
                curve.identity.sourceId = SceneId(segment.edge.namespaceWord(), segment.edge.value());
                optionalScene(curve.identity.identities[0], segment.body.namespaceWord(), segment.body.value());
                optionalScene(curve.identity.identities[1], segment.edge.namespaceWord(), segment.edge.value());
                optionalScene(curve.identity.identities[2], segment.curve.namespaceWord(), segment.curve.value());
                if (segment.startVertex) {
                    optionalScene(curve.identity.identities[3], segment.startVertex->namespaceWord(),
                                  segment.startVertex->value());
                }
                curve.width = kDocumentEdgeWidth;
                curve.samples.push_back({segment.start, segment.startParameter, 0.0});
            }
            RenderCurve& curve = curves[slot->second];
            const double arcLength = curve.samples.back().arcLength + (segment.end - segment.start).length();
            curve.samples.push_back({segment.end, segment.endParameter, arcLength});
            if (segment.endVertex) {
                optionalScene(curve.identity.identities[4], segment.endVertex->namespaceWord(),
                              segment.endVertex->value());
            }
        }
    }
    return curves;
}

Spotlight defaultSpotlight(const Vec3& position, const Vec3& colour, double intensity) noexcept {
    Spotlight light;
    light.position = position;
    light.direction = normalized(-position);
    light.colour = colour;
    light.intensity = intensity;
    light.innerCosine = 0.9;
    light.outerCosine = 0.78;
    light.enabled = true;
    light.size = 1.0;
    return light;
}

}  // namespace

RenderScene::RenderScene(std::vector<ScenePrimitive> primitiveList, std::vector<Spotlight> spotlightList,
                         FloorSettings settings, std::vector<RenderDocumentMesh> meshes,
                         const std::function<bool()>& cancel, const RenderScene* reuseSource,
                         const RenderScene* refitSource)
    : RenderScene() {
    primitives = std::move(primitiveList);
    spotlights = std::move(spotlightList);
    sourceMeshes = std::make_shared<const std::vector<RenderDocumentMesh>>(std::move(meshes));
    documentMeshes = sourceMeshes;
    triangleRefs = nullptr;
    floorSettings = settings;
    geometryRevision = nextSceneRevision();
    revision = nextSceneRevision();

    const std::vector<RenderDocumentMesh>& drawn = *documentMeshes;
    if (reuseSource != nullptr && reuseSource->sourceMeshes && reuseSource->documentBvh &&
        sameTrianglePositions(drawn, *reuseSource->sourceMeshes)) {
        triangleRefs = reuseSource->triangleRefs;
        documentBvh = reuseSource->documentBvh;
        bodyBvhs = reuseSource->bodyBvhs;
    } else {
        DocumentIndex index = indexDocumentTriangles(drawn, cancel);
        if (refitSource != nullptr) {
            auto trees = bodyHierarchiesFor(*refitSource, drawn, index.boxes, cancel);
            std::vector<display::DisplayBvhGroup> groups;
            groups.reserve(trees->size());
            std::size_t first = 0;
            for (std::size_t i = 0; i < trees->size(); ++i) {
                groups.push_back({&(*trees)[i], static_cast<std::uint32_t>(first)});
                first += drawn[i].triangles.size();
            }
            if (auto composed = display::DisplayTriangleBvh::refit(groups, index.boxes)) {
                documentBvh = std::make_shared<const display::DisplayTriangleBvh>(std::move(*composed));
                bodyBvhs = std::move(trees);
            }
        }
        if (!documentBvh) {
            documentBvh = std::make_shared<const display::DisplayTriangleBvh>(
                display::DisplayTriangleBvh::build(index.boxes, cancel));
        }
        triangleRefs = std::make_shared<TriangleRefList>(std::move(index.refs));
    }

    curves = std::make_shared<const std::vector<RenderCurve>>(documentEdgeCurves(drawn));

    renderPrimitives.reserve(primitives.size() + 6 * spotlights.size());
    for (const ScenePrimitive& primitive : primitives) primitiveRecords.push_back(makeRenderPrimitive(primitive));
    modelPrimitiveCount = primitiveRecords.size();
    for (const Spotlight& light : spotlights) {
        for (const RenderPrimitive& part : spotlightRenderPrimitives(light)) spotlightRecords.push_back(part);
    }
    renderPrimitives.insert(renderPrimitives.end(), primitiveRecords.begin(), primitiveRecords.end());
    renderPrimitives.insert(renderPrimitives.end(), spotlightRecords.begin(), spotlightRecords.end());
    updateFloor(true);
}

std::vector<Spotlight> defaultSpotlights() {
    return {defaultSpotlight({-2.2, 1.5, 2.4}, {1.0, 0.94, 0.82}, 18.0),
            defaultSpotlight({2.2, 1.0, 2.2}, {0.48, 0.72, 1.0}, 14.0),
            defaultSpotlight({0.3, -2.0, 2.5}, {0.78, 0.55, 1.0}, 15.0)};
}

std::shared_ptr<const RenderScene> makeDocumentScene(std::vector<RenderDocumentMesh> meshes) {
    std::vector<RenderDocumentMesh> taken = std::move(meshes);
    meshes.clear();
    return std::make_shared<const RenderScene>(std::vector<ScenePrimitive>{}, defaultSpotlights(),
                                               FloorSettings{true, 1.5, 1.0}, std::move(taken),
                                               std::function<bool()>{}, nullptr, nullptr);
}

bool sameTrianglePositions(const std::vector<RenderDocumentMesh>& a,
                           const std::vector<RenderDocumentMesh>& b) noexcept {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto& left = a[i].triangles;
        const auto& right = b[i].triangles;
        if (left.size() != right.size()) return false;
        for (std::size_t j = 0; j < left.size(); ++j) {
            if (!(left[j].positions == right[j].positions)) return false;
        }
    }
    return true;
}

}  // namespace morvi::viewport
