#include "tests/topology/support/brep_measures.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/shell_volumes.h"
#include "topology/validation/surface_near.h"
#include "topology/validation/validation_support.h"

namespace morvi::topology::testing {

namespace {

// Eight-point Gauss-Legendre rule on [-1, 1].
constexpr std::array<double, 8> kMeasureNodes{-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                              -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                              0.7966664774136267,  0.9602898564975363};
constexpr std::array<double, 8> kMeasureWeights{0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                                0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                                0.2223810344533745, 0.1012285362903763};
constexpr int kMeasurePiecesPerSpan = 16;

// The knot values of a spline curve or of a spline trimmed curve's basis.
std::vector<double> curveKnotValues(const geometry::AnalyticCurve& curve) {
    const auto& value = curve.value();
    if (const auto* spline = std::get_if<geometry::BSplineCurve>(&value)) return spline->knotValues();
    if (const auto* rational = std::get_if<geometry::RationalBSplineCurve>(&value))
        return rational->base().knotValues();
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&value))
        if (const auto* basis = std::get_if<geometry::BSplineCurve>(&trimmed->basis())) return basis->knotValues();
    return {};
}

std::vector<double> surfaceKnotValuesU(const geometry::AnalyticSurface& surface) {
    const auto& value = surface.value();
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&value)) return spline->knotValuesU();
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&value))
        return rational->base().knotValuesU();
    return {};
}

// [lower, upper] cut at the knots inside it, each span cut further evenly.
std::vector<double> quadratureBreaks(double lower, double upper, const std::vector<double>& knots, int piecesPerSpan) {
    std::vector<double> spans{lower};
    for (double knot : knots)
        if (knot > lower && knot < upper) spans.push_back(knot);
    spans.push_back(upper);
    std::vector<double> breaks;
    for (std::size_t i = 0; i + 1 < spans.size(); ++i)
        for (int k = 0; k < piecesPerSpan; ++k)
            breaks.push_back(spans[i] + (spans[i + 1] - spans[i]) * k / piecesPerSpan);
    breaks.push_back(upper);
    return breaks;
}

template <class Integrand>
double integrate(double lower, double upper, const std::vector<double>& knots, Integrand&& f,
                 int piecesPerSpan = kMeasurePiecesPerSpan) {
    const std::vector<double> breaks = quadratureBreaks(lower, upper, knots, piecesPerSpan);
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double half = (breaks[i + 1] - breaks[i]) * 0.5;
        const double middle = (breaks[i + 1] + breaks[i]) * 0.5;
        for (std::size_t k = 0; k < kMeasureNodes.size(); ++k)
            sum += kMeasureWeights[k] * half * f(middle + half * kMeasureNodes[k]);
    }
    return sum;
}

// Area of a planar face, and its first moment's part along the normal:
// r . n is constant on a plane.
double planarFaceArea(const Brep& brep, const Face& face, const geometry::PlanarSurface& plane) {
    const geometry::AxisPlacement3& frame = plane.placement();
    const geometry::Vector3 x = frame.xDirection().vector();
    const geometry::Vector3 y = frame.yDirection().vector();
    double twiceArea = 0.0;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound == nullptr ? nullptr : brep.findLoop(bound->loop);
        if (loop == nullptr) return std::numeric_limits<double>::quiet_NaN();
        for (const EdgeUseId& useId : loop->edgeUses) {
            const EdgeUse* use = brep.findEdgeUse(useId);
            const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
            const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
            if (curve == nullptr) return std::numeric_limits<double>::quiet_NaN();
            const geometry::ParameterDomain domain = curve->domain();
            const bool forward = (edge->sameSense == use->orientation) == bound->orientation;
            const double along = integrate(domain.lower, domain.upper, curveKnotValues(*curve), [&](double t) {
                const geometry::CurveEvaluation e = curve->evaluate(t);
                const geometry::Vector3 r = e.point - frame.origin();
                const double u = geometry::dot(r, x);
                const double v = geometry::dot(r, y);
                return u * geometry::dot(e.derivative, y) - v * geometry::dot(e.derivative, x);
            });
            twiceArea += forward ? along : -along;
        }
    }
    return std::fabs(twiceArea) * 0.5;
}

std::vector<double> surfaceKnotValuesV(const geometry::AnalyticSurface& surface) {
    const auto& value = surface.value();
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&value)) return spline->knotValuesV();
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&value))
        return rational->base().knotValuesV();
    return {};
}

// The integral of `f(point, S_u x S_v)` over [u] x [v].
template <class Integrand>
double overRectangle(const geometry::AnalyticSurface& surface, const geometry::ParameterDomain& u,
                     const geometry::ParameterDomain& v, const std::vector<double>& knotsV, Integrand&& f,
                     int piecesPerSpan = kMeasurePiecesPerSpan) {
    return integrate(
        u.lower, u.upper, surfaceKnotValuesU(surface),
        [&](double s) {
            return integrate(
                v.lower, v.upper, knotsV,
                [&](double t) {
                    const geometry::SurfaceDerivatives d = geometry::surfaceDerivativesAt(surface, s, t);
                    return f(d.point, geometry::cross(d.derivativeU, d.derivativeV));
                },
                piecesPerSpan);
        },
        piecesPerSpan);
}

// A band merged from pieces by the Boolean finishing (one bound of more than
// four edges, each with its p-curve on the face's surface) spans the u its
// bound's p-curves reach, which need not be its surface's whole domain nor
// its first edge's range.
std::optional<geometry::ParameterDomain> mergedBandURange(const Brep& brep, const Face& face) {
    const FaceBound* bound = face.bounds.size() == 1 ? brep.findFaceBound(face.bounds.front()) : nullptr;
    const Loop* loop = bound == nullptr ? nullptr : brep.findLoop(bound->loop);
    if (loop == nullptr || loop->edgeUses.size() <= 4) return std::nullopt;
    double uLow = std::numeric_limits<double>::infinity();
    double uHigh = -uLow;
    for (const EdgeUseId& useId : loop->edgeUses) {
        const EdgeUse* each = brep.findEdgeUse(useId);
        bool found = false;
        for (const PCurve& r : brep.storage.pCurves) {
            if (each == nullptr || r.edge != each->edge || r.surface != face.surface) continue;
            found = true;
            const geometry::ParameterDomain d = r.curve.domain();
            for (double t : {d.lower, d.upper}) {
                uLow = std::min(uLow, r.curve.evaluate(t).point.u);
                uHigh = std::max(uHigh, r.curve.evaluate(t).point.u);
            }
        }
        if (!found) return std::nullopt;
    }
    if (!(uLow < uHigh)) return std::nullopt;
    return geometry::ParameterDomain{uLow, uHigh};
}

// The integral of `f(point, S_u x S_v)` over the face's parameter rectangle.
template <class Integrand>
double overParameterRectangle(const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface,
                              Integrand&& f) {
    const FaceBound* bound = face.bounds.empty() ? nullptr : brep.findFaceBound(face.bounds.front());
    const Loop* loop = bound == nullptr ? nullptr : brep.findLoop(bound->loop);
    const EdgeUse* use = (loop == nullptr || loop->edgeUses.empty()) ? nullptr : brep.findEdgeUse(loop->edgeUses[0]);
    const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
    const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
    const auto domain = geometry::surfaceDomainOf(surface);
    if (curve == nullptr || !domain) return std::numeric_limits<double>::quiet_NaN();
    if (const std::optional<geometry::ParameterDomain> u = mergedBandURange(brep, face))
        return overRectangle(surface, *u, domain->v, {}, f);
    return overRectangle(surface, curve->domain(), domain->v, {}, f);
}

// The same over the surface's whole domain.
template <class Integrand>
double overSurfaceDomain(const geometry::AnalyticSurface& surface, Integrand&& f) {
    const auto domain = geometry::surfaceDomainOf(surface);
    if (!domain) return std::numeric_limits<double>::quiet_NaN();
    // Cut at the knots in both directions, every span is smooth: a few
    // Gauss pieces per span already integrate it to rounding.
    constexpr int kDomainPiecesPerSpan = 4;
    return overRectangle(surface, domain->u, domain->v, surfaceKnotValuesV(surface), f, kDomainPiecesPerSpan);
}

// The surface's whole domain, or a merged band's u range over its whole v.
template <class Integrand>
double overFaceDomain(const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface, Integrand&& f) {
    const std::optional<geometry::ParameterDomain> u = mergedBandURange(brep, face);
    const auto domain = geometry::surfaceDomainOf(surface);
    if (!u || !domain) return overSurfaceDomain(surface, f);
    constexpr int kDomainPiecesPerSpan = 4;
    return overRectangle(surface, *u, domain->v, surfaceKnotValuesV(surface), f, kDomainPiecesPerSpan);
}

double pointFlux(const geometry::Point3& p, const geometry::Vector3& n) {
    return geometry::dot(geometry::toVector(p), n);
}
double normalLength(const geometry::Point3&, const geometry::Vector3& n) { return n.length(); }

}  // namespace

double faceArea(const Brep& brep, const Face& face) {
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    if (surface == nullptr) return std::numeric_limits<double>::quiet_NaN();
    if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value()))
        return planarFaceArea(brep, face, *plane);
    return overParameterRectangle(brep, face, *surface,
                                  [](const geometry::Point3&, const geometry::Vector3& n) { return n.length(); });
}

double surfaceArea(const Brep& brep) {
    double area = 0.0;
    for (const Face& face : brep.storage.faces) area += faceArea(brep, face);
    return area;
}

double enclosedVolume(const Brep& brep) {
    // Divergence theorem: a third of the flux of r through the outward faces.
    double flux = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (surface == nullptr) return std::numeric_limits<double>::quiet_NaN();
        const double sense = face.sameSense ? 1.0 : -1.0;
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
            const geometry::AxisPlacement3& frame = plane->placement();
            flux += sense * geometry::dot(geometry::toVector(frame.origin()), frame.axis().vector()) *
                    planarFaceArea(brep, face, *plane);
            continue;
        }
        flux += sense *
                overParameterRectangle(brep, face, *surface, [](const geometry::Point3& p, const geometry::Vector3& n) {
                    return geometry::dot(geometry::toVector(p), n);
                });
    }
    return flux / 3.0;
}

namespace {

// Half the loop integral of r x dr over the face's bounds, in the direction
// the bounds run.
std::optional<geometry::Vector3> faceVectorArea(const Brep& brep, const Face& face) {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound == nullptr ? nullptr : brep.findLoop(bound->loop);
        if (loop == nullptr) return std::nullopt;
        for (const EdgeUseId& useId : loop->edgeUses) {
            const EdgeUse* use = brep.findEdgeUse(useId);
            const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
            const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
            if (curve == nullptr) return std::nullopt;
            const geometry::ParameterDomain domain = curve->domain();
            const double sign = ((edge->sameSense == use->orientation) == bound->orientation) ? 0.5 : -0.5;
            const std::vector<double> knots = curveKnotValues(*curve);
            const auto component = [&](int axis) {
                return integrate(domain.lower, domain.upper, knots, [&](double t) {
                    const geometry::CurveEvaluation e = curve->evaluate(t);
                    const geometry::Vector3 m = geometry::cross(geometry::toVector(e.point), e.derivative);
                    return axis == 0 ? m.x() : axis == 1 ? m.y() : m.z();
                });
            };
            x += sign * component(0);
            y += sign * component(1);
            z += sign * component(2);
        }
    }
    return geometry::Vector3(x, y, z);
}

}  // namespace

double planeAndConeVolume(const Brep& brep) {
    double flux = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (surface == nullptr) return std::numeric_limits<double>::quiet_NaN();
        std::optional<geometry::Point3> anchor;
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
            anchor = plane->placement().origin();
        } else if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface->value())) {
            const geometry::AxisPlacement3& frame = cone->placement();
            anchor = frame.origin() - frame.axis().vector() * (cone->referenceRadius() / std::tan(cone->semiAngle()));
        }
        const std::optional<geometry::Vector3> area = faceVectorArea(brep, face);
        if (!anchor || !area) return std::numeric_limits<double>::quiet_NaN();
        flux += geometry::dot(geometry::toVector(*anchor), *area);
    }
    return flux / 3.0;
}

}  // namespace morvi::topology::testing

namespace morvi::topology::testing {

double surfaceAreaOverDomains(const Brep& brep) {
    double area = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (surface == nullptr) return std::numeric_limits<double>::quiet_NaN();
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
            area += planarFaceArea(brep, face, *plane);
            continue;
        }
        area += overFaceDomain(brep, face, *surface, normalLength);
    }
    return area;
}

double enclosedVolumeOverDomains(const Brep& brep) {
    double flux = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (surface == nullptr) return std::numeric_limits<double>::quiet_NaN();
        const double sense = face.sameSense ? 1.0 : -1.0;
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
            const geometry::AxisPlacement3& frame = plane->placement();
            flux += sense * geometry::dot(geometry::toVector(frame.origin()), frame.axis().vector()) *
                    planarFaceArea(brep, face, *plane);
            continue;
        }
        flux += sense * overFaceDomain(brep, face, *surface, pointFlux);
    }
    return flux / 3.0;
}

}  // namespace morvi::topology::testing

namespace morvi::topology::testing {

namespace {

// A node of the Gauss rule along a face's bounds in its parameter plane:
// the point, and the derivative times the node's weight.
struct TrimmedBoundNode {
    double u = 0.0;
    double v = 0.0;
    double du = 0.0;
    double dv = 0.0;
};

std::vector<double> parameterCurveKnots(const geometry::ParametricCurve& curve) {
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&curve.value())) return spline->knotValues();
    if (const auto* rational = std::get_if<geometry::ParameterRationalBSplineCurve>(&curve.value()))
        return rational->numerator().knotValues();
    return {};
}

// The bound's nodes along its p-curves, each gap between one piece's end
// and the next piece's start (a pole, where the p-curves leave the
// degenerate line) closed by a straight stretch; false when a piece has no
// p-curve. `windingU` is the bound's turns round the u period.
bool trimmedBoundNodes(const std::vector<BoundParameterPiece>& pieces, std::vector<TrimmedBoundNode>& nodes,
                       double& windingU) {
    std::vector<std::pair<geometry::ParameterPoint2, geometry::ParameterPoint2>> ends;
    double du = 0.0;
    auto addStretch = [&](double from, double to, const std::vector<double>& knots, auto&& at) {
        const double sign = to >= from ? 1.0 : -1.0;
        const std::vector<double> breaks =
            quadratureBreaks(std::min(from, to), std::max(from, to), knots, kMeasurePiecesPerSpan);
        for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
            const double half = (breaks[i + 1] - breaks[i]) * 0.5;
            const double middle = (breaks[i + 1] + breaks[i]) * 0.5;
            for (std::size_t k = 0; k < kMeasureNodes.size(); ++k) {
                const geometry::ParameterCurveEvaluation e = at(middle + half * kMeasureNodes[k]);
                const double w = sign * kMeasureWeights[k] * half;
                nodes.push_back({e.point.u, e.point.v, w * e.derivative.u, w * e.derivative.v});
            }
        }
    };
    for (const BoundParameterPiece& piece : pieces) {
        if (piece.pcurve == nullptr) return false;
        const geometry::ParametricCurve& pcurve = *piece.pcurve;
        const geometry::ParameterDomain domain = pcurve.domain();
        auto at = [&](double t) { return pcurve.evaluate(std::clamp(t, domain.lower, domain.upper)); };
        addStretch(piece.start, piece.end, parameterCurveKnots(pcurve), at);
        ends.emplace_back(at(piece.start).point, at(piece.end).point);
        du += ends.back().second.u - ends.back().first.u;
    }
    for (std::size_t k = 0; k < ends.size(); ++k) {
        const geometry::ParameterPoint2 from = ends[k].second;
        const geometry::ParameterPoint2 to = ends[(k + 1) % ends.size()].first;
        if (std::hypot(to.u - from.u, to.v - from.v) <= 1e-9) continue;
        addStretch(0.0, 1.0, {}, [&](double s) {
            return geometry::ParameterCurveEvaluation{{from.u + s * (to.u - from.u), from.v + s * (to.v - from.v)},
                                                      {to.u - from.u, to.v - from.v}};
        });
        du += to.u - from.u;
    }
    windingU = std::round(du / (2.0 * std::numbers::pi));
    return true;
}

// The integral of `density(u, v)` over the region the face's bounds cut
// from its surface's parameters, oriented as its bounds run.
template <class Density>
std::optional<double> overTrimmedRegion(const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface,
                                        Density&& density) {
    const PCurveGroups groups = groupPCurvesByEdgeAndSurface(brep);
    std::vector<TrimmedBoundNode> nodes;
    bool windsU = false;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) return std::nullopt;
        bool ok = false;
        const std::vector<BoundParameterPiece> pieces = faceBoundParameterPieces(brep, face, *bound, groups, ok);
        double windingU = 0.0;
        std::vector<TrimmedBoundNode> boundNodes;
        if (!ok || pieces.empty() || !trimmedBoundNodes(pieces, boundNodes, windingU)) return std::nullopt;
        nodes.insert(nodes.end(), boundNodes.begin(), boundNodes.end());
        windsU = windsU || windingU != 0.0;
    }
    const auto domain = geometry::surfaceDomainOf(surface);
    if (!domain) return std::nullopt;
    double sum = 0.0;
    if (!windsU) {
        // Region integral = loop integral of F dv, F the density integrated
        // across u from the domain's start.
        const double start = domain->u.lower;
        for (const TrimmedBoundNode& node : nodes) {
            if (node.dv == 0.0) continue;
            sum += node.dv *
                   integrate(
                       start, node.u, surfaceKnotValuesU(surface), [&](double s) { return density(s, node.v); }, 4);
        }
        return sum;
    }
    // Bounds round the u period: the loop integral of -G du, G the density
    // integrated across v from the domain's start.
    const double start = domain->v.lower;
    for (const TrimmedBoundNode& node : nodes) {
        if (node.du == 0.0) continue;
        sum -=
            node.du * integrate(
                          start, node.v, surfaceKnotValuesV(surface), [&](double s) { return density(node.u, s); }, 4);
    }
    return sum;
}

// A curved face's area and the flux of r through it (outward as the face's
// sense says), or NaN.
std::pair<double, double> trimmedCurvedFaceMeasures(const Brep& brep, const Face& face,
                                                    const geometry::AnalyticSurface& surface) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto normal = [&](double u, double v) {
        const geometry::SurfaceDerivatives d = evaluateSurfaceUnbounded(surface, u, v);
        return std::pair{d.point, geometry::cross(d.derivativeU, d.derivativeV)};
    };
    const auto area =
        overTrimmedRegion(brep, face, surface, [&](double u, double v) { return normal(u, v).second.length(); });
    const auto flux = overTrimmedRegion(brep, face, surface, [&](double u, double v) {
        const auto [p, n] = normal(u, v);
        return geometry::dot(geometry::toVector(p), n);
    });
    if (!area || !flux) return {nan, nan};
    // The bounds' direction only orients the region; the face's sense
    // orients its normal.
    const double orientation = *area >= 0.0 ? 1.0 : -1.0;
    return {std::fabs(*area), (face.sameSense ? 1.0 : -1.0) * orientation * *flux};
}

}  // namespace

double trimmedSurfaceArea(const Brep& brep) {
    double area = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (surface == nullptr) return std::numeric_limits<double>::quiet_NaN();
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value()))
            area += planarFaceArea(brep, face, *plane);
        else
            area += trimmedCurvedFaceMeasures(brep, face, *surface).first;
    }
    return area;
}

double trimmedRegionVolume(const Brep& brep) {
    double flux = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (surface == nullptr) return std::numeric_limits<double>::quiet_NaN();
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
            const geometry::AxisPlacement3& frame = plane->placement();
            flux += (face.sameSense ? 1.0 : -1.0) *
                    geometry::dot(geometry::toVector(frame.origin()), frame.axis().vector()) *
                    planarFaceArea(brep, face, *plane);
            continue;
        }
        flux += trimmedCurvedFaceMeasures(brep, face, *surface).second;
    }
    return flux / 3.0;
}

}  // namespace morvi::topology::testing
