#pragma once

// The result edge post-pass: spline, rational or trimmed edges where a plane
// meets a cylinder, cone, sphere, torus, surface of revolution (or, when
// asked, another plane) are replaced in place by the exact line or circle,
// keeping every identity, so provenance needs no update.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

class Brep;
struct BrepStorage;

struct PCurveRefit {
    std::uint64_t index = 0;  // in the p-curve table
    geometry::ParametricCurve curve;
};

struct EdgeRefit {
    std::uint64_t index = 0;        // in the edge table
    geometry::AnalyticCurve curve;  // carries the edge's old curve identity
    std::vector<PCurveRefit> pcurves;
};

// A copy of the tables with the refits applied (curves and p-curves
// replaced, the edges' sense set), published without validation.
[[nodiscard]] std::shared_ptr<const Brep> applyEdgeRefits(const BrepStorage& storage,
                                                          std::span<const EdgeRefit> refits);

// Never throws: cancellation gives "union_cancelled"; any other exception
// the result "union_edge_refit" with its text, which the finishing turns
// into keeping the result it had.
[[nodiscard]] SolidUnionResult refitPlanarIntersectionEdges(SolidUnionResult result, BrepValidationPolicy policy,
                                                            std::function<bool()> cancel, bool includePlanePairs);

}  // namespace morvi::topology
