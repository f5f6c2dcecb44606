#pragma once
// The 16-byte identities the scene carries for model entities of any kind.

#include "geometry/ids/stable_id.h"

namespace morvi::viewport {

// The scene's records hold identities of several kinds in one slot (an edge,
// a body word with a running number...), so they use one untyped tag.
struct SceneEntityTag {};
using SceneId = geometry::StableId<SceneEntityTag>;

struct OptionalSceneId {
    SceneId id;
    bool present = false;
};

using BodyId = geometry::StableId<geometry::BodyIdTag>;
using FaceId = geometry::StableId<geometry::FaceIdTag>;
using EdgeId = geometry::StableId<geometry::EdgeIdTag>;

}  // namespace morvi::viewport
