#include "display/tessellation/edge_sampling.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <variant>

#include "display/tessellation/spline_curve_sampling.h"
#include "display/tessellation/tessellation_settings.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/point3.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::display {
namespace {

constexpr const char* kEdgeSampleLimitMessage = "Display tessellation edge-sample limit exceeded";

// The radius that bounds the curve's sagitta: the circle's, the ellipse's
// larger semi-axis, 0 for straight and spline pieces.
struct BendingRadius {
    double operator()(const geometry::CircularCurve& c) const { return c.radius(); }
    double operator()(const geometry::EllipticalCurve& c) const { return std::max(c.semiAxisX(), c.semiAxisY()); }
    double operator()(const geometry::TrimmedCurve& c) const {
        return std::visit(
            [](const auto& basis) -> double {
                using Basis = std::decay_t<decltype(basis)>;
                if constexpr (std::is_same_v<Basis, geometry::CircularCurve>) {
                    return basis.radius();
                } else if constexpr (std::is_same_v<Basis, geometry::EllipticalCurve>) {
                    return std::max(basis.semiAxisX(), basis.semiAxisY());
                } else {
                    return 0.0;
                }
            },
            c.basis());
    }
    double operator()(const auto&) const { return 0.0; }
};

double bendingRadius(const geometry::AnalyticCurve& curve) { return std::visit(BendingRadius{}, curve.value()); }

std::vector<EdgeSample> uniformEdgeSamples(const geometry::AnalyticCurve& curve, const topology::Edge& edge,
                                           const TessellationTolerances& tolerances, std::uint64_t sampleBudget) {
    const geometry::ParameterDomain domain = curve.domain();
    const double lo = domain.lower;
    const double hi = domain.upper;
    const double r = bendingRadius(curve);
    double segments = 1.0;
    if (r > 0.0) {
        const double c = std::clamp(1.0 - tolerances.chord / r, -1.0, 1.0);
        const double step = std::min(tolerances.normalAngle, 2.0 * std::acos(c));
        if (step > 0.0) segments = std::max(1.0, std::ceil((hi - lo) / step));
    }
    // Counted before the list is made: a huge circle at a fine chord would
    // otherwise allocate tens of millions of samples only to be refused.
    if (!(segments + 1.0 <= static_cast<double>(sampleBudget))) throw std::length_error(kEdgeSampleLimitMessage);
    const auto n = static_cast<std::uint64_t>(segments);
    std::vector<EdgeSample> samples;
    samples.reserve(n + 1);
    for (std::uint64_t i = 0; i <= n; ++i) {
        const double s = static_cast<double>(i) / static_cast<double>(n);
        const double t = std::clamp(edge.sameSense ? lo + s * (hi - lo) : hi - s * (hi - lo), lo, hi);
        samples.push_back({t, curve.pointAt(t)});
    }
    return samples;
}

}  // namespace

std::vector<EdgeSample> sampleEdge(const topology::Brep& brep, const topology::Edge& edge,
                                   const TessellationTolerances& tolerances, std::uint64_t sampleBudget) {
    const geometry::AnalyticCurve* curve = brep.findCurve(edge.curve);
    if (curve == nullptr) throw std::invalid_argument("Display edge has a missing curve");
    std::vector<EdgeSample> samples;
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&curve->value())) {
        samples = sampleSplineCurve(*spline, tolerances);
    } else if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&curve->value())) {
        samples = sampleSplineCurve(*rational, tolerances);
    }
    if (!samples.empty()) {
        if (!edge.sameSense) std::reverse(samples.begin(), samples.end());
        if (samples.size() > sampleBudget) throw std::length_error(kEdgeSampleLimitMessage);
    } else {
        samples = uniformEdgeSamples(*curve, edge, tolerances, sampleBudget);
    }
    const topology::Vertex* start = brep.findVertex(edge.start);
    const topology::Vertex* end = brep.findVertex(edge.end);
    if (start == nullptr || end == nullptr) throw std::invalid_argument("Display edge has a missing endpoint");
    samples.front().point = start->position;
    samples.back().point = end->position;
    return samples;
}

std::vector<geometry::StableId<geometry::EdgeIdTag>> faceLoopEdges(const topology::Brep& brep,
                                                                    const topology::Face& face) {
    std::vector<geometry::StableId<geometry::EdgeIdTag>> edges;
    for (const topology::FaceBoundId& boundId : face.bounds) {
        const topology::FaceBound* bound = brep.findFaceBound(boundId);
        const topology::Loop* loop = bound == nullptr ? nullptr : brep.findLoop(bound->loop);
        if (loop == nullptr) continue;
        for (const topology::EdgeUseId& useId : loop->edgeUses) {
            if (const topology::EdgeUse* use = brep.findEdgeUse(useId)) edges.push_back(use->edge);
        }
    }
    return edges;
}

std::vector<geometry::Point3> loopPoints(const topology::Brep& brep, const topology::FaceBound& bound,
                                         const EdgeSampleTable& edgeSamples) {
    const topology::Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) throw std::invalid_argument("Display face has a missing loop");
    std::vector<geometry::Point3> points;
    const std::size_t count = loop->edgeUses.size();
    for (std::size_t k = 0; k < count; ++k) {
        const topology::EdgeUseId& useId = loop->edgeUses[bound.orientation ? k : count - 1 - k];
        const topology::EdgeUse* use = brep.findEdgeUse(useId);
        const topology::Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
        if (edge == nullptr) throw std::invalid_argument("Display loop has a missing edge use");
        const auto found = edgeSamples.find(edge->id);
        if (found == edgeSamples.end()) throw std::invalid_argument("Display edge samples are missing");
        const std::vector<EdgeSample>& samples = found->second;
        const std::size_t s = samples.size();
        if (s == 0) continue;
        if (use->orientation == bound.orientation) {
            for (std::size_t i = 0; i + 1 < s; ++i) points.push_back(samples[i].point);
        } else {
            for (std::size_t i = s - 1; i >= 1; --i) points.push_back(samples[i].point);
        }
    }
    return points;
}

}  // namespace morvi::display
