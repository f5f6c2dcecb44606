#pragma once

// What a stretch of an intersection curve is, as the face pair computation
// must decide it: a real cut across both faces, a stretch along the boundary
// of one face, a stretch on a known contact, or one that carries no material.
// Each test reads the engine only and charges the current item through its
// stop checks, which throw the budget or cancel failure.

#include <cstddef>
#include <optional>

#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/classification/solid_classification.h"

namespace morvi::geometry {
class ParametricCurve;
class Point3;
struct PairedIntersectionCurve;
}  // namespace morvi::geometry

namespace morvi::topology::freeform_detail {

class Engine;

// One piece of a pair as the predicates see it: the pair's faces (side 0 is
// the first), the piece's fitted curve and the p-curves in use on each side
// (a fitted one may have been replaced by an exact line or circle).
struct StretchPiece {
    std::size_t faceA = 0;
    std::size_t faceB = 0;
    const geometry::PairedIntersectionCurve* curve = nullptr;
    const geometry::ParametricCurve* pcurveA = nullptr;
    const geometry::ParametricCurve* pcurveB = nullptr;
    // A plane with a plane or a cylinder.
    bool bothFlat = false;

    [[nodiscard]] std::size_t face(unsigned side) const noexcept { return side == 0 ? faceA : faceB; }
    [[nodiscard]] const geometry::ParametricCurve& pcurve(unsigned side) const noexcept {
        return side == 0 ? *pcurveA : *pcurveB;
    }
};

// Some native edge of the face lies within twice the tolerance of the point.
[[nodiscard]] bool anyEdgeNear(Engine& engine, std::size_t face, const geometry::Point3& point);
[[nodiscard]] bool noEdgeNear(Engine& engine, std::size_t face, const geometry::Point3& point);
// A start or end vertex of some native edge of the face lies within twice
// the tolerance of the point.
[[nodiscard]] bool anyEdgeEndNear(Engine& engine, std::size_t face, const geometry::Point3& point);
// The first edge of the face within twice the tolerance of the curve point
// at lo + (hi - lo) x.
[[nodiscard]] std::optional<EdgeId> edgeNearCurvePoint(Engine& engine, std::size_t face,
                                                       const geometry::PairedIntersectionCurve& curve, double lo,
                                                       double hi, double x);
// The point (in the common frame) classified in the operand's body.
[[nodiscard]] SolidPointLocation classifyInOperand(Engine& engine, std::size_t operand, const geometry::Point3& point);

// Every sample of [lo, hi] lies on a known contact or outside one face.
[[nodiscard]] bool stretchImmaterial(Engine& engine, const StretchPiece& piece, double lo, double hi);
// The stretch between the events runs along edges of one face while the
// other face's surface does not separate that face's operand there.
[[nodiscard]] bool edgeSeamStretch(Engine& engine, const StretchPiece& piece, const Event& p, const Event& q);
// The native edge of face `side` along which [lo, hi] runs where the stretch
// is a real material boundary of that face's operand.
[[nodiscard]] std::optional<IntervalEdge> edgeAlongStretch(Engine& engine, const StretchPiece& piece, double lo,
                                                           double hi, unsigned side);
// The two intervals of a crossing have the same known material on `side`
// and the crossing lies at a vertex of that side's face.
[[nodiscard]] bool crossingAtVertex(Engine& engine, const PairIntersection& pair, std::size_t first, std::size_t second,
                                    unsigned side);
// Both ends of the piece's whole range lie on a known contact.
[[nodiscard]] bool pieceEndsOnContact(Engine& engine, const StretchPiece& piece);

}  // namespace morvi::topology::freeform_detail
