#pragma once

// Where a part or assembly component comes from and how it is shown: the
// component-source block of a component feature. Component resolution fills
// it; the document state model only keeps and compares it.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document {

class BomSource;
struct ModelHole;

// The placement of one part inside the component, named by the path of
// occurrence identities that leads to it.
struct ComponentPose {
    std::vector<EntityId> path;
    geometry::Transform3 transform = geometry::Transform3::identity();

    friend bool operator==(const ComponentPose&, const ComponentPose&) = default;
};

struct ComponentSource {
    std::string place;
    std::vector<DocumentId> documents;  // documents the source contains
    std::uint16_t depth = 1;
    std::uint32_t parts = 1;
    std::uint8_t visibility = 0;  // 0 shown, 1 ghost, 2 hidden
    std::string sourceCode;
    bool articulated = false;
    std::vector<ComponentPose> poses;
    // The source model's name, and what its bill of materials holds, as
    // component resolution read it (null until the source has been read;
    // shared, compared by the object).
    std::string sourceName;
    std::shared_ptr<const BomSource> billOfMaterials;
    // The placed holes the source model lists (null when it has none or has
    // not been read; shared, compared by the object).
    std::shared_ptr<const std::vector<ModelHole>> holes;

    friend bool operator==(const ComponentSource&, const ComponentSource&) = default;
};

}  // namespace morvi::document
