#pragma once

// What makes a chain of fitted curves exact and connected: nodes from
// certified root boxes, the move of a fitted curve's ends onto two nodes with
// a certified bound of the move, and the short stubs that join a path's open
// ends to the cover's crossing nodes.

#include <cstdint>
#include <functional>
#include <set>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "geometry/paths/intersection_path_records.h"

namespace morvi::geometry {

class AnalyticSurface;
class BoundingBox3;
struct SurfaceIntersectionNode;

using CurveIdSource = std::function<CurveId()>;
using CurveIdSet = std::set<CurveId>;

// The state one reconstruction shares among its paths.
struct PathCallState {
    std::uint64_t nextNodeId = 1;
    CurveIdSet curveIds;
    std::vector<std::uint64_t> coverNodeIds;  // one per cover node, 0 for none yet
    std::vector<std::uint64_t> sharedNodes;

    std::uint64_t takeNodeId() { return nextNodeId++; }
};

IntersectionPathNode makeIntersectionPathNode(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                                              const SurfaceIntersectionChart& root, std::uint64_t id);

Point3 boundsCentre(const BoundingBox3& box);

// Pulls a coordinate lying just outside the domain (within 1e-12 of its
// width) onto the domain's end; unbounded domains leave it alone.
ParameterPoint2 snapToSurfaceDomain(const AnalyticSurface& surface, const ParameterPoint2& point);

// Certified bound of how far S(p) moves in space when the control points of a
// p-curve move from `oldControls` to `newControls`.
double parameterDisplacementBound(const AnalyticSurface& surface, const ParameterBSplineCurve& oldCurve,
                                  const std::vector<ParameterPoint2>& newControls);

// std::runtime_error "Shared endpoint adjustment exceeds curve tolerance"
// (curve unchanged) when the grown bound passes `budget`.
void adjustSharedEndpoints(PairedIntersectionCurve& curve, const AnalyticSurface& firstSurface,
                           const AnalyticSurface& secondSurface, const IntersectionPathNode& start,
                           const IntersectionPathNode& end, double budget);

// A fresh curve identity, refused ("Curve identities must be valid and
// unique") when it has a zero word or was already issued.
CurveId takeCurveId(const CurveIdSource& source, CurveIdSet& issued);

void attachNodeStubs(const AnalyticSurface& firstSurface, const AnalyticSurface& secondSurface,
                     OrderedIntersectionPath& path, const std::vector<SurfaceIntersectionNode>& coverNodes,
                     PathCallState& state, const CurveIdSource& curveIds, double tolerance);

}  // namespace morvi::geometry
