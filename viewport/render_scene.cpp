#include "viewport/render_scene.h"

#include <atomic>

namespace morvi::viewport {
namespace {

std::uint64_t nextSceneRevision() {
    static std::atomic<std::uint64_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

RenderScene::RenderScene(MeshList meshes, SceneSettings settings)
    : meshes_(std::move(meshes)), settings_(settings), revision_(nextSceneRevision()) {}

std::shared_ptr<const RenderScene> makeDocumentScene(RenderScene::MeshList meshes) {
    return std::make_shared<const RenderScene>(std::move(meshes), SceneSettings{});
}

}  // namespace morvi::viewport
