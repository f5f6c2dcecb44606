#pragma once

// Joining the two edges of a collinear chain into one edge on a new B-rep:
// one curve, one edge, one p-curve per surface occurrence and one edge use
// per loop that ran through both.

#include <cstdint>
#include <memory>
#include <vector>

#include "topology/boolean/finishing/collinear_chain_discovery.h"

namespace morvi::geometry {
class BSplineCurve;
class ParameterBSplineCurve;
}  // namespace morvi::geometry

namespace morvi::topology {

struct BrepValidationPolicy;
class BrepValidationCache;

struct ChainMergeResult {
    std::shared_ptr<const Brep> brep;
    EdgeId mergedEdge;
    EdgeId firstEdge;
    EdgeId secondEdge;
};

// The shape of a B-spline without identity: distinct knot values ascending.
struct SplinePiece {
    std::uint32_t degree = 0;
    std::vector<geometry::Point3> controlPoints;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
};

struct ParameterSplinePiece {
    std::uint32_t degree = 0;
    std::vector<geometry::ParameterPoint2> controlPoints;
    std::vector<double> knotValues;
    std::vector<std::uint32_t> multiplicities;
};

// `second` appended to `first` end to end: its knots shifted to start where
// `first` ends, the join knot kept at multiplicity degree and `second`'s
// first control point dropped (the chain tests put it on `first`'s last).
[[nodiscard]] SplinePiece joinSplinePieces(SplinePiece first, SplinePiece second);
[[nodiscard]] ParameterSplinePiece joinParameterSplinePieces(ParameterSplinePiece first, ParameterSplinePiece second);

// The same curve run the other way over the same knot domain.
[[nodiscard]] SplinePiece reverseSplinePiece(SplinePiece piece);
[[nodiscard]] ParameterSplinePiece reverseParameterSplinePiece(ParameterSplinePiece piece);

// The edge's B-spline oriented to run towards `shared` (or away from it).
// Throws std::invalid_argument when the edge's curve is no B-spline.
[[nodiscard]] SplinePiece orientedEdgeSpline(const Brep& brep, const Edge& edge, const VertexId& shared,
                                             bool towardsShared);
[[nodiscard]] SplinePiece orientedSplinePiece(const geometry::BSplineCurve& curve, const Edge& edge,
                                              const VertexId& shared, bool towardsShared);
// The edge's p-curve oriented the same way as its curve by the rule above.
[[nodiscard]] ParameterSplinePiece orientedParameterSplinePiece(const geometry::ParameterBSplineCurve& pcurve,
                                                                const Edge& edge, const VertexId& shared,
                                                                bool towardsShared);

// The chain's two edges joined into one on a pruned copy of `brep`, checked
// with `cache` when `validate` is set. Refusals throw
// ConsolidationFailure ("Circular chain lost angular
// continuity", "Circular chain has no matching start vertex", "Circular
// chain has no matching end vertex", "Collinear chain references a missing
// edge", "Circular consolidated result failed validation", "Collinear
// consolidated result failed validation[: detail]"); the geometry
// constructors' std::invalid_argument passes through. Identities are issued
// curve, edge, p-curves in key order, edge uses in use-pair order.
[[nodiscard]] ChainMergeResult mergeCollinearChain(const Brep& brep, const CollinearChain& chain,
                                                   const BrepValidationPolicy& policy, BrepValidationCache& cache,
                                                   ResultIdSequence& ids, bool circularArcs, bool splines,
                                                   bool validate);

}  // namespace morvi::topology
