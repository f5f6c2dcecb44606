#pragma once
// The immutable scene a renderer draws: the document meshes of one workspace
// and the scene settings. Shared by pointer to const between the user-interface
// thread and the render threads; a new state of the workspace is a new scene.
//
// Only the empty scene of a fresh workspace exists yet: display meshes arrive
// with tessellation, and the scene keeps none until then.

#include <cstdint>
#include <memory>
#include <vector>

namespace morvi::display {
struct DisplayMesh;
}

namespace morvi::viewport {

struct SceneSettings {
    // Drawn behind everything: the workspace background, linear sRGB 0..1.
    float background[3] = {0.0f, 0.0f, 0.0f};
};

class RenderScene {
public:
    using MeshList = std::vector<std::shared_ptr<const display::DisplayMesh>>;

    RenderScene(MeshList meshes, SceneSettings settings);

    const MeshList& meshes() const { return meshes_; }
    const SceneSettings& settings() const { return settings_; }
    // Unique per scene made in this process, increasing: a renderer compares
    // revisions to know whether a frame request brings a new scene.
    std::uint64_t revision() const { return revision_; }

private:
    MeshList meshes_;
    SceneSettings settings_;
    std::uint64_t revision_;
};

// A new scene holding the meshes with the default scene settings. Never
// empty; an allocation failure throws.
std::shared_ptr<const RenderScene> makeDocumentScene(RenderScene::MeshList meshes);

}  // namespace morvi::viewport
