// The certified trims of one face pair: where the two surfaces cross over the
// given domains, where those crossings enter and leave each face, and the
// material of both faces along every stretch between consecutive events.
//
// Runs inside a pair item on any thread: every work charge, stop check and
// curve identity goes through the thread's item record, and only the
// returned value is written.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/intersection/budgeted_cover.h"
#include "geometry/intersection/closed_form_meeting.h"
#include "geometry/intersection/plane_plane_charts.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/paths/intersection_paths.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_events.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/item_work_context.h"
#include "topology/boolean/freeform/pairs/face_pair_retries.h"
#include "topology/boolean/freeform/pairs/stretch_predicates.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::TrimLocation;

constexpr const char* trimEventsReady = "trim_events_ready";
constexpr const char* trimUnresolved = "trim_unresolved";
constexpr const char* trimBudget = "trim_budget";
constexpr const char* trimWorkSpent = "Trim reconstruction work budget exceeded";
constexpr std::uint64_t serviceWorkCap = 200000;
// Slack of two events of different kinds that meet at one parameter.
constexpr double eventSlack = 1e-12;

bool revisionActive() { return topology::kernelContext().revisionActive; }

bool isPlane(const geometry::AnalyticSurface& surface) { return surface.kind() == geometry::SurfaceKind::planar; }
bool isCylinder(const geometry::AnalyticSurface& surface) {
    return surface.kind() == geometry::SurfaceKind::cylindrical;
}

double pathTolerance(double tolerance) {
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformWidePathTolerance)) return tolerance / 2.5;
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformFifthPathTolerance)) return tolerance / 5.0;
    return tolerance * 0.0078125;
}

// Side 1 is not computed because the piece lies outside face 0 (or, after a
// repair, the repaired side).
enum class SkippedSide { none, first, second };

bool isSkipped(SkippedSide skipped, unsigned side) {
    return (skipped == SkippedSide::first && side == 0) || (skipped == SkippedSide::second && side == 1);
}

struct EventUse {
    bool crossing = false;
    std::vector<std::size_t> intervals;
};

// (piece number, event index) for an event local to one piece; (0, key) for a
// piece end at a path node, so that ends meeting at one node share an entry.
using EventKey = std::pair<std::uint64_t, std::uint64_t>;

class PairTrimComputation {
public:
    PairTrimComputation(Engine& engine, std::size_t faceA, std::size_t faceB) : engine_(engine), faces_{faceA, faceB} {}

    PairIntersection compute(geometry::SurfaceParameterDomain domainA, geometry::SurfaceParameterDomain domainB);

private:
    struct SideEvents {
        std::string code;
        std::string message;
        std::vector<geometry::NativeTrimCrossing> crossings;
        [[nodiscard]] bool ready() const { return code == trimEventsReady; }
    };

    struct PieceState {
        PieceState(const geometry::IntersectionPathSegment& piece, PieceIndex at, std::uint64_t count)
            : segment(&piece),
              index(at),
              number(count),
              pcurves{geometry::ParametricCurve(piece.curve.firstParameterCurve),
                      geometry::ParametricCurve(piece.curve.secondParameterCurve)} {}

        const geometry::IntersectionPathSegment* segment = nullptr;
        PieceIndex index;
        std::uint64_t number = 0;
        std::array<geometry::ParametricCurve, 2> pcurves;
        std::array<SideEvents, 2> sides;
        SkippedSide skipped = SkippedSide::none;
        StretchPiece stretch;
        double t0 = 0.0;
        double t1 = 0.0;
    };

    [[nodiscard]] const FaceData& face(unsigned side) const { return engine_.faces.at(faces_[side]); }
    [[nodiscard]] geometry::TrimLimits eventLimits() const {
        return geometry::TrimLimits{std::min(engine_.remainingWork(), serviceWorkCap), 4096, engine_.itemLimit, 80};
    }
    SideEvents sideEvents(const geometry::ParametricCurve& curve, unsigned side,
                          const std::optional<geometry::ParameterDomain>& range);
    TrimLocation classify(unsigned side, const geometry::ParameterPoint2& point);
    geometry::TrimPointClassification classification(unsigned side, const geometry::ParameterPoint2& point);
    // Throws the stop failure that a sampling loop was stopped by.
    void throwIfSamplingStopped();

    void computePiece(PieceState& piece);
    bool trimEvents(PieceState& piece);
    bool planarSamplingSkips(PieceState& piece);
    bool edgeSamplingSkips(PieceState& piece);
    void repairSide(PieceState& piece, unsigned m);
    std::vector<Event> mergedEvents(const PieceState& piece);
    void makeIntervals(PieceState& piece, const std::vector<Event>& events);
    void classifyInterval(const PieceState& piece, PairTrimInterval& interval, double mid);
    void propagateMaterial(unsigned side);
    void settleUnresolvedIntervals();
    void dropContactStretches();
    void recordBorderEdges();

    [[nodiscard]] StretchPiece stretchOf(const PairTrimInterval& interval) const;

    Engine& engine_;
    std::array<std::size_t, 2> faces_;
    const geometry::AnalyticSurface* surfaces_[2] = {nullptr, nullptr};
    bool bothFlat_ = false;
    bool bothPlanes_ = false;
    bool seeded_ = false;
    PairIntersection result_;
    std::array<std::map<EventKey, EventUse>, 2> eventUses_;
    // The p-curves each interval was classified with, by interval index.
    std::vector<std::array<geometry::ParametricCurve, 2>> intervalCurves_;
    std::vector<const geometry::PairedIntersectionCurve*> intervalPieceCurves_;
};

PairIntersection PairTrimComputation::compute(geometry::SurfaceParameterDomain domainA,
                                              geometry::SurfaceParameterDomain domainB) {
    result_.faceA = faces_[0];
    result_.faceB = faces_[1];
    surfaces_[0] = engine_.faceSurface(faces_[0]);
    surfaces_[1] = engine_.faceSurface(faces_[1]);
    if (surfaces_[0] == nullptr || surfaces_[1] == nullptr)
        throw Failure("union_trim_identity", "Missing face surface");
    const geometry::AnalyticSurface& surfaceA = *surfaces_[0];
    const geometry::AnalyticSurface& surfaceB = *surfaces_[1];

    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformNarrowedCylinders)) {
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surfaceA.value())) {
            const auto narrowed = narrowCylinderDomain(*cylinder, domainA, surfaceB, engine_.tolerance);
            if (!narrowed) return std::move(result_);
            domainA = *narrowed;
        }
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surfaceB.value())) {
            const auto narrowed = narrowCylinderDomain(*cylinder, domainB, surfaceA, engine_.tolerance);
            if (!narrowed) return std::move(result_);
            domainB = *narrowed;
        }
    }

    const bool active = revisionActive();
    const std::uint64_t coverWork = engine_.remainingWork();
    const geometry::IntersectionCoverLimits coverLimits{std::min(coverWork, serviceWorkCap),
                                                        active ? engine_.itemLimit : 512, engine_.itemLimit, 64};
    geometry::SurfaceIntersectionCover cover =
        geometry::budgetedIntersectionCover(surfaceA, domainA, surfaceB, domainB, coverLimits, engine_.stopCallback());
    if (!cover.complete() && engine_.planarRecompute) {
        bool seamConflict = false;
        const geometry::PatchRectangle rectangleA = geometry::patchRectangleOf(domainA);
        const geometry::PatchRectangle rectangleB = geometry::patchRectangleOf(domainB);
        geometry::OptionalCharts seed = geometry::planePlaneCharts(surfaceA, rectangleA, surfaceB, rectangleB);
        if (!seed) seed = geometry::closedFormMeetingCharts(surfaceA, rectangleA, surfaceB, rectangleB, seamConflict);
        if (seed && !seamConflict) {
            for (geometry::SurfaceIntersectionChart& chart : *seed) cover.charts.push_back(std::move(chart));
            cover.message.clear();
            seeded_ = true;
            cover.status = cover.charts.empty() ? geometry::IntersectionCoverStatus::empty
                                                : geometry::IntersectionCoverStatus::covered;
        }
    }
    if (!cover.complete()) {
        // A cover stopped by this pair's own stop checks reports the stop, not
        // an uncertified cover: retries and the report must see the cause.
        if (cover.status == geometry::IntersectionCoverStatus::budgetExceeded ||
            cover.status == geometry::IntersectionCoverStatus::cancelled)
            engine_.throwIfServiceStopped();
        // A cover capped by all the work the Boolean had left ran out of the
        // Boolean's budget, not of its own.
        if (cover.status == geometry::IntersectionCoverStatus::budgetExceeded && coverWork < serviceWorkCap)
            engine_.throwWorkSpent();
        throw Failure("union_intersection_cover", cover.message);
    }
    if (cover.charts.empty()) return std::move(result_);

    // The kernel's cover switches its knot-crossing enclosures on per probe
    // and does not report it, so the pair has no variant to carry.
    result_.enclosureVariant = false;
    const geometry::IntersectionPathLimits pathLimits{
        active ? engine_.itemLimit : 512, engine_.itemLimit,
        geometry::IntersectionFitLimits{20000, 100000, 48, engine_.policy.tolerance.angular}};
    result_.paths = geometry::reconstructIntersectionPaths(
        surfaceA, surfaceB, cover, pathTolerance(engine_.tolerance), [this] { return engine_.issueCurveIdentity(); },
        pathLimits, engine_.stopCallback());
    if (result_.paths.code != "intersection_paths_ready") {
        if (engine_.remainingWork() == 0) engine_.throwIfServiceStopped();
        throw Failure(result_.paths.code, result_.paths.message);
    }

    bothPlanes_ = isPlane(surfaceA) && isPlane(surfaceB);
    bothFlat_ = (isPlane(surfaceA) && (isPlane(surfaceB) || isCylinder(surfaceB))) ||
                (isPlane(surfaceB) && isCylinder(surfaceA));

    std::uint64_t pieceNumber = 0;
    for (std::size_t p = 0; p < result_.paths.paths.size(); ++p) {
        const geometry::OrderedIntersectionPath& path = result_.paths.paths[p];
        for (std::size_t s = 0; s < path.segments.size(); ++s) {
            engine_.throwIfStopped();
            PieceState piece(path.segments[s], PieceIndex{p, s}, ++pieceNumber);
            computePiece(piece);
        }
    }

    if (active) {
        propagateMaterial(0);
        propagateMaterial(1);
    }
    if (active && geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPairRepairs)) {
        settleUnresolvedIntervals();
        dropContactStretches();
    }
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformBorderEdges)) recordBorderEdges();
    return std::move(result_);
}

PairTrimComputation::SideEvents PairTrimComputation::sideEvents(const geometry::ParametricCurve& curve, unsigned side,
                                                                const std::optional<geometry::ParameterDomain>& range) {
    const FaceData& data = face(side);
    const geometry::TrimLimits limits = eventLimits();
    geometry::OrderedTrimEvents events = geometry::orderedTrimEvents(curve, data.trims.loops, data.parameterTolerance,
                                                                     limits, engine_.stopCallback(), false, range);
    if (events.code != trimEventsReady) engine_.throwIfServiceStopped();
    // Events capped by all the work the Boolean had left ran out of the
    // Boolean's budget, not of their own.
    if (events.code == trimBudget && events.message == trimWorkSpent && limits.workBudget < serviceWorkCap)
        engine_.throwWorkSpent();
    return SideEvents{std::move(events.code), std::move(events.message), std::move(events.events)};
}

geometry::TrimPointClassification PairTrimComputation::classification(unsigned side,
                                                                      const geometry::ParameterPoint2& point) {
    return engine_.classifyFacePoint(faces_[side], point);
}

TrimLocation PairTrimComputation::classify(unsigned side, const geometry::ParameterPoint2& point) {
    return classification(side, point).location;
}

void PairTrimComputation::throwIfSamplingStopped() {
    if (!engine_.stopRequested()) return;
    // Whatever stopped the sampling is reported as it is: a spent budget must
    // not pass for a cancellation.
    const ItemWorkContext* item = currentItemWorkContext();
    throwStopFailure(item != nullptr ? item->budgetExceeded : engine_.budgetExceeded.load());
}

StretchPiece PairTrimComputation::stretchOf(const PairTrimInterval& interval) const {
    const std::size_t k = static_cast<std::size_t>(&interval - result_.intervals.data());
    return StretchPiece{
        faces_[0], faces_[1], intervalPieceCurves_.at(k), &intervalCurves_.at(k)[0], &intervalCurves_.at(k)[1],
        bothFlat_};
}

void PairTrimComputation::computePiece(PieceState& piece) {
    const geometry::IntersectionPathSegment& segment = *piece.segment;
    const geometry::ParameterDomain range = segment.curve.curve.domain();
    piece.t0 = range.lower;
    piece.t1 = range.upper;
    piece.stretch = StretchPiece{faces_[0], faces_[1], &segment.curve, &piece.pcurves[0], &piece.pcurves[1], bothFlat_};

    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPairRepairs) &&
        engine_.onContactStretch(faces_[0], faces_[1], segment.curve, std::nullopt) &&
        (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPlanarRecompute) ||
         pieceEndsOnContact(engine_, piece.stretch)))
        return;

    if (!trimEvents(piece)) return;
    for (unsigned m = 0; m < 2; ++m)
        if (!piece.sides[m].ready()) repairSide(piece, m);
    const std::vector<Event> events = mergedEvents(piece);
    makeIntervals(piece, events);
}

// Steps through both sides' trim events, with the skipped-side shortcut and
// the simple p-curve retry; false when a sampling proves the piece empty.
bool PairTrimComputation::trimEvents(PieceState& piece) {
    for (unsigned side = 0; side < 2; ++side) {
        if (side == 1 && geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformStretchPredicates) &&
            piece.sides[0].ready() && piece.sides[0].crossings.empty()) {
            const geometry::ParameterPoint2 mid = piece.pcurves[0].evaluate(safeMidpoint(piece.t0, piece.t1)).point;
            if (classify(0, mid) == TrimLocation::outside) {
                piece.sides[1] = SideEvents{trimEventsReady, "", {}};
                piece.skipped = SkippedSide::second;
                continue;
            }
        }
        piece.sides[side] = sideEvents(piece.pcurves[side], side, std::nullopt);
        SideEvents& events = piece.sides[side];
        const bool retryable = events.code == trimBudget || events.code == trimUnresolved;
        const bool simpleRetry =
            geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPairRepairs) && retryable &&
            (seeded_ ||
             (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPlanarPairSampling) && bothPlanes_));
        if (!simpleRetry) continue;
        const std::optional<geometry::ParametricCurve> simple =
            simplePCurveReplacement(piece.pcurves[side], 64.0 * face(side).parameterTolerance);
        if (!simple) continue;
        SideEvents again = sideEvents(*simple, side, std::nullopt);
        if (again.ready() || again.code == trimUnresolved) {
            events = std::move(again);
            piece.pcurves[side] = *simple;
        }
    }
    const bool bothUnresolved = piece.sides[0].code == trimUnresolved && piece.sides[1].code == trimUnresolved;
    if (bothUnresolved && bothPlanes_ &&
        geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPlanarPairSampling) && planarSamplingSkips(piece))
        return false;
    if (bothUnresolved && bothFlat_ &&
        geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformNarrowedCylinders) && edgeSamplingSkips(piece))
        return false;
    return true;
}

bool PairTrimComputation::planarSamplingSkips(PieceState& piece) {
    bool outside = true;
    for (int i = 0; i < 256 && outside; ++i) {
        engine_.throwIfStopped();
        const double t = piece.t0 + (piece.t1 - piece.t0) * (i + 0.5) / 256.0;
        outside = classify(0, piece.pcurves[0].evaluate(t).point) == TrimLocation::outside ||
                  classify(1, piece.pcurves[1].evaluate(t).point) == TrimLocation::outside;
    }
    throwIfSamplingStopped();
    return outside;
}

bool PairTrimComputation::edgeSamplingSkips(PieceState& piece) {
    bool passed = true;
    for (int i = 0; i < 64 && passed; ++i) {
        engine_.throwIfStopped();
        const double t = exactLerp(piece.t0, piece.t1, i / 63.0);
        const geometry::Point3 point = piece.segment->curve.curve.evaluate(t).point;
        passed = (anyEdgeNear(engine_, faces_[0], point) && anyEdgeNear(engine_, faces_[1], point)) ||
                 classify(0, piece.pcurves[0].evaluate(t).point) == TrimLocation::outside ||
                 classify(1, piece.pcurves[1].evaluate(t).point) == TrimLocation::outside;
    }
    throwIfSamplingStopped();
    return passed;
}

void PairTrimComputation::repairSide(PieceState& piece, unsigned m) {
    SideEvents& side = piece.sides[m];
    const bool repairable =
        side.code == trimUnresolved ||
        (side.code == trimBudget && geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformStretchPredicates));
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPairRepairs) || !repairable)
        throw Failure(side.code, side.message);
    const unsigned o = 1 - m;
    if (!piece.sides[o].ready() || piece.skipped != SkippedSide::none) throw Failure(side.code, side.message);

    std::vector<std::pair<double, double>> breaks{{piece.t0, piece.t0}};
    for (const geometry::NativeTrimCrossing& c : piece.sides[o].crossings)
        breaks.emplace_back(c.curveParameter.lo, c.curveParameter.hi);
    breaks.emplace_back(piece.t1, piece.t1);
    std::sort(breaks.begin(), breaks.end());

    std::vector<geometry::NativeTrimCrossing> collected;
    for (std::size_t k = 0; k + 1 < breaks.size(); ++k) {
        const double lo = breaks[k].second;
        const double hi = breaks[k + 1].first;
        if (!(lo < hi)) continue;
        const geometry::ParameterPoint2 mid = piece.pcurves[o].evaluate(safeMidpoint(lo, hi)).point;
        if (classify(o, mid) == TrimLocation::outside) continue;
        SideEvents gap = sideEvents(piece.pcurves[m], m, geometry::ParameterDomain{lo, hi});
        if (gap.ready()) {
            collected.insert(collected.end(), gap.crossings.begin(), gap.crossings.end());
            continue;
        }
        const bool unresolvedGap =
            gap.code == trimUnresolved ||
            (gap.code == trimBudget && geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformStretchPredicates));
        if (unresolvedGap &&
            (stretchImmaterial(engine_, piece.stretch, lo, hi) || edgeAlongStretch(engine_, piece.stretch, lo, hi, m)))
            continue;
        throw Failure(gap.code, gap.message);
    }
    side = SideEvents{trimEventsReady, "", std::move(collected)};
    piece.skipped = m == 0 ? SkippedSide::first : SkippedSide::second;
}

std::vector<Event> PairTrimComputation::mergedEvents(const PieceState& piece) {
    const geometry::IntersectionPathSegment& segment = *piece.segment;
    const std::uint64_t startKey = segment.sameSense ? segment.startNode : segment.endNode;
    const std::uint64_t endKey = segment.sameSense ? segment.endNode : segment.startNode;
    std::vector<Event> events;
    events.push_back(Event{piece.t0, piece.t0, 0, false, std::nullopt, startKey, std::nullopt});
    events.push_back(Event{piece.t1, piece.t1, 0, false, std::nullopt, endKey, std::nullopt});
    for (std::uint32_t side = 0; side < 2; ++side)
        for (const geometry::NativeTrimCrossing& c : piece.sides[side].crossings)
            events.push_back(
                Event{c.curveParameter.lo, c.curveParameter.hi, side, true, c, std::nullopt, std::nullopt});
    // Stable, so that events with one lower end keep the order above.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.lower < b.lower; });

    const bool slackRule = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEventSlack);
    const bool spatialRule = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformStretchPredicates);
    const bool pairedRule = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPairedCrossings);
    const bool widenRule = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformWidenedEvents);
    auto curvePoint = [&segment](double t) { return segment.curve.curve.evaluate(t).point; };

    std::vector<Event> merged;
    for (Event& q : events) {
        if (merged.empty()) {
            merged.push_back(std::move(q));
            continue;
        }
        Event& p = merged.back();
        const bool cross = p.trimCrossing && q.trimCrossing && p.side != q.side && !p.otherCrossing;
        const bool keyed =
            (p.trimCrossing && !q.trimCrossing && q.key && !p.key) || (!p.trimCrossing && p.key && q.trimCrossing);
        const double slack = slackRule && (cross || keyed) ? (std::fabs(q.lower) + 1.0) * eventSlack : 0.0;
        const bool coincides = q.lower <= p.upper + slack || (spatialRule && cross &&
                                                              (curvePoint(p.upper) - curvePoint(q.lower)).length() <=
                                                                  engine_.tolerance * 0.0009765625);
        if (!coincides) {
            merged.push_back(std::move(q));
            continue;
        }
        const bool paired = cross && pairedRule;
        bool widen = false;
        if (widenRule) {
            const bool sameKind = p.trimCrossing == q.trimCrossing;
            const bool bothKeyed = p.key.has_value() && q.key.has_value();
            widen = paired || !(sameKind || bothKeyed);
        }
        if (widen) {
            p.lower = std::min(p.lower, q.lower);
            p.upper = std::max(p.upper, q.upper);
        } else {
            const bool pointInside = q.lower == q.upper && q.lower >= p.lower && q.upper <= p.upper;
            if (!pointInside || (p.trimCrossing && q.trimCrossing && !paired))
                throw Failure("union_trim_event_order", "Paired face events overlap without a shared exact parameter");
        }
        if (paired) {
            p.otherCrossing = q.crossing;
        } else if (q.trimCrossing) {
            p.side = q.side;
            p.trimCrossing = true;
            p.crossing = q.crossing;
        }
        if (q.key) p.key = q.key;
    }
    return merged;
}

void PairTrimComputation::classifyInterval(const PieceState& piece, PairTrimInterval& interval, double mid) {
    const bool active = revisionActive();
    const unsigned order[2] = {piece.skipped == SkippedSide::first ? 1u : 0u,
                               piece.skipped == SkippedSide::first ? 0u : 1u};
    for (const unsigned e : order) {
        std::uint8_t& inside = e == 0 ? interval.insideA : interval.insideB;
        std::uint8_t& resolved = e == 0 ? interval.resolvedA : interval.resolvedB;
        const unsigned o = 1 - e;
        const bool otherOutside = (o == 0 ? interval.resolvedA : interval.resolvedB) != 0 &&
                                  (o == 0 ? interval.insideA : interval.insideB) == 0;
        if (isSkipped(piece.skipped, e) && otherOutside) continue;
        const geometry::TrimPointClassification c = classification(e, piece.pcurves[e].evaluate(mid).point);
        if (c.location == TrimLocation::unresolved) {
            if (active && c.code == "trim_point_ambiguous") continue;
            throw Failure(c.code, c.message);
        }
        inside = c.location == TrimLocation::inside ? 1 : 0;
        resolved = 1;
    }
}

void PairTrimComputation::makeIntervals(PieceState& piece, const std::vector<Event>& events) {
    auto eventKey = [&piece](const Event& event, std::size_t index) {
        return event.key ? EventKey{0, *event.key} : EventKey{piece.number, index};
    };
    for (std::size_t l = 1; l < events.size(); ++l) {
        const Event& p = events[l - 1];
        const Event& q = events[l];
        if (!(p.upper < q.lower)) continue;
        if (result_.intervals.size() >= engine_.itemLimit)
            throw Failure("union_budget", "Native path interval budget exceeded");
        if (edgeSeamStretch(engine_, piece.stretch, p, q)) continue;
        PairTrimInterval interval;
        interval.piece = piece.index;
        interval.start = p;
        interval.end = q;
        classifyInterval(piece, interval, std::midpoint(p.upper, q.lower));
        const std::size_t index = result_.intervals.size();
        for (unsigned e = 0; e < 2; ++e) {
            for (const auto& [event, position] : {std::pair{&p, l - 1}, std::pair{&q, l}}) {
                EventUse& use = eventUses_[e][eventKey(*event, position)];
                use.crossing = use.crossing || (event->trimCrossing && (event->side == e || event->otherCrossing));
                use.intervals.push_back(index);
            }
        }
        result_.intervals.push_back(std::move(interval));
        intervalCurves_.push_back(piece.pcurves);
        intervalPieceCurves_.push_back(&piece.segment->curve);
    }
}

void PairTrimComputation::propagateMaterial(unsigned s) {
    std::vector<std::size_t> parent(result_.intervals.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    auto root = [&parent](std::size_t k) {
        while (parent[k] != k) k = parent[k];
        return k;
    };
    auto join = [&](std::size_t a, std::size_t b) {
        const std::size_t ra = root(a);
        const std::size_t rb = root(b);
        if (ra != rb) parent[rb] = ra;
    };
    auto atVertex = [&](const EventUse& use) {
        return use.intervals.size() == 2 && crossingAtVertex(engine_, result_, use.intervals[0], use.intervals[1], s);
    };
    auto resolvedOn = [s](const PairTrimInterval& i) { return (s == 0 ? i.resolvedA : i.resolvedB) != 0; };
    auto insideOn = [s](const PairTrimInterval& i) { return (s == 0 ? i.insideA : i.insideB) != 0; };

    const std::map<EventKey, EventUse>& uses = eventUses_[s];
    for (const auto& [key, use] : uses) {
        engine_.throwIfStopped();
        if (!use.crossing || atVertex(use))
            for (const std::size_t k : use.intervals) join(use.intervals.front(), k);
    }
    std::map<std::size_t, bool> witness;
    for (std::size_t k = 0; k < result_.intervals.size(); ++k) {
        engine_.throwIfStopped();
        const PairTrimInterval& interval = result_.intervals[k];
        if (!resolvedOn(interval)) continue;
        const auto [found, added] = witness.emplace(root(k), insideOn(interval));
        if (!added && found->second != insideOn(interval))
            throw Failure("union_trim_classification",
                          "A path without a trim crossing has conflicting material witnesses");
    }
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [key, use] : uses) {
            engine_.throwIfStopped();
            if (!use.crossing || key.first == 0 || use.intervals.size() != 2 || atVertex(use)) continue;
            const std::size_t r1 = root(use.intervals[0]);
            const std::size_t r2 = root(use.intervals[1]);
            if (r1 == r2)
                throw Failure("union_trim_classification", "Transverse trim crossing joined one material region");
            const auto w1 = witness.find(r1);
            const auto w2 = witness.find(r2);
            if (w1 != witness.end() && w2 != witness.end()) {
                if (w1->second == w2->second)
                    throw Failure("union_trim_classification",
                                  "Transverse trim crossing has conflicting material witnesses");
            } else if (w1 != witness.end()) {
                witness[r2] = !w1->second;
                grew = true;
            } else if (w2 != witness.end()) {
                witness[r1] = !w2->second;
                grew = true;
            }
        }
    }
    const bool keepUnresolved = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPairRepairs);
    for (std::size_t k = 0; k < result_.intervals.size(); ++k) {
        PairTrimInterval& interval = result_.intervals[k];
        const auto w = witness.find(root(k));
        std::uint8_t& inside = s == 0 ? interval.insideA : interval.insideB;
        std::uint8_t& resolved = s == 0 ? interval.resolvedA : interval.resolvedB;
        if (w != witness.end()) {
            inside = w->second ? 1 : 0;
            resolved = 1;
        } else if (!keepUnresolved) {
            throw Failure("union_trim_classification", "A complete trim interval has no resolved material witness");
        } else {
            resolved = 0;
        }
    }
}

void PairTrimComputation::settleUnresolvedIntervals() {
    for (PairTrimInterval& interval : result_.intervals) {
        if (interval.resolvedA != 0 && interval.resolvedB != 0) continue;
        const double lo = interval.start.upper;
        const double hi = interval.end.lower;
        const StretchPiece stretch = stretchOf(interval);
        const bool resolvedA = interval.resolvedA != 0;
        const bool resolvedB = interval.resolvedB != 0;
        const bool insideIfResolved = (!resolvedA || interval.insideA != 0) && (!resolvedB || interval.insideB != 0);
        if ((resolvedA && interval.insideA != 0) || (resolvedB && interval.insideB != 0)) {
            const unsigned unresolvedSide = resolvedA ? 1 : 0;
            if (std::optional<IntervalEdge> edge = edgeAlongStretch(engine_, stretch, lo, hi, unresolvedSide)) {
                interval.insideA = interval.resolvedA = interval.insideB = interval.resolvedB = 1;
                interval.resolvingEdge = *edge;
                continue;
            }
        }
        if (insideIfResolved && !stretchImmaterial(engine_, stretch, lo, hi))
            throw Failure("union_trim_classification", "A complete trim interval has no resolved material witness");
        interval.insideA = interval.insideB = 0;
        interval.resolvedA = interval.resolvedB = 1;
    }
}

void PairTrimComputation::dropContactStretches() {
    for (std::size_t k = 0; k < result_.intervals.size(); ++k) {
        PairTrimInterval& interval = result_.intervals[k];
        if (!(interval.insideA && interval.resolvedA && interval.insideB && interval.resolvedB)) continue;
        if (!(interval.start.upper < interval.end.lower)) continue;
        if (!engine_.onContactStretch(faces_[0], faces_[1], *intervalPieceCurves_[k],
                                      geometry::ParameterDomain{interval.start.upper, interval.end.lower}))
            continue;
        interval.insideA = interval.insideB = 0;
    }
}

void PairTrimComputation::recordBorderEdges() {
    for (std::size_t k = 0; k < result_.intervals.size(); ++k) {
        PairTrimInterval& interval = result_.intervals[k];
        if (!(interval.insideA && interval.insideB) || interval.resolvingEdge) continue;
        const double lo = interval.start.upper;
        const double hi = interval.end.lower;
        if (!(lo < hi)) continue;
        const geometry::Point3 middle = intervalPieceCurves_[k]->curve.evaluate(safeMidpoint(lo, hi)).point;
        for (unsigned m = 0; m < 2 && !interval.borderEdge; ++m) {
            if (noEdgeNear(engine_, faces_[m], middle)) continue;
            engine_.throwIfStopped();
            interval.borderEdge = edgeAlongStretch(engine_, stretchOf(interval), lo, hi, m);
        }
    }
}

}  // namespace

PairIntersection Engine::computePairOver(std::size_t faceA, std::size_t faceB,
                                         const geometry::SurfaceParameterDomain& domainA,
                                         const geometry::SurfaceParameterDomain& domainB) {
    return PairTrimComputation(*this, faceA, faceB).compute(domainA, domainB);
}

}  // namespace morvi::topology::freeform_detail
