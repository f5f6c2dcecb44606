#pragma once

// Merging the bands of one ruled B-spline surface that a Boolean cut along
// curves of constant v: bands that continue each other and share edges
// become one face on one surface spanning their v-intervals.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/finishing/face_group_boundary.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::geometry {
class BSplineSurface;
}

namespace morvi::topology {

class Brep;
struct Face;
class ConsolidationBudget;

// One ruling: origin + direction (v - vStart) runs from the control point at
// vStart to the one at vEnd.
struct BandRuling {
    geometry::Point3 origin{0, 0, 0};
    geometry::Vector3 direction{0, 0, 0};
};

// A face on a ruled surface (degree 1 in v, one span); the views point into
// the B-rep the band was made from.
struct SplineBand {
    FaceId face;
    SurfaceId surface;
    bool faceSameSense = true;
    std::uint32_t degreeU = 0;
    const std::vector<double>* knotValuesU = nullptr;
    const std::vector<std::uint32_t>* multiplicitiesU = nullptr;
    const std::vector<std::vector<double>>* weights = nullptr;
    bool closedU = false;
    bool periodicU = false;
    double vStart = 0.0;
    double vEnd = 0.0;
    std::vector<BandRuling> rulings;
};

// The band of a face on a (B-spline part of a) ruled surface; none for any
// other surface. Throws std::invalid_argument for non-finite rulings.
[[nodiscard]] std::optional<SplineBand> makeSplineBand(const Face& face, const geometry::BSplineSurface& surface);

// The two bands abut in v and continue one ruled surface within 1/100 of the
// tolerance.
[[nodiscard]] bool bandsContinue(const SplineBand& a, const SplineBand& b, double tolerance);

// The one closed boundary loop of the faces' union; none when a face has a
// hole, an edge is used otherwise than once or twice in opposite directions,
// or the union has more than one loop.
[[nodiscard]] std::optional<std::vector<FaceEdgeIncidence>> mergedBandBoundary(const Brep& brep,
                                                                               const std::vector<FaceId>& faces,
                                                                               ConsolidationBudget& budget);

// Never fails the Boolean: cancellation and the budget give their results;
// any other failure hands back the input unchanged.
[[nodiscard]] SolidUnionResult consolidateSplineBandFaces(SolidUnionResult result, BrepValidationPolicy policy,
                                                          SolidUnionLimits limits, std::function<bool()> cancel);

}  // namespace morvi::topology
