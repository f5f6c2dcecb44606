#include "topology/boolean/finishing/collinear_chain_discovery.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/parameter_domain.h"
#include "topology/brep/brep.h"

namespace morvi::topology {

namespace {

thread_local const std::set<VertexId>* threadCollinearScope = nullptr;

// Edge-end control points of two B-spline edges may differ by this part of
// the linear tolerance: what the join drops must be far below it.
constexpr double chainSplineEndFraction = 0.0009765625;

struct ChainLoopOwner {
    FaceId face;
    SurfaceId surface;
};

std::map<LoopId, ChainLoopOwner> chainLoopOwners(const Brep& brep) {
    std::map<LoopId, ChainLoopOwner> owners;
    for (const Face& face : brep.storage.faces) {
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            if (bound == nullptr || !owners.emplace(bound->loop, ChainLoopOwner{face.id, face.surface}).second)
                throw ConsolidationFailure("Collinear consolidation found ambiguous loop ownership");
        }
    }
    return owners;
}

const VertexId& chainFarVertex(const Edge& edge, const VertexId& vertex) {
    return edge.start == vertex ? edge.end : edge.start;
}

template <class Kind>
const Kind* chainCurveOf(const Brep& brep, const Edge& edge) {
    const geometry::AnalyticCurve* curve = brep.findCurve(edge.curve);
    return curve != nullptr ? std::get_if<Kind>(&curve->value()) : nullptr;
}

bool chainClampedCurve(const geometry::BSplineCurve& curve) {
    return isClampedSplineForm(curve.degree(), curve.knotValues(), curve.multiplicities());
}

bool chainClampedCurve(const geometry::ParameterBSplineCurve& curve) {
    return isClampedSplineForm(curve.degree(), curve.knotValues(), curve.multiplicities());
}

bool chainCloseRelative(double x, double y) {
    return std::abs(x - y) <= 1e-9 * std::max({1.0, std::abs(x), std::abs(y)});
}

bool chainSameParameterCircle(const geometry::ParameterCircle& a, const geometry::ParameterCircle& b) {
    return chainCloseRelative(a.centre().u, b.centre().u) && chainCloseRelative(a.centre().v, b.centre().v) &&
           chainCloseRelative(a.xAxis().u, b.xAxis().u) && chainCloseRelative(a.xAxis().v, b.xAxis().v) &&
           chainCloseRelative(a.yAxis().u, b.yAxis().u) && chainCloseRelative(a.yAxis().v, b.yAxis().v);
}

// Whether the two edges' p-curves on one surface and occurrence can become
// one p-curve of the joined edge.
bool chainPCurvesJoin(const Edge& first, const PCurve& p1, const Edge& second, const PCurve& p2, const VertexId& shared,
                      bool splineMode) {
    const geometry::ParametricCurveVariant& a = p1.curve.value();
    const geometry::ParametricCurveVariant& b = p2.curve.value();
    if (!splineMode) {
        if (std::holds_alternative<geometry::ParameterLine>(a) && std::holds_alternative<geometry::ParameterLine>(b))
            return true;
        const auto* ca = std::get_if<geometry::ParameterCircle>(&a);
        const auto* cb = std::get_if<geometry::ParameterCircle>(&b);
        return threadCollinearScope != nullptr && ca != nullptr && cb != nullptr && chainSameParameterCircle(*ca, *cb);
    }
    const auto* sa = std::get_if<geometry::ParameterBSplineCurve>(&a);
    const auto* sb = std::get_if<geometry::ParameterBSplineCurve>(&b);
    if (sa == nullptr || sb == nullptr || sa->degree() != sb->degree() || sa->periodic() || sb->periodic() ||
        !chainClampedCurve(*sa) || !chainClampedCurve(*sb))
        return false;
    const geometry::ParameterPoint2 pa = pcurvePointAtVertex(first, p1, shared);
    const geometry::ParameterPoint2 pb = pcurvePointAtVertex(second, p2, shared);
    const double s = (std::max({std::abs(pa.u), std::abs(pa.v), std::abs(pb.u), std::abs(pb.v)}) + 1.0) * 1e-12;
    return std::abs(pa.u - pb.u) <= s && std::abs(pa.v - pb.v) <= s;
}

enum class ChainFamily { line, circle, spline };

struct ChainSearchTolerances {
    double linear = 0.0;
    double angular = 0.0;
};

bool lineChainTest(const Brep& brep, const Edge& e1, const Edge& e2, const VertexId& shared,
                   const ChainSearchTolerances& t) {
    if (chainCurveOf<geometry::StraightLineCurve>(brep, e1) == nullptr ||
        chainCurveOf<geometry::StraightLineCurve>(brep, e2) == nullptr)
        return false;
    const Vertex* p = brep.findVertex(shared);
    const Vertex* a = brep.findVertex(chainFarVertex(e1, shared));
    const Vertex* b = brep.findVertex(chainFarVertex(e2, shared));
    if (p == nullptr || a == nullptr || b == nullptr)
        throw ConsolidationFailure("Collinear chain has a missing vertex");
    const geometry::Vector3 toA = a->position - p->position;
    const geometry::Vector3 toB = b->position - p->position;
    if (toA.length() == 0.0 || toB.length() == 0.0) return false;
    const geometry::Vector3 ua = toA / toA.length();
    const geometry::Vector3 ub = toB / toB.length();
    return geometry::cross(ua, ub).length() <= std::sin(t.angular) && geometry::dot(ua, ub) < 0.0;
}

bool circleChainTest(const Brep& brep, const Edge& e1, const Edge& e2, const VertexId& shared,
                     const ChainSearchTolerances& t) {
    const auto* a = chainCurveOf<geometry::CircularCurve>(brep, e1);
    const auto* b = chainCurveOf<geometry::CircularCurve>(brep, e2);
    if (a == nullptr || b == nullptr) return false;
    if (std::abs(a->radius() - b->radius()) > t.linear) return false;
    if ((a->placement().origin() - b->placement().origin()).length() > t.linear) return false;
    const double cosine = std::cos(t.angular);
    if (geometry::dot(a->placement().axis(), b->placement().axis()) < cosine) return false;
    if (geometry::dot(a->placement().xDirection(), b->placement().xDirection()) < cosine) return false;
    // A valid B-rep always has the vertex; without it the arcs cannot be joined.
    const Vertex* p = brep.findVertex(shared);
    return p != nullptr && joinArcDomains(*a, *b, p->position, t.linear, t.angular).has_value();
}

const geometry::Point3& chainEndControlPoint(const geometry::BSplineCurve& curve, const Edge& edge,
                                             const VertexId& vertex) {
    const bool last = (edge.end == vertex && edge.sameSense) || (edge.start == vertex && !edge.sameSense);
    return last ? curve.controlPoints().back() : curve.controlPoints().front();
}

bool splineChainTest(const Brep& brep, const Edge& e1, const Edge& e2, const VertexId& shared,
                     const ChainSearchTolerances& t) {
    const auto* a = chainCurveOf<geometry::BSplineCurve>(brep, e1);
    const auto* b = chainCurveOf<geometry::BSplineCurve>(brep, e2);
    if (a == nullptr || b == nullptr || a->degree() != b->degree() || !chainClampedCurve(*a) || !chainClampedCurve(*b))
        return false;
    if (chainFarVertex(e1, shared) == chainFarVertex(e2, shared) || e1.start == e1.end || e2.start == e2.end)
        return false;
    const geometry::Vector3 gap = chainEndControlPoint(*a, e1, shared) - chainEndControlPoint(*b, e2, shared);
    return gap.length() <= t.linear * chainSplineEndFraction;
}

std::optional<CollinearChain> searchCollinearChains(const Brep& brep, ChainFamily family,
                                                    const ChainSearchTolerances& tolerances,
                                                    const std::set<VertexId>* skipped) {
    const EdgeOccurrenceMap occurrences = collectEdgeOccurrences(brep);
    std::map<VertexId, std::set<EdgeId>> incident;
    for (const auto& [edgeId, uses] : occurrences) {
        // A valid B-rep has every edge its loops name; one that is missing
        // takes no part.
        const Edge* edge = brep.findEdge(edgeId);
        if (edge == nullptr) continue;
        incident[edge->start].insert(edgeId);
        incident[edge->end].insert(edgeId);
    }
    const std::set<VertexId>* scope = family == ChainFamily::spline ? nullptr : threadCollinearScope;
    for (const auto& [vertex, edges] : incident) {
        if (edges.size() != 2) continue;
        if (scope != nullptr && scope->count(vertex) == 0) continue;
        if (skipped != nullptr && skipped->count(vertex) != 0) continue;
        const EdgeId& first = *edges.begin();
        const EdgeId& second = *std::next(edges.begin());
        const Edge& e1 = *brep.findEdge(first);
        const Edge& e2 = *brep.findEdge(second);
        const bool passes = family == ChainFamily::line     ? lineChainTest(brep, e1, e2, vertex, tolerances)
                            : family == ChainFamily::circle ? circleChainTest(brep, e1, e2, vertex, tolerances)
                                                            : splineChainTest(brep, e1, e2, vertex, tolerances);
        if (!passes) continue;
        if (std::optional<CollinearChain> chain =
                buildCollinearChain(brep, occurrences, first, second, vertex, family == ChainFamily::spline))
            return chain;
    }
    return std::nullopt;
}

}  // namespace

EdgeOccurrenceMap collectEdgeOccurrences(const Brep& brep) {
    const std::map<LoopId, ChainLoopOwner> owners = chainLoopOwners(brep);
    EdgeOccurrenceMap occurrences;
    for (const Loop& loop : brep.storage.loops) {
        const auto owner = owners.find(loop.id);
        if (owner == owners.end()) continue;
        for (std::size_t i = 0; i < loop.edgeUses.size(); ++i) {
            const EdgeUse* use = brep.findEdgeUse(loop.edgeUses[i]);
            if (use == nullptr) throw ConsolidationFailure("Collinear consolidation found a missing edge use");
            occurrences[use->edge].push_back({loop.id, owner->second.face, owner->second.surface, i, use->id});
        }
    }
    return occurrences;
}

std::optional<CollinearChain> findLineChain(const Brep& brep, double angularTolerance) {
    return searchCollinearChains(brep, ChainFamily::line, {0.0, angularTolerance}, nullptr);
}

std::optional<CollinearChain> findCircleChain(const Brep& brep, double linearTolerance, double angularTolerance) {
    return searchCollinearChains(brep, ChainFamily::circle, {linearTolerance, angularTolerance}, nullptr);
}

std::optional<CollinearChain> findSplineChain(const Brep& brep, double linearTolerance,
                                              const std::set<VertexId>& skippedVertices) {
    return searchCollinearChains(brep, ChainFamily::spline, {linearTolerance, 0.0}, &skippedVertices);
}

std::optional<CollinearChain> buildCollinearChain(const Brep& brep, const EdgeOccurrenceMap& occurrences,
                                                  const EdgeId& first, const EdgeId& second, const VertexId& shared,
                                                  bool splineMode) {
    const Edge* e1 = brep.findEdge(first);
    const Edge* e2 = brep.findEdge(second);
    if (e1 == nullptr || e2 == nullptr) return std::nullopt;
    CollinearChain chain{first, second, shared, chainFarVertex(*e1, shared), chainFarVertex(*e2, shared), {}};
    const std::vector<EdgeLoopOccurrence>& uses1 = occurrences.at(first);
    const std::vector<EdgeLoopOccurrence>& uses2 = occurrences.at(second);
    if (uses1.size() != uses2.size() || uses1.empty()) return std::nullopt;
    for (const EdgeLoopOccurrence& o1 : uses1) {
        const auto o2 =
            std::find_if(uses2.begin(), uses2.end(), [&](const EdgeLoopOccurrence& o) { return o.loop == o1.loop; });
        if (o2 == uses2.end()) return std::nullopt;
        const Loop* loop = brep.findLoop(o1.loop);
        if (loop == nullptr || o2->face != o1.face || o2->surface != o1.surface) return std::nullopt;
        const std::uint64_t n = loop->edgeUses.size();
        if (o2->position != (o1.position + 1) % n && o1.position != (o2->position + 1) % n) return std::nullopt;
        chain.usePairs.push_back({o1, *o2});
    }
    const auto [map1, map2] = pcurvesOfEdges(brep.storage.pCurves, first, second);
    if (map1.size() != map2.size()) return std::nullopt;
    for (const auto& [key, p1] : map1) {
        const auto p2 = map2.find(key);
        if (p2 == map2.end() || !chainPCurvesJoin(*e1, *p1, *e2, *p2->second, shared, splineMode)) return std::nullopt;
    }
    return chain;
}

geometry::ParameterPoint2 pcurvePointAtVertex(const Edge& edge, const PCurve& pcurve, const VertexId& vertex) {
    bool atStart = true;
    if (vertex == edge.start)
        atStart = true;
    else if (vertex == edge.end)
        atStart = false;
    else
        throw ConsolidationFailure("P-curve endpoint is not on its edge");
    const geometry::ParameterDomain domain = pcurve.curve.domain();
    return pcurve.curve.evaluate(atStart == edge.sameSense ? domain.lower : domain.upper).point;
}

std::pair<EdgePCurveMap, EdgePCurveMap> pcurvesOfEdges(const std::vector<PCurve>& pcurves, const EdgeId& first,
                                                       const EdgeId& second) {
    std::pair<EdgePCurveMap, EdgePCurveMap> maps;
    for (const PCurve& p : pcurves) {
        if (p.edge == first) maps.first.emplace(EdgePCurveKey{p.surface, p.occurrence}, &p);
        if (p.edge == second) maps.second.emplace(EdgePCurveKey{p.surface, p.occurrence}, &p);
    }
    return maps;
}

bool isClampedSplineForm(std::uint32_t degree, const std::vector<double>& knotValues,
                         const std::vector<std::uint32_t>& multiplicities) noexcept {
    return degree != 0 && knotValues.size() >= 2 && !multiplicities.empty() && multiplicities.front() == degree + 1 &&
           multiplicities.back() == degree + 1;
}

std::optional<ArcJoin> joinArcDomains(const geometry::CircularCurve& first, const geometry::CircularCurve& second,
                                      const geometry::Point3& shared, double linearTolerance, double angularTolerance) {
    const double a0 = first.domain().lower;
    const double a1 = first.domain().upper;
    const double widest = geometry::maximumAngularDomainWidth;
    for (int i = -2; i <= 2; ++i) {
        const double s = i * geometry::twoPi;
        const double b0 = second.domain().lower + s;
        const double b1 = second.domain().upper + s;
        if (std::abs(a1 - b0) <= angularTolerance &&
            (first.evaluateAtAngle(a1).point - shared).length() <= linearTolerance && b1 - a0 <= widest)
            return ArcJoin{a0, b1, true};
        if (std::abs(b1 - a0) <= angularTolerance &&
            (first.evaluateAtAngle(a0).point - shared).length() <= linearTolerance && a1 - b0 <= widest)
            return ArcJoin{b0, a1, false};
    }
    return std::nullopt;
}

const std::set<VertexId>* collinearVertexScope() noexcept { return threadCollinearScope; }

CollinearVertexScope::CollinearVertexScope(const std::set<VertexId>* vertices) noexcept
    : previous_(threadCollinearScope) {
    threadCollinearScope = vertices;
}

CollinearVertexScope::~CollinearVertexScope() { threadCollinearScope = previous_; }

}  // namespace morvi::topology
