#pragma once

// The boundary of a group of faces on one cylinder rebuilt as one face on a
// merged cylinder: the seam set, the boundary uses, the traced cycles, the
// joining of a full band through its seam, the exterior cycle and the new
// edge uses, p-curves, loops, bounds and face.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/finishing/face_group_boundary.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;
struct BrepStorage;
class ConsolidationBudget;
class ResultIdSequence;

struct CylindricalMergeFlags {
    bool allowPartialCoverage = true;
    bool joinAtSeam = true;
    bool mergeAtSeamVertices = true;
    bool seamSideBySign = true;
    bool orientSeamJunctions = false;
};

// The working state of one group, filled by the face consolidation and the
// boundary rebuild in turn.
struct CylindricalGroup {
    std::vector<FaceId> faces;
    std::map<EdgeId, std::vector<FaceEdgeIncidence>> incidences;
    std::optional<EdgeId> seamLine;
    bool seamSwept = false;
    bool full = false;
    std::set<EdgeId> seamSet;
    bool selfSeamInSet = false;
    bool joined = false;
    std::vector<FaceEdgeIncidence> boundary;
    // The merged cylinder.
    SurfaceId surface;
    geometry::Point3 origin{0, 0, 0};
    geometry::Vector3 axis{0, 0, 1};
    geometry::Vector3 xDirection{1, 0, 0};
    double radius = 1.0;
    bool sense = true;
};

// The geometry tests of the cylindrical passes.
struct CylindricalTolerances {
    double linear = 0.0;
    double angular = 0.0;
    double pcurveLinear = 0.0;  // the policy's own linear tolerance
};

// A spline p-curve whose control points' angles all lie within [-t, 2 pi + t]
// with those outside [0, 2 pi] moved onto 0 or 2 pi; any control point
// outside the wider band, and any other kind, leaves the curve as it is.
[[nodiscard]] geometry::ParametricCurve clampPeriodicPCurve(const geometry::ParametricCurve& curve, double t);

// Whether the edge runs along the axis, and its radial direction.
[[nodiscard]] bool axialEdge(const Brep& brep, const EdgeId& edge, const geometry::Vector3& axis, double linear,
                             double angular);
[[nodiscard]] std::optional<geometry::Vector3> radialDirectionOf(const Brep& brep, const EdgeId& edge,
                                                                 const geometry::Point3& origin,
                                                                 const geometry::Vector3& axis, double linear);

// The seam set (when there is a seam line) and the boundary list. Throws the
// pass's failures for ambiguous and inconsistent incidences.
void collectCylindricalBoundary(const Brep& brep, CylindricalGroup& group, const CylindricalMergeFlags& flags,
                                const CylindricalTolerances& tolerances, ConsolidationBudget& budget);

// Traces, joins, classifies and builds the merged face into `storage` (the
// merged cylinder is already there). Returns the new face, or none when the
// group is abandoned (an open or ambiguous boundary, no single exterior cycle).
[[nodiscard]] std::optional<FaceId> rebuildCylindricalFace(const Brep& brep, CylindricalGroup& group,
                                                           const CylindricalMergeFlags& flags,
                                                           const CylindricalTolerances& tolerances,
                                                           BrepStorage& storage, ResultIdSequence& ids,
                                                           std::map<EdgeId, std::uint64_t>& occurrences);

}  // namespace morvi::topology
