#include "topology/boolean/planar_contact/rim_pocket_walls.h"

#include <cmath>
#include <map>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/boolean/planar_contact/rim_chain_splicing.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

// The foot of a tool wall's vertical edge and that edge.
struct WallFoot {
    VertexId foot;
    EdgeId edge;
};

// The geometry every test of one collection reads: the contact plane, the
// tolerance and the floor depth found so far.
class RimWallFrame {
public:
    RimWallFrame(Bounds& bounds, const Brep& placed, const Vector3& normal, const Point3& origin,
                 RimPocketCandidate& candidate)
        : bounds_(bounds), placed_(placed), normal_(normal), origin_(origin), candidate_(candidate) {}

    [[nodiscard]] double tolerance() const noexcept { return bounds_.contactTolerance; }
    [[nodiscard]] double depthBelowPlane(const Point3& p) const { return -heightAlong(p, origin_, normal_); }
    [[nodiscard]] double depthOf(const VertexId& v) const { return depthBelowPlane(positionOf(placed_, v)); }
    [[nodiscard]] SupportBound heightRange(const Edge& edge) const {
        return curveSupportBound(bounds_, curveOf(placed_, edge.curve), origin_, normal_);
    }
    [[nodiscard]] bool differsAlongNormalOnly(const VertexId& a, const VertexId& b) const {
        const Vector3 d = positionOf(placed_, b) - positionOf(placed_, a);
        return (d - normal_ * dot(normal_, d)).length() <= tolerance();
    }
    [[nodiscard]] bool atRimDepth(double h) const { return std::abs(h - candidate_.depth) <= tolerance(); }

private:
    Bounds& bounds_;
    const Brep& placed_;
    Vector3 normal_;
    Point3 origin_;
    RimPocketCandidate& candidate_;
};

bool senseInShell(const Face& face, const Shell& shell) { return face.sameSense == shell.outward; }

bool isStraightLineEdge(const Brep& placed, const Edge& edge) {
    return curveOf(placed, edge.curve).kind() == geometry::CurveKind::straightLine;
}

// The one face next to every floor edge that is not a wall face.
std::optional<FaceId> commonFloorNeighbour(const Brep& placed, const Shell& shell, const std::set<EdgeId>& floorEdges,
                                           const std::set<FaceId>& wallFaces) {
    std::optional<FaceId> common;
    for (const EdgeId& edge : floorEdges) {
        std::optional<FaceId> neighbour;
        for (const FaceId& wall : wallFaces) {
            FaceId face;
            if (otherUseOfEdge(placed, shell, wall, edge, &face) && wallFaces.count(face) == 0) {
                neighbour = face;
                break;
            }
        }
        if (!neighbour || (common && *common != *neighbour)) return std::nullopt;
        common = neighbour;
    }
    return common;
}

// The tool walls of one target wall face: they continue it, consist of its
// rim edges, straight vertical edges and flat floor edges at one depth.
bool collectToolWalls(const Brep& placed, const RimWallFrame& frame, const Shell& targetShell, const Shell& toolShell,
                      const Face& targetWall, const std::set<EdgeId>& toolRimEdges, const std::set<FaceId>& toolWalls,
                      std::map<VertexId, WallFoot>& feet, RimWallChain& chain, RimPocketCandidate& candidate) {
    const double tol = frame.tolerance();
    std::size_t rimCount = 0;
    for (const FaceId& wallId : toolWalls) {
        const Face& wall = faceOf(placed, wallId);
        if (wall.bounds.size() != 1 || !candidate.toolWallFaces.insert(wallId).second) return false;
        if (!shareOrientedSupport(placed, wall, senseInShell(wall, toolShell), targetWall,
                                  senseInShell(targetWall, targetShell), tol))
            return false;
        for (const EdgeUseId& useId : loopOf(placed, faceBoundOf(placed, wall.bounds.front()).loop).edgeUses) {
            const Edge& edge = edgeOf(placed, edgeUseOf(placed, useId).edge);
            if (toolRimEdges.count(edge.id) != 0) {
                ++rimCount;
                continue;
            }
            const SupportBound range = frame.heightRange(edge);
            if (range.upper - range.lower <= tol) {
                if (candidate.depth == 0.0) candidate.depth = -range.upper;
                if (std::abs(-range.upper - candidate.depth) > tol) return false;
                chain.floorUses.push_back(useId);
                continue;
            }
            if (!isStraightLineEdge(placed, edge)) return false;
            const bool startOnRim = std::abs(frame.depthOf(edge.start)) <= tol;
            if (!startOnRim && std::abs(frame.depthOf(edge.end)) > tol) return false;
            const VertexId& top = startOnRim ? edge.start : edge.end;
            const VertexId& foot = startOnRim ? edge.end : edge.start;
            if (!frame.differsAlongNormalOnly(edge.start, edge.end)) return false;
            const auto [entry, inserted] = feet.emplace(top, WallFoot{foot, edge.id});
            if (!inserted && entry->second.foot != foot) return false;
        }
    }
    return rimCount == toolRimEdges.size() && !chain.floorUses.empty() && candidate.depth > tol;
}

}  // namespace

bool collectRimWalls(Bounds& bounds, const Brep& placed, const Shell& targetShell, const Shell& toolShell,
                     const Face& targetFace, const Face& toolFace, const Vector3& normal, const Point3& planeOrigin,
                     RimPocketCandidate& candidate) {
    const RimWallFrame frame(bounds, placed, normal, planeOrigin, candidate);
    const double tol = frame.tolerance();

    std::map<VertexId, VertexId> targetToTool;
    for (const HoleMatch& match : candidate.holeMatches)
        for (const auto& [toolVertex, targetVertex] : match.vertexMap) targetToTool.emplace(targetVertex, toolVertex);

    std::map<FaceId, std::vector<const RimSegment*>> wallGroups;
    for (const HoleMatch& match : candidate.holeMatches) {
        for (const RimSegment& segment : match.segments) {
            chargeWork(bounds, 1);
            if (segment.targetSide.size() != 1) return false;
            FaceId wall;
            if (!otherUseOfEdge(placed, targetShell, targetFace.id, edgeUseOf(placed, segment.targetSide.front()).edge,
                                &wall))
                return false;
            wallGroups[wall].push_back(&segment);
        }
    }

    std::map<VertexId, WallFoot> feet;
    std::map<FaceId, std::set<EdgeId>> rimEdgesOfWall;
    for (const auto& [wallId, segments] : wallGroups) {
        candidate.targetWallFaces.insert(wallId);
        RimWallChain chain;
        std::set<EdgeId> toolRimEdges;
        std::set<FaceId> toolWalls;
        for (const RimSegment* segment : segments) {
            const EdgeId rimEdge = edgeUseOf(placed, segment->targetSide.front()).edge;
            rimEdgesOfWall[wallId].insert(rimEdge);
            if (const std::optional<EdgeUseId> wallUse = otherUseOfEdge(placed, targetShell, targetFace.id, rimEdge))
                chain.wallUses.push_back(*wallUse);
            for (const EdgeUseId& toolUse : segment->toolSide) {
                const EdgeId toolEdge = edgeUseOf(placed, toolUse).edge;
                toolRimEdges.insert(toolEdge);
                FaceId toolWall;
                if (!otherUseOfEdge(placed, toolShell, toolFace.id, toolEdge, &toolWall)) return false;
                toolWalls.insert(toolWall);
            }
        }
        if (!collectToolWalls(placed, frame, targetShell, toolShell, faceOf(placed, wallId), toolRimEdges, toolWalls,
                              feet, chain, candidate))
            return false;
        candidate.wallChains.push_back(std::move(chain));
    }
    for (const auto& [top, foot] : feet)
        if (!frame.atRimDepth(frame.depthOf(foot.foot))) return false;

    bool deeper = false;
    std::set<EdgeId> floorEdges;
    std::set<EdgeId> rebound;
    for (const auto& [wallId, rimEdges] : rimEdgesOfWall) {
        std::set<VertexId> rimVertices;
        for (const EdgeId& id : rimEdges) {
            const Edge& edge = edgeOf(placed, id);
            rimVertices.insert(edge.start);
            rimVertices.insert(edge.end);
        }
        for (const FaceBoundId& boundId : faceOf(placed, wallId).bounds) {
            for (const EdgeUseId& useId : loopOf(placed, faceBoundOf(placed, boundId).loop).edgeUses) {
                chargeWork(bounds, 1);
                const Edge& edge = edgeOf(placed, edgeUseOf(placed, useId).edge);
                if (rimEdges.count(edge.id) != 0) continue;
                bool meetsRim = false;
                for (const VertexId& r : rimVertices) {
                    if (r != edge.start && r != edge.end) continue;
                    meetsRim = true;
                    const VertexId& other = r == edge.start ? edge.end : edge.start;
                    const double h = frame.depthOf(other);
                    if (!isStraightLineEdge(placed, edge)) return false;
                    if (h <= tol + candidate.depth && std::abs(h - candidate.depth) > tol) return false;
                    if (!frame.differsAlongNormalOnly(r, other)) return false;
                    const auto tool = targetToTool.find(r);
                    if (tool == targetToTool.end()) return false;
                    const auto foot = feet.find(tool->second);
                    if (foot == feet.end()) return false;
                    if (h > tol + candidate.depth) deeper = true;
                    if (rebound.insert(edge.id).second)
                        candidate.rebindings.push_back({edge.id, r, foot->second.foot, foot->second.edge});
                }
                if (meetsRim) continue;
                const SupportBound range = frame.heightRange(edge);
                if (std::abs(-range.upper - candidate.depth) <= tol && std::abs(-range.lower - candidate.depth) <= tol)
                    floorEdges.insert(edge.id);
                else if (-range.upper <= tol + candidate.depth)
                    return false;
            }
        }
    }
    if (floorEdges.empty()) return true;

    if (deeper || candidate.holeMatches.size() != 1) return false;
    std::set<EdgeId> toolFloorEdges;
    for (const RimWallChain& chain : candidate.wallChains)
        for (const EdgeUseId& use : chain.floorUses) toolFloorEdges.insert(edgeUseOf(placed, use).edge);
    const std::optional<FaceId> targetFloor =
        commonFloorNeighbour(placed, targetShell, floorEdges, candidate.targetWallFaces);
    const std::optional<FaceId> toolFloor =
        commonFloorNeighbour(placed, toolShell, toolFloorEdges, candidate.toolWallFaces);
    if (!targetFloor || !toolFloor) return false;
    const Face& f1 = faceOf(placed, *targetFloor);
    const Face& f2 = faceOf(placed, *toolFloor);
    const geometry::PlanarSurface* p1 = planeOf(placed, f1);
    const geometry::PlanarSurface* p2 = planeOf(placed, f2);
    if (p1 == nullptr || p2 == nullptr || f2.bounds.size() != 2) return false;
    if ((outwardNormal(*p1, f1, targetShell) - normal).length() > 1e-12) return false;
    if (!frame.atRimDepth(frame.depthBelowPlane(p1->placement().origin())) ||
        !frame.atRimDepth(frame.depthBelowPlane(p2->placement().origin())))
        return false;
    if (boundEdgesOfRole(placed, f1, FaceBoundRole::outer) != floorEdges ||
        boundEdgesOfRole(placed, f2, FaceBoundRole::inner) != toolFloorEdges)
        return false;
    candidate.targetFloorFace = *targetFloor;
    candidate.toolFloorFace = *toolFloor;
    return true;
}

bool shareOrientedSupport(const Brep& brep, const Face& a, bool senseA, const Face& b, bool senseB, double tolerance) {
    const geometry::AnalyticSurface* sa = brep.findSurface(a.surface);
    const geometry::AnalyticSurface* sb = brep.findSurface(b.surface);
    if (sa == nullptr || sb == nullptr) return false;
    if (const auto* pa = std::get_if<geometry::PlanarSurface>(&sa->value())) {
        const auto* pb = std::get_if<geometry::PlanarSurface>(&sb->value());
        if (pb == nullptr) return false;
        const Vector3 axisA = pa->placement().axis();
        const Vector3 na = senseA ? axisA : -axisA;
        const Vector3 nb = senseB ? Vector3(pb->placement().axis()) : -Vector3(pb->placement().axis());
        return (na - nb).length() <= 1e-12 &&
               std::abs(dot(axisA, pb->placement().origin() - pa->placement().origin())) <= tolerance;
    }
    if (const auto* ca = std::get_if<geometry::CylindricalSurface>(&sa->value())) {
        const auto* cb = std::get_if<geometry::CylindricalSurface>(&sb->value());
        if (cb == nullptr || senseA != senseB) return false;
        const Vector3 axis = ca->placement().axis();
        const Vector3 offset = cb->placement().origin() - ca->placement().origin();
        return std::abs(dot(axis, cb->placement().axis())) >= 0.999999999999 &&
               (offset - axis * dot(axis, offset)).length() <= tolerance &&
               std::abs(ca->radius() - cb->radius()) <= tolerance;
    }
    return false;
}

std::set<EdgeId> boundEdgesOfRole(const Brep& brep, const Face& face, FaceBoundRole role) {
    std::set<EdgeId> edges;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound& bound = faceBoundOf(brep, boundId);
        if (bound.role != role) continue;
        for (const EdgeUseId& useId : loopOf(brep, bound.loop).edgeUses) edges.insert(edgeUseOf(brep, useId).edge);
    }
    return edges;
}

}  // namespace morvi::topology::planar_contact_detail
