// What every step at a reached end measures: the depth of a point into the
// material, the end's surface (the flat face past the end, and the chamfer
// cone before it) at that depth, the side of a point against it, arcs of
// the end's circles, and the single outline of the face past the end.

#include <algorithm>
#include <cmath>

#include "geometry/primitives/two_pi.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"

namespace morvi::topology::screw_cut_detail {

using geometry::Point3;
using geometry::twoPi;

double Engine::depthOf(const Point3& p) const { return materialInside ? radius - radiusOf(p) : radiusOf(p) - radius; }

double Engine::endLevelAt(int end, double depth) const {
    const EndCircle& e = ends[static_cast<std::size_t>(end)];
    if (!(e.chamferDepth > 0.0)) return e.axialPosition;
    return e.axialPosition + std::clamp(depth / e.chamferDepth, 0.0, 1.0) * e.chamferLength;
}

bool Engine::pastChamfer(int end, double depth) const {
    const EndCircle& e = ends[static_cast<std::size_t>(end)];
    return !(e.chamferDepth > 0.0) || depth >= e.chamferDepth;
}

int Engine::sideOfEnd(int end, const Point3& p) const {
    double f = axialPosition(p) - endLevelAt(end, depthOf(p));
    if (end == 0) f = -f;
    if (f < -0.1 * tolerance) return -1;
    if (f > 0.1 * tolerance) return 1;
    return 0;
}

EntitySource Engine::endFaceSource(int end, bool pastTheChamfer) const {
    const EndCircle& e = ends[static_cast<std::size_t>(end)];
    return cylinderSource(pastTheChamfer ? e.facePast : e.chamferFace);
}

int Engine::addEndArc(const geometry::CircularCurve& circle, int sense, const EdgeId& sourceEdge, double a0, double a1,
                      int p, int q, int endIndex, int endSurface) {
    if (p == q) refuse("an arc of an end's circle has no length");
    const double t0 = circle.domain().lower;
    const double g = helixAngleOf(circle.evaluate(t0).point);
    double m = reducedAngle((a0 - g) * sense) + t0;
    const double sweep = a1 - a0;
    PlanEdge arc;
    arc.kind = arcEdge;
    if (sense > 0) {
        if (m > t0 + twoPi - 1e-9) m = t0;
        arc.parameterStart = m;
        arc.parameterEnd = std::min(t0 + twoPi, m + sweep);
        arc.startVertex = p;
        arc.endVertex = q;
    } else {
        if (m < t0 + 1e-9) m = t0 + twoPi;
        arc.parameterStart = std::max(t0, m - sweep);
        arc.parameterEnd = m;
        arc.startVertex = q;
        arc.endVertex = p;
    }
    arc.sources = {cylinderSource(sourceEdge)};
    arc.circle = circle;
    arc.level = axialPosition(circle.placement().origin());
    arc.endIndex = endIndex;
    arc.endSurface = endSurface;
    return addEdge(std::move(arc));
}

std::vector<KeptEdge> Engine::chainOutline(const std::vector<int>& free) const {
    const auto first = std::find_if(free.begin(), free.end(),
                                    [this](int e) { return edges[static_cast<std::size_t>(e)].kind == arcEdge; });
    if (first == free.end()) refuse("the thread leaves nothing of an end's circle");
    std::vector<bool> used(free.size(), false);
    used[static_cast<std::size_t>(first - free.begin())] = true;
    std::vector<KeptEdge> outline{{*first, true}};
    const int start = edges[static_cast<std::size_t>(*first)].startVertex;
    int current = edges[static_cast<std::size_t>(*first)].endVertex;
    while (current != start) {
        std::size_t found = free.size();
        for (std::size_t i = 0; i < free.size(); ++i) {
            if (used[i]) continue;
            const PlanEdge& edge = edges[static_cast<std::size_t>(free[i])];
            if (edge.startVertex != current && edge.endVertex != current) continue;
            if (found != free.size()) refuse("the cylinder's end meets the thread at a vertex more than once");
            found = i;
        }
        if (found == free.size()) refuse("the cylinder's end is not closed where the thread runs out");
        const PlanEdge& edge = edges[static_cast<std::size_t>(free[found])];
        const bool forward = edge.startVertex == current;
        if (!forward && edge.kind == arcEdge) refuse("an end's circle is not followed one way");
        used[found] = true;
        outline.push_back({free[found], forward});
        current = forward ? edge.endVertex : edge.startVertex;
    }
    if (outline.size() < free.size()) refuse("the cylinder's end has more than one outline where the thread runs out");
    return outline;
}

}  // namespace morvi::topology::screw_cut_detail
