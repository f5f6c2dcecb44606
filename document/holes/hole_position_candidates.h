#pragma once

// The positions a hole snaps to on a planar face: the face's own vertices and
// the centres of circular edges of its body that lie in the face's plane.

#include <cstdint>
#include <optional>
#include <vector>

#include "document/records/document_ids.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

class DocumentState;

struct HolePositionCandidate {
    static constexpr std::uint8_t vertexKind = 3;
    static constexpr std::uint8_t circleCentreKind = 15;

    std::uint8_t kind = vertexKind;
    EntityId source;            // the document vertex or edge
    geometry::Point3 position;  // world

    friend bool operator==(const HolePositionCandidate&, const HolePositionCandidate&) = default;
};

// Vertices first, in bound, loop and edge-use order, then circle centres in
// the body's edge order; each source and each centre (within the linear
// tolerance) once. Empty unless the face is a planar face of a body. Throws
// "Geometry coordinates must be finite".
[[nodiscard]] std::vector<HolePositionCandidate> holePositionCandidates(const DocumentState& state, const FaceId& face);

// The nearest candidate not farther than `radius`; of equally near ones the
// later. Throws "Geometry coordinates must be finite".
[[nodiscard]] std::optional<HolePositionCandidate> nearestHolePositionCandidate(
    const std::vector<HolePositionCandidate>& candidates, const geometry::Point3& point, double radius);

}  // namespace morvi::document
