#pragma once

#include <cstdint>
#include <memory>
#include <tuple>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "geometry/surfaces/surface_evaluation.h"

namespace morvi::geometry {

using ControlNet = std::vector<std::vector<Point3>>;  // rows along u, columns along v

// Point of a tensor-product net: degrees and knots along u and v; `domain`
// supplies the upper ends that select the last span.
[[nodiscard]] Point3 evaluateSurfaceNet(const ControlNet& net, std::uint32_t degreeU, std::uint32_t degreeV,
                                        const std::vector<double>& knotsU, const std::vector<double>& knotsV,
                                        const SurfaceParameterDomain& domain, double u, double v);

// (u, v, distance) of a nearest-point query.
struct ClosestParameters {
    double u = 0.0;
    double v = 0.0;
    double distance = 0.0;
};

// The non-rational tensor-product B-spline surface. Immutable; the control
// nets of its two first partial derivatives are built once and shared by
// every copy.
class BSplineSurface {
public:
    struct Nets {
        ControlNet derivativeNetU;  // (n - 1) x m, degrees (p - 1, q)
        ControlNet derivativeNetV;  // n x (m - 1), degrees (p, q - 1)
        std::vector<double> derivativeKnotsU;
        std::vector<double> derivativeKnotsV;
    };

    BSplineSurface(SurfaceId id, std::uint32_t degreeU, std::uint32_t degreeV, ControlNet controlNet,
                   std::vector<double> knotValuesU, std::vector<std::uint32_t> multiplicitiesU,
                   std::vector<double> knotValuesV, std::vector<std::uint32_t> multiplicitiesV, bool closedU,
                   bool closedV, bool periodicU, bool periodicV);

    [[nodiscard]] SurfaceId id() const noexcept { return id_; }
    [[nodiscard]] std::uint32_t degreeU() const noexcept { return degreeU_; }
    [[nodiscard]] std::uint32_t degreeV() const noexcept { return degreeV_; }
    [[nodiscard]] const ControlNet& controlNet() const noexcept { return controlNet_; }
    [[nodiscard]] const std::vector<double>& knotValuesU() const noexcept { return knotValuesU_; }
    [[nodiscard]] const std::vector<std::uint32_t>& multiplicitiesU() const noexcept { return multiplicitiesU_; }
    [[nodiscard]] const std::vector<double>& knotValuesV() const noexcept { return knotValuesV_; }
    [[nodiscard]] const std::vector<std::uint32_t>& multiplicitiesV() const noexcept { return multiplicitiesV_; }
    [[nodiscard]] const std::vector<double>& knotsU() const noexcept { return knotsU_; }
    [[nodiscard]] const std::vector<double>& knotsV() const noexcept { return knotsV_; }
    [[nodiscard]] const SurfaceParameterDomain& domain() const noexcept { return domain_; }
    [[nodiscard]] bool closedU() const noexcept { return closedU_; }
    [[nodiscard]] bool closedV() const noexcept { return closedV_; }
    [[nodiscard]] bool periodicU() const noexcept { return periodicU_; }
    [[nodiscard]] bool periodicV() const noexcept { return periodicV_; }
    [[nodiscard]] const std::shared_ptr<const Nets>& nets() const noexcept { return nets_; }

    [[nodiscard]] SurfaceDerivatives derivatives(double u, double v) const;
    [[nodiscard]] SurfaceEvaluation evaluate(double u, double v) const;

    // Nearest-point queries: a 9 x 9 grid, clamped Gauss-Newton refinement
    // and, when the thread's context asks for it, a knot-span search.
    [[nodiscard]] ClosestParameters closestParameters(const Point3& point) const;
    [[nodiscard]] SurfaceProjection project(const Point3& point) const;
    [[nodiscard]] Direction3 normalAt(const Point3& point) const;
    [[nodiscard]] ClosestParameters refineClosestParameters(const Point3& point, double startU, double startV) const;

    [[nodiscard]] BSplineSurface withId(SurfaceId id) const;

private:
    SurfaceId id_;
    std::uint32_t degreeU_;
    std::uint32_t degreeV_;
    ControlNet controlNet_;
    std::vector<double> knotValuesU_;
    std::vector<std::uint32_t> multiplicitiesU_;
    std::vector<double> knotValuesV_;
    std::vector<std::uint32_t> multiplicitiesV_;
    std::vector<double> knotsU_;
    std::vector<double> knotsV_;
    SurfaceParameterDomain domain_;
    bool closedU_;
    bool closedV_;
    bool periodicU_;
    bool periodicV_;
    std::shared_ptr<const Nets> nets_;
};

}  // namespace morvi::geometry
