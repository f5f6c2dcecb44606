#include "topology/boolean/finishing/straight_surface_pcurve.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"

namespace morvi::topology {

std::optional<geometry::ParametricCurve> straightPCurveOnSurface(const geometry::AnalyticSurface& surface,
                                                                 const geometry::AnalyticCurve& curve, double seedU) {
    const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value());
    if (cylinder == nullptr) return std::nullopt;
    constexpr double turn = 2 * std::numbers::pi;
    const geometry::ParameterDomain domain = curve.domain();
    std::vector<double> ts;
    std::vector<geometry::ParameterPoint2> uv;
    double previous = seedU;
    for (int i = 0; i <= 8; ++i) {
        const double t = domain.lower + (domain.upper - domain.lower) * (static_cast<double>(i) / 8.0);
        const geometry::Point3 p = curve.pointAt(t);
        double u = geometry::angleAboutSurfaceAxis(cylinder->placement(), p);
        u += turn * std::round((previous - u) / turn);
        previous = u;
        ts.push_back(t);
        uv.emplace_back(u, geometry::heightAlongSurfaceAxis(cylinder->placement(), p));
    }
    const double span = ts.back() - ts.front();
    const geometry::ParameterVector2 rate{(uv.back().u - uv.front().u) / span, (uv.back().v - uv.front().v) / span};
    for (std::size_t i = 0; i < ts.size(); ++i) {
        const double dt = ts[i] - ts.front();
        if (std::abs(uv.front().u + rate.u * dt - uv[i].u) > 1e-9 ||
            std::abs(uv.front().v + rate.v * dt - uv[i].v) > 1e-9)
            return std::nullopt;
    }
    const geometry::ParameterPoint2 origin(uv.front().u - rate.u * ts.front(), uv.front().v - rate.v * ts.front());
    return geometry::ParametricCurve(geometry::ParameterLine(origin, rate, domain));
}

}  // namespace morvi::topology
