#include "topology/seams/boolean_seam_finishing.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/seams/seam_analysis.h"
#include "topology/seams/seam_placement.h"
#include "topology/seams/split_face_merge.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

std::map<FaceId, std::set<EdgeId>> facesWithSeams(const Brep& brep, const std::set<EdgeId>& seamEdges) {
    std::map<FaceId, std::set<EdgeId>> faces;
    for (const Face& face : brep.storage.faces) {
        std::set<EdgeId> found;
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
            if (loop == nullptr) continue;
            for (const EdgeUseId& useId : loop->edgeUses) {
                const EdgeUse* use = brep.findEdgeUse(useId);
                if (use != nullptr && seamEdges.count(use->edge) != 0) found.insert(use->edge);
            }
        }
        if (!found.empty()) faces.emplace(face.id, std::move(found));
    }
    return faces;
}

bool touchesProtectedVertex(const Brep& brep, const std::set<EdgeId>& seams,
                            const std::set<VertexId>& protectedVertices) {
    return std::any_of(seams.begin(), seams.end(), [&](const EdgeId& id) {
        const Edge* edge = brep.findEdge(id);
        return edge != nullptr &&
               (protectedVertices.count(edge->start) != 0 || protectedVertices.count(edge->end) != 0);
    });
}

const geometry::CircularCurve* circleOf(const geometry::AnalyticCurve* curve) {
    return curve == nullptr ? nullptr : std::get_if<geometry::CircularCurve>(&curve->value());
}

// Two circles of one radius and centre whose axes point against each other.
bool opposedCircles(const geometry::CircularCurve& a, const geometry::CircularCurve& b,
                    const BrepValidationPolicy& policy) {
    const double linear = policy.tolerance.linear;
    if (std::abs(a.radius() - b.radius()) > linear) return false;
    if ((a.placement().origin() - b.placement().origin()).length() > linear) return false;
    return geometry::dot(a.placement().axis(), b.placement().axis()) <= -std::cos(policy.tolerance.angular);
}

// The dominant coordinate of a direction: x when it is at least as large as
// y and z, else y when at least as large as z, else z.
double dominantCoordinate(const geometry::Direction3& d) {
    const double x = std::abs(d.x());
    const double y = std::abs(d.y());
    const double z = std::abs(d.z());
    if (x >= y && x >= z) return d.x();
    if (y >= z) return d.y();
    return d.z();
}

const geometry::CircularCurve* workingCircle(BrepStorage& s, const CurveId& id) {
    auto found =
        std::find_if(s.curves.begin(), s.curves.end(), [&](const geometry::AnalyticCurve& c) { return c.id() == id; });
    return found == s.curves.end() ? nullptr : circleOf(&*found);
}

}  // namespace

std::optional<geometry::ParametricCurve> reversedPCurve(const geometry::ParametricCurve& curve) {
    const geometry::ParameterDomain d = curve.domain();
    const geometry::ParameterDomain reversed{-d.upper, -d.lower};
    if (const auto* line = std::get_if<geometry::ParameterLine>(&curve.value()))
        return geometry::ParametricCurve(
            geometry::ParameterLine(line->origin(), {-line->direction().u, -line->direction().v}, reversed));
    if (const auto* circle = std::get_if<geometry::ParameterCircle>(&curve.value()))
        return geometry::ParametricCurve(geometry::ParameterCircle(circle->centre(), circle->xAxis(),
                                                                   {-circle->yAxis().u, -circle->yAxis().v}, reversed));
    if (const auto* ellipse = std::get_if<geometry::ParameterEllipse>(&curve.value()))
        return geometry::ParametricCurve(geometry::ParameterEllipse(
            ellipse->centre(), ellipse->xAxis(), {-ellipse->yAxis().u, -ellipse->yAxis().v}, reversed));
    return std::nullopt;
}

SolidUnionResult finishBooleanSeams(SolidUnionResult result, BrepValidationPolicy policy, SolidUnionLimits limits,
                                    std::function<bool()> cancel) {
    SolidUnionResult r = mergeSplitUnionFaces(std::move(result), policy, limits, cancel);
    if (!solidUnionCanGoOn(r)) return r;
    r = placeBooleanSeams(std::move(r), policy, {}, limits, cancel);
    if (!solidUnionCanGoOn(r)) return r;
    return harmoniseSeamCircles(std::move(r), policy, limits, cancel);
}

SolidUnionResult placeBooleanSeams(SolidUnionResult result, BrepValidationPolicy policy,
                                   std::set<VertexId> protectedVertices, SolidUnionLimits limits,
                                   std::function<bool()> cancel) {
    if (!solidUnionCanGoOn(result)) return result;
    try {
        const SeamAnalysis analysis = analyseFacePeriodicity(*result.brep);
        if (analysis.seamEdges.empty()) return result;
        const std::map<FaceId, std::set<EdgeId>> candidates = facesWithSeams(*result.brep, analysis.seamEdges);
        SolidUnionResult current = result;
        std::set<VertexId> joined;
        for (const auto& [faceId, seams] : candidates) {
            if (cancel && cancel()) return cancelledSolidUnion();
            const Brep& brep = *current.brep;
            const bool qualifies = seams.size() >= 2 || touchesProtectedVertex(brep, seams, protectedVertices);
            const Face* face = brep.findFace(faceId);
            if (!qualifies || face == nullptr) continue;
            std::optional<SeamPlacement> placement = placeSeam(brep, *face, seams, protectedVertices, policy, true);
            if (!placement) continue;
            try {
                SolidUnionResult next = current;
                next.replaceTopologySources(*placement->brep, placement->replacements);
                next.brep = placement->brep;
                current = std::move(next);
                joined.insert(placement->joinVertices.begin(), placement->joinVertices.end());
            } catch (const std::exception&) {
                // This face keeps its seams; the others go on.
            }
        }
        if (joined.empty()) return current;
        SolidUnionResult m = consolidateCollinearEdgesInScope(current, &joined, policy, limits, cancel);
        if (m.code == unionCancelledCode) return m;
        return m.brep ? m : current;
    } catch (const std::exception&) {
        return result;
    }
}

SolidUnionResult harmoniseSeamCircles(SolidUnionResult result, BrepValidationPolicy policy, SolidUnionLimits limits,
                                      std::function<bool()> cancel) {
    if (!solidUnionCanGoOn(result)) return result;
    try {
        const Brep& brep = *result.brep;
        std::map<VertexId, std::vector<EdgeId>> edgesAt;
        for (const Edge& edge : brep.storage.edges) {
            edgesAt[edge.start].push_back(edge.id);
            if (edge.end != edge.start) edgesAt[edge.end].push_back(edge.id);
        }
        std::set<VertexId> opposed;
        for (const auto& [vertex, edges] : edgesAt) {
            if (edges.size() != 2) continue;
            const geometry::CircularCurve* a = circleOf(brep.findCurve(brep.findEdge(edges[0])->curve));
            const geometry::CircularCurve* b = circleOf(brep.findCurve(brep.findEdge(edges[1])->curve));
            if (a != nullptr && b != nullptr && opposedCircles(*a, *b, policy)) opposed.insert(vertex);
        }
        if (opposed.empty()) return result;

        BrepStorage work = brep.storage;
        SeamIdentityCounters counters(brep, seamPlacementExhaustedMessage);
        bool turned = false;
        for (const VertexId& vertex : opposed) {
            const std::vector<EdgeId>& edges = edgesAt[vertex];
            Edge* edge1 = findIn(work.edges, edges[0]);
            Edge* edge2 = findIn(work.edges, edges[1]);
            if (edge1 == nullptr || edge2 == nullptr) continue;
            const geometry::CircularCurve* c1 = workingCircle(work, edge1->curve);
            const geometry::CircularCurve* c2 = workingCircle(work, edge2->curve);
            if (c1 == nullptr || c2 == nullptr || !opposedCircles(*c1, *c2, policy)) continue;
            const bool turnFirst = dominantCoordinate(c1->placement().axis()) < 0.0;
            Edge& target = turnFirst ? *edge1 : *edge2;
            const geometry::CircularCurve circle = turnFirst ? *c1 : *c2;

            std::vector<std::pair<std::size_t, geometry::ParametricCurve>> reversed;
            bool reversible = true;
            for (std::size_t i = 0; i < work.pCurves.size() && reversible; ++i) {
                if (work.pCurves[i].edge != target.id) continue;
                std::optional<geometry::ParametricCurve> back = reversedPCurve(work.pCurves[i].curve);
                if (!back)
                    reversible = false;
                else
                    reversed.emplace_back(i, std::move(*back));
            }
            if (!reversible) continue;

            const CurveId id = counters.next<geometry::CurveIdTag>(target.curve.namespaceWord());
            const geometry::AxisPlacement3& p = circle.placement();
            const geometry::AxisPlacement3 flipped(p.origin(), geometry::Direction3(-p.axis().vector()),
                                                   p.xDirection());
            const geometry::ParameterDomain d = circle.domain();
            work.curves.push_back(geometry::CircularCurve(id, flipped, circle.radius(), {-d.upper, -d.lower}));
            target.curve = id;
            target.sameSense = !target.sameSense;
            for (auto& [index, curve] : reversed) work.pCurves[index].curve = std::move(curve);
            turned = true;
        }
        if (turned) {
            pruneUnreachableEntities(work);
            std::shared_ptr<const Brep> rebuilt = makeBrep(std::move(work));
            if (validateBrep(*rebuilt, policy).valid) result.brep = std::move(rebuilt);
        }
        SolidUnionResult m = consolidateCollinearEdgesInScope(result, &opposed, policy, limits, cancel);
        if (m.code == unionCancelledCode) return m;
        return m.brep ? m : result;
    } catch (const std::exception&) {
        return result;
    }
}

}  // namespace morvi::topology
