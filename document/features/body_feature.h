#pragma once

// The base every body-carrying feature record shares (imported B-reps and
// components, the extrusion family, body Booleans, edge finishes and body
// operations): where its result came from, the bodies it outputs and its
// result B-rep.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/assembly/component_source.h"
#include "document/features/feature_header.h"
#include "document/records/document_ids.h"
#include "geometry/primitives/transform3.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

// A saved body of the parent model: the kernel body of the copy, then the
// parent body's source key (its root body, else its own identity).
struct LinkedBodyKey {
    BodyId body;
    BodyId sourceKey;

    friend bool operator==(const LinkedBodyKey&, const LinkedBodyKey&) = default;
};

// A copied face: the kernel face of the copy, then the parent face record's
// root face and root body.
struct LinkedFaceKey {
    FaceId face;
    FaceId rootFace;
    BodyId rootBody;

    friend bool operator==(const LinkedFaceKey&, const LinkedFaceKey&) = default;
};

// The model link of linked bodies and components: which document and
// revision the bodies come from and how to recognise them again.
struct LinkedBodiesLink {
    DocumentId sourceDocument;
    RevisionId sourceRevision;  // both words zero when unknown
    std::vector<LinkedBodyKey> bodyKeys;
    std::vector<LinkedFaceKey> faceKeys;

    friend bool operator==(const LinkedBodiesLink&, const LinkedBodiesLink&) = default;
};

struct BodyFeature {
    FeatureHeader header;
    std::int32_t sourceFormat = 0;  // 0 a STEP import, 2 linked bodies
    std::string sourceName;
    std::string sourceDetail;
    double uncertainty = 0.0;
    std::vector<BodyId> bodies;  // one per body of the B-rep, in its order
    // Compared by the object shared, never by content.
    std::shared_ptr<const topology::Brep> brep;
    std::optional<geometry::Transform3> sourceTransform;
    geometry::Transform3 placement = geometry::Transform3::identity();
    std::optional<LinkedBodiesLink> linkedBodies;
    std::optional<ComponentSource> componentSource;  // exactly for components

    // Throws "Import source name cannot be empty" or "Import uncertainty must
    // be finite and non-negative".
    void checkSource() const;

    friend bool operator==(const BodyFeature&, const BodyFeature&);
};

// Alternative 1: an imported B-rep (kind 2), linked bodies, or a part or
// assembly component (kinds 48 and 49).
struct ImportedBrepFeature : BodyFeature {
    friend bool operator==(const ImportedBrepFeature&, const ImportedBrepFeature&);
};

}  // namespace morvi::document
