#include "viewport/render_scene.h"

#include <algorithm>
#include <atomic>

namespace morvi::viewport {

std::uint64_t nextSceneRevision() noexcept {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

RenderScene::RenderScene()
    : curves(std::make_shared<const std::vector<RenderCurve>>()),
      curveMarkers(std::make_shared<const std::vector<RenderCurveMarker>>()),
      sectionCaps(std::make_shared<const std::vector<RenderTriangle>>()),
      sourceMeshes(std::make_shared<const std::vector<RenderDocumentMesh>>()),
      documentMeshes(sourceMeshes),
      triangleRefs(std::make_shared<std::vector<std::pair<std::uint32_t, std::uint32_t>>>()),
      hiddenBodies(std::make_shared<const std::vector<BodyId>>()) {}

RenderScene::RenderScene(const RenderScene& other) = default;
RenderScene& RenderScene::operator=(const RenderScene& other) = default;
RenderScene::~RenderScene() = default;

bool RenderScene::isBodyHidden(const BodyId& body) const noexcept {
    if (!hiddenBodies) return false;
    return std::binary_search(hiddenBodies->begin(), hiddenBodies->end(), body);
}

}  // namespace morvi::viewport
