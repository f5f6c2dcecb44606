// The shared-cut step of the freeform engine: every stretch of a pair's
// intersection curves that lies inside both faces becomes a cut, and each cut
// end gets a junction that every other cut, native edge and vertex meeting
// there shares. Runs on the engine's calling thread, pair by pair in
// candidate order, after the parallel pair computation.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;

constexpr const char* sharedCutBudgetMessage = "Native shared-cut budget exceeded";
// From these revisions a point-sized stretch between two trim crossings of a
// separable pair is no cut, and a point-sized cut collapses onto one junction.
constexpr std::uint32_t sharedCutSeparableSkipRevision = 18;
constexpr std::uint32_t sharedCutCollapseRevision = 16;

// The length of the curve over [s, e] as the two chords through its middle:
// small enough means the stretch is a point within the tolerance.
double sharedCutChordLength(const geometry::BSplineCurve& curve, double s, double e) {
    const double m = safeMidpoint(s, e);
    const Point3 a = curve.evaluate(s).point;
    const Point3 b = curve.evaluate(m).point;
    const Point3 c = curve.evaluate(e).point;
    return (b - a).length() + (c - b).length();
}

// The crossing's occurrence key and trim-parameter enclosure: its first hit
// when it has any.
struct SharedCutCrossingTrim {
    std::uint64_t key = 0;
    double lower = 0.0;
    double upper = 0.0;
};

SharedCutCrossingTrim sharedCutCrossingTrim(const geometry::NativeTrimCrossing& crossing) {
    if (crossing.hits.empty()) return {crossing.occurrence, crossing.trimParameter.lo, crossing.trimParameter.hi};
    const geometry::TrimCrossingHit& hit = crossing.hits.front();
    return {hit.occurrence, hit.trimParameter.lo, hit.trimParameter.hi};
}

class SharedCutBuilder {
public:
    SharedCutBuilder(Engine& engine, const PairIntersection& pair)
        : engine_(engine),
          pair_(pair),
          faces_{pair.faceA, pair.faceB},
          meetingKeys_(pair.paths.sharedNodes.begin(), pair.paths.sharedNodes.end()) {}

    void addInterval(const PairTrimInterval& interval);

private:
    [[nodiscard]] bool separable();
    Endpoint resolveIntervalEnd(const Event& event, const geometry::PairedIntersectionCurve& curve,
                                const geometry::SurfaceIntersectionChart& chart);
    Endpoint meetingEndpoint(const Event& event, const geometry::PairedIntersectionCurve& curve, double t);
    [[nodiscard]] static Endpoint interiorEndpoint(std::size_t junction, const geometry::PairedIntersectionCurve& curve,
                                                   double t);
    void splitAtVertices(std::size_t cutIndex, std::size_t face);
    void checkCutLimit() const;

    Engine& engine_;
    const PairIntersection& pair_;
    std::array<std::size_t, 2> faces_;
    std::set<std::uint64_t> meetingKeys_;
    std::map<std::uint64_t, Endpoint> endsByKey_;
    std::optional<bool> separable_;
};

bool SharedCutBuilder::separable() {
    if (!separable_) {
        separable_ = engine_.separatedFaceBounds(faces_[0], faces_[1]) ||
                     engine_.contactCoversPair(faces_[0], faces_[1]) ||
                     engine_.planeSeparatesPair(faces_[0], faces_[1]);
    }
    return *separable_;
}

void SharedCutBuilder::checkCutLimit() const {
    if (engine_.cuts.size() >= engine_.itemLimit) throw Failure("union_budget", sharedCutBudgetMessage);
}

void SharedCutBuilder::addInterval(const PairTrimInterval& interval) {
    if (interval.insideA == 0 || interval.insideB == 0) return;
    engine_.throwIfStopped();
    for (const std::optional<IntervalEdge>& edge : {interval.resolvingEdge, interval.borderEdge}) {
        // A stretch along a native edge is cut once, by the first pair that
        // finds it.
        if (edge && !engine_.seenIntervalEdges.emplace(edge->edge, edge->otherFace).second) return;
    }
    const geometry::IntersectionPathSegment& piece = pair_.piece(interval.piece);
    const geometry::PairedIntersectionCurve& fitted = piece.curve;
    const double start = safeMidpoint(interval.start.lower, interval.start.upper);
    const double end = safeMidpoint(interval.end.lower, interval.end.upper);
    const double quarter = engine_.tolerance / 4.0;
    if (geometry::geometryRevisionAtLeast(sharedCutSeparableSkipRevision) && interval.start.trimCrossing &&
        interval.end.trimCrossing && sharedCutChordLength(fitted.curve, start, end) <= quarter && separable())
        return;
    checkCutLimit();
    Endpoint startEndpoint = resolveIntervalEnd(interval.start, fitted, piece.chart);
    Endpoint endEndpoint = resolveIntervalEnd(interval.end, fitted, piece.chart);
    engine_.cuts.push_back(NativeCut{faces_[0], faces_[1], fitted.curve, fitted.firstParameterCurve,
                                     fitted.secondParameterCurve, fitted.positionalBound, start, end, startEndpoint,
                                     endEndpoint, piece.chart, false});
    if (interval.resolvingEdge) {
        const std::size_t other = interval.resolvingEdge->otherFace == faces_[0] ? faces_[1] : faces_[0];
        splitAtVertices(engine_.cuts.size() - 1, other);
    }
    if (!geometry::geometryRevisionAtLeast(sharedCutCollapseRevision)) return;
    NativeCut& last = engine_.cuts.back();
    if (sharedCutChordLength(last.curve, last.start, last.end) > quarter) return;
    const std::size_t junction = engine_.mergeJunctions(last.startEndpoint.junction, last.endEndpoint.junction);
    last.startEndpoint.junction = junction;
    last.endEndpoint.junction = junction;
    last.collapsed = true;
}

Endpoint SharedCutBuilder::interiorEndpoint(std::size_t junction, const geometry::PairedIntersectionCurve& curve,
                                            double t) {
    Endpoint endpoint;
    endpoint.junction = junction;
    endpoint.uv = {curve.firstParameterCurve.evaluate(t).point, curve.secondParameterCurve.evaluate(t).point};
    return endpoint;
}

Endpoint SharedCutBuilder::resolveIntervalEnd(const Event& event, const geometry::PairedIntersectionCurve& curve,
                                              const geometry::SurfaceIntersectionChart& chart) {
    const double t = safeMidpoint(event.lower, event.upper);
    Endpoint result;
    if (event.key && meetingKeys_.count(*event.key) != 0) {
        result = meetingEndpoint(event, curve, t);
    } else if (event.trimCrossing && event.crossing) {
        result = engine_.boundaryEndpoint(faces_, event.side, *event.crossing, t, curve, chart);
        if (event.otherCrossing) {
            const unsigned other = 1 - event.side;
            const Endpoint second = engine_.boundaryEndpoint(faces_, other, *event.otherCrossing, t, curve, chart);
            result.junction = engine_.mergeJunctions(result.junction, second.junction);
            result.uv[other] = second.uv[other];
            result.trimOccurrence[other] = second.trimOccurrence[other];
            result.trimParameter[other] = second.trimParameter[other];
        }
    } else {
        result = interiorEndpoint(engine_.newJunction(curve.curve.evaluate(t).point, false, VertexId{}), curve, t);
    }
    if (!event.key) return result;
    // Ends of this pair's pieces at one path node are one end.
    const auto [stored, fresh] = endsByKey_.try_emplace(*event.key, result);
    if (fresh) return result;
    result.junction = engine_.mergeJunctions(result.junction, stored->second.junction);
    for (unsigned side = 0; side < 2; ++side) {
        if (result.trimOccurrence[side] || !stored->second.trimOccurrence[side]) continue;
        result.uv[side] = stored->second.uv[side];
        result.trimOccurrence[side] = stored->second.trimOccurrence[side];
        result.trimParameter[side] = stored->second.trimParameter[side];
    }
    stored->second = result;
    return result;
}

Endpoint SharedCutBuilder::meetingEndpoint(const Event& event, const geometry::PairedIntersectionCurve& curve,
                                           double t) {
    const Point3 p = curve.curve.evaluate(t).point;
    const std::array<std::int64_t, 3> key{std::llround(p.x() * 1e9), std::llround(p.y() * 1e9),
                                          std::llround(p.z() * 1e9)};
    auto [mapped, fresh] = engine_.meetingJunctions.try_emplace(key, 0);
    if (fresh) mapped->second = engine_.newJunction(p, true, VertexId{});
    Endpoint result = interiorEndpoint(mapped->second, curve, t);
    if (!event.trimCrossing) return result;

    const std::pair<unsigned, const std::optional<geometry::NativeTrimCrossing>*> sides[] = {
        {event.side, &event.crossing}, {1 - event.side, &event.otherCrossing}};
    for (const auto& [side, crossing] : sides) {
        if (!*crossing) continue;
        const SharedCutCrossingTrim trim = sharedCutCrossingTrim(**crossing);
        const FaceData& face = engine_.faces.at(faces_[side]);
        const NativeTrimOccurrenceSource& occurrence = Engine::nativeEdgeOccurrence(face, trim.key);
        const Edge* edge = engine_.brep->findEdge(occurrence.edge);
        const geometry::AnalyticCurve* edgeCurve = edge != nullptr ? engine_.brep->findCurve(edge->curve) : nullptr;
        if (edgeCurve == nullptr) throw Failure("union_trim_identity", "Missing native edge occurrence");
        const double parameter = safeMidpoint(trim.lower, trim.upper);
        if ((edgeCurve->pointAt(parameter) - p).length() > engine_.tolerance / 4.0)
            throw Failure("union_junction_unresolved", "A node of the meeting lies off the edge it ends on");
        result.trimOccurrence[side] = trim.key;
        result.trimParameter[side] = parameter;
        result.uv[side] = Engine::trimOccurrence(face, trim.key).curve.evaluate(parameter).point;

        const geometry::ParameterDomain domain = edgeCurve->domain();
        const double q = engine_.edgeParameterTolerance(*edge);
        const bool nearLower = q >= parameter - domain.lower;
        if (nearLower || q >= domain.upper - parameter) {
            const VertexId vertex = nearLower == edge->sameSense ? edge->start : edge->end;
            result.junction = engine_.mergeJunctions(result.junction, engine_.vertexJunction(vertex));
            result.trimParameter[side] = nearLower ? domain.lower : domain.upper;
            continue;
        }
        std::vector<Engine::EdgeEvent>& events = engine_.edgeSplitJunctions[edge->id];
        const std::size_t root = engine_.findJunction(result.junction);
        bool known = false;
        for (const Engine::EdgeEvent& earlier : events) known = known || engine_.findJunction(earlier.junction) == root;
        if (!known) events.push_back({parameter, result.junction});
    }
    return result;
}

void SharedCutBuilder::splitAtVertices(std::size_t cutIndex, std::size_t face) {
    const double tolerance = engine_.tolerance;
    // A vertex is merged into a cut end only within the junction merge's own
    // reach; a vertex farther from the end but on the cut splits it instead,
    // so that no vertex near an end makes the merge refuse.
    const double mergeReach = tolerance / 4.0;
    const double splitReach = 2.0 * tolerance;
    const double r = engine_.cuts[cutIndex].start;
    const double s = engine_.cuts[cutIndex].end;
    struct VertexSplit {
        double parameter = 0.0;
        VertexId vertex;
    };
    std::vector<VertexSplit> splits;
    std::set<VertexId> visited;
    for (const NativeTrimOccurrenceSource& occurrence : engine_.faces.at(face).trims.sources) {
        if (!occurrence.edge.isValid()) continue;
        const Edge* edge = engine_.brep->findEdge(occurrence.edge);
        if (edge == nullptr) continue;
        for (const VertexId& vertex : {edge->start, edge->end}) {
            if (!visited.insert(vertex).second) continue;
            const Vertex* record = engine_.brep->findVertex(vertex);
            if (record == nullptr) continue;
            const Point3 position = record->position;
            NativeCut& cut = engine_.cuts[cutIndex];
            bool merged = false;
            for (Endpoint* end : {&cut.startEndpoint, &cut.endEndpoint}) {
                const Point3& at = engine_.junctions[engine_.findJunction(end->junction)].position;
                if ((at - position).length() > mergeReach) continue;
                end->junction = engine_.mergeJunctions(end->junction, engine_.vertexJunction(vertex));
                merged = true;
                break;
            }
            if (merged) continue;
            const geometry::BSplineCurve& curve = cut.curve;
            double y = r;
            double d = std::numeric_limits<double>::infinity();
            for (int i = 0; i <= 64; ++i) {
                const double x = exactLerp(r, s, i / 64.0);
                const double distance = (curve.evaluate(x).point - position).length();
                if (distance < d) {
                    d = distance;
                    y = x;
                }
            }
            double step = (s - r) / 64.0;
            for (int k = 0; k < 40 && d > tolerance / 1024.0; ++k) {
                const double around = y;
                for (const double x : {around - step, around + step}) {
                    if (!(x > r && x < s)) continue;
                    const double distance = (curve.evaluate(x).point - position).length();
                    if (distance < d) {
                        d = distance;
                        y = x;
                    }
                }
                step /= 2.0;
            }
            if (d <= splitReach && r < y && y < s) splits.push_back({y, vertex});
        }
    }
    if (splits.empty()) return;
    std::stable_sort(splits.begin(), splits.end(),
                     [](const VertexSplit& a, const VertexSplit& b) { return a.parameter < b.parameter; });

    const NativeCut whole = engine_.cuts[cutIndex];
    double previous = 0.0;
    Endpoint previousEndpoint;
    for (std::size_t k = 0; k < splits.size(); ++k) {
        const double y = splits[k].parameter;
        Endpoint at;
        at.junction = engine_.vertexJunction(splits[k].vertex);
        at.uv = {whole.pcurveA.evaluate(y).point, whole.pcurveB.evaluate(y).point};
        if (k == 0) {
            engine_.cuts[cutIndex].end = y;
            engine_.cuts[cutIndex].endEndpoint = at;
        } else {
            checkCutLimit();
            NativeCut piece = whole;
            piece.start = previous;
            piece.startEndpoint = previousEndpoint;
            piece.end = y;
            piece.endEndpoint = at;
            engine_.cuts.push_back(std::move(piece));
        }
        previous = y;
        previousEndpoint = at;
    }
    NativeCut last = whole;
    last.start = previous;
    last.startEndpoint = previousEndpoint;
    engine_.cuts.push_back(std::move(last));
}

}  // namespace

void Engine::addSharedCuts(const PairIntersection& pair) {
    KernelFlagScope enclosures(&KernelContext::intersectionFlag,
                               kernelContext().intersectionFlag || pair.enclosureVariant);
    SharedCutBuilder builder(*this, pair);
    for (const PairTrimInterval& interval : pair.intervals) builder.addInterval(interval);
}

std::size_t Engine::mergeJunctions(std::size_t a, std::size_t b) {
    const std::size_t ra = findJunction(a);
    const std::size_t rb = findJunction(b);
    if (ra == rb) return ra;
    if ((junctions[ra].position - junctions[rb].position).length() > tolerance / 4.0)
        throw Failure("union_junction_error", "Certified shared junction exceeds its positional budget");
    const bool rbWins = junctions[rb].vertex.isValid() || (junctions[rb].anchored && !junctions[ra].anchored);
    const std::size_t survivor = rbWins ? rb : ra;
    const std::size_t absorbed = rbWins ? ra : rb;
    if (junctions[ra].vertex.isValid() && junctions[rb].vertex.isValid() &&
        junctions[ra].vertex != junctions[rb].vertex)
        throw Failure("union_junction_identity", "Distinct original vertices cannot be merged implicitly");
    junctions[absorbed].parent = survivor;
    return survivor;
}

}  // namespace morvi::topology::freeform_detail
