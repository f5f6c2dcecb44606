#include "geometry/surfaces/bspline_surface.h"

#include <algorithm>
#include <cmath>

#include "geometry/splines/bspline_basis.h"
#include "geometry/splines/spline_point_inversion.h"

namespace morvi::geometry {

namespace {

// Largest of 1 and every |coordinate| of the net.
double netScale(const ControlNet& net) {
    double scale = 1.0;
    for (const auto& row : net) {
        for (const Point3& p : row) scale = std::max({scale, std::fabs(p.x()), std::fabs(p.y()), std::fabs(p.z())});
    }
    return scale;
}

const Point3 origin3(0.0, 0.0, 0.0);

Point3 scaledDifference(const Point3& a, const Point3& b, double factor) { return origin3 + (a - b) * factor; }

}  // namespace

Point3 evaluateSurfaceNet(const ControlNet& net, std::uint32_t degreeU, std::uint32_t degreeV,
                          const std::vector<double>& knotsU, const std::vector<double>& knotsV,
                          const SurfaceParameterDomain& domain, double u, double v) {
    const std::size_t n = net.size();
    const std::size_t m = net.front().size();
    const std::size_t su = findKnotSpan(knotsU, degreeU, n, domain.u.upper, u);
    const std::size_t sv = findKnotSpan(knotsV, degreeV, m, domain.v.upper, v);
    const BasisValues nu = bsplineBasisFunctions(su, degreeU, knotsU, u);
    const BasisValues nv = bsplineBasisFunctions(sv, degreeV, knotsV, v);
    double x = 0.0, y = 0.0, z = 0.0;
    for (std::size_t i = 0; i <= degreeU; ++i) {
        const auto& row = net[su - degreeU + i];
        const Point3* column = row.data() + (sv - degreeV);
        const double a = nu[i];
        for (std::size_t j = 0; j <= degreeV; ++j) {
            const double w = a * nv[j];
            x += w * column[j].x();
            y += w * column[j].y();
            z += w * column[j].z();
        }
    }
    // Control points are finite, so a non-finite term or partial sum can only
    // come from overflow, and it stays non-finite to the end.
    return Point3(x, y, z);
}

BSplineSurface::BSplineSurface(SurfaceId id, std::uint32_t degreeU, std::uint32_t degreeV, ControlNet controlNet,
                               std::vector<double> knotValuesU, std::vector<std::uint32_t> multiplicitiesU,
                               std::vector<double> knotValuesV, std::vector<std::uint32_t> multiplicitiesV,
                               bool closedU, bool closedV, bool periodicU, bool periodicV)
    : id_(id),
      degreeU_(degreeU),
      degreeV_(degreeV),
      controlNet_(std::move(controlNet)),
      knotValuesU_(std::move(knotValuesU)),
      multiplicitiesU_(std::move(multiplicitiesU)),
      knotValuesV_(std::move(knotValuesV)),
      multiplicitiesV_(std::move(multiplicitiesV)),
      closedU_(closedU),
      closedV_(closedV),
      periodicU_(periodicU),
      periodicV_(periodicV) {
    if (!id_.isValid()) detail::throwInvalidArgument("Surface ID must be valid");
    const std::size_t n = controlNet_.size();
    if (degreeU_ < 1 || degreeV_ < 1 || n < static_cast<std::size_t>(degreeU_) + 1)
        detail::throwInvalidArgument("B-spline surface degrees must be positive and below control counts");
    const std::size_t m = controlNet_.front().size();
    if (m < static_cast<std::size_t>(degreeV_) + 1)
        detail::throwInvalidArgument("B-spline surface control net must be rectangular");
    for (const auto& row : controlNet_) {
        if (row.size() != m) detail::throwInvalidArgument("B-spline surface control net must be rectangular");
    }
    knotsU_ = expandSurfaceKnots(knotValuesU_, multiplicitiesU_, degreeU_, n);
    knotsV_ = expandSurfaceKnots(knotValuesV_, multiplicitiesV_, degreeV_, m);
    domain_ = {{knotsU_[degreeU_], knotsU_[n]}, {knotsV_[degreeV_], knotsV_[m]}};
    domain_.validate();

    const double tolerance = 1e-12 * netScale(controlNet_);
    auto at = [&](double u, double v) {
        return evaluateSurfaceNet(controlNet_, degreeU_, degreeV_, knotsU_, knotsV_, domain_, u, v);
    };
    if (closedU_) {
        const std::size_t count = std::max<std::size_t>(m, 8);
        for (std::size_t k = 0; k <= count; ++k) {
            const double v = detail::samplePosition(domain_.v, k, count);
            if ((at(domain_.u.upper, v) - at(domain_.u.lower, v)).length() > tolerance)
                detail::throwInvalidArgument("Closed B-spline surface boundaries must coincide");
        }
    }
    if (closedV_) {
        const std::size_t count = std::max<std::size_t>(n, 8);
        for (std::size_t k = 0; k <= count; ++k) {
            const double u = detail::samplePosition(domain_.u, k, count);
            if ((at(u, domain_.v.upper) - at(u, domain_.v.lower)).length() > tolerance)
                detail::throwInvalidArgument("Closed B-spline surface boundaries must coincide");
        }
    }
    if ((periodicU_ && !closedU_) || (periodicV_ && !closedV_))
        detail::throwInvalidArgument("Periodic surface directions must also be closed");

    auto nets = std::make_shared<Nets>();
    const double p = degreeU_;
    const double q = degreeV_;
    nets->derivativeNetU.reserve(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i) {
        const double delta = knotsU_[i + degreeU_ + 1] - knotsU_[i + 1];
        auto& row = nets->derivativeNetU.emplace_back();
        row.reserve(m);
        for (std::size_t j = 0; j < m; ++j)
            row.push_back(delta > 0.0 ? scaledDifference(controlNet_[i + 1][j], controlNet_[i][j], p / delta)
                                      : origin3);
    }
    nets->derivativeNetV.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        auto& row = nets->derivativeNetV.emplace_back();
        row.reserve(m - 1);
        for (std::size_t j = 0; j + 1 < m; ++j) {
            const double delta = knotsV_[j + degreeV_ + 1] - knotsV_[j + 1];
            row.push_back(delta > 0.0 ? scaledDifference(controlNet_[i][j + 1], controlNet_[i][j], q / delta)
                                      : origin3);
        }
    }
    nets->derivativeKnotsU = derivativeKnotVector(knotsU_);
    nets->derivativeKnotsV = derivativeKnotVector(knotsV_);
    nets_ = std::move(nets);
}

SurfaceDerivatives BSplineSurface::derivatives(double u, double v) const {
    if (!domain_.contains(u, v)) detail::throwOutOfRange("Surface parameters are outside their domains");
    // The three net evaluations share one span search and one basis triangle
    // per direction: the derivative nets' spans are one less on knot vectors
    // without their first value, which gives the same basis values and so the
    // same sums as evaluating each net on its own.
    const Nets& nets = *nets_;
    const std::size_t p = degreeU_;
    const std::size_t q = degreeV_;
    const std::size_t su = findKnotSpan(knotsU_, degreeU_, controlNet_.size(), domain_.u.upper, u);
    const std::size_t sv = findKnotSpan(knotsV_, degreeV_, controlNet_.front().size(), domain_.v.upper, v);
    const BasisPair bu = bsplineBasisWithLowerDegree(su, degreeU_, knotsU_, u);
    const BasisPair bv = bsplineBasisWithLowerDegree(sv, degreeV_, knotsV_, v);

    double x = 0.0, y = 0.0, z = 0.0;
    double ux = 0.0, uy = 0.0, uz = 0.0;
    double vx = 0.0, vy = 0.0, vz = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        const Point3* row = controlNet_[su - p + i].data() + (sv - q);
        const Point3* rowV = nets.derivativeNetV[su - p + i].data() + (sv - q);
        const double a = bu.full[i];
        for (std::size_t j = 0; j <= q; ++j) {
            const double w = a * bv.full[j];
            x += w * row[j].x();
            y += w * row[j].y();
            z += w * row[j].z();
        }
        for (std::size_t j = 0; j < q; ++j) {
            const double w = a * bv.lower[j];
            vx += w * rowV[j].x();
            vy += w * rowV[j].y();
            vz += w * rowV[j].z();
        }
    }
    for (std::size_t i = 0; i < p; ++i) {
        const Point3* rowU = nets.derivativeNetU[su - p + i].data() + (sv - q);
        const double a = bu.lower[i];
        for (std::size_t j = 0; j <= q; ++j) {
            const double w = a * bv.full[j];
            ux += w * rowU[j].x();
            uy += w * rowU[j].y();
            uz += w * rowU[j].z();
        }
    }
    // Control points are finite, so a non-finite term or partial sum can only
    // come from overflow, and it stays non-finite to the end.
    return {Point3(x, y, z), Vector3(ux, uy, uz), Vector3(vx, vy, vz)};
}

SurfaceEvaluation BSplineSurface::evaluate(double u, double v) const {
    const SurfaceDerivatives d = derivatives(u, v);
    const Vector3 c = cross(d.derivativeU, d.derivativeV);
    if (c.length() <= 1e-15) detail::throwRuntimeError("B-spline surface derivative singularity has no normal");
    return {d.point, d.derivativeU, d.derivativeV, Direction3(c)};
}

ClosestParameters BSplineSurface::closestParameters(const Point3& point) const {
    const detail::SplineInversionShape shape{degreeU_, degreeV_, controlNet_, knotsU_, knotsV_, domain_};
    return detail::closestParameters(
        shape, [this](double u, double v) { return derivatives(u, v); }, point);
}

ClosestParameters BSplineSurface::refineClosestParameters(const Point3& point, double startU, double startV) const {
    const detail::SplineInversionShape shape{degreeU_, degreeV_, controlNet_, knotsU_, knotsV_, domain_};
    return detail::refineClosest(
        shape, [this](double u, double v) { return derivatives(u, v); }, point, startU, startV);
}

SurfaceProjection BSplineSurface::project(const Point3& point) const {
    const ClosestParameters c = closestParameters(point);
    return {c.u, c.v, c.distance};
}

Direction3 BSplineSurface::normalAt(const Point3& point) const {
    const ClosestParameters c = closestParameters(point);
    return evaluate(c.u, c.v).normal;
}

BSplineSurface BSplineSurface::withId(SurfaceId id) const {
    if (!id.isValid()) detail::throwInvalidArgument("Surface identity must be valid");
    BSplineSurface copy = *this;
    copy.id_ = id;
    return copy;
}

}  // namespace morvi::geometry
