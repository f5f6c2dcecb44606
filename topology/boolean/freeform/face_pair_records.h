#pragma once

// What the freeform engine computes for one pair of faces of different
// operands: the certified intersection paths of their surfaces and, along
// every piece of those paths, the ordered events where the piece crosses a
// trim of either face and the intervals between them with the material of
// both faces. The shared-cut step turns the intervals inside both faces into
// cuts.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/paths/intersection_path_records.h"
#include "geometry/trims/trim_events.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology::freeform_detail {

// A point or short parameter interval on a piece: a crossing of a face trim,
// or an end of the piece.
struct Event {
    double lower = 0.0;
    double upper = 0.0;
    // 0 for the pair's first face, 1 for its second: whose trim is crossed.
    std::uint32_t side = 0;
    bool trimCrossing = false;
    std::optional<geometry::NativeTrimCrossing> crossing;
    // The path node a piece end lies on; the ends of the pieces that meet at
    // one node share it.
    std::optional<std::uint64_t> key;
    // The coinciding crossing of the other face's trim, after two events of
    // different sides were merged into this one.
    std::optional<geometry::NativeTrimCrossing> otherCrossing;
};

// A native edge of one face of the pair and the index of the other face.
struct IntervalEdge {
    EdgeId edge;
    std::size_t otherFace = 0;

    friend bool operator==(const IntervalEdge&, const IntervalEdge&) = default;
    friend auto operator<=>(const IntervalEdge&, const IntervalEdge&) = default;
};

// Names a piece of a pair's paths: path `path`, segment `segment`.
struct PieceIndex {
    std::size_t path = 0;
    std::size_t segment = 0;

    friend bool operator==(const PieceIndex&, const PieceIndex&) = default;
};

// The stretch [start.upper, end.lower] of a piece between two consecutive
// merged events.
struct PairTrimInterval {
    PieceIndex piece;
    Event start;
    Event end;
    std::uint8_t insideA = 0;
    std::uint8_t resolvedA = 0;
    std::uint8_t insideB = 0;
    std::uint8_t resolvedB = 0;
    // The native edge along which the stretch runs on the face whose
    // material stayed unclassified.
    std::optional<IntervalEdge> resolvingEdge;
    // The native edge near whose middle a stretch inside both faces runs.
    std::optional<IntervalEdge> borderEdge;
};

struct PairIntersection {
    std::size_t faceA = 0;
    std::size_t faceB = 0;
    // Empty when the faces do not meet. The pieces are the paths' segments;
    // their end keys are the segments' node ids, and the paths' shared nodes
    // are the keys at which paths meet.
    geometry::IntersectionPaths paths;
    std::vector<PairTrimInterval> intervals;
    // The cover needed the spline enclosures that split at knots; the pair's
    // curves are revisited with that mode on.
    bool enclosureVariant = false;

    [[nodiscard]] const geometry::IntersectionPathSegment& piece(const PieceIndex& index) const {
        return paths.paths.at(index.path).segments.at(index.segment);
    }
};

}  // namespace morvi::topology::freeform_detail
