#pragma once

#include "geometry/surfaces/bspline_surface.h"

namespace morvi::geometry {

// Weighted coordinates and the weight of a control point.
struct HomogeneousPoint {
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double w = 0.0;
};

using HomogeneousNet = std::vector<std::vector<HomogeneousPoint>>;

// Homogeneous point of a tensor-product net; the spatial sums are checked
// finite, the weight is left to the caller.
[[nodiscard]] HomogeneousPoint evaluateHomogeneousSurfaceNet(const HomogeneousNet& net, std::uint32_t degreeU,
                                                             std::uint32_t degreeV, const std::vector<double>& knotsU,
                                                             const std::vector<double>& knotsV,
                                                             const SurfaceParameterDomain& domain, double u, double v);

// The rational tensor-product B-spline surface: a B-spline surface with a
// net of weights, evaluated on homogeneous points whose largest weight is 1.
class RationalBSplineSurface {
public:
    struct Nets {
        HomogeneousNet homogeneousNet;
        HomogeneousNet derivativeNetU;
        HomogeneousNet derivativeNetV;
        std::vector<double> derivativeKnotsU;
        std::vector<double> derivativeKnotsV;
    };

    RationalBSplineSurface(SurfaceId id, std::uint32_t degreeU, std::uint32_t degreeV, ControlNet controlNet,
                           std::vector<double> knotValuesU, std::vector<std::uint32_t> multiplicitiesU,
                           std::vector<double> knotValuesV, std::vector<std::uint32_t> multiplicitiesV,
                           std::vector<std::vector<double>> weights, bool closedU, bool closedV, bool periodicU,
                           bool periodicV);

    // id, degrees, control net, knots, domain and flags, as a B-spline surface.
    [[nodiscard]] const BSplineSurface& base() const noexcept { return base_; }
    [[nodiscard]] SurfaceId id() const noexcept { return base_.id(); }
    [[nodiscard]] std::uint32_t degreeU() const noexcept { return base_.degreeU(); }
    [[nodiscard]] std::uint32_t degreeV() const noexcept { return base_.degreeV(); }
    [[nodiscard]] const ControlNet& controlNet() const noexcept { return base_.controlNet(); }
    [[nodiscard]] const std::vector<double>& knotsU() const noexcept { return base_.knotsU(); }
    [[nodiscard]] const std::vector<double>& knotsV() const noexcept { return base_.knotsV(); }
    [[nodiscard]] const SurfaceParameterDomain& domain() const noexcept { return base_.domain(); }
    [[nodiscard]] const std::vector<std::vector<double>>& weights() const noexcept { return weights_; }
    [[nodiscard]] const std::shared_ptr<const Nets>& rationalNets() const noexcept { return rationalNets_; }

    [[nodiscard]] SurfaceDerivatives derivatives(double u, double v) const;
    [[nodiscard]] SurfaceEvaluation evaluate(double u, double v) const;

    [[nodiscard]] ClosestParameters closestParameters(const Point3& point) const;
    [[nodiscard]] SurfaceProjection project(const Point3& point) const;
    [[nodiscard]] Direction3 normalAt(const Point3& point) const;
    [[nodiscard]] ClosestParameters refineClosestParameters(const Point3& point, double startU, double startV) const;

    [[nodiscard]] RationalBSplineSurface withId(SurfaceId id) const;

private:
    RationalBSplineSurface(BSplineSurface base, const RationalBSplineSurface& source)
        : base_(std::move(base)), weights_(source.weights_), rationalNets_(source.rationalNets_) {}

    BSplineSurface base_;
    std::vector<std::vector<double>> weights_;
    std::shared_ptr<const Nets> rationalNets_;
};

}  // namespace morvi::geometry
