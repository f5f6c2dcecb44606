#pragma once
// The model entity a selection, hover or pick refers to.

#include <cstdint>

#include "viewport/scene_identity.h"

namespace morvi::viewport {

// 0 none, 1 body, 2 face, 3 edge.
using SceneEntityKind = std::int32_t;

// All zero when empty; body set for kinds 1 to 3, face for 2, edge for 3.
struct SceneEntityTarget {
    SceneEntityKind kind = 0;
    BodyId body;
    FaceId face;
    EdgeId edge;

    friend bool operator==(const SceneEntityTarget&, const SceneEntityTarget&) noexcept = default;
};

// The empty target in place of a face target: hovering a face highlights
// nothing.
[[nodiscard]] inline SceneEntityTarget withoutFaceTarget(const SceneEntityTarget& target) noexcept {
    return target.kind == 2 ? SceneEntityTarget{} : target;
}

}  // namespace morvi::viewport
