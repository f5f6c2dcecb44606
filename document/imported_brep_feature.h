#pragma once

// The document-side records that the imported-feature record stores: only
// the fields the record touches. They belong to the document state model and
// are declared here until that model declares them itself.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

struct LinkedEntityIdTag {};
using LinkedEntityId = geometry::StableId<LinkedEntityIdTag>;
using DocumentId = geometry::StableId<geometry::DocumentIdTag>;
using FeatureId = geometry::StableId<geometry::FeatureIdTag>;
using BodyId = geometry::StableId<geometry::BodyIdTag>;

// The common header of every feature, kept by the container that stores the
// record and handed to the decoder.
struct FeatureHeader {
    FeatureId id;
    std::uint32_t kind = 0;
    std::string name;
    bool suppressed = false;
    bool hidden = false;
    bool locked = false;
    std::uint32_t version = 0;

    friend bool operator==(const FeatureHeader&, const FeatureHeader&) = default;
};

struct LinkedBodies {
    DocumentId parentDocument;
    DocumentId secondaryId;  // both words zero when absent
    std::vector<std::pair<BodyId, BodyId>> bodyLinks;
    std::vector<std::array<LinkedEntityId, 3>> entityLinks;

    friend bool operator==(const LinkedBodies&, const LinkedBodies&) = default;
};

struct ImportedBrepFeature {
    FeatureHeader header;
    std::uint32_t sourceFormat = 0;  // 0 to 2; 2 marks bodies linked from a parent model
    std::string sourceName;
    std::string sourceDetail;
    double uncertainty = 0.0;
    std::optional<geometry::Transform3> sourceTransform;
    geometry::Transform3 placement = geometry::Transform3::identity();
    std::vector<BodyId> bodies;
    std::shared_ptr<const topology::Brep> brep;
    std::optional<LinkedBodies> linkedBodies;

    // Throws std::invalid_argument for an empty source name or an uncertainty
    // that is not finite or is negative.
    void checkSource() const;
};

struct BrepBodyFaceEntry {
    geometry::StableId<geometry::FaceIdTag> documentFace;
    BodyId bodyRecord;
    topology::FaceId brepFace;

    friend bool operator==(const BrepBodyFaceEntry&, const BrepBodyFaceEntry&) = default;
};

struct BrepBodyEdgeEntry {
    geometry::StableId<geometry::EdgeIdTag> documentEdge;
    BodyId bodyRecord;
    topology::EdgeId brepEdge;

    friend bool operator==(const BrepBodyEdgeEntry&, const BrepBodyEdgeEntry&) = default;
};

struct BrepBodyRecord {
    BodyId id;
    FeatureId producer;
    std::string name;
    std::optional<topology::StepInstanceId> stepInstance;
    topology::BodyId brepBody;
    geometry::Transform3 placement = geometry::Transform3::identity();
    std::vector<BrepBodyFaceEntry> faces;
    std::vector<BrepBodyEdgeEntry> edges;

    friend bool operator==(const BrepBodyRecord&, const BrepBodyRecord&) = default;
};

}  // namespace morvi::document
