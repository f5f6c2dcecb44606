#include "topology/boolean/planar_contact/planar_contact_graph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_events.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/boolean/planar_contact/contact_service_charge.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/boolean/planar_contact/plane_curve_transfer.h"
#include "topology/brep/brep.h"
#include "topology/trims/face_trim_resolution.h"

namespace morvi::topology {

namespace planar_contact_detail {

std::optional<ParameterCircleShape> fullParameterCircle(double tolerance, const geometry::ParametricCurve& curve,
                                                        const geometry::ParameterDomain& domain) {
    const auto* circle = std::get_if<geometry::ParameterCircle>(&curve.value());
    if (circle == nullptr || domain.upper - domain.lower < 6.283185307173303) return std::nullopt;
    const double x = std::hypot(circle->xAxis().u, circle->xAxis().v);
    const double y = std::hypot(circle->yAxis().u, circle->yAxis().v);
    const double square = circle->xAxis().u * circle->yAxis().u + circle->xAxis().v * circle->yAxis().v;
    if (std::abs(x - y) > tolerance / 128 || std::abs(square) > tolerance * x / 128) return std::nullopt;
    return ParameterCircleShape{circle->centre(), x};
}

}  // namespace planar_contact_detail

namespace {

using namespace planar_contact_detail;

// The enclosure of one junction on one edge.
struct ContactEdgeEvent {
    double lower;
    double upper;
    std::size_t junction;
};

using ContactEdgeEvents = std::map<EdgeId, std::vector<ContactEdgeEvent>>;

// (lo + hi) / 2 without overflow for any two finite values.
double safeMidpoint(double lo, double hi) {
    const double half = 0.5 * std::numeric_limits<double>::max();
    if (std::abs(lo) <= half && std::abs(hi) <= half) return (lo + hi) / 2;
    return lo / 2 + hi / 2;
}

double contactModelScale(const Brep& a, const Brep& b) {
    double scale = 1.0;
    for (const Brep* brep : {&a, &b}) {
        for (const Vertex& vertex : brep->storage.vertices)
            scale = std::max(scale, geometry::toVector(vertex.position).length());
    }
    return scale;
}

// Source key to native edge; the first record of a key wins and pole
// connectors name no edge.
std::map<std::uint64_t, EdgeId> edgesBySourceKey(const NativeFaceTrims& trims) {
    std::map<std::uint64_t, EdgeId> keys;
    for (const NativeTrimOccurrenceSource& source : trims.sources) {
        if (source.edge.isValid()) keys.emplace(source.index, source.edge);
    }
    return keys;
}

const NativeTrimOccurrenceSource* sourceWithKey(const NativeFaceTrims& trims, std::uint64_t key) {
    for (const NativeTrimOccurrenceSource& source : trims.sources) {
        if (source.index == key) return &source;
    }
    return nullptr;
}

double largestEnd(const SupportBound& bound) { return std::max(std::abs(bound.lower), std::abs(bound.upper)); }

geometry::ParameterDomain rangeOf(const geometry::PatchInterval& interval) { return {interval.lo, interval.hi}; }

class PlanarContactGraphRun {
public:
    PlanarContactGraphRun(const Brep& a, const FaceId& faceA, const Brep& b, const FaceId& faceB,
                          BrepValidationPolicy policy, SolidUnionLimits limits, std::function<bool()> cancel,
                          bool matchSharedCircles, const PlanarContactKnown* known)
        : a_(a),
          faceA_(faceA),
          b_(b),
          faceB_(faceB),
          policy_(std::move(policy)),
          bounds_(limits, std::move(cancel)),
          charge_(bounds_),
          matchSharedCircles_(matchSharedCircles),
          known_(known) {}

    PlanarContactGraph run() {
        try {
            build();
            graph_.code = "planar_contact_graph_ready";
            graph_.message = "Native planar contact crossings and shared edge splits ready";
        } catch (const Failure& failure) {
            fail(failure.code, failure.what());
        } catch (const std::exception& error) {
            fail("planar_contact_invalid", error.what());
        }
        return std::move(graph_);
    }

private:
    void fail(std::string code, std::string message) {
        graph_.crossings.clear();
        graph_.junctions.clear();
        graph_.edgeSplitsA.clear();
        graph_.edgeSplitsB.clear();
        graph_.sharedCircles.clear();
        graph_.code = std::move(code);
        graph_.message = std::move(message);
    }

    [[nodiscard]] double tolerance() const { return policy_.tolerance.linear; }
    [[nodiscard]] std::uint64_t traceWork() const {
        const std::uint64_t limit = bounds_.limits.maxWork;
        const std::uint64_t used = bounds_.workUsed();
        return std::min<std::uint64_t>(used < limit ? limit - used : 0, 200000);
    }
    [[nodiscard]] geometry::TrimLimits eventLimits() const { return {traceWork(), 4096, bounds_.limits.maxCells, 80}; }

    void build() {
        policy_.tolerance.validate();
        chargeWork(bounds_, 1);
        const Face* fa = a_.findFace(faceA_);
        const Face* fb = b_.findFace(faceB_);
        if (fa == nullptr || fb == nullptr) throw Failure("planar_contact_input", "Missing planar contact face");
        const geometry::AnalyticSurface* sa = a_.findSurface(fa->surface);
        const geometry::AnalyticSurface* sb = b_.findSurface(fb->surface);
        if (sa == nullptr || sb == nullptr) throw Failure("planar_contact_input", "Missing contact face support");
        planeA_ = std::get_if<geometry::PlanarSurface>(&sa->value());
        planeB_ = std::get_if<geometry::PlanarSurface>(&sb->value());
        netB_ = std::get_if<geometry::RationalBSplineSurface>(&sb->value());
        if (planeA_ == nullptr || (planeB_ == nullptr && netB_ == nullptr))
            throw Failure("planar_contact_input", "Contact requires a planar face and a planar or rational face");
        const geometry::Vector3 axisA = planeA_->placement().axis();
        const geometry::Point3& originA = planeA_->placement().origin();
        if (planeB_ != nullptr &&
            geometry::cross(axisA, planeB_->placement().axis()).length() > policy_.tolerance.angular)
            throw Failure("planar_contact_separate", "Contact planes are not parallel");

        double gap = largestEnd(faceSupportBound(bounds_, b_, *fb, originA, axisA));
        if (planeB_ != nullptr) {
            gap = std::max(gap, largestEnd(faceSupportBound(bounds_, a_, *fa, planeB_->placement().origin(),
                                                            planeB_->placement().axis())));
        } else {
            for (const std::vector<double>& row : netB_->weights()) {
                for (const double w : row) {
                    if (!(w > 0.0))
                        throw Failure("planar_contact_input", "Rational contact net has non-positive weights");
                }
            }
        }
        if (gap > tolerance()) throw Failure("planar_contact_separate", "Contact planes exceed model tolerance");
        graph_.exactCoplanar = planeB_ != nullptr && contactModelScale(a_, b_) * 2.842170943040401e-14 >= gap;
        graph_.approximateCoplanar = !graph_.exactCoplanar;

        trimsA_ = resolveTrims(a_, faceA_);
        trimsB_ = resolveTrims(b_, faceB_);
        keyA_ = edgesBySourceKey(trimsA_);
        keyB_ = edgesBySourceKey(trimsB_);
        if (planeB_ != nullptr) {
            planarCrossings();
        } else {
            rationalCrossings();
        }
        addJunctions();
        buildEdgeSplits(eventsA_, graph_.edgeSplitsA, a_);
        buildEdgeSplits(eventsB_, graph_.edgeSplitsB, b_);
    }

    NativeFaceTrims resolveTrims(const Brep& brep, const FaceId& face) {
        const std::uint64_t limit = bounds_.limits.maxWork;
        const std::uint64_t used = bounds_.workUsed();
        NativeFaceTrims trims = resolveNativeFaceTrims(brep, face, bounds_.limits.maxCells, charge_.callback(),
                                                       used < limit ? limit - used : 0, tolerance() / 128, 0.0, 0.0);
        charge_.rethrowStop();
        if (!trims.ready()) throw Failure(trims.code, trims.message);
        return trims;
    }

    geometry::OrderedTrimEvents eventsAlong(const geometry::ParametricCurve& curve,
                                            const std::vector<geometry::NativeTrimLoop>& loops,
                                            const std::optional<geometry::ParameterDomain>& window) {
        geometry::OrderedTrimEvents events = geometry::orderedTrimEvents(curve, loops, tolerance() / 128, eventLimits(),
                                                                         charge_.callback(), false, window);
        charge_.rethrowStop();
        if (events.code != "trim_events_ready") throw Failure(events.code, events.message);
        return events;
    }

    // The crossed trim sources of an event: its hits, or the event's own.
    static std::vector<geometry::TrimCrossingHit> sourcesOf(const geometry::NativeTrimCrossing& event) {
        if (!event.hits.empty()) return event.hits;
        return {{event.occurrence, event.trimParameter}};
    }

    void appendCrossing(PlanarContactCrossing crossing) {
        graph_.crossings.push_back(crossing);
        if (graph_.crossings.size() > bounds_.limits.maxCells)
            throw Failure("union_budget", "Contact crossing budget exceeded");
    }

    bool matchesSharedCircle(const geometry::NativeTrimOccurrence& occurrence,
                             const geometry::ParametricCurve& lifted) {
        const std::optional<ParameterCircleShape> shape =
            fullParameterCircle(tolerance(), lifted, {occurrence.lower, occurrence.upper});
        if (!shape) return false;
        const double t = tolerance();
        for (const geometry::NativeTrimLoop& loop : trimsB_.loops) {
            for (const geometry::NativeTrimOccurrence& other : loop.occurrences) {
                const auto* circle = std::get_if<geometry::ParameterCircle>(&other.curve.value());
                if (circle == nullptr || other.upper - other.lower < 6.283185307173303) continue;
                const double x = std::hypot(circle->xAxis().u, circle->xAxis().v);
                const double y = std::hypot(circle->yAxis().u, circle->yAxis().v);
                const double square = circle->xAxis().u * circle->yAxis().u + circle->xAxis().v * circle->yAxis().v;
                const double offset =
                    std::hypot(circle->centre().u - shape->centre.u, circle->centre().v - shape->centre.v);
                if (std::abs(x - y) > t / 128 || std::abs(square) > t * x / 128 || std::abs(x - shape->radius) > t ||
                    offset > t)
                    continue;
                const auto edgeA = keyA_.find(occurrence.index);
                const auto edgeB = keyB_.find(other.index);
                if (edgeA == keyA_.end() || edgeB == keyB_.end())
                    throw Failure("planar_contact_identity", "Shared contact circle has no native edge");
                graph_.sharedCircles.push_back({edgeA->second, edgeB->second});
                return true;
            }
        }
        return false;
    }

    std::vector<std::optional<geometry::ParameterDomain>> windowsOf(const geometry::NativeTrimOccurrence& occurrence) {
        if (known_ != nullptr) {
            if (const auto edge = keyA_.find(occurrence.index); edge != keyA_.end()) {
                if (const auto ranges = known_->knownRanges.find(edge->second); ranges != known_->knownRanges.end()) {
                    return {ranges->second.begin(), ranges->second.end()};
                }
            }
        }
        return {std::nullopt};
    }

    void planarCrossings() {
        for (const geometry::NativeTrimLoop& loop : trimsA_.loops) {
            for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
                chargeWork(bounds_, 1);
                const geometry::ParametricCurve lifted =
                    planar_contact_detail::transferPlanarPCurve(bounds_, occurrence.curve, *planeA_, *planeB_);
                if (matchSharedCircles_ && matchesSharedCircle(occurrence, lifted)) continue;
                for (const std::optional<geometry::ParameterDomain>& window : windowsOf(occurrence)) {
                    const geometry::OrderedTrimEvents events = eventsAlong(lifted, trimsB_.loops, window);
                    for (const geometry::NativeTrimCrossing& event : events.events) {
                        for (const geometry::TrimCrossingHit& source : sourcesOf(event)) {
                            chargeWork(bounds_, 1);
                            const auto edgeB = keyB_.find(source.occurrence);
                            if (edgeB == keyB_.end())
                                throw Failure("planar_contact_identity",
                                              "Contact crossing has no native boundary edge");
                            const auto edgeA = keyA_.find(occurrence.index);
                            if (edgeA == keyA_.end())
                                throw Failure("planar_contact_identity", "Contact branch has no native source edge");
                            appendCrossing({edgeA->second, edgeB->second, rangeOf(event.curveParameter),
                                            rangeOf(source.trimParameter)});
                        }
                    }
                }
            }
        }
    }

    void rationalCrossings() {
        for (const geometry::NativeTrimLoop& loop : trimsB_.loops) {
            for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
                chargeWork(bounds_, 1);
                const NativeTrimOccurrenceSource* source = sourceWithKey(trimsB_, occurrence.index);
                if (source == nullptr) throw Failure("planar_contact_identity", "Missing contact trim source");
                if (source->vertex) {
                    checkPoleClear(*source->vertex);
                    continue;
                }
                const auto edgeB = keyB_.find(occurrence.index);
                if (edgeB == keyB_.end()) throw Failure("planar_contact_identity", "Missing contact source edge");
                const Edge* edge = b_.findEdge(edgeB->second);
                const geometry::AnalyticCurve* curve = edge != nullptr ? b_.findCurve(edge->curve) : nullptr;
                if (curve == nullptr ||
                    curve->domain() != geometry::ParameterDomain{occurrence.lower, occurrence.upper})
                    throw Failure("planar_contact_parameterization",
                                  "Contact edge and face trim parameter domains differ");
                const geometry::ParametricCurve projected = projectSplineEdgeToPlane(bounds_, *curve, *planeA_);
                const geometry::OrderedTrimEvents events = eventsAlong(projected, trimsA_.loops, std::nullopt);
                for (const geometry::NativeTrimCrossing& event : events.events) {
                    for (const geometry::TrimCrossingHit& hit : sourcesOf(event)) {
                        chargeWork(bounds_, 1);
                        const auto edgeA = keyA_.find(hit.occurrence);
                        if (edgeA == keyA_.end())
                            throw Failure("planar_contact_identity", "Contact crossing has no native boundary edge");
                        appendCrossing(
                            {edgeA->second, edgeB->second, rangeOf(hit.trimParameter), rangeOf(event.curveParameter)});
                    }
                }
            }
        }
    }

    // A collapsed pole of the rational face must lie outside face A.
    void checkPoleClear(const VertexId& poleVertex) {
        const Vertex* vertex = b_.findVertex(poleVertex);
        if (vertex == nullptr) throw Failure("planar_contact_identity", "Missing contact pole vertex");
        const geometry::Vector3 d = vertex->position - planeA_->placement().origin();
        const geometry::ParameterPoint2 point(geometry::dot(d, planeA_->placement().xDirection()),
                                              geometry::dot(d, planeA_->placement().yDirection()));
        const geometry::TrimPointClassification where = geometry::classifyTrimPoint(
            trimsA_.loops, point, tolerance() / 128, {200000, 4096, 20000, 80}, charge_.callback());
        charge_.rethrowStop();
        if (where.location != geometry::TrimLocation::outside)
            throw Failure("planar_contact_pole", "Collapsed contact pole reaches the opposing face");
    }

    void addJunctions() {
        for (const PlanarContactCrossing& crossing : graph_.crossings) {
            chargeWork(bounds_, 1);
            const Edge* edgeA = a_.findEdge(crossing.edgeA);
            const Edge* edgeB = b_.findEdge(crossing.edgeB);
            const geometry::AnalyticCurve* curveA = edgeA != nullptr ? a_.findCurve(edgeA->curve) : nullptr;
            const geometry::AnalyticCurve* curveB = edgeB != nullptr ? b_.findCurve(edgeB->curve) : nullptr;
            if (curveA == nullptr || curveB == nullptr)
                throw Failure("planar_contact_identity", "Contact event has no native edge");
            const geometry::ParameterDomain dA = curveA->domain();
            const geometry::ParameterDomain dB = curveB->domain();
            if (!(dA.lower < crossing.rangeA.lower && crossing.rangeA.upper < dA.upper &&
                  dB.lower < crossing.rangeB.lower && crossing.rangeB.upper < dB.upper))
                throw Failure("planar_contact_endpoint", "Contact crossing meets a native edge endpoint");
            const double tA = safeMidpoint(crossing.rangeA.lower, crossing.rangeA.upper);
            const double tB = safeMidpoint(crossing.rangeB.lower, crossing.rangeB.upper);
            const geometry::Point3 pA = curveA->pointAt(tA);
            const geometry::Point3 pB = curveB->pointAt(tB);
            if ((pA - pB).length() > tolerance() / 64)
                throw Failure("planar_contact_precision", "Paired contact roots exceed the shared-junction budget");
            const std::size_t k = graph_.junctions.size();
            graph_.junctions.push_back({pA, crossing.edgeA, crossing.edgeB, tA, tB});
            eventsA_[crossing.edgeA].push_back({crossing.rangeA.lower, crossing.rangeA.upper, k});
            eventsB_[crossing.edgeB].push_back({crossing.rangeB.lower, crossing.rangeB.upper, k});
        }
    }

    // Each crossed edge split into spans between consecutive junctions; a
    // span ends at the same midpoint its junction's parameter is.
    void buildEdgeSplits(ContactEdgeEvents& events, std::vector<PlanarContactEdgeSpan>& out, const Brep& brep) {
        for (auto& [edgeId, list] : events) {
            chargeWork(bounds_, 1);
            const Edge* edge = brep.findEdge(edgeId);
            const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
            if (curve == nullptr) throw Failure("planar_contact_identity", "Contact event has no native edge");
            const geometry::ParameterDomain domain = curve->domain();
            std::stable_sort(list.begin(), list.end(),
                             [](const ContactEdgeEvent& x, const ContactEdgeEvent& y) { return x.lower < y.lower; });
            double start = domain.lower;
            double previousEnd = domain.lower;
            std::optional<std::uint64_t> previous;
            // A copy for the lambda: clang 14 cannot capture a structured binding.
            const auto spanEdge = edgeId;
            auto appendSpan = [&](double end, std::optional<std::uint64_t> endJunction) {
                out.push_back({spanEdge, start, end, previous, endJunction});
                if (out.size() > bounds_.limits.maxCells)
                    throw Failure("union_budget", "Contact edge span budget exceeded");
            };
            for (const ContactEdgeEvent& event : list) {
                chargeWork(bounds_, 1);
                if (previousEnd >= event.lower)
                    throw Failure("planar_contact_order", "Contact events on one native edge overlap");
                const double m = safeMidpoint(event.lower, event.upper);
                appendSpan(m, event.junction);
                previous = event.junction;
                previousEnd = event.upper;
                start = m;
            }
            appendSpan(domain.upper, std::nullopt);
        }
    }

    const Brep& a_;
    FaceId faceA_;
    const Brep& b_;
    FaceId faceB_;
    BrepValidationPolicy policy_;
    Bounds bounds_;
    TrimServiceCharge charge_;
    bool matchSharedCircles_;
    const PlanarContactKnown* known_;
    const geometry::PlanarSurface* planeA_ = nullptr;
    const geometry::PlanarSurface* planeB_ = nullptr;
    const geometry::RationalBSplineSurface* netB_ = nullptr;
    NativeFaceTrims trimsA_;
    NativeFaceTrims trimsB_;
    std::map<std::uint64_t, EdgeId> keyA_;
    std::map<std::uint64_t, EdgeId> keyB_;
    ContactEdgeEvents eventsA_;
    ContactEdgeEvents eventsB_;
    PlanarContactGraph graph_;
};

}  // namespace

PlanarContactGraph buildPlanarContactGraph(const Brep& a, const FaceId& faceA, const Brep& b, const FaceId& faceB,
                                           BrepValidationPolicy policy, SolidUnionLimits limits,
                                           std::function<bool()> cancel, bool matchSharedCircles,
                                           const PlanarContactKnown* known) {
    PlanarContactGraphRun run(a, faceA, b, faceB, std::move(policy), limits, std::move(cancel), matchSharedCircles,
                              known);
    return run.run();
}

}  // namespace morvi::topology
