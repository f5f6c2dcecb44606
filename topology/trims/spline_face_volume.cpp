#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/trims/face_volume_quadrature.h"
#include "topology/trims/face_volume_terms.h"
#include "topology/trims/periodic_face_loops.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

struct SplineView {
    const geometry::BSplineSurface* plain = nullptr;
    const geometry::RationalBSplineSurface* rational = nullptr;

    [[nodiscard]] const geometry::BSplineSurface& base() const { return plain != nullptr ? *plain : rational->base(); }
    [[nodiscard]] geometry::SurfaceDerivatives derivatives(double u, double v) const {
        return plain != nullptr ? plain->derivatives(u, v) : rational->derivatives(u, v);
    }
    [[nodiscard]] geometry::SurfaceProjection project(const Point3& p) const {
        return plain != nullptr ? plain->project(p) : rational->project(p);
    }
};

// The knot values strictly inside the domain, increasing.
std::vector<double> interiorKnots(const std::vector<double>& knots, const geometry::ParameterDomain& domain) {
    std::vector<double> kept;
    for (const double k : knots)
        if (k > domain.lower && k < domain.upper && (kept.empty() || k > kept.back())) kept.push_back(k);
    return kept;
}

struct ParameterStep {
    double u = 0.0;
    double v = 0.0;
    double du = 0.0;
    double dv = 0.0;
};

// Green's theorem in the parameter plane: G integrates the flux density
// along the inner direction; the outer integral runs along the bounds.
class SplineGreenIntegral {
public:
    SplineGreenIntegral(const SplineView& spline, const Point3& ref) : spline_(spline), ref_(ref) {
        const geometry::BSplineSurface& base = spline.base();
        domain_ = base.domain();
        const std::vector<double> knotsU = interiorKnots(base.knotValuesU(), domain_.u);
        const std::vector<double> knotsV = interiorKnots(base.knotValuesV(), domain_.v);
        innerIsU_ = !(knotsV.size() < knotsU.size());
        innerKnots_ = innerIsU_ ? knotsU : knotsV;
        outerKnots_ = innerIsU_ ? knotsV : knotsU;
    }

    [[nodiscard]] double sum() const { return sum_; }

    // The outer integral along σ over [a, b]. `affine`: σ's outer
    // coordinate is affine in s, so its crossings of the outer knots can be
    // found and the parts cut there.
    void addPath(const std::function<ParameterStep(double)>& path, double a, double b, bool affine) {
        std::vector<double> breaks;
        for (int i = 0; i <= 8; ++i) breaks.push_back(std::lerp(a, b, i / 8.0));
        if (affine && a != b) {
            const double oa = outerOf(path(a));
            const double ob = outerOf(path(b));
            if (oa != ob)
                for (const double knot : outerKnots_) {
                    const double f = (knot - oa) / (ob - oa);
                    if (f > 1e-12 && f < 1 - 1e-12) breaks.push_back(std::lerp(a, b, f));
                }
            if (a <= b)
                std::sort(breaks.begin(), breaks.end());
            else
                std::sort(breaks.begin(), breaks.end(), std::greater<>());
        }
        for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
            const double lo = breaks[i];
            const double hi = breaks[i + 1];
            if (lo == hi) continue;
            for (std::size_t g = 0; g < volumeGaussNodes.size(); ++g) {
                const ParameterStep step = path(std::lerp(lo, hi, volumeGaussNodes[g]));
                const double rate = innerIsU_ ? step.dv : -step.du;
                if (rate == 0.0) continue;
                sum_ += volumeGaussWeights[g] * inner(step.u, step.v) * rate * (hi - lo);
            }
        }
    }

    void addSegment(const geometry::ParameterPoint2& from, const geometry::ParameterPoint2& to) {
        const double du = to.u - from.u;
        const double dv = to.v - from.v;
        addPath([&](double s) { return ParameterStep{from.u + du * s, from.v + dv * s, du, dv}; }, 0.0, 1.0, true);
    }

    // The two points differ in the coordinate whose rate the outer integral
    // measures.
    [[nodiscard]] bool differInOuter(const geometry::ParameterPoint2& p, const geometry::ParameterPoint2& q) const {
        return innerIsU_ ? p.v != q.v : p.u != q.u;
    }

private:
    [[nodiscard]] double outerOf(const ParameterStep& s) const { return innerIsU_ ? s.v : s.u; }

    [[nodiscard]] double density(double u, double v) const {
        const geometry::SurfaceDerivatives d = spline_.derivatives(std::clamp(u, domain_.u.lower, domain_.u.upper),
                                                                   std::clamp(v, domain_.v.lower, domain_.v.upper));
        const Vector3 n = cross(d.derivativeU, d.derivativeV);
        const Vector3 r = d.point - ref_;
        if (!std::isfinite(n.x()) || !std::isfinite(n.y()) || !std::isfinite(n.z()) || !std::isfinite(r.x()) ||
            !std::isfinite(r.y()) || !std::isfinite(r.z()))
            geometry::detail::throwNonFiniteCoordinates();
        return dot(r, n);
    }

    [[nodiscard]] double span(double alpha, double beta, double fixed) const {
        double total = 0.0;
        const double mid = (alpha + beta) / 2;
        for (const auto& [lo, hi] : {std::pair{alpha, mid}, std::pair{mid, beta}})
            for (std::size_t g = 0; g < volumeGaussNodes10.size(); ++g) {
                const double c = std::lerp(lo, hi, volumeGaussNodes10[g]);
                total += volumeGaussWeights10[g] * (innerIsU_ ? density(c, fixed) : density(fixed, c)) * (hi - lo);
            }
        return total;
    }

    // G at (u, v): the density integrated along the inner direction from its
    // lower end, cut at the inner knots.
    [[nodiscard]] double inner(double u, double v) const {
        const double c = innerIsU_ ? u : v;
        const double fixed = innerIsU_ ? v : u;
        double from = innerIsU_ ? domain_.u.lower : domain_.v.lower;
        double total = 0.0;
        for (const double knot : innerKnots_) {
            if (!(knot < c)) break;
            total += span(from, knot, fixed);
            from = knot;
        }
        return total + span(from, c, fixed);
    }

    const SplineView& spline_;
    Point3 ref_;
    geometry::SurfaceParameterDomain domain_;
    bool innerIsU_ = true;
    std::vector<double> innerKnots_;
    std::vector<double> outerKnots_;
    double sum_ = 0.0;
};

struct PieceParameter {
    geometry::ParameterPoint2 point{0.0, 0.0};
    double du = 0.0;
    double dv = 0.0;
};

// The piece's parameter point and rate at s: from its p-curve, or from its
// 3-D curve projected onto an open surface.
std::optional<PieceParameter> pieceParameterPoint(const SplineView& spline, const TrimPiece& piece, double s) {
    if (piece.pcurve != nullptr) {
        const geometry::ParameterCurveEvaluation e = piece.pcurve->evaluate(s);
        return PieceParameter{e.point, e.derivative.u, e.derivative.v};
    }
    const geometry::BSplineSurface& base = spline.base();
    if (piece.curve == nullptr || base.closedU() || base.closedV() || base.periodicU() || base.periodicV())
        return std::nullopt;
    const geometry::CurveEvaluation e = piece.curve->evaluate(s);
    const geometry::SurfaceProjection projection = spline.project(e.point);
    if (!(projection.distance <= 0.001)) return std::nullopt;
    const geometry::SurfaceDerivatives d = spline.derivatives(projection.u, projection.v);
    const double uu = dot(d.derivativeU, d.derivativeU);
    const double vv = dot(d.derivativeV, d.derivativeV);
    const double uv = dot(d.derivativeU, d.derivativeV);
    const double gram = uu * vv - uv * uv;
    if (!(gram > 1e-12 * uu * vv)) return std::nullopt;
    const double du = (dot(e.derivative, d.derivativeU) * vv - dot(e.derivative, d.derivativeV) * uv) / gram;
    const double dv = (dot(e.derivative, d.derivativeV) * uu - dot(e.derivative, d.derivativeU) * uv) / gram;
    return PieceParameter{geometry::ParameterPoint2(projection.u, projection.v), du, dv};
}

bool pieceIsAffine(const TrimPiece& piece) {
    return piece.pcurve != nullptr && std::holds_alternative<geometry::ParameterLine>(piece.pcurve->value());
}

// Signals a node whose parameters cannot be found.
struct UnmappedNode {};

bool addTrimPieces(const SplineView& spline, const std::vector<std::vector<TrimPiece>>& bounds,
                   SplineGreenIntegral& integral) {
    auto hasCurve = [](const TrimPiece& p) { return p.pcurve != nullptr || p.curve != nullptr; };
    for (const std::vector<TrimPiece>& bound : bounds) {
        for (std::size_t i = 0; i < bound.size(); ++i) {
            const TrimPiece& piece = bound[i];
            const TrimPiece& next = bound[(i + 1) % bound.size()];
            if (!hasCurve(piece) || !hasCurve(next)) return false;
            integral.addPath(
                [&](double s) {
                    const std::optional<PieceParameter> p = pieceParameterPoint(spline, piece, s);
                    if (!p) throw UnmappedNode{};
                    return ParameterStep{p->point.u, p->point.v, p->du, p->dv};
                },
                piece.start, piece.end, pieceIsAffine(piece));
            const std::optional<PieceParameter> end = pieceParameterPoint(spline, piece, piece.end);
            const std::optional<PieceParameter> nextStart = pieceParameterPoint(spline, next, next.start);
            if (!end || !nextStart) return false;
            if (integral.differInOuter(end->point, nextStart->point)) integral.addSegment(end->point, nextStart->point);
        }
    }
    return true;
}

}  // namespace

FaceVolumeTerm splineFaceVolume(const geometry::AnalyticSurface& surface,
                                const std::vector<std::vector<TrimPiece>>& bounds, const Point3& ref,
                                const PeriodicFaceLoops* loops) {
    SplineView spline;
    spline.plain = std::get_if<geometry::BSplineSurface>(&surface.value());
    spline.rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value());
    if (spline.plain == nullptr && spline.rational == nullptr) return {};
    SplineGreenIntegral integral(spline, ref);
    if (loops != nullptr) {
        for (const FaceLoopSamples& loop : loops->loops)
            for (std::size_t k = 0; k < loop.size(); ++k)
                integral.addSegment(loop[k].parameter, loop[(k + 1) % loop.size()].parameter);
        return {integral.sum() / 3, true};
    }
    try {
        if (!addTrimPieces(spline, bounds, integral)) return {};
    } catch (const UnmappedNode&) {
        return {};
    } catch (const std::exception&) {
        return {};
    }
    return {integral.sum() / 3, true};
}

}  // namespace morvi::topology
