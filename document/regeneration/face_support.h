#pragma once

// Whether a result face that descends from one earlier face kept that face's
// support: only planar faces bounded by lines (and, when strict, circular
// arcs) can be proven unchanged; everything else counts as changed.

#include <array>
#include <map>
#include <utility>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::geometry {
struct GeometryTolerance;
}

namespace morvi::topology {
class Brep;
struct Face;
struct FaceBound;
}  // namespace morvi::topology

namespace morvi::document {

class DocumentState;
struct BrepBodyRecord;
struct BrepBodyFaceEntry;

// A face in document space: the body record that holds it, the B-rep of its
// producer and the kernel face. The last two are null when the producer holds
// no B-rep, is not a body-carrying kind or the body or producer is moved.
struct FaceGeometry {
    const BrepBodyRecord* body = nullptr;
    const topology::Brep* brep = nullptr;
    const topology::Face* face = nullptr;
};

// One edge use of a loop. A zero radius marks a straight edge, which has
// only its two ends.
struct EdgeSample {
    std::array<double, 3> start{};
    std::array<double, 3> end{};
    std::array<double, 3> centre{};
    std::array<double, 3> mid{};
    std::array<double, 3> axis{};
    double radius = 0.0;
    double sweep = 0.0;
};

// Throws std::bad_variant_access for a producer record holding nothing.
[[nodiscard]] FaceGeometry faceGeometry(const DocumentState& state, const BrepBodyRecord& body,
                                        const BrepBodyFaceEntry& entry);
// The first entry with the identity over all body records; all null when
// none has it.
[[nodiscard]] FaceGeometry findFaceGeometry(const DocumentState& state, const FaceId& face);

// Document face identity to its body record and entry, the first occurrence
// winning; built once so that callers do not scan every body per face.
class FaceIndex {
public:
    explicit FaceIndex(const DocumentState& state);
    [[nodiscard]] FaceGeometry find(const FaceId& face) const;

private:
    const DocumentState* state_;
    std::map<FaceId, std::pair<const BrepBodyRecord*, const BrepBodyFaceEntry*>> faces_;
};

struct FaceIndexPair {
    FaceIndexPair(const DocumentState& current, const DocumentState& previous);

    const DocumentState& current;
    const DocumentState& previous;
    FaceIndex currentFaces;
    FaceIndex previousFaces;
};

// Empty when an edge is neither a line nor (when strict) a circle. Throws
// "Geometry coordinates must be finite" for a non-finite axis.
[[nodiscard]] std::vector<EdgeSample> loopEdgeSamples(bool strict, const FaceGeometry& face,
                                                      const topology::FaceBound& bound);

// Same plane, same sense and loops that agree edge for edge up to a cyclic
// shift. Throws "Geometry coordinates must be finite" for non-finite
// quantities met on the way.
[[nodiscard]] bool supportUnchanged(const FaceGeometry& a, const FaceGeometry& b,
                                    const geometry::GeometryTolerance& tolerance, bool strict);

// The face of the current state against the face of the previous state, by
// the previous state's tolerances, circular arcs accepted.
[[nodiscard]] bool supportUnchangedAcross(const FaceIndexPair& faces, const FaceId& current, const FaceId& previous);

}  // namespace morvi::document
