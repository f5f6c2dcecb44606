#pragma once

// The assembly of a blended body after every vertex is planned: contact
// edges, shortened neighbour edges, rebuilt neighbour boundaries, the new
// blend faces with their traces, and the purge of what the blends removed.

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

#include "topology/blends/edge_blend_records.h"
#include "topology/brep/brep_ids.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class ParametricCurve;
}  // namespace morvi::geometry

namespace morvi::topology {

class BlendBuilder;
class Evaluator;
struct EdgeUse;

struct BlendAssembly {
    explicit BlendAssembly(Evaluator& owner);

    Evaluator& evaluator;
    BlendBuilder& builder;
    // (blended edge, side) -> the edge where the blend meets that side's face.
    std::map<std::pair<EdgeId, int>, EdgeId> contactEdges;
    std::vector<NewFace> newFaces;

    // The stages in their fixed order.
    void run();

    void addContactEdges();
    void fitNeighbourEdges();
    void traceContactCurves();
    void rebuildFaceBoundaries();
    void buildBlendFaces();
    void traceNewFaces();
    void commitNewFaces();
    void purgeRemovedEntities();
    // Neighbour torus traces a whole turn outside the tube range move back.
    void shiftTorusTraces();

    // With gateV14, a spline trace's end control points that lie within
    // 1e-7 outside the surface's domain (v only on a torus) move onto it.
    [[nodiscard]] geometry::ParametricCurve snapTraceEnds(const geometry::AnalyticSurface& surface,
                                                          geometry::ParametricCurve trace) const;

    EdgeUseId addUse(const EdgeId& edge, bool forward);
    // Uses the edge from `current` (forward when its start is current) and
    // moves current to its other end; "A blend face boundary is not
    // continuous." when neither end is current.
    EdgeUseId continueBoundary(const EdgeId& edge, VertexId& current);
    [[nodiscard]] const EdgeUse& findUse(const EdgeUseId& use) const;
    [[nodiscard]] VertexId useStart(const EdgeUseId& use) const;
    [[nodiscard]] VertexId useEnd(const EdgeUseId& use) const;
    [[nodiscard]] const EdgeId& contactEdgeOf(const EdgeId& edge, int side) const;

private:
    // Edge-use table positions: the table only grows until the purge.
    std::map<EdgeUseId, std::size_t> usePositions_;

    // The uses of a blend face's loop, closed through its ends' closing edges.
    [[nodiscard]] std::vector<EdgeUseId> blendFaceLoop(const Blend& blend);
};

// The curve with a new identity and the domain [a, b]; B-splines cut
// exactly. Lines, circles, ellipses and B-splines only.
[[nodiscard]] geometry::AnalyticCurve trimmedCurve(const geometry::AnalyticCurve& curve, const CurveId& id, double a,
                                                   double b);

// The surface with new parameter domains; planes and splines unchanged.
[[nodiscard]] geometry::AnalyticSurface surfaceWithDomain(const geometry::AnalyticSurface& surface, double uLo,
                                                          double uHi, double vLo, double vHi);

}  // namespace morvi::topology
