#include "topology/blends/march_trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/surface_parameters.h"

namespace morvi::topology::edge_blend_detail {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

constexpr int firstMarchPieces = 16;
constexpr int lastMarchPieces = 1024;
constexpr int newtonSteps = 12;

struct MarchNode {
    double t;
    ParameterPoint2 uv;
    // d(u, v)/dt of the curve's image.
    double du;
    double dv;
};

// The least-squares step (a, b) with a Su + b Sv nearest `target`.
std::optional<std::pair<double, double>> tangentPlaneStep(const geometry::SurfaceEvaluation& at, const Vector3& target) {
    const double uu = dot(at.derivativeU, at.derivativeU);
    const double uv = dot(at.derivativeU, at.derivativeV);
    const double vv = dot(at.derivativeV, at.derivativeV);
    const double determinant = uu * vv - uv * uv;
    if (!(std::abs(determinant) > 1e-300)) return std::nullopt;
    const double ru = dot(at.derivativeU, target);
    const double rv = dot(at.derivativeV, target);
    return std::pair{(ru * vv - rv * uv) / determinant, (rv * uu - ru * uv) / determinant};
}

class SurfaceMarch {
public:
    SurfaceMarch(const geometry::AnalyticSurface& surface, const geometry::AnalyticCurve& curve, double tolerance)
        : surface_(surface), curve_(curve), tolerance_(tolerance) {}

    // The node at t from a predicted parameter point, or none when Newton
    // does not bring the surface point within a quarter of the tolerance.
    std::optional<MarchNode> nodeAt(double t, ParameterPoint2 uv) const {
        const Point3 target = curve_.pointAt(t);
        for (int step = 0; step < newtonSteps; ++step) {
            const geometry::SurfaceEvaluation at = surfaceDerivativesAt(&surface_, uv.u, uv.v);
            const Vector3 miss = target - at.point;
            if (miss.length() <= tolerance_ * 1e-3) break;
            const std::optional<std::pair<double, double>> move = tangentPlaneStep(at, miss);
            if (!move) return std::nullopt;
            uv = ParameterPoint2(uv.u + move->first, uv.v + move->second);
        }
        const geometry::SurfaceEvaluation at = surfaceDerivativesAt(&surface_, uv.u, uv.v);
        if ((target - at.point).length() > tolerance_ / 4) return std::nullopt;
        const std::optional<std::pair<double, double>> rate = tangentPlaneStep(at, curve_.evaluate(t).derivative);
        if (!rate) return std::nullopt;
        return MarchNode{t, uv, rate->first, rate->second};
    }

    // Whether the cubic piece from a to b stays within the tolerance.
    bool pieceFits(const MarchNode& a, const MarchNode& b) const {
        const double h = b.t - a.t;
        for (int k = 1; k <= 3; ++k) {
            const double s = k / 4.0;
            const double h00 = 2 * s * s * s - 3 * s * s + 1;
            const double h10 = s * s * s - 2 * s * s + s;
            const double h01 = -2 * s * s * s + 3 * s * s;
            const double h11 = s * s * s - s * s;
            const double u = h00 * a.uv.u + h10 * h * a.du + h01 * b.uv.u + h11 * h * b.du;
            const double v = h00 * a.uv.v + h10 * h * a.dv + h01 * b.uv.v + h11 * h * b.dv;
            const Point3 image = surfaceDerivativesAt(&surface_, u, v).point;
            if ((image - curve_.pointAt(a.t + s * h)).length() > tolerance_) return false;
        }
        return true;
    }

private:
    const geometry::AnalyticSurface& surface_;
    const geometry::AnalyticCurve& curve_;
    double tolerance_;
};

// Nodes from the start's node outwards to both ends of the domain, on a grid
// of `pieces` equal steps with the start's parameter added.
std::optional<std::vector<MarchNode>> marchedNodes(const SurfaceMarch& march, const MarchNode& first,
                                                   const geometry::ParameterDomain& domain, int pieces) {
    std::vector<double> forward;
    std::vector<double> backward;
    for (int i = 0; i <= pieces; ++i) {
        const double t = domain.lower + (domain.upper - domain.lower) * i / pieces;
        if (t > first.t) forward.push_back(t);
        if (t < first.t) backward.insert(backward.begin(), t);
    }
    std::vector<MarchNode> after;
    std::vector<MarchNode> before;
    for (const auto& [grid, nodes] : {std::pair{&forward, &after}, std::pair{&backward, &before}}) {
        MarchNode previous = first;
        for (const double t : *grid) {
            const double dt = t - previous.t;
            const ParameterPoint2 predicted(previous.uv.u + dt * previous.du, previous.uv.v + dt * previous.dv);
            const std::optional<MarchNode> node = march.nodeAt(t, predicted);
            if (!node) return std::nullopt;
            nodes->push_back(*node);
            previous = *node;
        }
    }
    std::vector<MarchNode> nodes(before.rbegin(), before.rend());
    nodes.push_back(first);
    nodes.insert(nodes.end(), after.begin(), after.end());
    return nodes;
}

geometry::ParametricCurve hermiteSpline(const std::vector<MarchNode>& nodes) {
    std::vector<ParameterPoint2> points{nodes.front().uv};
    std::vector<double> knots{nodes.front().t};
    std::vector<std::uint32_t> multiplicities{4};
    for (std::size_t i = 0; i + 1 < nodes.size(); ++i) {
        const MarchNode& a = nodes[i];
        const MarchNode& b = nodes[i + 1];
        const double third = (b.t - a.t) / 3;
        points.emplace_back(a.uv.u + third * a.du, a.uv.v + third * a.dv);
        points.emplace_back(b.uv.u - third * b.du, b.uv.v - third * b.dv);
        points.push_back(b.uv);
        knots.push_back(b.t);
        multiplicities.back() = i == 0 ? 4 : 3;
        multiplicities.push_back(4);
    }
    return geometry::ParameterBSplineCurve(3, std::move(points), std::move(knots), std::move(multiplicities), false,
                                           false);
}

}  // namespace

std::optional<geometry::ParametricCurve> marchTraceOnSurface(const geometry::AnalyticSurface& surface,
                                                             const geometry::AnalyticCurve& curve,
                                                             const ParameterPoint2& start, double tolerance) {
    if (std::holds_alternative<geometry::PlanarSurface>(surface.value())) return std::nullopt;
    const geometry::ParameterDomain domain = curve.domain();
    const SurfaceMarch march(surface, curve, tolerance);
    const Point3 near = surfaceDerivativesAt(&surface, start.u, start.v).point;
    const double t0 = std::clamp(curveParameterOf(&curve, near), domain.lower, domain.upper);
    const std::optional<MarchNode> first = march.nodeAt(t0, start);
    if (!first) return std::nullopt;
    for (int pieces = firstMarchPieces; pieces <= lastMarchPieces; pieces *= 2) {
        const std::optional<std::vector<MarchNode>> nodes = marchedNodes(march, *first, domain, pieces);
        if (!nodes) return std::nullopt;
        bool fits = true;
        for (std::size_t i = 0; fits && i + 1 < nodes->size(); ++i) fits = march.pieceFits((*nodes)[i], (*nodes)[i + 1]);
        if (fits) return hermiteSpline(*nodes);
    }
    return std::nullopt;
}

}  // namespace morvi::topology::edge_blend_detail
