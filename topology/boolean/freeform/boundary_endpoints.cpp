// An end of an intersection curve that lies on a trim of one face becomes a
// point of the native edge behind that trim: the single crossing of the edge
// curve with the opposing surface near the end is certified with interval
// methods, proved to lie on the same branch as the fitted curve end, and
// given a junction that every later end on the same edge at the same place
// shares. Runs on the engine's sequential pass only.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/intersection_chart.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/paths/curve_surface_point.h"
#include "geometry/paths/intersection_path_records.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_events.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/restricted_surface.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::ParameterDomain;
using geometry::ParameterPoint2;
using geometry::PatchInterval;
using geometry::Point3;

constexpr double fullTurn = 6.283185307179586;
constexpr double periodicThreshold = 6.283185306179586;
constexpr double windowFractions[] = {0.04, 0.01, 0.0025, 0.000625};

bool contains(const ParameterDomain& outer, const ParameterDomain& inner, double shift = 0.0) {
    return outer.lower <= inner.lower + shift && inner.upper + shift <= outer.upper;
}

bool overlaps(const ParameterDomain& a, const ParameterDomain& b) { return a.lower <= b.upper && b.lower <= a.upper; }

ParameterDomain domainOf(const PatchInterval& interval) { return {interval.lo, interval.hi}; }

// The interval brought into [lower, upper]; from revision 23 an interval
// just past a bound snaps onto it. Empty (lower above upper) when outside.
ParameterDomain clampToFaceDomain(ParameterDomain interval, double lower, double upper) {
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformDomainSnap)) {
        const double slack = 1e-9 * std::max(upper - lower, 1.0);
        if (interval.lower > upper && interval.lower - upper <= slack) return {upper, upper};
        if (interval.upper < lower && lower - interval.upper <= slack) return {lower, lower};
    }
    return {std::max(interval.lower, lower), std::min(interval.upper, upper)};
}

// A bound that passes the chart interval by a hair while the other stays
// inside is moved onto it.
void snapOntoInterval(ParameterDomain& box, const PatchInterval& chart) {
    const double slack = 1e-9 * std::max(chart.hi - chart.lo, 1.0);
    if (box.lower < chart.lo && chart.lo - box.lower <= slack && box.upper >= chart.lo && box.upper <= chart.hi)
        box.lower = chart.lo;
    if (box.upper > chart.hi && box.upper - chart.hi <= slack && box.lower >= chart.lo && box.lower <= chart.hi)
        box.upper = chart.hi;
}

std::string fixedSix(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

struct CertifiedEvent {
    ParameterDomain t, u, v, tWindow, uWindow, vWindow;
};

class BoundaryEndpointSearch {
public:
    BoundaryEndpointSearch(Engine& engine, const std::array<std::size_t, 2>& faces, unsigned side,
                           const geometry::NativeTrimCrossing& crossing, double t,
                           const geometry::PairedIntersectionCurve& curve,
                           const geometry::SurfaceIntersectionChart& chart)
        : engine_(engine), faces_(faces), side_(side), t_(t), curve_(curve), chart_(chart) {
        if (crossing.hits.empty()) {
            key_ = crossing.occurrence;
            lo_ = crossing.trimParameter.lo;
            hi_ = crossing.trimParameter.hi;
        } else {
            key_ = crossing.hits.front().occurrence;
            lo_ = crossing.hits.front().trimParameter.lo;
            hi_ = crossing.hits.front().trimParameter.hi;
        }
    }

    Endpoint resolve();

private:
    [[nodiscard]] const FaceData& crossed() const { return engine_.faces.at(faces_[side_]); }
    [[nodiscard]] const FaceData& opposing() const { return engine_.faces.at(faces_[1 - side_]); }
    void workStep();
    [[nodiscard]] Point3 edgePoint(double x) const { return curveOfEdge_->pointAt(x); }
    [[nodiscard]] ParameterPoint2 trimPoint(double x) const {
        return Engine::trimOccurrence(crossed(), key_).curve.evaluate(x).point;
    }
    std::optional<CertifiedEvent> certify(double scale, double fraction);
    void branchCheck(const ParameterDomain& edge, const ParameterDomain& u, const ParameterDomain& v,
                     const geometry::BoundingBox3& point, double scale);
    Endpoint vertexEndpoint(double x);
    Endpoint registerEvent(const CertifiedEvent& event);
    Endpoint completeOppositeSide();

    Engine& engine_;
    std::array<std::size_t, 2> faces_;
    unsigned side_;
    double t_;
    const geometry::PairedIntersectionCurve& curve_;
    const geometry::SurfaceIntersectionChart& chart_;
    std::uint64_t key_ = 0;
    double lo_ = 0.0;
    double hi_ = 0.0;
    double mid_ = 0.0;
    const Edge* edge_ = nullptr;
    const geometry::AnalyticCurve* curveOfEdge_ = nullptr;
    ParameterDomain domain_{};
    ParameterPoint2 uvOther_{0.0, 0.0};
    Endpoint endpoint_;
    std::string reason_;
};

void BoundaryEndpointSearch::workStep() { engine_.throwIfStopped(); }

Endpoint BoundaryEndpointSearch::resolve() {
    const NativeTrimOccurrenceSource& occurrence = Engine::nativeEdgeOccurrence(crossed(), key_);
    if (occurrence.vertex.has_value())
        throw Failure("union_pole_event", "A crossing meets a collapsed surface pole and requires a shared pole event");
    edge_ = engine_.brep->findEdge(occurrence.edge);
    curveOfEdge_ = edge_ != nullptr ? engine_.brep->findCurve(edge_->curve) : nullptr;
    if (curveOfEdge_ == nullptr) throw Failure("union_trim_identity", "Missing native edge occurrence");
    mid_ = safeMidpoint(lo_, hi_);
    const geometry::ParameterBSplineCurve& opposingCurve =
        side_ == 0 ? curve_.secondParameterCurve : curve_.firstParameterCurve;
    uvOther_ = opposingCurve.evaluate(t_).point;
    endpoint_.trimOccurrence[side_] = key_;
    endpoint_.trimParameter[side_] = mid_;
    domain_ = curveOfEdge_->domain();
    if (lo_ == hi_ && (mid_ == domain_.lower || mid_ == domain_.upper)) return vertexEndpoint(mid_);

    for (const double scale : {0.125, 0.25}) {
        if (scale == 0.25 && !(geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformVertexFallback) &&
                               reason_.find("sufficiently tight") != std::string::npos))
            break;
        for (const double fraction : windowFractions)
            if (const std::optional<CertifiedEvent> event = certify(scale, fraction)) return registerEvent(*event);
    }

    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformVertexFallback)) {
        const double p = engine_.edgeParameterTolerance(*edge_);
        for (const double e : {domain_.lower, domain_.upper})
            if (lo_ - 4.0 * p <= e && e <= hi_ + 4.0 * p) return vertexEndpoint(e);
    }
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformJunctionFallback)) {
        const Point3 p = edgePoint(mid_);
        const double near = engine_.tolerance / 128.0;
        std::optional<Engine::EdgeEvent> unique;
        int count = 0;
        if (const auto found = engine_.edgeContactJunctions.find(edge_->id);
            found != engine_.edgeContactJunctions.end()) {
            for (const Engine::EdgeEvent& event : found->second) {
                workStep();
                const std::size_t root = engine_.findJunction(event.junction);
                if ((p - engine_.junctions[root].position).length() <= near &&
                    (edgePoint(event.parameter) - p).length() <= near) {
                    ++count;
                    unique = event;
                }
            }
        }
        if (count == 1) {
            endpoint_.junction = engine_.findJunction(unique->junction);
            endpoint_.trimParameter[side_] = unique->parameter;
            endpoint_.uv[side_] = trimPoint(unique->parameter);
            endpoint_.uv[1 - side_] = uvOther_;
            return completeOppositeSide();
        }
    }
    throw Failure("union_junction_unresolved",
                  "A trim endpoint has no unique native edge/surface intersection certificate: " + reason_ + " (side " +
                      std::to_string(side_) + ", edge parameter " + fixedSix(mid_) + ")");
}

std::optional<CertifiedEvent> BoundaryEndpointSearch::certify(double scale, double fraction) {
    workStep();
    const double half = std::max(8.0 * (hi_ - lo_), (domain_.upper - domain_.lower) * fraction);
    const ParameterDomain edgeWindow{std::max(mid_ - half, domain_.lower), std::min(mid_ + half, domain_.upper)};
    const geometry::SurfaceParameterDomain& box = opposing().window;
    const double du = (box.u.upper - box.u.lower) * fraction;
    const double dv = (box.v.upper - box.v.lower) * fraction;
    const geometry::AnalyticSurface* surface = engine_.faceSurface(faces_[1 - side_]);
    if (surface == nullptr) throw Failure("union_trim_identity", "Missing face surface");
    ParameterDomain uBound = box.u;
    ParameterDomain vBound = box.v;
    std::optional<RestrictedSurface> restricted;
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformRestrictedSurfaces)) {
        restricted = restrictedAnalyticSurface(*surface, du, dv, uvOther_.u);
        if (restricted) {
            uBound = restricted->u;
            vBound = restricted->v;
            surface = &restricted->surface;
        }
    }
    const PatchInterval uWindow{std::max(uvOther_.u - du, uBound.lower), std::min(uvOther_.u + du, uBound.upper)};
    const PatchInterval vWindow{std::max(uvOther_.v - dv, vBound.lower), std::min(uvOther_.v + dv, vBound.upper)};
    const geometry::CurveSurfacePointCertificate certificate = geometry::certifyCurveSurfacePoint(
        *curveOfEdge_, PatchInterval{edgeWindow.lower, edgeWindow.upper}, *surface, uWindow, vWindow,
        geometry::CurveSurfacePointLimits{48, 10000}, engine_.stopCallback());
    reason_ = certificate.message;
    if (!certificate.certified) {
        if (certificate.code == "curve_surface_cancelled" || certificate.code == "curve_surface_budget")
            engine_.throwIfServiceStopped();
        return std::nullopt;
    }
    CertifiedEvent event{
        domainOf(certificate.curveParameter),         domainOf(certificate.u),         domainOf(certificate.v),
        domainOf(certificate.suppliedCurveParameter), domainOf(certificate.suppliedU), domainOf(certificate.suppliedV)};
    if (restricted) {
        event.u = clampToFaceDomain(event.u, box.u.lower, box.u.upper);
        event.v = clampToFaceDomain(event.v, box.v.lower, box.v.upper);
        event.uWindow = clampToFaceDomain(event.uWindow, box.u.lower, box.u.upper);
        event.vWindow = clampToFaceDomain(event.vWindow, box.v.lower, box.v.upper);
        if (event.u.lower > event.u.upper || event.v.lower > event.v.upper ||
            event.uWindow.lower > event.uWindow.upper || event.vWindow.lower > event.vWindow.upper)
            return std::nullopt;
    }
    try {
        branchCheck(event.t, event.u, event.v, certificate.point, scale);
    } catch (const Failure& failure) {
        if (failure.code != "union_junction_branch" && failure.code != "union_junction_branch_precision") throw;
        reason_ = failure.what();
        return std::nullopt;
    }
    return event;
}

void BoundaryEndpointSearch::branchCheck(const ParameterDomain& edge, const ParameterDomain& u,
                                         const ParameterDomain& v, const geometry::BoundingBox3& point, double scale) {
    const geometry::NativeTrimOccurrence& trim = Engine::trimOccurrence(crossed(), key_);
    geometry::SurfaceParameterDomain trimBox;
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformVertexFallback) || edge.lower < edge.upper) {
        trimBox = geometry::parameterBounds(trim.curve,
                                            edge.lower < edge.upper ? edge : ParameterDomain{edge.lower, edge.lower});
    } else {
        const ParameterPoint2 at = trim.curve.evaluate(edge.lower).point;
        trimBox = {{at.u, at.u}, {at.v, at.v}};
    }
    std::array<ParameterDomain, 4> box{};
    const std::size_t crossedAt = side_ == 0 ? 0 : 2;
    const std::size_t opposingAt = side_ == 0 ? 2 : 0;
    box[crossedAt] = trimBox.u;
    box[crossedAt + 1] = trimBox.v;
    box[opposingAt] = u;
    box[opposingAt + 1] = v;
    for (std::size_t k = 0; k < 4; ++k) {
        if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformJunctionFallback))
            snapOntoInterval(box[k], chart_.box[k]);
        if (!(chart_.box[k].lo <= box[k].lower && box[k].upper <= chart_.box[k].hi))
            throw Failure("union_junction_branch",
                          "Native edge event is outside the clipped intersection graph certificate");
    }
    const geometry::AnalyticSurface* surfaceA = engine_.faceSurface(faces_[0]);
    const geometry::AnalyticSurface* surfaceB = engine_.faceSurface(faces_[1]);
    const std::size_t axis = chart_.graphAxis;
    if (axis > 3) throw Failure("union_junction_branch", "Invalid graph axis");
    // The fitted curve's own coordinate on the graph axis at this end.
    const ParameterPoint2 onAxisCurve =
        (axis < 2 ? curve_.firstParameterCurve : curve_.secondParameterCurve).evaluate(t_).point;
    const double alongValue = axis % 2 == 0 ? onAxisCurve.u : onAxisCurve.v;
    const geometry::SurfaceIntersectionChart refined = geometry::refineIntersectionChart(
        *surfaceA, *surfaceB, chart_,
        PatchInterval{std::min(box[axis].lower, alongValue), std::max(box[axis].upper, alongValue)}, 32);
    if (!refined.certified) throw Failure("union_junction_branch", refined.reason);
    geometry::BoundingBox3 bounds;
    try {
        bounds = geometry::chartSpaceBounds(*surfaceA, *surfaceB, refined);
    } catch (const std::invalid_argument& error) {
        throw Failure("union_junction_branch", error.what());
    }
    if (!point.isEmpty()) {
        bounds.include(point.minimum());
        bounds.include(point.maximum());
    }
    bounds.include(curve_.curve.evaluate(t_).point);
    const Point3& low = bounds.minimum();
    const Point3& high = bounds.maximum();
    using topology::nextAbove;
    const double span = nextAbove(nextAbove(high.z() - low.z()) +
                                  nextAbove(nextAbove(high.x() - low.x()) + nextAbove(high.y() - low.y())));
    if (span > scale * engine_.tolerance)
        throw Failure("union_junction_branch_precision",
                      "Native/fitted trim events do not share a sufficiently tight certified branch neighborhood");
}

Endpoint BoundaryEndpointSearch::vertexEndpoint(double x) {
    endpoint_.trimParameter[side_] = x;
    const bool atLower = x == domain_.lower;
    const VertexId vertex = atLower == (edge_->sameSense != 0) ? edge_->start : edge_->end;
    endpoint_.junction = engine_.vertexJunction(vertex);
    endpoint_.uv[side_] = trimPoint(x);
    endpoint_.uv[1 - side_] = uvOther_;
    geometry::BoundingBox3 point;
    point.include(engine_.junctions[engine_.findJunction(endpoint_.junction)].position);
    branchCheck({x, x}, {uvOther_.u, uvOther_.u}, {uvOther_.v, uvOther_.v}, point, 0.125);
    return completeOppositeSide();
}

Endpoint BoundaryEndpointSearch::registerEvent(const CertifiedEvent& event) {
    const geometry::SurfaceParameterDomain& box = opposing().window;
    const bool periodic = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPeriodicEvents) &&
                          box.u.upper - box.u.lower >= periodicThreshold;
    std::vector<EdgeEventCertificate>& certificates = engine_.edgeEventCertificates[{edge_->id, opposing().face}];
    for (const EdgeEventCertificate& earlier : certificates) {
        for (const double shift : {0.0, fullTurn, -fullTurn}) {
            if (shift != 0.0 && !periodic) continue;
            const bool newHoldsEarlier = contains(event.tWindow, earlier.t) &&
                                         contains(event.uWindow, earlier.u, shift) &&
                                         contains(event.vWindow, earlier.v);
            const bool earlierHoldsNew =
                contains(earlier.tWindow, event.t) &&
                contains(ParameterDomain{earlier.uWindow.lower + shift, earlier.uWindow.upper + shift}, event.u) &&
                contains(earlier.vWindow, event.v);
            if (!newHoldsEarlier && !earlierHoldsNew) continue;
            endpoint_.junction = engine_.findJunction(earlier.junction);
            const double parameter = safeMidpoint(earlier.t.lower, earlier.t.upper);
            endpoint_.trimParameter[side_] = parameter;
            endpoint_.uv[side_] = trimPoint(parameter);
            endpoint_.uv[1 - side_] = ParameterPoint2{safeMidpoint(earlier.u.lower, earlier.u.upper) + shift,
                                                      safeMidpoint(earlier.v.lower, earlier.v.upper)};
            return completeOppositeSide();
        }
        if (overlaps(earlier.t, event.t))
            throw Failure("union_junction_order", "Native edge intersection events have unresolved ordering");
    }

    const double near = engine_.tolerance / 128.0;
    const Point3 middle = edgePoint(safeMidpoint(event.t.lower, event.t.upper));
    std::optional<Engine::EdgeEvent> contact;
    if (const auto found = engine_.edgeContactJunctions.find(edge_->id); found != engine_.edgeContactJunctions.end()) {
        for (const Engine::EdgeEvent& candidate : found->second) {
            workStep();
            const Point3 at = edgePoint(candidate.parameter);
            if ((at - middle).length() > near ||
                (at - engine_.junctions[engine_.findJunction(candidate.junction)].position).length() > near)
                continue;
            if (contact)
                throw Failure("union_junction_identity", "Native edge event matches multiple contact junctions");
            contact = candidate;
        }
    }
    std::vector<EdgeEventInterval>& intervals = engine_.edgeEventIntervals[edge_->id];
    for (const EdgeEventInterval& earlier : intervals) {
        if (!overlaps({earlier.lower, earlier.upper}, event.t)) continue;
        const bool shared = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformSharedContactEvents) &&
                            contact &&
                            engine_.findJunction(contact->junction) == engine_.findJunction(earlier.junction);
        if (!shared)
            throw Failure("union_edge_event_order",
                          "Native edge events from different opposing faces have unresolved parameter ordering");
    }
    double parameter = 0.0;
    if (contact) {
        endpoint_.junction = engine_.findJunction(contact->junction);
        parameter = contact->parameter;
    } else {
        parameter = safeMidpoint(event.t.lower, event.t.upper);
        endpoint_.junction = engine_.newJunction(edgePoint(parameter), true, VertexId{});
        engine_.edgeSplitJunctions[edge_->id].push_back(Engine::EdgeEvent{parameter, endpoint_.junction});
    }
    endpoint_.trimParameter[side_] = parameter;
    endpoint_.uv[side_] = trimPoint(parameter);
    endpoint_.uv[1 - side_] =
        ParameterPoint2{safeMidpoint(event.u.lower, event.u.upper), safeMidpoint(event.v.lower, event.v.upper)};
    intervals.push_back(EdgeEventInterval{event.t.lower, event.t.upper, endpoint_.junction});
    certificates.push_back(EdgeEventCertificate{event.t, event.u, event.v, event.tWindow, event.uWindow, event.vWindow,
                                                endpoint_.junction});
    return completeOppositeSide();
}

Endpoint BoundaryEndpointSearch::completeOppositeSide() {
    const unsigned o = 1 - side_;
    const std::size_t root = engine_.findJunction(endpoint_.junction);
    for (const NativeTrimOccurrenceSource& occurrence : opposing().trims.sources) {
        const auto found = engine_.edgeContactJunctions.find(occurrence.edge);
        if (found == engine_.edgeContactJunctions.end()) continue;
        for (const Engine::EdgeEvent& event : found->second) {
            workStep();
            if (engine_.findJunction(event.junction) != root) continue;
            if (endpoint_.trimOccurrence[o] && *endpoint_.trimOccurrence[o] != occurrence.index)
                throw Failure("union_junction_identity", "Contact junction has multiple opposing trim occurrences");
            endpoint_.trimOccurrence[o] = occurrence.index;
            endpoint_.trimParameter[o] = event.parameter;
            endpoint_.uv[o] =
                Engine::trimOccurrence(opposing(), occurrence.index).curve.evaluate(event.parameter).point;
        }
    }
    return endpoint_;
}

}  // namespace

Endpoint Engine::boundaryEndpoint(const std::array<std::size_t, 2>& pairFaces, unsigned side,
                                  const geometry::NativeTrimCrossing& crossing, double t,
                                  const geometry::PairedIntersectionCurve& curve,
                                  const geometry::SurfaceIntersectionChart& chart) {
    return BoundaryEndpointSearch(*this, pairFaces, side, crossing, t, curve, chart).resolve();
}

}  // namespace morvi::topology::freeform_detail
