// Selection and hover drawn over the model: tinted faces, document edge
// curves with their highlighted and hovered state, and overlay curves on
// selected and secondary bodies and edges.

#include <algorithm>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "viewport/edge_highlight_curve.h"
#include "viewport/render_scene.h"
#include "viewport/scene_entity_target.h"
#include "viewport/scene_publication_copy.h"

namespace morvi::viewport {

namespace {

constexpr int kDocumentEdgeCurveKind = 0;
constexpr int kEdgeHighlightCurveKind = 7;
constexpr double kShortestDrawnSegment = 1e-12;
const Vec3 kHighlightTint{0.266, 0.1848, 0.0448};
const Vec3 kHighlightedEdgeColour{0.95, 0.66, 0.16};
const Vec3 kSecondaryEdgeColour{0.72, 0.42, 1.0};

template <class Id>
bool listHolds(const std::vector<Id>& list, const Id& id) noexcept {
    return std::find(list.begin(), list.end(), id) != list.end();
}

bool anyTargetIs(const std::vector<SceneEntityTarget>& targets, SceneEntityKind kind, const auto& matches) {
    return std::any_of(targets.begin(), targets.end(),
                       [&](const SceneEntityTarget& t) { return t.kind == kind && matches(t); });
}

SceneId asSceneId(const auto& id) noexcept { return SceneId(id.namespaceWord(), id.value()); }

void setPresent(OptionalSceneId& slot, const auto& id) noexcept {
    slot.id = asSceneId(id);
    slot.present = true;
}

double meshCurveOpacity(const RenderDocumentMesh& mesh) noexcept {
    return mesh.triangles.empty() ? 1.0 : mesh.triangles.front().material.opacity;
}

void tintHighlightedFaces(std::vector<RenderDocumentMesh>& meshes, const std::vector<SceneEntityTarget>& targets,
                          const std::vector<FaceId>& highlighted) {
    for (RenderDocumentMesh& mesh : meshes) {
        for (RenderTriangle& triangle : mesh.triangles) {
            if (listHolds(highlighted, triangle.face)) {
                triangle.material.colour = triangle.material.colour * 0.72 + kHighlightTint;
            }
            const FaceId face = triangle.face;
            if (anyTargetIs(targets, 2, [&](const SceneEntityTarget& t) { return t.face == face; })) {
                Material selected;
                selected.colour = {0.18, 0.72, 0.82};
                selected.reflectivity = 0.1;
                selected.emission = {0.02, 0.07, 0.09};
                selected.opacity = triangle.material.opacity;
                selected.presentation = false;
                selected.themeColourSlot = 0;
                selected.ambient = 1.0;
                triangle.material = selected;
            }
        }
    }
}

}  // namespace

RenderCurve edgeHighlightCurve(const RenderEdgeSegment& segment) {
    RenderCurve curve;
    curve.identity.kind = kEdgeHighlightCurveKind;
    curve.identity.sourceId = asSceneId(segment.edge);
    setPresent(curve.identity.identities[0], segment.body);
    curve.highlighted = true;
    curve.colour = {0.2, 0.9, 0.92};
    curve.width = 2.0;
    curve.depthPolicy = 2;
    curve.samples = {{segment.start, segment.startParameter, 0.0},
                     {segment.end, segment.endParameter, (segment.end - segment.start).length()}};
    return curve;
}

std::shared_ptr<RenderScene> RenderScene::withCurveHighlights(const std::vector<SceneEntityTarget>& targets,
                                                              const SceneEntityTarget& hoverTarget,
                                                              bool drawAllEdges,
                                                              const std::vector<SceneEntityTarget>& secondaryTargets) const {
    const SceneEntityTarget hover = withoutFaceTarget(hoverTarget);
    auto scene = publishedSceneCopy(*this, PublishedRevision::kept);
    if (scene->fixtureRecords.size() <= scene->renderPrimitives.size()) {
        scene->renderPrimitives.resize(scene->renderPrimitives.size() - scene->fixtureRecords.size());
    }
    scene->fixtureRecords.clear();

    std::vector<RenderCurve> list;
    if (curves) {
        for (const RenderCurve& curve : *curves) {
            if (curve.identity.kind != kDocumentEdgeCurveKind && curve.identity.kind != kEdgeHighlightCurveKind) {
                list.push_back(curve);
            }
        }
    }
    std::map<SceneId, std::size_t> curveOfEdge;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const OptionalSceneId& edgeSlot = list[i].identity.identities[1];
        if (edgeSlot.present) curveOfEdge.try_emplace(edgeSlot.id, i);
    }

    scene->documentMeshes = scene->sourceMeshes;
    scene->highlightedFaces.clear();
    const auto& highlights = scene->entityHighlights;
    const bool anyFaceTarget = anyTargetIs(targets, 2, [](const SceneEntityTarget&) { return true; });
    if ((anyFaceTarget || !highlights.faces.empty()) && scene->sourceMeshes) {
        auto tinted = std::make_shared<std::vector<RenderDocumentMesh>>(*scene->sourceMeshes);
        tintHighlightedFaces(*tinted, targets, highlights.faces);
        scene->documentMeshes = tinted;
        for (const SceneEntityTarget& target : targets) {
            if (target.kind == 2) scene->highlightedFaces.push_back(target.face);
        }
        scene->highlightedFaces.insert(scene->highlightedFaces.end(), highlights.faces.begin(), highlights.faces.end());
        std::sort(scene->highlightedFaces.begin(), scene->highlightedFaces.end());
        scene->highlightedFaces.erase(std::unique(scene->highlightedFaces.begin(), scene->highlightedFaces.end()),
                                      scene->highlightedFaces.end());
    }

    const auto& meshes = *scene->documentMeshes;
    if (drawAllEdges || !highlights.edges.empty() || !highlights.bodies.empty()) {
        for (const RenderDocumentMesh& mesh : meshes) {
            for (const RenderEdgeSegment& segment : mesh.edges) {
                const double length = (segment.end - segment.start).length();
                if (!(length > kShortestDrawnSegment)) continue;
                const bool highlighted =
                    listHolds(highlights.edges, segment.edge) || listHolds(highlights.bodies, segment.body);
                if (!drawAllEdges && !highlighted) continue;
                const bool hovered = hover.kind == 3 && hover.edge == segment.edge;
                const bool selected =
                    anyTargetIs(targets, 3, [&](const SceneEntityTarget& t) { return t.edge == segment.edge; });
                auto [slot, inserted] = curveOfEdge.try_emplace(asSceneId(segment.edge), list.size());
                if (inserted) {
                    RenderCurve& curve = list.emplace_back();
                    curve.identity.kind = kDocumentEdgeCurveKind;
                    curve.identity.sourceId = asSceneId(segment.edge);
                    setPresent(curve.identity.identities[0], segment.body);
                    setPresent(curve.identity.identities[1], segment.edge);
                    setPresent(curve.identity.identities[2], segment.curve);
                    if (segment.startVertex) setPresent(curve.identity.identities[3], *segment.startVertex);
                    curve.opacity = meshCurveOpacity(mesh);
                    curve.width = 1.15;
                    if (highlighted) {
                        curve.colour = kHighlightedEdgeColour;
                        curve.width = 2.15;
                    }
                    curve.samples.push_back({segment.start, segment.startParameter, 0.0});
                }
                RenderCurve& curve = list[slot->second];
                const double arcLength = curve.samples.empty() ? 0.0 : curve.samples.back().arcLength;
                curve.samples.push_back({segment.end, segment.endParameter, arcLength + length});
                curve.hovered = curve.hovered || hovered;
                curve.highlighted = curve.highlighted || selected;
                if (segment.endVertex) setPresent(curve.identity.identities[4], *segment.endVertex);
            }
        }
    }

    for (const SceneEntityTarget& target : targets) {
        if (target.kind != 1) continue;
        for (const RenderDocumentMesh& mesh : meshes) {
            if (mesh.body != target.body) continue;
            for (const RenderEdgeSegment& segment : mesh.edges) {
                if ((segment.end - segment.start).length() > kShortestDrawnSegment) {
                    list.push_back(edgeHighlightCurve(segment));
                }
            }
        }
    }
    for (const SceneEntityTarget& target : secondaryTargets) {
        if (target.kind != 1 && target.kind != 3) continue;
        for (const RenderDocumentMesh& mesh : meshes) {
            if (mesh.body != target.body) continue;
            for (const RenderEdgeSegment& segment : mesh.edges) {
                if (target.kind == 3 && segment.edge != target.edge) continue;
                if (!((segment.end - segment.start).length() > kShortestDrawnSegment)) continue;
                RenderCurve curve = edgeHighlightCurve(segment);
                curve.highlighted = false;
                curve.colour = kSecondaryEdgeColour;
                curve.width = 2.4;
                list.push_back(std::move(curve));
            }
        }
    }
    scene->curves = std::make_shared<const std::vector<RenderCurve>>(std::move(list));
    return scene;
}

std::shared_ptr<RenderScene> RenderScene::withCurveHighlight(const SceneEntityTarget& target,
                                                             const SceneEntityTarget& hover,
                                                             bool drawAllEdges) const {
    std::vector<SceneEntityTarget> targets;
    if (target.kind != 0) targets.push_back(target);
    return withCurveHighlights(targets, hover, drawAllEdges, {});
}

}  // namespace morvi::viewport
