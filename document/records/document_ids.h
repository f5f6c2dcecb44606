#pragma once

// The identities of a document's records. Code that only names features,
// bodies or sketch entities includes this header and nothing heavier.

#include "geometry/ids/stable_id.h"

namespace morvi::document {

// The tag of identities whose kind the record does not fix: datums, the
// entities a selection or a relation names, operation and pattern records.
struct EntityIdTag {};
struct SketchConstraintIdTag {};
struct AnnotationIdTag {};

using EntityId = geometry::StableId<EntityIdTag>;
using DocumentId = geometry::StableId<geometry::DocumentIdTag>;
using RevisionId = geometry::StableId<geometry::RevisionIdTag>;
using FeatureId = geometry::StableId<geometry::FeatureIdTag>;
using FeatureFolderId = geometry::StableId<geometry::FeatureFolderIdTag>;
using BodyId = geometry::StableId<geometry::BodyIdTag>;
using FaceId = geometry::StableId<geometry::FaceIdTag>;
using EdgeId = geometry::StableId<geometry::EdgeIdTag>;
using VertexId = geometry::StableId<geometry::VertexIdTag>;
using SketchEntityId = geometry::StableId<geometry::SketchEntityIdTag>;
using SketchConstraintId = geometry::StableId<SketchConstraintIdTag>;
using AnnotationId = geometry::StableId<AnnotationIdTag>;

// The same two words under another tag, for records that keep identities of
// several kinds in one list.
template <class To, class From>
[[nodiscard]] constexpr geometry::StableId<To> retagged(const geometry::StableId<From>& id) noexcept {
    return geometry::StableId<To>(id.namespaceWord(), id.value());
}

}  // namespace morvi::document
