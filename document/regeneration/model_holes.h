#pragma once

// Every placed hole of a model: its own Hole features' and those its placed
// components bring, moved into its frame under derived identities. An
// assembly passes them on when it is placed in turn; drawing callouts look
// them up by feature.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "document/holes/hole_callout.h"
#include "document/records/document_ids.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class Transform3;
}

namespace morvi::document {

class DocumentState;

struct ModelHolePlacement {
    EntityId id;
    geometry::Point3 position;        // model space
    std::array<double, 3> direction{};  // the drilling direction

    friend bool operator==(const ModelHolePlacement&, const ModelHolePlacement&) = default;
};

struct ModelHole {
    FeatureId feature;
    std::string name;
    HoleCallout callout;
    std::vector<ModelHolePlacement> placements;

    friend bool operator==(const ModelHole&, const ModelHole&) = default;
};

using ModelHoleList = std::shared_ptr<const std::vector<ModelHole>>;

// Null when the model has no hole. Suppressed features and features after
// the rollback marker contribute nothing.
[[nodiscard]] ModelHoleList modelHoles(const DocumentState& state);

// The source's holes in the assembly's frame: identities derived from the
// component's, positions by the whole placement, directions by its linear
// part (unit unless shorter than 1e-12). Throws "Geometry coordinates must be
// finite".
[[nodiscard]] std::vector<ModelHole> componentHoles(const std::vector<ModelHole>& sourceHoles,
                                                    const geometry::Transform3& placement, const FeatureId& component);

// The first hole of the feature; null also for a null list.
[[nodiscard]] const ModelHole* findModelHole(const std::vector<ModelHole>* holes, const FeatureId& feature);

}  // namespace morvi::document
