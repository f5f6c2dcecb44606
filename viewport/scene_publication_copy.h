#pragma once
// The first step of every publisher: a full copy of the source scene with
// the revision its group takes.

#include <cstddef>
#include <memory>

#include "viewport/render_scene.h"
#include "viewport/spotlight_fixture.h"

namespace morvi::viewport {

enum class PublishedRevision { fresh, kept };

[[nodiscard]] inline std::shared_ptr<RenderScene> publishedSceneCopy(const RenderScene& source,
                                                                     PublishedRevision revision) {
    auto copy = std::make_shared<RenderScene>(source);
    if (revision == PublishedRevision::fresh) copy->revision = nextSceneRevision();
    return copy;
}

// Rebuilds the lamp records of spotlight `index` in both record lists.
inline void writeSpotlightRecords(RenderScene& scene, std::size_t index) {
    const auto parts = spotlightRenderPrimitives(scene.spotlights[index]);
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::size_t record = 6 * index + k;
        if (record < scene.spotlightRecords.size()) scene.spotlightRecords[record] = parts[k];
        const std::size_t traced = scene.modelPrimitiveCount + record;
        if (traced < scene.renderPrimitives.size()) scene.renderPrimitives[traced] = parts[k];
    }
}

}  // namespace morvi::viewport
