#include "topology/boolean/finishing/cylindrical_boundary_rebuild.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <variant>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "topology/boolean/finishing/consolidation_frame.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/seams/seam_placement.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;
constexpr double cylinderTurn = 2 * std::numbers::pi;
constexpr const char* cylindricalMissingEdgeText = "Cylindrical boundary references a missing edge";
constexpr const char* cylindricalAmbiguousText = "Cylindrical consolidation found ambiguous edge incidence";

[[noreturn]] void failCylindrical(const char* text) { throw ConsolidationFailure(text); }

const Edge& cylindricalEdgeOf(const Brep& brep, const EdgeId& id) {
    const Edge* edge = brep.findEdge(id);
    if (edge == nullptr) failCylindrical(cylindricalMissingEdgeText);
    return *edge;
}

const Point3& cylindricalVertexPosition(const Brep& brep, const VertexId& id) {
    const Vertex* vertex = brep.findVertex(id);
    if (vertex == nullptr) failCylindrical(cylindricalMissingEdgeText);
    return vertex->position;
}

geometry::AxisPlacement3 mergedCylinderPlacement(const CylindricalGroup& group) {
    return geometry::AxisPlacement3(group.origin, geometry::Direction3(group.axis),
                                    geometry::Direction3(group.xDirection));
}

struct CylindricalTracer {
    const Brep& brep;
    const CylindricalGroup& group;
    const CylindricalMergeFlags& flags;

    [[nodiscard]] bool inSeamSet(const EdgeId& edge) const { return group.seamSet.count(edge) != 0; }

    [[nodiscard]] Vector3 chord(const FaceEdgeIncidence& use) const {
        const auto [s, e] = traversalVertices(brep, use, cylindricalMissingEdgeText);
        return cylindricalVertexPosition(brep, e) - cylindricalVertexPosition(brep, s);
    }

    std::optional<std::vector<BoundaryCycle>> trace() const {
        const std::vector<FaceEdgeIncidence>& uses = group.boundary;
        auto [ends, startingAt] = boundaryTraversal(brep, uses, cylindricalMissingEdgeText);
        std::vector<bool> visited(uses.size(), false);
        std::vector<BoundaryCycle> cycles;
        for (std::size_t first = 0; first < uses.size(); ++first) {
            if (visited[first]) continue;
            BoundaryCycle cycle;
            std::size_t k = first;
            for (;;) {
                visited[k] = true;
                cycle.incidences.push_back(uses[k]);
                const VertexId end = ends[k].second;
                if (end == ends[first].first) break;
                std::vector<std::size_t> candidates;
                auto found = startingAt.find(end);
                if (found != startingAt.end())
                    for (std::size_t index : found->second)
                        if (!visited[index]) candidates.push_back(index);
                if (candidates.size() >= 2) prefer(uses[k], candidates);
                if (candidates.size() != 1) return std::nullopt;
                k = candidates.front();
            }
            cycles.push_back(std::move(cycle));
        }
        return cycles;
    }

    void prefer(const FaceEdgeIncidence& current, std::vector<std::size_t>& candidates) const {
        const std::vector<FaceEdgeIncidence>& uses = group.boundary;
        std::vector<std::size_t> kept;
        if (inSeamSet(current.edge)) {
            for (std::size_t c : candidates)
                if (!inSeamSet(uses[c].edge)) kept.push_back(c);
            if (kept.empty() && (flags.orientSeamJunctions || group.seamSwept || group.selfSeamInSet)) {
                const Vector3 along = chord(current);
                for (std::size_t c : candidates)
                    if (inSeamSet(uses[c].edge) && geometry::dot(chord(uses[c]), along) > 0) kept.push_back(c);
            }
        } else {
            for (std::size_t c : candidates)
                if (uses[c].face == current.face) kept.push_back(c);
        }
        if (kept.size() == 1) candidates = kept;
    }
};

std::optional<std::size_t> findCylindricalUseStartingAt(const Brep& brep, const BoundaryCycle& cycle,
                                                        const VertexId& vertex) {
    for (std::size_t i = 0; i < cycle.incidences.size(); ++i)
        if (traversalVertices(brep, cycle.incidences[i], cylindricalMissingEdgeText).first == vertex) return i;
    return std::nullopt;
}

bool cylindricalCycleTouchesVertex(const Brep& brep, const BoundaryCycle& cycle, const VertexId& vertex) {
    for (const FaceEdgeIncidence& use : cycle.incidences) {
        const Edge& edge = cylindricalEdgeOf(brep, use.edge);
        if (edge.start == vertex || edge.end == vertex) return true;
    }
    return false;
}

void rotateCylindricalCycleTo(BoundaryCycle& cycle, std::size_t first) {
    std::rotate(cycle.incidences.begin(), cycle.incidences.begin() + static_cast<std::ptrdiff_t>(first),
                cycle.incidences.end());
}

void rotateCylindricalCycleToVertex(const Brep& brep, BoundaryCycle& cycle, const VertexId& vertex) {
    const std::optional<std::size_t> first = findCylindricalUseStartingAt(brep, cycle, vertex);
    if (!first) failCylindrical("Cylindrical periodic boundary does not meet its seam");
    rotateCylindricalCycleTo(cycle, *first);
}

void joinFullBand(const Brep& brep, CylindricalGroup& group, std::vector<BoundaryCycle>& cycles) {
    const Edge& seam = cylindricalEdgeOf(brep, *group.seamLine);
    auto allSeam = [&](const BoundaryCycle& c) {
        return std::all_of(c.incidences.begin(), c.incidences.end(),
                           [&](const FaceEdgeIncidence& use) { return group.seamSet.count(use.edge) != 0; });
    };
    std::optional<std::size_t> c1;
    std::optional<std::size_t> c2;
    std::optional<std::size_t> c3;
    for (std::size_t i = 0; i < cycles.size() && !c1; ++i)
        if (allSeam(cycles[i])) c1 = i;
    for (std::size_t i = 0; i < cycles.size() && !c2; ++i)
        if (i != c1 && cylindricalCycleTouchesVertex(brep, cycles[i], seam.start)) c2 = i;
    for (std::size_t i = 0; i < cycles.size() && !c3; ++i)
        if (i != c1 && i != c2 && cylindricalCycleTouchesVertex(brep, cycles[i], seam.end)) c3 = i;
    if (!c1 || !c2 || !c3) return;
    BoundaryCycle lower = cycles[*c2];
    BoundaryCycle upper = cycles[*c3];
    rotateCylindricalCycleToVertex(brep, lower, seam.start);
    rotateCylindricalCycleToVertex(brep, upper, seam.end);
    BoundaryCycle joined;
    joined.incidences = lower.incidences;
    joined.incidences.push_back({group.faces.front(), *group.seamLine, true, 0});
    joined.incidences.insert(joined.incidences.end(), upper.incidences.begin(), upper.incidences.end());
    joined.incidences.push_back({group.faces.front(), *group.seamLine, false, 0});
    std::vector<BoundaryCycle> rest;
    for (std::size_t i = 0; i < cycles.size(); ++i)
        if (i != *c1 && i != *c2 && i != *c3) rest.push_back(std::move(cycles[i]));
    rest.push_back(std::move(joined));
    cycles = std::move(rest);
    group.joined = true;
}

void concatenateAtSeamVertices(const Brep& brep, CylindricalGroup& group, std::vector<BoundaryCycle>& cycles) {
    const Edge& seam = cylindricalEdgeOf(brep, *group.seamLine);
    std::vector<VertexId> seamVertices{seam.start, seam.end};
    if (group.selfSeamInSet) {
        for (const EdgeId& id : group.seamSet) {
            const Edge& edge = cylindricalEdgeOf(brep, id);
            for (const VertexId& v : {edge.start, edge.end})
                if (std::find(seamVertices.begin(), seamVertices.end(), v) == seamVertices.end())
                    seamVertices.push_back(v);
        }
    }
    for (const VertexId& vertex : seamVertices) {
        std::optional<std::size_t> keeper;
        for (std::size_t i = 0; i < cycles.size(); ++i) {
            if (cycles[i].incidences.empty()) continue;
            const std::optional<std::size_t> first = findCylindricalUseStartingAt(brep, cycles[i], vertex);
            if (!first) continue;
            rotateCylindricalCycleTo(cycles[i], *first);
            if (!keeper) {
                keeper = i;
                continue;
            }
            auto& into = cycles[*keeper].incidences;
            into.insert(into.end(), cycles[i].incidences.begin(), cycles[i].incidences.end());
            cycles[i].incidences.clear();
            group.joined = true;
        }
    }
    std::erase_if(cycles, [](const BoundaryCycle& c) { return c.incidences.empty(); });
}

}  // namespace

geometry::ParametricCurve clampPeriodicPCurve(const geometry::ParametricCurve& curve, double t) {
    auto clamped = [&](const std::vector<geometry::ParameterPoint2>& points)
        -> std::optional<std::vector<geometry::ParameterPoint2>> {
        std::vector<geometry::ParameterPoint2> moved;
        for (const geometry::ParameterPoint2& p : points) {
            if (p.u < -t || p.u > cylinderTurn + t) return std::nullopt;
            moved.emplace_back(std::clamp(p.u, 0.0, cylinderTurn), p.v);
        }
        return moved;
    };
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&curve.value())) {
        std::optional<std::vector<geometry::ParameterPoint2>> points = clamped(spline->controlPoints());
        if (!points) return curve;
        return geometry::ParameterBSplineCurve(spline->degree(), std::move(*points), spline->knotValues(),
                                               spline->multiplicities(), spline->closed(), spline->periodic());
    }
    if (const auto* rational = std::get_if<geometry::ParameterRationalBSplineCurve>(&curve.value())) {
        std::optional<std::vector<geometry::ParameterPoint2>> points = clamped(rational->controlPoints());
        if (!points) return curve;
        const geometry::ParameterBSplineCurve& base = rational->denominator();
        return geometry::ParameterRationalBSplineCurve(base.degree(), std::move(*points), base.knotValues(),
                                                       base.multiplicities(), rational->weights(), base.closed(),
                                                       base.periodic());
    }
    return curve;
}

bool axialEdge(const Brep& brep, const EdgeId& id, const Vector3& axis, double linear, double angular) {
    const Edge& edge = cylindricalEdgeOf(brep, id);
    const Vector3 d = cylindricalVertexPosition(brep, edge.end) - cylindricalVertexPosition(brep, edge.start);
    const double length = d.length();
    return length > linear && std::abs(geometry::dot(d / length, axis)) >= std::cos(angular);
}

std::optional<Vector3> radialDirectionOf(const Brep& brep, const EdgeId& id, const Point3& origin, const Vector3& axis,
                                         double linear) {
    const Edge& edge = cylindricalEdgeOf(brep, id);
    const Vector3 p = cylindricalVertexPosition(brep, edge.start) - origin;
    const Vector3 w = p - axis * geometry::dot(p, axis);
    if (!(w.length() > linear)) return std::nullopt;
    return w / w.length();
}

void collectCylindricalBoundary(const Brep& brep, CylindricalGroup& group, const CylindricalMergeFlags& flags,
                                const CylindricalTolerances& tolerances, ConsolidationBudget& budget) {
    const double linear = tolerances.linear;
    const double angular = tolerances.angular;
    if (group.seamLine) {
        const std::optional<Vector3> b1 = radialDirectionOf(brep, *group.seamLine, group.origin, group.axis, linear);
        for (const auto& [edge, uses] : group.incidences) {
            if (!b1 || uses.size() != 2) continue;
            const bool sameFace = uses[0].face == uses[1].face &&
                                  geometry::geometryRevisionAtLeast(geometry::kRevisionCylindricalSelfSeams);
            if (uses[0].face == uses[1].face && !sameFace) continue;
            if (!axialEdge(brep, edge, group.axis, linear, angular)) continue;
            const std::optional<Vector3> c = radialDirectionOf(brep, edge, group.origin, group.axis, linear);
            if (!c) continue;
            const double along = geometry::dot(*c, *b1);
            const bool side = flags.seamSideBySign ? along > 0 : along >= std::cos(angular);
            if (!side || geometry::cross(*c, *b1).length() > std::sin(angular)) continue;
            group.seamSet.insert(edge);
            if (sameFace) group.selfSeamInSet = true;
        }
    }
    for (const auto& [edge, uses] : group.incidences) {
        budget.charge(uses.size());
        if (uses.size() == 1) {
            group.boundary.push_back(uses.front());
            continue;
        }
        if (uses.size() > 2) failCylindrical(cylindricalAmbiguousText);
        const bool seam = group.seamSet.count(edge) != 0;
        if (uses[0].face == uses[1].face) {
            if (!(group.selfSeamInSet && seam)) failCylindrical(cylindricalAmbiguousText);
        } else {
            const auto [s0, e0] = traversalVertices(brep, uses[0], cylindricalMissingEdgeText);
            const auto [s1, e1] = traversalVertices(brep, uses[1], cylindricalMissingEdgeText);
            if (!(s0 == e1 && e0 == s1))
                failCylindrical("Cylindrical adjacent faces traverse a shared edge inconsistently");
            if (!seam) continue;
        }
        group.boundary.push_back(uses[0]);
        group.boundary.push_back(uses[1]);
    }
}

namespace {

struct CylindricalPCurveMaker {
    const Brep& brep;
    const CylindricalGroup& group;
    geometry::AxisPlacement3 placement;

    geometry::ParametricCurve make(const FaceEdgeIncidence& use, std::optional<double> seamU, double t = 0.0) const {
        const Edge& edge = cylindricalEdgeOf(brep, use.edge);
        const geometry::AnalyticCurve* curve = brep.findCurve(edge.curve);
        if (curve == nullptr) failCylindrical("Cylindrical boundary has no curve");
        const geometry::ParameterDomain d = curve->domain();
        const double tm = (d.lower + d.upper) / 2;
        const Point3 p0 = curve->pointAt(d.lower);
        const Point3 pm = curve->pointAt(tm);
        const Point3 p1 = curve->pointAt(d.upper);
        const double angleM = geometry::angleAboutSurfaceAxis(placement, pm);
        if (!seamU) {
            const Face* face = brep.findFace(use.face);
            for (const PCurve& record : brep.storage.pCurves) {
                if (face == nullptr || record.edge != use.edge || record.surface != face->surface) continue;
                const geometry::ParameterPoint2 uv = record.curve.evaluate(tm).point;
                double phi = angleM + cylinderTurn * std::round((uv.u - angleM) / cylinderTurn);
                while (phi < -1e-10) phi += cylinderTurn;
                while (phi > cylinderTurn + 1e-10) phi -= cylinderTurn;
                const double dv = geometry::heightAlongSurfaceAxis(placement, pm) - uv.v;
                // (u, v) -> (u + du, v + dv) through the mirror and transpose forms.
                geometry::ParametricCurve moved = translatedPCurve(record.curve, phi - uv.u);
                moved = translatedPCurve(moved.transposed(), dv).transposed();
                return t > 0 ? clampPeriodicPCurve(moved, t) : moved;
            }
        }
        double u0 = 0.0;
        double u1 = 0.0;
        if (seamU) {
            u0 = u1 = *seamU;
        } else {
            auto near = [&](double angle) {
                return angle + cylinderTurn * std::round((angleM - angle) / cylinderTurn);
            };
            u0 = near(geometry::angleAboutSurfaceAxis(placement, p0));
            u1 = near(geometry::angleAboutSurfaceAxis(placement, p1));
            while (std::min(u0, u1) < -1e-10) u0 += cylinderTurn, u1 += cylinderTurn;
            while (std::max(u0, u1) > cylinderTurn + 1e-10) u0 -= cylinderTurn, u1 -= cylinderTurn;
            u0 = std::clamp(u0, 0.0, cylinderTurn);
            u1 = std::clamp(u1, 0.0, cylinderTurn);
        }
        const double h0 = geometry::heightAlongSurfaceAxis(placement, p0);
        const double h1 = geometry::heightAlongSurfaceAxis(placement, p1);
        const double span = d.upper - d.lower;
        const geometry::ParameterVector2 rate{(u1 - u0) / span, (h1 - h0) / span};
        return geometry::ParameterLine(geometry::ParameterPoint2(u0 - rate.u * d.lower, h0 - rate.v * d.lower), rate,
                                       d);
    }
};

}  // namespace

std::optional<FaceId> rebuildCylindricalFace(const Brep& brep, CylindricalGroup& group,
                                             const CylindricalMergeFlags& flags,
                                             const CylindricalTolerances& tolerances, BrepStorage& storage,
                                             ResultIdSequence& ids, std::map<EdgeId, std::uint64_t>& occurrences) {
    std::optional<std::vector<BoundaryCycle>> traced = CylindricalTracer{brep, group, flags}.trace();
    if (!traced) return std::nullopt;
    std::vector<BoundaryCycle> cycles = std::move(*traced);
    const bool fullJoin = group.full && flags.joinAtSeam && group.seamLine.has_value();
    if (fullJoin && cycles.size() >= 2) joinFullBand(brep, group, cycles);
    if (fullJoin && flags.mergeAtSeamVertices) concatenateAtSeamVertices(brep, group, cycles);

    const CylindricalPCurveMaker maker{brep, group, mergedCylinderPlacement(group)};
    const bool referenceSense = group.sense;
    for (BoundaryCycle& cycle : cycles) {
        cycle.hole = std::all_of(cycle.incidences.begin(), cycle.incidences.end(),
                                 [](const FaceEdgeIncidence& use) { return use.boundRole == 1; })
                         ? 1
                         : 0;
        if (!group.full) {
            std::vector<geometry::ParameterPoint2> points;
            for (const FaceEdgeIncidence& use : cycle.incidences) {
                const geometry::ParametricCurve curve = maker.make(use, std::nullopt);
                const geometry::ParameterDomain d = curve.domain();
                const Edge& edge = cylindricalEdgeOf(brep, use.edge);
                const bool along = edge.sameSense == use.forward;
                const double a = along ? d.lower : d.upper;
                const double b = along ? d.upper : d.lower;
                for (int j = 0; j < 8; ++j) points.push_back(curve.evaluate(a + (b - a) * (j / 8.0)).point);
            }
            double s = 0.0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const auto& p = points[i];
                const auto& q = points[(i + 1) % points.size()];
                s += p.u * q.v - p.v * q.u;
            }
            if (std::abs(s) > tolerances.linear * tolerances.linear)
                cycle.hole = s * (referenceSense ? 1.0 : -1.0) > 0 ? 0 : 1;
        } else if (flags.joinAtSeam && (group.joined || group.seamSwept)) {
            const bool touchesSeam =
                std::any_of(cycle.incidences.begin(), cycle.incidences.end(),
                            [&](const FaceEdgeIncidence& use) { return group.seamSet.count(use.edge) != 0; });
            cycle.hole = touchesSeam ? 0 : 1;
        }
    }
    if (std::count_if(cycles.begin(), cycles.end(), [](const BoundaryCycle& c) { return c.hole == 0; }) != 1)
        return std::nullopt;
    std::stable_partition(cycles.begin(), cycles.end(), [](const BoundaryCycle& c) { return c.hole == 0; });

    const double t = group.full && geometry::geometryRevisionAtLeast(geometry::kRevisionCylindricalSelfSeams)
                         ? tolerances.pcurveLinear / group.radius
                         : 0.0;
    Face merged;
    for (const BoundaryCycle& cycle : cycles) {
        Loop loop;
        const std::size_t n = cycle.incidences.size();
        for (std::size_t i = 0; i < n; ++i) {
            const FaceEdgeIncidence& use = cycle.incidences[i];
            const EdgeUseId useId = ids.next<geometry::EdgeUseIdTag>();
            storage.edgeUses.push_back({useId, use.edge, use.forward, std::nullopt});
            loop.edgeUses.push_back(useId);
            std::optional<double> seamU;
            if (group.seamSet.count(use.edge) != 0) {
                if (n < 2) failCylindrical("Cylindrical seam cycle has no transverse boundary");
                std::optional<std::pair<std::size_t, bool>> neighbour;
                for (std::size_t j = 1; j < n && !neighbour; ++j) {
                    if (group.seamSet.count(cycle.incidences[(i + j) % n].edge) == 0)
                        neighbour = std::pair((i + j) % n, true);
                    else if (group.seamSet.count(cycle.incidences[(i + n - j) % n].edge) == 0)
                        neighbour = std::pair((i + n - j) % n, false);
                }
                if (!neighbour) failCylindrical("Cylindrical seam cycle has no transverse boundary");
                const FaceEdgeIncidence& side = cycle.incidences[neighbour->first];
                const Edge& sideEdge = cylindricalEdgeOf(brep, side.edge);
                const geometry::AnalyticCurve* sideCurve = brep.findCurve(sideEdge.curve);
                if (sideCurve == nullptr) failCylindrical("Cylindrical boundary has no curve");
                double angle = 0.0;
                if (group.selfSeamInSet && sideEdge.start == sideEdge.end) {
                    const geometry::ParametricCurve pc = maker.make(side, std::nullopt);
                    const geometry::ParameterDomain d = pc.domain();
                    const bool along = sideEdge.sameSense == side.forward;
                    const double startT = along ? d.lower : d.upper;
                    const double endT = along ? d.upper : d.lower;
                    angle = pc.evaluate(neighbour->second ? startT : endT).point.u;
                } else {
                    const geometry::ParameterDomain d = sideCurve->domain();
                    angle =
                        geometry::angleAboutSurfaceAxis(maker.placement, sideCurve->pointAt((d.lower + d.upper) / 2));
                }
                seamU = angle > std::numbers::pi ? cylinderTurn : 0.0;
            }
            const PCurveId pcurveId = ids.next<geometry::PCurveIdTag>();
            storage.pCurves.push_back(
                {pcurveId, use.edge, group.surface, occurrences[use.edge]++, maker.make(use, seamU, t), std::nullopt});
        }
        loop.id = ids.next<geometry::LoopIdTag>();
        storage.loops.push_back(loop);
        const FaceBoundId boundId = ids.next<geometry::FaceBoundIdTag>();
        storage.faceBounds.push_back(
            {boundId, loop.id, cycle.hole == 0 ? FaceBoundRole::outer : FaceBoundRole::inner, true, std::nullopt});
        merged.bounds.push_back(boundId);
    }
    merged.id = ids.next<geometry::FaceIdTag>();
    merged.surface = group.surface;
    merged.sameSense = group.sense;
    storage.faces.push_back(merged);
    return merged.id;
}

}  // namespace morvi::topology
