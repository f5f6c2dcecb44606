#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <variant>

#include "geometry/ids/stable_id.h"

namespace morvi::document {

using SketchEntityId = geometry::StableId<geometry::SketchEntityIdTag>;

// One end of a sketch entity: end byte 1 is its start, 2 its end (other values
// name other characteristic points and have no start-or-end meaning).
struct SketchEndpointReference {
    SketchEntityId entity;
    std::uint8_t end = 0;

    friend bool operator==(const SketchEndpointReference&, const SketchEndpointReference&) = default;
    // By entity identity (namespace, then value, unsigned), then end byte.
    friend std::strong_ordering operator<=>(const SketchEndpointReference& a, const SketchEndpointReference& b) {
        if (auto order = a.entity <=> b.entity; order != 0) return order;
        return a.end <=> b.end;
    }
};

// The straight source of a secondary coordinate system: a sketch line of the
// source feature or a model edge of its bodies.
struct StraightEdgeReference {
    geometry::StableId<geometry::FeatureIdTag> feature;
    std::variant<SketchEntityId, geometry::StableId<geometry::EdgeIdTag>> straight;

    // Same feature, same alternative, same identity; two variants left empty
    // by an interrupted assignment compare equal, an empty one never equals a
    // filled one.
    friend bool operator==(const StraightEdgeReference&, const StraightEdgeReference&) = default;
};

struct SketchFeature;
struct SketchSimpleRelation;

// The smallest member of the joined-endpoint group holding the reference; a
// reference in no group is its own canonical endpoint.
[[nodiscard]] SketchEndpointReference canonicalEndpoint(const SketchFeature& sketch,
                                                        const SketchEndpointReference& reference);

// Removes, in one order-keeping pass, every joined-endpoint group that holds
// `a` or `b`; joining adds the merged group afterwards.
void removeJoinedEndpointGroups(SketchFeature& sketch, const SketchEndpointReference& a,
                                const SketchEndpointReference& b);

// Whether a simple relation is one the older sketch form used to express a
// joined end (see the rule in the source).
[[nodiscard]] bool isLegacyJoinedEndpointRelation(const SketchFeature& sketch, const SketchSimpleRelation& relation);

// Removes the relations selected by the legacy joined-end rule in one
// order-keeping pass; returns how many were removed.
std::size_t removeLegacyJoinedEndpointRelations(SketchFeature& sketch);

}  // namespace morvi::document
