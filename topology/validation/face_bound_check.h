#pragma once

#include <map>
#include <optional>
#include <vector>

#include "topology/brep/brep.h"
#include "topology/validation/bound_polygons.h"
#include "topology/validation/validation_support.h"

namespace morvi::geometry {
class PlanarSurface;
}  // namespace morvi::geometry

namespace morvi::topology {

using LiftedBoundPolygons = std::map<FaceBoundId, BoundPolygon>;

// A 3-D polyline in the face's developed parameter plane (lengths where the
// surface allows), angles kept continuous from point to point.
[[nodiscard]] BoundPolygon projectToFaceParameters(const std::vector<geometry::Point3>& points,
                                                   const geometry::AnalyticSurface& surface);

// The bound through its p-curves on the face's surface; none when a p-curve
// or record is missing.
[[nodiscard]] std::optional<BoundPolygon> pcurveBoundPolygon(const Brep& brep, const Face& face, const FaceBound& bound,
                                                             const PCurveGroups& groups, SampleTable* pcurveSamples,
                                                             std::size_t samples = 0);

// Exact polygon of a planar bound: one point per straight use, k per curved.
[[nodiscard]] BoundPolygon planarBoundPolygon(const Brep& brep, const FaceBound& bound,
                                              const geometry::PlanarSurface& plane, std::size_t k);

struct AcceptedInnerBound {
    const FaceBound* bound = nullptr;
    BoundPolygon polygon;
    double box[4] = {0, 0, 0, 0};
    bool finite = true;
};

[[nodiscard]] bool innerBoundInsidePlanarOuter(const Brep& brep, const geometry::PlanarSurface& plane,
                                               const FaceBound& outer, const FaceBound& inner,
                                               const std::vector<AcceptedInnerBound>& accepted, double t);

// The face-bound check of one face (stage 4 findings).
void checkFaceBounds(const Brep& brep, const Face& face, const PCurveGroups& groups, BrepValidationReport& report,
                     BrepValidationCacheState* cache, const LiftedBoundPolygons* lifted);

// The check, repeated on lifted polygons for a curved face of a B-rep
// without p-curves when the first try found something.
void checkFaceBoundsWithLift(const Brep& brep, const Face& face, const PCurveGroups& groups,
                             BrepValidationReport& report, BrepValidationCacheState* cache);

}  // namespace morvi::topology
