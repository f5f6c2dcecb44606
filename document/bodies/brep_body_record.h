#pragma once

// One body of a document: which feature produced it, where its B-rep body
// lies, and how the document's face, edge and vertex identities map onto the
// B-rep's own.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/bodies/boolean_lineage.h"
#include "document/bodies/face_key.h"
#include "document/records/document_ids.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::document {

struct BrepBodyFaceEntry {
    FaceId documentFace;
    BodyId bodyRecord;
    topology::FaceId brepFace;
    FaceKey key;

    friend bool operator==(const BrepBodyFaceEntry&, const BrepBodyFaceEntry&) = default;
};

struct BrepBodyEdgeEntry {
    EdgeId documentEdge;
    BodyId bodyRecord;
    topology::EdgeId brepEdge;

    friend bool operator==(const BrepBodyEdgeEntry&, const BrepBodyEdgeEntry&) = default;
};

struct BrepBodyVertexEntry {
    VertexId documentVertex;
    BodyId bodyRecord;
    topology::VertexId brepVertex;

    friend bool operator==(const BrepBodyVertexEntry&, const BrepBodyVertexEntry&) = default;
};

struct BrepBodyRecord {
    BodyId id;
    FeatureId producer;
    std::string name;
    // Travels with the name: a linked body takes both from its link entry, a
    // body that replaces another takes both from the body it replaces.
    std::optional<topology::StepInstanceId> stepInstance;
    topology::BodyId brepBody;
    geometry::Transform3 placement = geometry::Transform3::identity();
    std::vector<BrepBodyFaceEntry> faces;
    std::vector<BrepBodyEdgeEntry> edges;
    // The body this one descends from, which resolved references and
    // evaluation records follow; zero when none.
    BodyId rootBody;
    std::vector<BrepBodyVertexEntry> vertices;
    std::optional<BooleanLineage> lineage;

    // Every member in order: doubles exactly (a NaN equals nothing).
    friend bool operator==(const BrepBodyRecord&, const BrepBodyRecord&);
};

}  // namespace morvi::document
