#pragma once

// Which body of a state a document face belongs to, with the feature that
// produced it and the face's B-rep identity: the lookups the Hole panel, the
// placement sketch and the resolved placement share.

#include <optional>

#include "document/records/document_ids.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class PlanarSurface;
class Transform3;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
struct Face;
}  // namespace morvi::topology

namespace morvi::document {

class DocumentState;
class FeatureRecord;
struct BrepBodyRecord;

// Pointers into the state it was found in.
struct FaceOwner {
    const BrepBodyRecord* body = nullptr;
    const FeatureRecord* producer = nullptr;
    topology::FaceId brepFace;
};

// The first body record listing the face whose producer is a body-carrying
// feature with a result B-rep. A producer record holding nothing throws the
// standard bad-variant-access.
[[nodiscard]] std::optional<FaceOwner> findFaceOwner(const DocumentState& state, const FaceId& face);

[[nodiscard]] std::optional<BodyId> faceBody(const DocumentState& state, const FaceId& face);

// The B-rep face and its plane, or null when either is missing or the
// surface is not a plane.
struct PlanarBrepFace {
    const topology::Face* face = nullptr;
    const geometry::PlanarSurface* plane = nullptr;
};
[[nodiscard]] PlanarBrepFace findPlanarBrepFace(const topology::Brep& brep, const topology::FaceId& face);

// Where the owner's body lies in the world: the producer's placement after
// the body record's.
[[nodiscard]] geometry::Transform3 ownerPlacement(const FaceOwner& owner);

}  // namespace morvi::document
