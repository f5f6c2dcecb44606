#include <cmath>
#include <stdexcept>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/classification/prepared_solid_state.h"
#include "topology/classification/ray_crossings.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;

using geometry::Point3;
using geometry::Vector3;

[[noreturn]] void throwNonFinite() { throw std::invalid_argument("Geometry coordinates must be finite"); }

double requireFinite(double value) {
    if (!std::isfinite(value)) throwNonFinite();
    return value;
}

// Height along the axis and distance from it.
struct TubeCoordinates {
    Vector3 across;
    double height = 0.0;
    double radial = 0.0;
};

TubeCoordinates tubeCoordinates(const geometry::ToroidalSurface& torus, const Point3& point) {
    const Vector3 w = point - torus.placement().origin();
    const Vector3 axis = torus.placement().axis().vector();
    const double height = requireFinite(dot(axis, w));
    const Vector3 across = w - axis * height;
    return {across, height, requireFinite(across.length())};
}

double hornerValue(const std::vector<double>& c, double x) {
    double value = 0.0;
    for (auto it = c.rbegin(); it != c.rend(); ++it) value = value * x + *it;
    return value;
}

}  // namespace

std::vector<double> polynomialDerivative(const std::vector<double>& coefficients) {
    std::vector<double> derivative;
    for (std::size_t i = 1; i < coefficients.size(); ++i)
        derivative.push_back(static_cast<double>(i) * coefficients[i]);
    return derivative;
}

std::vector<double> realPolynomialRoots(const std::vector<double>& coefficients, double lo, double hi) {
    if (coefficients.size() < 2) return {};
    std::vector<double> breaks = {lo};
    for (double stationary : realPolynomialRoots(polynomialDerivative(coefficients), lo, hi))
        breaks.push_back(stationary);
    breaks.push_back(hi);
    std::vector<double> roots;
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        double x0 = breaks[i];
        double x1 = breaks[i + 1];
        const double p0 = hornerValue(coefficients, x0);
        if (p0 == 0.0) {
            roots.push_back(x0);
            continue;
        }
        const double p1 = hornerValue(coefficients, x1);
        const bool negative0 = p0 < 0.0;
        if (negative0 == (p1 < 0.0)) continue;
        for (int step = 0; step < 200 && x1 - x0 > (std::fabs(x0) + 1.0 + std::fabs(x1)) * 1e-15; ++step) {
            const double middle = x0 / 2.0 + x1 / 2.0;
            if ((hornerValue(coefficients, middle) < 0.0) == negative0) {
                x0 = middle;
            } else {
                x1 = middle;
            }
        }
        roots.push_back(x0 / 2.0 + x1 / 2.0);
    }
    return roots;
}

double torusSignedDistance(const geometry::ToroidalSurface& torus, const Point3& point) {
    const TubeCoordinates c = tubeCoordinates(torus, point);
    return std::hypot(c.radial - torus.majorRadius(), c.height) - torus.minorRadius();
}

bool onSpindleInnerSheet(const geometry::ToroidalSurface& torus, const Point3& point) {
    const double major = torus.majorRadius();
    const double minor = torus.minorRadius();
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionSpindleInnerSheet) || !(minor > major)) return false;
    const TubeCoordinates c = tubeCoordinates(torus, point);
    return std::fabs(std::hypot(major + c.radial, c.height) - minor) <
           std::fabs(std::hypot(c.radial - major, c.height) - minor);
}

std::optional<std::vector<double>> torusRayCrossings(const geometry::ToroidalSurface& torus, const Point3& origin,
                                                     const Vector3& direction, double extent, double tolerance) {
    const Vector3 w = origin - torus.placement().origin();
    const double along = requireFinite(dot(direction, w));
    const Vector3 foot = w - direction * along;  // the line's point nearest the centre
    const Vector3 axis = torus.placement().axis().vector();
    const double major = torus.majorRadius();
    const double minor = torus.minorRadius();
    const double v = requireFinite(dot(foot, foot));
    const double q = v + major * major - minor * minor;
    const double c4r2 = 4.0 * major * major;
    const double axisFoot = dot(axis, foot);
    const double axisDirection = dot(axis, direction);
    const std::vector<double> quartic = {q * q - c4r2 * v + c4r2 * axisFoot * axisFoot,
                                         8.0 * major * major * axisFoot * axisDirection,
                                         2.0 * q - c4r2 + c4r2 * axisDirection * axisDirection, 0.0, 1.0};
    for (double c : quartic) requireFinite(c);

    const double reach = (minor + major) * (minor + major) - v;
    if (reach <= 0.0) return std::vector<double>{};
    const double halfChord = std::sqrt(reach);
    const double lo = std::max(-halfChord - tolerance, along);
    const double hi = std::min(halfChord + tolerance, extent + along);
    if (lo >= hi) return std::vector<double>{};

    const Point3 centreFoot = torus.placement().origin() + foot;
    for (double s : realPolynomialRoots(polynomialDerivative(quartic), lo, hi)) {
        if (std::fabs(torusSignedDistance(torus, centreFoot + direction * s)) <= tolerance) return std::nullopt;
    }
    std::vector<double> crossings;
    for (double s : realPolynomialRoots(quartic, lo, hi)) {
        const double t = s - along;
        if (t > 0.0 && t < extent) crossings.push_back(t);
    }
    return crossings;
}

SolidPointLocation classifyTorusHit(const geometry::ToroidalSurface& torus, const Point3& point,
                                    const PreparedFace& face, const SolidCancel& cancel) {
    if (onSpindleInnerSheet(torus, point)) return SolidPointLocation::outside;
    const TubeCoordinates c = tubeCoordinates(torus, point);
    const double u = requireFinite(std::atan2(dot(c.across, torus.placement().yDirection().vector()),
                                              dot(c.across, torus.placement().xDirection().vector())));
    const double v = requireFinite(std::atan2(c.height, c.radial - torus.majorRadius()));
    std::array<double, 2> angles = {u, v};
    for (int i = 0; i < 2; ++i) {
        const double lower = face.parameterBox[static_cast<std::size_t>(2 * i)];
        const double upper = face.parameterBox[static_cast<std::size_t>(2 * i + 1)];
        double& value = angles[static_cast<std::size_t>(i)];
        while (value > upper) value -= twoPi;
        while (value < lower) value += twoPi;
        if (value > upper) return SolidPointLocation::outside;
        if (upper >= value + twoPi) return SolidPointLocation::unresolved;
    }
    const geometry::ParameterPoint2 parameters(angles[0], angles[1]);
    const geometry::TrimPointClassification answer = geometry::classifyTrimPoint(
        face.trims.loops, parameters, face.uvTolerance, geometry::TrimLimits{200000, 4096, 20000, 80}, cancel);
    return static_cast<SolidPointLocation>(static_cast<std::uint32_t>(answer.location));
}

FaceCrossing toroidalRayCrossings(const PreparedFace& face, const SolidRay& ray, std::uint64_t& count) {
    const auto& torus = std::get<geometry::ToroidalSurface>(face.surface->value());
    const SolidCancel& cancel = *ray.cancel;
    const bool near = std::fabs(torusSignedDistance(torus, ray.origin)) <= ray.tightTolerance;
    if (near && classifyTorusHit(torus, ray.origin, face, cancel) != SolidPointLocation::outside)
        return FaceCrossing::handedOn;
    const Vector3 direction = geometry::Direction3(ray.direction).vector();
    const auto crossings = torusRayCrossings(torus, ray.origin, direction, ray.extent, ray.linearTolerance);
    if (!crossings) return FaceCrossing::abandoned;
    for (double t : *crossings) {
        if (near && t <= ray.linearTolerance) continue;  // the origin's own crossing
        const SolidPointLocation location = classifyTorusHit(torus, ray.origin + direction * t, face, cancel);
        if (location == SolidPointLocation::unresolved) return FaceCrossing::abandoned;
        if (location == SolidPointLocation::inside) ++count;
    }
    return FaceCrossing::finished;
}

}  // namespace morvi::topology
