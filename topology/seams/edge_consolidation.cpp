#include "topology/seams/edge_consolidation.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <optional>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/vector3.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/validation/brep_validation.h"
#include "topology/seams/seam_placement.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;

enum class JoinKind { straight, circular };

// Maps a parameter of the second curve into the first curve's parameter.
struct ParameterMap {
    double scale = 1.0;
    double offset = 0.0;
    [[nodiscard]] double operator()(double s) const { return scale * s + offset; }
};

bool sameDirection(const geometry::Direction3& a, const geometry::Direction3& b) {
    return geometry::dot(a, b) > 0.0 && geometry::cross(a, b).length() <= 1e-12;
}

bool parallel(const geometry::Direction3& a, const geometry::Direction3& b) {
    return geometry::cross(a, b).length() <= 1e-12;
}

// The second curve's parameters in the first curve's frame, when both run
// on one line or one circle.
std::optional<ParameterMap> commonCarrier(const geometry::AnalyticCurve& first, const geometry::AnalyticCurve& second,
                                          JoinKind kind, double tolerance) {
    if (kind == JoinKind::straight) {
        const auto* a = std::get_if<geometry::StraightLineCurve>(&first.value());
        const auto* b = std::get_if<geometry::StraightLineCurve>(&second.value());
        if (a == nullptr || b == nullptr || !parallel(a->direction(), b->direction())) return std::nullopt;
        const geometry::Vector3 between = b->origin() - a->origin();
        const geometry::Vector3 across = between - geometry::dot(between, a->direction()) * a->direction().vector();
        if (across.length() > tolerance) return std::nullopt;
        const double scale = geometry::dot(a->direction(), b->direction()) > 0.0 ? 1.0 : -1.0;
        return ParameterMap{scale, geometry::dot(between, a->direction())};
    }
    const auto* a = std::get_if<geometry::CircularCurve>(&first.value());
    const auto* b = std::get_if<geometry::CircularCurve>(&second.value());
    if (a == nullptr || b == nullptr) return std::nullopt;
    if ((b->placement().origin() - a->placement().origin()).length() > tolerance) return std::nullopt;
    if (std::abs(a->radius() - b->radius()) > tolerance) return std::nullopt;
    if (!sameDirection(a->placement().axis(), b->placement().axis())) return std::nullopt;
    const geometry::Vector3 x2 = b->placement().xDirection().vector();
    const double phi = std::atan2(geometry::dot(x2, a->placement().yDirection()), geometry::dot(x2, a->placement().xDirection()));
    return ParameterMap{1.0, phi};
}

bool samePoint(const geometry::ParameterPoint2& a, const geometry::ParameterPoint2& b) {
    return std::abs(a.u - b.u) <= 1e-9 && std::abs(a.v - b.v) <= 1e-9;
}

// The storage with the two edges at `vertex` joined into one, and the
// replacement record; empty when they cannot be joined exactly.
struct Join {
    BrepStorage storage;
    TopologyReplacement replacement;
};

class EdgeJoiner {
public:
    EdgeJoiner(const Brep& brep, JoinKind kind, double tolerance) : brep_(brep), kind_(kind), tolerance_(tolerance) {}

    std::optional<Join> joinAt(const VertexId& vertex) {
        std::vector<const Edge*> incident;
        for (const Edge& edge : brep_.storage.edges)
            if (edge.start == vertex || edge.end == vertex) incident.push_back(&edge);
        if (incident.size() != 2) return std::nullopt;
        const Edge& e1 = *incident[0];
        const Edge& e2 = *incident[1];
        if (e1.start == e1.end || e2.start == e2.end) return std::nullopt;
        const VertexId a = e1.start == vertex ? e1.end : e1.start;
        const VertexId b = e2.start == vertex ? e2.end : e2.start;
        if (a == b) return std::nullopt;
        const geometry::AnalyticCurve* c1 = brep_.findCurve(e1.curve);
        const geometry::AnalyticCurve* c2 = brep_.findCurve(e2.curve);
        if (c1 == nullptr || c2 == nullptr) return std::nullopt;
        std::optional<ParameterMap> map = commonCarrier(*c1, *c2, kind_, tolerance_);
        if (!map) return std::nullopt;

        const geometry::ParameterDomain d1 = c1->domain();
        const geometry::ParameterDomain d2 = c2->domain();
        double lo2 = std::min((*map)(d2.lower), (*map)(d2.upper));
        double hi2 = std::max((*map)(d2.lower), (*map)(d2.upper));
        if (kind_ == JoinKind::circular) {
            // Lay the second arc against the first, whole turns apart.
            const double after = std::round((d1.upper - lo2) / twoPi);
            const double before = std::round((d1.lower - hi2) / twoPi);
            const bool follows = std::abs(lo2 + after * twoPi - d1.upper) <= 1e-9;
            const bool precedes = std::abs(hi2 + before * twoPi - d1.lower) <= 1e-9;
            if (!follows && !precedes) return std::nullopt;
            map->offset += (follows ? after : before) * twoPi;
            lo2 = std::min((*map)(d2.lower), (*map)(d2.upper));
            hi2 = std::max((*map)(d2.lower), (*map)(d2.upper));
        }
        const bool touches = std::abs(hi2 - d1.lower) <= 1e-9 || std::abs(lo2 - d1.upper) <= 1e-9;
        if (!touches) return std::nullopt;
        const geometry::ParameterDomain range{std::min(d1.lower, lo2), std::max(d1.upper, hi2)};
        if (kind_ == JoinKind::circular && range.upper - range.lower > geometry::maximumAngularDomainWidth)
            return std::nullopt;

        Join join{brep_.storage, {}};
        BrepStorage& s = join.storage;
        const std::uint64_t n = e1.id.namespaceWord();
        SeamIdentityCounters counters(brep_, seamPlacementExhaustedMessage);
        const CurveId curveId = counters.next<geometry::CurveIdTag>(n);
        if (kind_ == JoinKind::straight) {
            const auto& line = std::get<geometry::StraightLineCurve>(c1->value());
            s.curves.push_back(geometry::StraightLineCurve(curveId, line.origin(), line.direction(), range));
        } else {
            const auto& circle = std::get<geometry::CircularCurve>(c1->value());
            s.curves.push_back(geometry::CircularCurve(curveId, circle.placement(), circle.radius(), range));
        }
        const geometry::AnalyticCurve& joined = s.curves.back();
        const geometry::Point3 startPoint = joined.pointAt(range.lower);
        const Vertex* va = brep_.findVertex(a);
        const Vertex* vb = brep_.findVertex(b);
        if (va == nullptr || vb == nullptr) return std::nullopt;
        const bool aFirst = (startPoint - va->position).length() <= (startPoint - vb->position).length();
        const VertexId start = aFirst ? a : b;
        const VertexId end = aFirst ? b : a;
        const EdgeId edgeId = counters.next<geometry::EdgeIdTag>(n);
        s.edges.push_back(Edge{edgeId, curveId, start, end, true, std::nullopt});

        if (!joinUses(s, e1, e2, edgeId, start, counters, n)) return std::nullopt;
        if (!joinPCurves(s, e1, e2, d1, *c2, *map, range, edgeId, counters, n)) return std::nullopt;
        std::erase_if(s.edges, [&](const Edge& e) { return e.id == e1.id || e.id == e2.id; });
        pruneUnreachableEntities(s);
        join.replacement = {IdentityWords::of(edgeId),
                            topologyEdgeKind,
                            {{IdentityWords::of(e1.id), topologyEdgeKind}, {IdentityWords::of(e2.id), topologyEdgeKind}}};
        return join;
    }

private:
    // Every loop must pass through the vertex along both edges in a row.
    bool joinUses(BrepStorage& s, const Edge& e1, const Edge& e2, const EdgeId& joined, const VertexId& start,
                  SeamIdentityCounters& counters, std::uint64_t n) {
        std::size_t pairs = 0;
        std::size_t uses1 = 0;
        std::size_t uses2 = 0;
        std::vector<EdgeUse> added;
        for (Loop& loop : s.loops) {
            std::vector<EdgeUseId>& ids = loop.edgeUses;
            const std::size_t count = ids.size();
            std::vector<bool> mine(count, false);
            for (std::size_t k = 0; k < count; ++k) {
                const EdgeUse* use = findIn(s.edgeUses, ids[k]);
                if (use == nullptr) continue;
                uses1 += use->edge == e1.id ? 1 : 0;
                uses2 += use->edge == e2.id ? 1 : 0;
                mine[k] = use->edge == e1.id || use->edge == e2.id;
            }
            if (std::none_of(mine.begin(), mine.end(), [](bool m) { return m; })) continue;
            std::vector<EdgeUseId> rebuilt;
            std::vector<bool> taken(count, false);
            // Rotate so a pair never straddles the loop's end.
            std::size_t first = 0;
            while (first < count && mine[first] && mine[(first + count - 1) % count]) ++first;
            if (first == count) return false;
            for (std::size_t step = 0; step < count; ++step) {
                const std::size_t k = (first + step) % count;
                if (taken[k]) continue;
                if (!mine[k]) {
                    rebuilt.push_back(ids[k]);
                    continue;
                }
                const std::size_t k2 = (k + 1) % count;
                if (!mine[k2] || taken[k2] || step + 1 >= count) return false;
                const EdgeUse* u1 = findIn(s.edgeUses, ids[k]);
                const EdgeUse* u2 = findIn(s.edgeUses, ids[k2]);
                if (u1->edge == u2->edge) return false;
                const Edge& entered = u1->edge == e1.id ? e1 : e2;
                const VertexId entry = u1->orientation ? entered.start : entered.end;
                const EdgeUseId id = counters.next<geometry::EdgeUseIdTag>(n);
                added.push_back(EdgeUse{id, joined, entry == start, std::nullopt});
                rebuilt.push_back(id);
                taken[k] = taken[k2] = true;
                ++pairs;
            }
            ids = std::move(rebuilt);
        }
        if (pairs == 0 || uses1 != pairs || uses2 != pairs) return false;
        std::erase_if(s.edgeUses, [&](const EdgeUse& u) { return u.edge == e1.id || u.edge == e2.id; });
        for (EdgeUse& use : added) s.edgeUses.push_back(std::move(use));
        return true;
    }

    // Pairs the two edges' p-curves on each surface by occurrence and
    // extends the first one's over the joined range when it also traces the
    // second one's.
    bool joinPCurves(BrepStorage& s, const Edge& e1, const Edge& e2, const geometry::ParameterDomain& d1,
                     const geometry::AnalyticCurve& c2,
                     const ParameterMap& map, const geometry::ParameterDomain& range, const EdgeId& joined,
                     SeamIdentityCounters& counters, std::uint64_t n) {
        std::map<SurfaceId, std::vector<const PCurve*>> first;
        std::map<SurfaceId, std::vector<const PCurve*>> second;
        for (const PCurve& p : brep_.storage.pCurves) {
            if (p.edge == e1.id) first[p.surface].push_back(&p);
            if (p.edge == e2.id) second[p.surface].push_back(&p);
        }
        if (first.size() != second.size()) return false;
        std::vector<PCurve> made;
        for (auto& [surface, list1] : first) {
            auto other = second.find(surface);
            if (other == second.end() || other->second.size() != list1.size()) return false;
            auto byOccurrence = [](const PCurve* x, const PCurve* y) { return x->occurrence < y->occurrence; };
            std::stable_sort(list1.begin(), list1.end(), byOccurrence);
            std::stable_sort(other->second.begin(), other->second.end(), byOccurrence);
            for (std::size_t k = 0; k < list1.size(); ++k) {
                if (!(list1[k]->curve.domain() == d1)) return false;
                std::optional<geometry::ParametricCurve> extended = pcurvePiece(list1[k]->curve, range);
                if (!extended) return false;
                const geometry::ParametricCurve& p2 = other->second[k]->curve;
                const geometry::ParameterDomain d2 = c2.domain();
                if (!(p2.domain() == d2)) return false;
                if (!samePoint(extended->evaluate(map(d2.lower)).point, p2.evaluate(d2.lower).point) ||
                    !samePoint(extended->evaluate(map(d2.upper)).point, p2.evaluate(d2.upper).point))
                    return false;
                made.push_back(PCurve{counters.next<geometry::PCurveIdTag>(n), joined, surface, list1[k]->occurrence,
                                      std::move(*extended), std::nullopt});
            }
        }
        std::erase_if(s.pCurves, [&](const PCurve& p) { return p.edge == e1.id || p.edge == e2.id; });
        for (PCurve& p : made) s.pCurves.push_back(std::move(p));
        return true;
    }

    const Brep& brep_;
    JoinKind kind_;
    double tolerance_;
};

}  // namespace

SolidUnionResult consolidateCollinearEdgesAt(SolidUnionResult result, const std::set<VertexId>& vertices,
                                             const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                                             const std::function<bool()>& cancel) {
    (void)limits;
    if (!solidUnionCanGoOn(result)) return result;
    for (JoinKind kind : {JoinKind::straight, JoinKind::circular}) {
        for (const VertexId& vertex : vertices) {
            if (cancel && cancel()) return cancelledSolidUnion();
            try {
                EdgeJoiner joiner(*result.brep, kind, policy.tolerance.linear);
                std::optional<Join> join = joiner.joinAt(vertex);
                if (!join) continue;
                std::shared_ptr<const Brep> joined = makeBrep(std::move(join->storage));
                if (!validateBrep(*joined, policy).valid) continue;
                SolidUnionResult next = result;
                next.replaceTopologySources(*joined, std::span<const TopologyReplacement>(&join->replacement, 1));
                next.brep = std::move(joined);
                result = std::move(next);
            } catch (const std::exception&) {
                // A join that cannot be expressed leaves the edges as they are.
            }
        }
    }
    return result;
}

}  // namespace morvi::topology
