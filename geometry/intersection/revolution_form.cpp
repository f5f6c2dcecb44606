#include "geometry/intersection/revolution_form.h"

#include <cmath>
#include <type_traits>

#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

std::vector<double> profileKnotValues(const ParametricCurve& profile) {
    if (const auto* spline = std::get_if<ParameterBSplineCurve>(&profile.value())) return spline->knotValues();
    if (const auto* rational = std::get_if<ParameterRationalBSplineCurve>(&profile.value())) {
        return rational->numerator().knotValues();
    }
    return {};
}

// The point callable holds its own copy of the surface, so the form outlives it.
template <class Kind>
std::function<Point3(double, double)> pointOf(const Kind& surface) {
    return [surface](double u, double v) { return surface.evaluatePeriodic(u, v).point; };
}

}  // namespace

std::optional<Revolution> revolution(const AnalyticSurface& surface) {
    return std::visit(
        [](const auto& s) -> std::optional<Revolution> {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, CylindricalSurface>) {
                const double r = s.radius();
                return Revolution{s.placement(), s.domain(), [r](double) { return r; }, pointOf(s), {}};
            } else if constexpr (std::is_same_v<Kind, ConicalSurface>) {
                const double r0 = s.referenceRadius();
                const double sine = std::sin(s.semiAngle());
                return Revolution{
                    s.placement(), s.domain(), [r0, sine](double v) { return r0 + sine * v; }, pointOf(s), {}};
            } else if constexpr (std::is_same_v<Kind, SphericalSurface>) {
                const double r = s.radius();
                return Revolution{s.placement(), s.domain(), [r](double v) { return r * std::cos(v); }, pointOf(s), {}};
            } else if constexpr (std::is_same_v<Kind, ToroidalSurface>) {
                const double major = s.majorRadius();
                const double minor = s.minorRadius();
                return Revolution{s.placement(),
                                  s.domain(),
                                  [major, minor](double v) { return major + minor * std::cos(v); },
                                  pointOf(s),
                                  {}};
            } else if constexpr (std::is_same_v<Kind, RevolutionSurface>) {
                return Revolution{s.placement(), s.domain(), [s](double v) { return s.profile().evaluate(v).point.u; },
                                  pointOf(s), profileKnotValues(s.profile())};
            } else {
                return std::nullopt;
            }
        },
        surface.value());
}

}  // namespace morvi::geometry
