#include "topology/validation/face_bound_check.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <variant>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/face_parameters.h"
#include "topology/brep/brep_entities.h"
#include "topology/trims/periodic_face_loops.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/kernel_stages.h"

namespace morvi::topology {

BoundPolygon projectToFaceParameters(const std::vector<geometry::Point3>& points,
                                     const geometry::AnalyticSurface& surface) {
    geometry::FaceParameterCoordinates raw = geometry::faceParameterCoordinates(points, surface);
    for (PlanePoint& p : raw.parameters) {
        p.u *= raw.scaleU;
        p.v *= raw.scaleV;
    }
    return std::move(raw.parameters);
}

namespace {

void addFaceFinding(BrepValidationReport& report, BrepDiagnosticCode code, const FaceBound& bound, const Face& face,
                    const char* detail) {
    report.addDiagnostic(4, codeNumber(code), makeEntityRef(BrepEntityKind::faceBound, bound.id),
                         makeEntityRef(BrepEntityKind::face, face.id), detail);
}

const BoundPolygon& liftedPolygonOf(const LiftedBoundPolygons& lifted, const FaceBoundId& id) {
    const auto found = lifted.find(id);
    if (found == lifted.end()) throw std::out_of_range("Lifted face-bound polygons have no entry for this face bound");
    return found->second;
}

// The (edge, surface) occurrence of each edge use of a loop: how many earlier
// uses of the same loop, in storage order, run along the same edge.
std::vector<std::size_t> edgeOccurrences(const Brep& brep, const Loop& loop) {
    std::vector<std::size_t> occurrences(loop.edgeUses.size(), 0);
    std::map<EdgeId, std::size_t> seen;
    for (std::size_t i = 0; i < loop.edgeUses.size(); ++i) {
        const EdgeUse* use = brep.findEdgeUse(loop.edgeUses[i]);
        if (use == nullptr) continue;
        occurrences[i] = seen[use->edge]++;
    }
    return occurrences;
}

// Appends the samples of the p-curve of one edge use; false when the use,
// its edge or the p-curve of this occurrence is missing.
bool samplePCurveIntoPolygon(const Brep& brep, const PCurveGroups& groups, const Face& face,
                             const geometry::AnalyticSurface& surface, const EdgeUseId& useId, std::size_t occurrence,
                             bool reverse, SampleTable* table, std::size_t samples, BoundPolygon& out) {
    const EdgeUse* use = brep.findEdgeUse(useId);
    if (use == nullptr) return false;
    const Edge* edge = brep.findEdge(use->edge);
    if (edge == nullptr) return false;
    const auto* group = pCurveGroup(groups, edge->id, face.surface);
    if (group == nullptr || occurrence >= group->size()) return false;
    const PCurve& pcurve = *(*group)[occurrence];
    const bool along = (use->orientation != reverse) == edge->sameSense;

    std::vector<std::uint64_t> key;
    if (table != nullptr) {
        key = {pcurve.id.namespaceWord(), pcurve.id.value(), along ? 1ULL : 0ULL, face.surface.namespaceWord(),
               face.surface.value()};
        if (const auto found = table->find(key); found != table->end()) {
            for (std::size_t i = 0; i + 1 < found->second.size(); i += 2)
                out.push_back({found->second[i], found->second[i + 1]});
            return true;
        }
    }
    double scaleU = 1.0;
    double scaleV = 1.0;
    if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface.value());
        torus != nullptr && kernelContext().revisionFlag18) {
        scaleU = std::max(0.001 * torus->minorRadius(), torus->majorRadius() - torus->minorRadius());
        scaleV = torus->minorRadius();
    } else if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
        scaleU = cylinder->radius();
    }
    const geometry::ParameterDomain domain = pcurve.curve.domain();
    const std::size_t count = samples == 0 ? 8 : samples;
    const std::size_t first = out.size();
    for (std::size_t k = 0; k < count; ++k) {
        const double fraction = static_cast<double>(k) / static_cast<double>(count);
        const double t =
            along ? std::lerp(domain.lower, domain.upper, fraction) : std::lerp(domain.upper, domain.lower, fraction);
        const geometry::ParameterPoint2 p = pcurve.curve.evaluate(t).point;
        out.push_back({scaleU * p.u, scaleV * p.v});
    }
    if (table != nullptr) {
        std::vector<double> flat;
        for (std::size_t i = first; i < out.size(); ++i) {
            flat.push_back(out[i].u);
            flat.push_back(out[i].v);
        }
        table->emplace(std::move(key), std::move(flat));
    }
    return true;
}

BoundPolygon projectedBoundPolygon(const Brep& brep, const FaceBound& bound, const geometry::AnalyticSurface& surface,
                                   SampleTable* edgeSamples, std::size_t samples = 0) {
    return projectToFaceParameters(sampleFaceBound(brep, bound, edgeSamples, samples), surface);
}

std::array<double, 4> paddedBox(const BoundPolygon& polygon, double t, bool& finite) {
    std::array<double, 4> box{std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
    finite = true;
    for (const PlanePoint& p : polygon) {
        if (!std::isfinite(p.u) || !std::isfinite(p.v)) finite = false;
        box[0] = std::min(box[0], p.u);
        box[1] = std::max(box[1], p.u);
        box[2] = std::min(box[2], p.v);
        box[3] = std::max(box[3], p.v);
    }
    box[0] -= 2 * t;
    box[1] += 2 * t;
    box[2] -= 2 * t;
    box[3] += 2 * t;
    return box;
}

bool boxesDisjoint(const double a[4], const std::array<double, 4>& b) {
    return a[1] < b[0] || b[1] < a[0] || a[3] < b[2] || b[3] < a[2];
}

}  // namespace

std::optional<BoundPolygon> pcurveBoundPolygon(const Brep& brep, const Face& face, const FaceBound& bound,
                                               const PCurveGroups& groups, SampleTable* pcurveSamples,
                                               std::size_t samples) {
    const Loop* loop = brep.findLoop(bound.loop);
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    if (loop == nullptr || surface == nullptr) return std::nullopt;
    const std::vector<std::size_t> occurrences = edgeOccurrences(brep, *loop);
    const std::size_t n = loop->edgeUses.size();
    BoundPolygon polygon;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t index = bound.orientation ? i : n - 1 - i;
        if (!samplePCurveIntoPolygon(brep, groups, face, *surface, loop->edgeUses[index], occurrences[index],
                                     !bound.orientation, pcurveSamples, samples, polygon))
            return std::nullopt;
    }
    return polygon;
}

BoundPolygon planarBoundPolygon(const Brep& brep, const FaceBound& bound, const geometry::PlanarSurface& plane,
                                std::size_t k) {
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return {};
    std::vector<geometry::Point3> points;
    const std::size_t n = loop->edgeUses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const EdgeUse* use = brep.findEdgeUse(loop->edgeUses[bound.orientation ? i : n - 1 - i]);
        if (use == nullptr) return {};
        const Edge* edge = brep.findEdge(use->edge);
        if (edge == nullptr) return {};
        const geometry::AnalyticCurve* curve = brep.findCurve(edge->curve);
        if (curve == nullptr) return {};
        const bool along = (use->orientation == bound.orientation) == edge->sameSense;
        const geometry::ParameterDomain domain = curve->domain();
        const double from = along ? domain.lower : domain.upper;
        const double to = along ? domain.upper : domain.lower;
        const std::size_t count = curve->kind() == geometry::CurveKind::straightLine ? 1 : k;
        for (std::size_t j = 0; j < count; ++j)
            points.push_back(
                curve->evaluate(std::lerp(from, to, static_cast<double>(j) / static_cast<double>(count))).point);
    }
    return projectToFaceParameters(points, geometry::AnalyticSurface(plane));
}

bool innerBoundInsidePlanarOuter(const Brep& brep, const geometry::PlanarSurface& plane, const FaceBound& outer,
                                 const FaceBound& inner, const std::vector<AcceptedInnerBound>& accepted, double t) {
    const bool exactPredicate = kernelContext().revisionFlag16b;
    for (const std::size_t k : {std::size_t{128}, std::size_t{1024}}) {
        const BoundPolygon outerPolygon = planarBoundPolygon(brep, outer, plane, k);
        const BoundPolygon innerPolygon = planarBoundPolygon(brep, inner, plane, k);
        if (outerPolygon.size() < 3 || innerPolygon.empty()) return false;
        bool inside = true;
        for (const PlanePoint& p : innerPolygon)
            if (!pointInPolygonWithin(p, outerPolygon, t)) inside = false;
        if (!inside || polygonBoundariesMeet(innerPolygon, outerPolygon, t, exactPredicate)) continue;
        bool clear = true;
        for (const AcceptedInnerBound& other : accepted) {
            const BoundPolygon otherPolygon = planarBoundPolygon(brep, *other.bound, plane, k);
            if (otherPolygon.empty() || polygonBoundariesMeet(innerPolygon, otherPolygon, t, exactPredicate) ||
                pointInPolygonWithin(innerPolygon.front(), otherPolygon, t) ||
                pointInPolygonWithin(otherPolygon.front(), innerPolygon, t)) {
                clear = false;
                break;
            }
        }
        if (clear) return true;
    }
    return false;
}

void checkFaceBounds(const Brep& brep, const Face& face, const PCurveGroups& groups, BrepValidationReport& report,
                     BrepValidationCacheState* cache, const LiftedBoundPolygons* lifted) {
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    if (surface == nullptr) return;
    const double t = report.tolerance;
    const KernelContext& kernel = kernelContext();
    const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value());
    SampleTable* pcurveSamples = sampleTable(cache, static_cast<int>(BrepValidationCacheSlot::pCurveSamplePoints));
    SampleTable* edgeSamples = sampleTable(cache, static_cast<int>(BrepValidationCacheSlot::edgeSamplePoints));

    std::size_t outerCount = 0;
    const FaceBound* outerBound = nullptr;
    BoundPolygon outerPolygon;
    bool everyBoundHadPCurves = true;

    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) continue;
        BoundPolygon polygon;
        bool hadPCurves = false;
        if (lifted != nullptr) {
            polygon = liftedPolygonOf(*lifted, boundId);
            if (polygon.empty()) continue;
        } else if (auto viaPCurves = pcurveBoundPolygon(brep, face, *bound, groups, pcurveSamples)) {
            polygon = std::move(*viaPCurves);
            hadPCurves = true;
        } else {
            polygon = projectedBoundPolygon(brep, *bound, *surface, edgeSamples);
        }
        everyBoundHadPCurves = everyBoundHadPCurves && hadPCurves;
        const bool outer = bound->role == FaceBoundRole::outer;
        if (outer) {
            ++outerCount;
            outerBound = bound;
            outerPolygon = polygon;
        }
        const double area = signedArea(polygon);
        const bool degenerate = polygon.size() < 3 || std::abs(area) <= t * t;
        if (degenerate) {
            addFaceFinding(report, BrepDiagnosticCode::invalidFaceBound, *bound, face,
                           "Face bound is degenerate for the planar subset");
        } else {
            const double s = area * (face.sameSense ? 1.0 : -1.0);
            if (outer ? !(s > 0.0) : !(s < 0.0))
                addFaceFinding(report, BrepDiagnosticCode::boundOrientation, *bound, face,
                               "Outer and inner face-bound orientation is inconsistent with the face");
        }
        if (!polygonSelfIntersects(polygon, t, -1)) continue;
        bool acceptedDenser = false;
        if (kernel.revisionFlag18 && plane != nullptr) {
            for (const std::size_t samples : {std::size_t{64}, std::size_t{512}}) {
                const Loop* loop = brep.findLoop(bound->loop);
                if (loop == nullptr || samples * loop->edgeUses.size() > 65536) break;
                std::optional<BoundPolygon> denser;
                if (hadPCurves)
                    denser = pcurveBoundPolygon(brep, face, *bound, groups, nullptr, samples);
                else
                    denser = projectedBoundPolygon(brep, *bound, *surface, nullptr, samples);
                if (!denser) break;
                if (!polygonSelfIntersects(*denser, t, static_cast<std::int64_t>(256 * denser->size()))) {
                    acceptedDenser = true;
                    break;
                }
            }
        }
        if (!acceptedDenser)
            addFaceFinding(report, BrepDiagnosticCode::selfIntersectingBound, *bound, face,
                           "Planar face bound self-intersects");
    }

    if (outerCount == 0) {
        report.addDiagnostic(4, codeNumber(BrepDiagnosticCode::missingOuterBound),
                             makeEntityRef(BrepEntityKind::face, face.id), {}, "Face has no outer bound");
        return;
    }
    if (outerCount > 1) {
        report.addDiagnostic(4, codeNumber(BrepDiagnosticCode::multipleOuterBounds),
                             makeEntityRef(BrepEntityKind::face, face.id), {}, "Face has more than one outer bound");
        return;
    }
    if (outerPolygon.size() < 3) return;

    const FaceBound* firstOuter = outerBoundOf(brep, face);
    if (lifted == nullptr && kernel.revisionFlag18 && !everyBoundHadPCurves)
        outerPolygon = projectedBoundPolygon(brep, *outerBound, *surface, edgeSamples);

    std::vector<AcceptedInnerBound> accepted;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr || bound->role != FaceBoundRole::inner) continue;
        BoundPolygon polygon;
        if (lifted != nullptr) {
            polygon = liftedPolygonOf(*lifted, boundId);
            if (polygon.empty()) continue;
        } else if (kernel.revisionFlag18 && everyBoundHadPCurves) {
            polygon = pcurveBoundPolygon(brep, face, *bound, groups, pcurveSamples).value_or(BoundPolygon{});
        } else {
            polygon = projectedBoundPolygon(brep, *bound, *surface, edgeSamples);
        }
        bool inside = !polygon.empty();
        for (const PlanePoint& p : polygon)
            if (!pointInPolygonWithin(p, outerPolygon, t)) inside = false;
        const bool touchesOuter = !polygon.empty() && polygonBoundariesMeet(polygon, outerPolygon, t, false);
        bool finite = true;
        const std::array<double, 4> box = paddedBox(polygon, t, finite);
        bool overlapsInner = false;
        for (const AcceptedInnerBound& other : accepted) {
            if (finite && other.finite && boxesDisjoint(other.box, box)) continue;
            if (polygonBoundariesMeet(polygon, other.polygon, t, false) ||
                (!polygon.empty() && pointInPolygonWithin(polygon.front(), other.polygon, t)) ||
                (!other.polygon.empty() && pointInPolygonWithin(other.polygon.front(), polygon, t))) {
                overlapsInner = true;
                break;
            }
        }
        if (!inside || touchesOuter || overlapsInner) {
            const bool exactlyInside = plane != nullptr && firstOuter != nullptr && !polygon.empty() &&
                                       kernel.revisionFlag15c &&
                                       innerBoundInsidePlanarOuter(brep, *plane, *firstOuter, *bound, accepted, t);
            if (!exactlyInside) {
                addFaceFinding(report, BrepDiagnosticCode::innerBoundOutsideOuter, *bound, face,
                               "Inner face bound is outside or intersects another face bound");
                continue;
            }
        }
        AcceptedInnerBound entry{bound, std::move(polygon), {box[0], box[1], box[2], box[3]}, finite};
        accepted.push_back(std::move(entry));
    }
}

void checkFaceBoundsWithLift(const Brep& brep, const Face& face, const PCurveGroups& groups,
                             BrepValidationReport& report, BrepValidationCacheState* cache) {
    const std::size_t before = report.diagnostics.size();
    checkFaceBounds(brep, face, groups, report, cache, nullptr);
    if (report.diagnostics.size() == before || !groups.empty()) return;
    const FaceBound* outer = outerBoundOf(brep, face);
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    if (outer == nullptr || surface == nullptr || surface->kind() == geometry::SurfaceKind::planar) return;
    std::size_t outerRoles = 0;
    for (const FaceBoundId& id : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(id);
        if (bound != nullptr && bound->role == FaceBoundRole::outer) ++outerRoles;
    }
    if (outerRoles != 1) return;

    std::vector<const FaceBound*> bounds{outer};
    for (const FaceBoundId& id : face.bounds) {
        if (id == outer->id) continue;
        if (const FaceBound* bound = brep.findFaceBound(id)) bounds.push_back(bound);
    }
    std::vector<std::vector<geometry::Point3>> polylines;
    for (const FaceBound* bound : bounds) polylines.push_back(sampleFaceBound(brep, *bound, nullptr, 16));
    const std::optional<PeriodicFaceLoops> loops = periodicFaceLoops(*surface, polylines, face.sameSense);
    if (!loops) return;
    // A bound joined into the outer one by a seam cut keeps an empty
    // polygon, which the check passes over.
    LiftedBoundPolygons lifted;
    for (std::size_t i = 0; i < bounds.size() && i < loops->loops.size(); ++i) {
        BoundPolygon& target = lifted[bounds[i]->id];
        for (const FaceLoopSample& sample : loops->loops[i]) {
            target.push_back({loops->uScale * sample.parameter.u, loops->vScale * sample.parameter.v});
        }
    }
    report.diagnostics.resize(before);
    checkFaceBounds(brep, face, groups, report, cache, &lifted);
}

bool checkFacesStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy& policy,
                     BrepValidationCacheState* cache) {
    policy.throwIfCancelled();
    report.stage = 4;
    const PCurveGroups groups = groupPCurvesByEdgeAndSurface(brep);
    DiagnosticTable* table = diagnosticTable(cache, static_cast<int>(BrepValidationCacheSlot::faceBoundResults));
    for (const Face& face : brep.storage.faces) {
        policy.throwIfCancelled();
        std::vector<std::uint64_t> key;
        if (cache != nullptr) key = faceContentKey(brep, face, groups);
        replayOrRunFaceCheck(table, std::move(key), report,
                             [&] { checkFaceBoundsWithLift(brep, face, groups, report, cache); });
    }
    return report.diagnostics.empty();
}

}  // namespace morvi::topology
