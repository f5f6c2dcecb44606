#include "geometry/surfaces/rational_bspline_surface.h"

#include <algorithm>

#include "geometry/splines/bspline_basis.h"
#include "geometry/splines/spline_point_inversion.h"

namespace morvi::geometry {

namespace {

// 2^-1012: a smaller denominator would make the quotient lose its meaning.
constexpr double minimumDenominator = 2.2784756311113742e-305;

HomogeneousPoint scaledDifference(const HomogeneousPoint& a, const HomogeneousPoint& b, double factor) {
    HomogeneousPoint d{(a.x - b.x) * factor, (a.y - b.y) * factor, (a.z - b.z) * factor, (a.w - b.w) * factor};
    requireFinite(a.x - b.x, a.y - b.y, a.z - b.z);
    requireFinite(d.x, d.y, d.z);
    return d;
}

}  // namespace

HomogeneousPoint evaluateHomogeneousSurfaceNet(const HomogeneousNet& net, std::uint32_t degreeU, std::uint32_t degreeV,
                                               const std::vector<double>& knotsU, const std::vector<double>& knotsV,
                                               const SurfaceParameterDomain& domain, double u, double v) {
    const std::size_t su = findKnotSpan(knotsU, degreeU, net.size(), domain.u.upper, u);
    const std::size_t sv = findKnotSpan(knotsV, degreeV, net.front().size(), domain.v.upper, v);
    const BasisValues nu = bsplineBasisFunctions(su, degreeU, knotsU, u);
    const BasisValues nv = bsplineBasisFunctions(sv, degreeV, knotsV, v);
    HomogeneousPoint sum;
    for (std::size_t i = 0; i <= degreeU; ++i) {
        const HomogeneousPoint* column = net[su - degreeU + i].data() + (sv - degreeV);
        const double a = nu[i];
        for (std::size_t j = 0; j <= degreeV; ++j) {
            const double b = a * nv[j];
            sum.x += b * column[j].x;
            sum.y += b * column[j].y;
            sum.z += b * column[j].z;
            sum.w += b * column[j].w;
        }
    }
    // Non-finite terms keep every later partial sum non-finite.
    requireFinite(sum.x, sum.y, sum.z);
    return sum;
}

RationalBSplineSurface::RationalBSplineSurface(SurfaceId id, std::uint32_t degreeU, std::uint32_t degreeV,
                                               ControlNet controlNet, std::vector<double> knotValuesU,
                                               std::vector<std::uint32_t> multiplicitiesU,
                                               std::vector<double> knotValuesV,
                                               std::vector<std::uint32_t> multiplicitiesV,
                                               std::vector<std::vector<double>> weights, bool closedU, bool closedV,
                                               bool periodicU, bool periodicV)
    : base_(id, degreeU, degreeV, std::move(controlNet), std::move(knotValuesU), std::move(multiplicitiesU),
            std::move(knotValuesV), std::move(multiplicitiesV), closedU, closedV, periodicU, periodicV),
      weights_(std::move(weights)) {
    const ControlNet& net = base_.controlNet();
    const std::size_t n = net.size();
    const std::size_t m = net.front().size();
    if (weights_.size() != n)
        detail::throwInvalidArgument("Rational B-spline surface weight net must match its control net");
    for (const auto& row : weights_) {
        if (row.size() != m)
            detail::throwInvalidArgument("Rational B-spline surface weight net must match its control net");
    }
    double largest = 0.0;
    for (const auto& row : weights_) {
        for (double w : row) {
            if (!isFinite(w) || !(w > 0.0))
                detail::throwInvalidArgument("Rational B-spline surface weights must be finite and strictly positive");
            largest = std::max(largest, w);
        }
    }

    auto nets = std::make_shared<Nets>();
    nets->homogeneousNet.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto& row = nets->homogeneousNet[i];
        row.reserve(m);
        for (std::size_t j = 0; j < m; ++j) {
            const double w = weights_[i][j] / largest;
            const Point3& p = net[i][j];
            const HomogeneousPoint h{w * p.x(), w * p.y(), w * p.z(), w};
            requireFinite(h.x, h.y, h.z);
            row.push_back(h);
        }
    }
    const auto& knotsU = base_.knotsU();
    const auto& knotsV = base_.knotsV();
    const std::size_t p = degreeU;
    const std::size_t q = degreeV;
    const HomogeneousNet& h = nets->homogeneousNet;
    nets->derivativeNetU.resize(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double delta = knotsU[i + p + 1] - knotsU[i + 1];
        for (std::size_t j = 0; j < m; ++j) {
            nets->derivativeNetU[i].push_back(delta > 0.0 ? scaledDifference(h[i + 1][j], h[i][j], double(p) / delta)
                                                          : HomogeneousPoint{});
        }
    }
    nets->derivativeNetV.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j + 1 < m; ++j) {
            const double delta = knotsV[j + q + 1] - knotsV[j + 1];
            nets->derivativeNetV[i].push_back(delta > 0.0 ? scaledDifference(h[i][j + 1], h[i][j], double(q) / delta)
                                                          : HomogeneousPoint{});
        }
    }
    nets->derivativeKnotsU = derivativeKnotVector(knotsU);
    nets->derivativeKnotsV = derivativeKnotVector(knotsV);
    rationalNets_ = std::move(nets);
}

SurfaceDerivatives RationalBSplineSurface::derivatives(double u, double v) const {
    const SurfaceParameterDomain& domain = base_.domain();
    if (!domain.contains(u, v)) detail::throwOutOfRange("Surface parameters are outside their domains");
    const Nets& nets = *rationalNets_;
    const std::uint32_t p = base_.degreeU();
    const std::uint32_t q = base_.degreeV();
    // One span search and basis triangle per direction serve the homogeneous
    // net and both derivative nets, with the sums of evaluating each net on
    // its own (see the non-rational surface).
    const std::size_t su = findKnotSpan(base_.knotsU(), p, base_.controlNet().size(), domain.u.upper, u);
    const std::size_t sv = findKnotSpan(base_.knotsV(), q, base_.controlNet().front().size(), domain.v.upper, v);
    const BasisPair bu = bsplineBasisWithLowerDegree(su, p, base_.knotsU(), u);
    const BasisPair bv = bsplineBasisWithLowerDegree(sv, q, base_.knotsV(), v);
    HomogeneousPoint a;
    HomogeneousPoint au;
    HomogeneousPoint av;
    for (std::size_t i = 0; i <= p; ++i) {
        const HomogeneousPoint* row = nets.homogeneousNet[su - p + i].data() + (sv - q);
        const HomogeneousPoint* rowV = nets.derivativeNetV[su - p + i].data() + (sv - q);
        const double c = bu.full[i];
        for (std::size_t j = 0; j <= q; ++j) {
            const double w = c * bv.full[j];
            a.x += w * row[j].x;
            a.y += w * row[j].y;
            a.z += w * row[j].z;
            a.w += w * row[j].w;
        }
        for (std::size_t j = 0; j < q; ++j) {
            const double w = c * bv.lower[j];
            av.x += w * rowV[j].x;
            av.y += w * rowV[j].y;
            av.z += w * rowV[j].z;
            av.w += w * rowV[j].w;
        }
    }
    requireFinite(a.x, a.y, a.z);
    if (!isFinite(a.w) || a.w <= minimumDenominator)
        detail::throwRuntimeError("Rational B-spline surface denominator is not safely positive");
    for (std::size_t i = 0; i < p; ++i) {
        const HomogeneousPoint* rowU = nets.derivativeNetU[su - p + i].data() + (sv - q);
        const double c = bu.lower[i];
        for (std::size_t j = 0; j <= q; ++j) {
            const double w = c * bv.full[j];
            au.x += w * rowU[j].x;
            au.y += w * rowU[j].y;
            au.z += w * rowU[j].z;
            au.w += w * rowU[j].w;
        }
    }
    requireFinite(au.x, au.y, au.z);
    requireFinite(av.x, av.y, av.z);

    const double reciprocal = 1.0 / a.w;
    const Point3 point(a.x * reciprocal, a.y * reciprocal, a.z * reciprocal);
    const double squared = a.w * a.w;
    if (squared == 0.0 || !isFinite(squared))
        detail::throwInvalidArgument("Vector divisor must be finite and non-zero");
    const double inverseSquared = 1.0 / squared;
    const Vector3 derivativeU((au.x * a.w - a.x * au.w) * inverseSquared, (au.y * a.w - a.y * au.w) * inverseSquared,
                              (au.z * a.w - a.z * au.w) * inverseSquared);
    const Vector3 derivativeV((av.x * a.w - a.x * av.w) * inverseSquared, (av.y * a.w - a.y * av.w) * inverseSquared,
                              (av.z * a.w - a.z * av.w) * inverseSquared);
    return {point, derivativeU, derivativeV};
}

SurfaceEvaluation RationalBSplineSurface::evaluate(double u, double v) const {
    const SurfaceDerivatives d = derivatives(u, v);
    const Vector3 c = cross(d.derivativeU, d.derivativeV);
    if (c.length() <= 1e-15)
        detail::throwRuntimeError("Rational B-spline surface derivative singularity has no normal");
    return {d.point, d.derivativeU, d.derivativeV, Direction3(c)};
}

ClosestParameters RationalBSplineSurface::closestParameters(const Point3& point) const {
    const detail::SplineInversionShape shape{base_.degreeU(), base_.degreeV(), base_.controlNet(),
                                             base_.knotsU(),  base_.knotsV(),  base_.domain()};
    return detail::closestParameters(
        shape, [this](double u, double v) { return derivatives(u, v); }, point);
}

ClosestParameters RationalBSplineSurface::refineClosestParameters(const Point3& point, double startU,
                                                                  double startV) const {
    const detail::SplineInversionShape shape{base_.degreeU(), base_.degreeV(), base_.controlNet(),
                                             base_.knotsU(),  base_.knotsV(),  base_.domain()};
    return detail::refineClosest(
        shape, [this](double u, double v) { return derivatives(u, v); }, point, startU, startV);
}

SurfaceProjection RationalBSplineSurface::project(const Point3& point) const {
    const ClosestParameters c = closestParameters(point);
    return {c.u, c.v, c.distance};
}

Direction3 RationalBSplineSurface::normalAt(const Point3& point) const {
    const ClosestParameters c = closestParameters(point);
    return evaluate(c.u, c.v).normal;
}

RationalBSplineSurface RationalBSplineSurface::withId(SurfaceId id) const {
    return RationalBSplineSurface(base_.withId(id), *this);
}

}  // namespace morvi::geometry
