#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/interval/outward_rounding.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/trims/face_trim_resolution_state.h"

namespace morvi::topology {
namespace {

struct PoleGeometry {
    geometry::SurfaceParameterDomain domain;
    std::vector<double> uBreaks;  // interior break points while moving along u (a v-side)
    std::vector<double> vBreaks;  // interior break points while moving along v (a u-side)
};

std::vector<double> interiorValues(const std::vector<double>& values, const geometry::ParameterDomain& range) {
    std::vector<double> result;
    for (double value : values) {
        if (value > range.lower && value < range.upper) result.push_back(value);
    }
    return result;
}

std::vector<double> profileKnotValues(const geometry::ParametricCurve& profile) {
    if (const auto* b = std::get_if<geometry::ParameterBSplineCurve>(&profile.value())) return b->knotValues();
    if (const auto* r = std::get_if<geometry::ParameterRationalBSplineCurve>(&profile.value()))
        return r->numerator().knotValues();
    return {};
}

// The domain and side break points of the kinds that can have poles; none
// for a plane.
std::optional<PoleGeometry> poleGeometry(const geometry::AnalyticSurface& surface) {
    return std::visit(
        [](const auto& s) -> std::optional<PoleGeometry> {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, geometry::PlanarSurface>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, geometry::BSplineSurface>) {
                return PoleGeometry{s.domain(), interiorValues(s.knotValuesU(), s.domain().u),
                                    interiorValues(s.knotValuesV(), s.domain().v)};
            } else if constexpr (std::is_same_v<T, geometry::RationalBSplineSurface>) {
                return PoleGeometry{s.domain(), interiorValues(s.base().knotValuesU(), s.domain().u),
                                    interiorValues(s.base().knotValuesV(), s.domain().v)};
            } else if constexpr (std::is_same_v<T, geometry::RevolutionSurface>) {
                return PoleGeometry{s.domain(), {}, interiorValues(profileKnotValues(s.profile()), s.domain().v)};
            } else {
                return PoleGeometry{s.domain(), {}, {}};
            }
        },
        surface.value());
}

bool poleTestHolds(FaceTrimResolution& state, const geometry::ParameterPoint2& e, const geometry::ParameterPoint2& s,
                   const geometry::Point3& vertex) {
    const std::optional<PoleGeometry> pole = poleGeometry(state.surface);
    if (!pole) return false;
    const geometry::ParameterDomain& us = pole->domain.u;
    const geometry::ParameterDomain& vs = pole->domain.v;
    const bool uSide = e.u == s.u && (e.u == us.lower || e.u == us.upper);
    const bool vSide = !uSide && e.v == s.v && (e.v == vs.lower || e.v == vs.upper);
    if (!uSide && !vSide) return false;
    const geometry::ParameterDomain& moving = uSide ? vs : us;
    const double g = uSide ? std::min(e.v, s.v) : std::min(e.u, s.u);
    const double h = uSide ? std::max(e.v, s.v) : std::max(e.u, s.u);
    if (!(g >= moving.lower && h <= moving.upper && g < h)) return false;
    std::vector<double> breaks{moving.lower};
    const std::vector<double>& interior = uSide ? pole->vBreaks : pole->uBreaks;
    breaks.insert(breaks.end(), interior.begin(), interior.end());
    breaks.push_back(moving.upper);
    const double fixed = uSide ? e.u : e.v;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        state.work.charge();
        const double distance = uSide
                                    ? enclosureDistance(state.surface, fixed, fixed, breaks[i], breaks[i + 1], vertex)
                                    : enclosureDistance(state.surface, breaks[i], breaks[i + 1], fixed, fixed, vertex);
        if (distance > state.projectionErrorBudget) return false;
    }
    return true;
}

bool collapsedJunction(const FaceTrimResolution& state, const geometry::ParameterPoint2& e,
                       const geometry::ParameterPoint2& s, const geometry::Point3& vertex) {
    return enclosureDistance(state.surface, std::min(e.u, s.u), std::max(e.u, s.u), std::min(e.v, s.v),
                             std::max(e.v, s.v), vertex) <= state.junctionTolerance;
}

geometry::NativeTrimOccurrence makeConnector(FaceTrimResolution& state, const geometry::ParameterPoint2& e,
                                             const geometry::ParameterPoint2& s, const VertexId& vertex) {
    if (state.trims.sources.size() >= state.occurrenceBudget)
        throw Failure("trim_budget", "Collapsed pole connector exceeds the occurrence budget");
    const geometry::ParameterVector2 d = geometry::difference2d(s, e);
    const double length = std::hypot(d.u, d.v);
    geometry::ParameterLine line(e, d / length, geometry::ParameterDomain{0.0, length});
    const std::uint64_t index = state.nextIndex++;
    state.sourcePosition[index] = state.trims.sources.size();
    state.trims.sources.push_back(NativeTrimOccurrenceSource{index, {}, {}, std::nullopt, 0, 0, std::nullopt, vertex});
    return geometry::NativeTrimOccurrence{index, std::move(line), 0.0, length, true};
}

geometry::ParameterPoint2 endPoint(const geometry::NativeTrimOccurrence& occurrence, bool atStart) {
    return occurrence.curve.evaluate(atStart ? occurrence.startParameter() : occurrence.endParameter()).point;
}

}  // namespace

VertexId occurrenceVertex(const FaceTrimResolution& state, const geometry::NativeTrimOccurrence& occurrence,
                          bool atStart) {
    const NativeTrimOccurrenceSource& source = state.trims.sources[state.sourcePosition.at(occurrence.index)];
    if (source.vertex) return *source.vertex;
    const Edge* edge = state.brep.findEdge(source.edge);
    if (edge == nullptr) return {};
    const bool startsAtEdgeStart = occurrence.sameSense == edge->sameSense;
    return atStart == startsAtEdgeStart ? edge->start : edge->end;
}

double enclosureDistance(const geometry::AnalyticSurface& surface, double u0, double u1, double v0, double v1,
                         const geometry::Point3& vertex) {
    const geometry::BoundingBox3 box = geometry::surfaceBounds(surface, geometry::PatchRectangle{{u0, u1}, {v0, v1}});
    const geometry::Point3& lo = box.minimum();
    const geometry::Point3& hi = box.maximum();
    const double mins[3] = {lo.x(), lo.y(), lo.z()};
    const double maxs[3] = {hi.x(), hi.y(), hi.z()};
    const double at[3] = {vertex.x(), vertex.y(), vertex.z()};
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        sum += std::max(std::fabs(nextBelow(mins[i] - at[i])), std::fabs(nextAbove(maxs[i] - at[i])));
        if (!std::isfinite(sum)) throwNonFinitePatchArithmetic();
    }
    return nextAbove(sum);
}

void connectPoleGaps(FaceTrimResolution& state, geometry::NativeTrimLoop& loop) {
    const std::vector<geometry::NativeTrimOccurrence>& old = loop.occurrences;
    const std::size_t n = old.size();
    std::vector<geometry::NativeTrimOccurrence> rebuilt;
    rebuilt.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        state.work.charge();
        const geometry::NativeTrimOccurrence& current = old[i];
        const geometry::NativeTrimOccurrence& next = old[(i + 1) % n];
        rebuilt.push_back(current);
        const geometry::ParameterPoint2 e = endPoint(current, false);
        const geometry::ParameterPoint2 s = endPoint(next, true);
        if (e.u == s.u && e.v == s.v) continue;
        const VertexId endVertex = occurrenceVertex(state, current, false);
        const VertexId startVertex = occurrenceVertex(state, next, true);
        if (!(endVertex == startVertex)) continue;
        const Vertex* vertex = state.brep.findVertex(endVertex);
        if (vertex == nullptr) continue;
        bool connect = poleTestHolds(state, e, s, vertex->position);
        if (!connect && state.junctionGap > 0.0 && std::fabs(e.u - s.u) + std::fabs(e.v - s.v) > state.junctionGap)
            connect = collapsedJunction(state, e, s, vertex->position);
        if (connect) rebuilt.push_back(makeConnector(state, e, s, endVertex));
    }
    loop.occurrences = std::move(rebuilt);
}

}  // namespace morvi::topology
