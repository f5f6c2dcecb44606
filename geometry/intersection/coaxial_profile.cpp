#include "geometry/intersection/coaxial_profile.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using Point = std::pair<double, double>;

ProfileMeeting crossing(std::vector<Point> points) { return {ProfileMeetingKind::crossing, std::move(points)}; }

ProfileMeeting circlesMeet(const Profile& a, const Profile& b, double t) {
    const double dr = b.centreRadius - a.centreRadius;
    const double dz = b.centreHeight - a.centreHeight;
    const double d = std::hypot(dr, dz);
    const double r1 = a.circleRadius;
    const double r2 = b.circleRadius;
    const double e = std::fabs(r1 - r2);
    if (d <= t && e <= t) return {ProfileMeetingKind::coincident, {}};
    if (d > r1 + r2 + t || d < e - t) return {ProfileMeetingKind::apart, {}};
    if (d > r1 + r2 - t || d < e + t) return {ProfileMeetingKind::tangent, {}};
    const double A = (r1 * r1 + d * d - r2 * r2) / (2 * d);
    const double h = std::sqrt(std::max(r1 * r1 - A * A, 0.0));
    std::vector<Point> points;
    for (double sigma : {-1.0, 1.0}) {
        points.emplace_back(a.centreRadius + (dr * A - dz * sigma * h) / d,
                            a.centreHeight + (dr * sigma * h + dz * A) / d);
    }
    return crossing(std::move(points));
}

ProfileMeeting linesMeet(const Profile& a, const Profile& b, double t) {
    const double dr = b.lineRadius - a.lineRadius;
    const double dz = b.lineHeight - a.lineHeight;
    const double f = a.axialRate * b.radialRate - b.axialRate * a.radialRate;
    if (std::fabs(f) <= 1e-9) {
        const bool same = std::fabs(a.axialRate * dr - a.radialRate * dz) <= t;
        return {same ? ProfileMeetingKind::coincident : ProfileMeetingKind::apart, {}};
    }
    const double lambda = (b.radialRate * dz - b.axialRate * dr) / f;
    return crossing({{a.lineRadius + lambda * a.radialRate, a.lineHeight + lambda * a.axialRate}});
}

ProfileMeeting lineMeetsCircle(const Profile& line, const Profile& circle, double t) {
    const double dr = line.lineRadius - circle.centreRadius;
    const double dz = line.lineHeight - circle.centreHeight;
    const double e = std::fabs(line.axialRate * dr - line.radialRate * dz);
    const double r = circle.circleRadius;
    if (e > r + t) return {ProfileMeetingKind::apart, {}};
    if (e > r - t) return {ProfileMeetingKind::tangent, {}};
    const double g = std::sqrt(r * r - e * e);
    const double k = line.radialRate * dr + line.axialRate * dz;
    std::vector<Point> points;
    for (double s : {-k - g, g - k})
        points.emplace_back(line.lineRadius + s * line.radialRate, line.lineHeight + s * line.axialRate);
    return crossing(std::move(points));
}

}  // namespace

std::optional<Profile> profileAbout(const AnalyticSurface& surface, const Point3& axisPoint, const Vector3& axis) {
    return std::visit(
        [&](const auto& s) -> std::optional<Profile> {
            using Kind = std::decay_t<decltype(s)>;
            constexpr bool revolving = std::is_same_v<Kind, CylindricalSurface> ||
                                       std::is_same_v<Kind, ConicalSurface> || std::is_same_v<Kind, SphericalSurface> ||
                                       std::is_same_v<Kind, ToroidalSurface>;
            if constexpr (!revolving) {
                return std::nullopt;
            } else {
                const AxisPlacement3& p = s.placement();
                const Vector3 n = p.axis().vector();
                if (cross(n, axis).length() > 1e-12) return std::nullopt;
                const Vector3 offset = p.origin() - axisPoint;
                const double h0 = checkedValue(dot(offset, axis));
                if ((offset - h0 * axis).length() > 1e-9) return std::nullopt;
                const double sign = dot(n, axis) > 0 ? 1.0 : -1.0;
                Profile profile{false, 0, 0, 0, 0, 0, 0, 0, {}, p, s.domain().u, s.domain().v, false, false};
                if constexpr (std::is_same_v<Kind, CylindricalSurface>) {
                    profile.lineRadius = s.radius();
                    profile.lineHeight = h0;
                    profile.axialRate = sign;
                    profile.meridianParameter = [sign, h0](double, double z) { return sign * (z - h0); };
                } else if constexpr (std::is_same_v<Kind, ConicalSurface>) {
                    const double cosine = std::cos(s.semiAngle());
                    if (std::fabs(cosine) <= 1e-9) return std::nullopt;
                    profile.lineRadius = s.referenceRadius();
                    profile.lineHeight = h0;
                    profile.radialRate = std::sin(s.semiAngle());
                    profile.axialRate = sign * cosine;
                    profile.meridianParameter = [sign, h0, cosine](double, double z) {
                        return sign * (z - h0) / cosine;
                    };
                } else if constexpr (std::is_same_v<Kind, SphericalSurface>) {
                    const double R = s.radius();
                    profile.circleMeridian = true;
                    profile.centreHeight = h0;
                    profile.circleRadius = R;
                    profile.meridianIsAngle = true;
                    profile.meridianParameter = [sign, h0, R](double, double z) {
                        return std::asin(std::clamp(sign * (z - h0) / R, -1.0, 1.0));
                    };
                } else {
                    const double major = s.majorRadius();
                    profile.circleMeridian = true;
                    profile.centreRadius = major;
                    profile.centreHeight = h0;
                    profile.circleRadius = s.minorRadius();
                    profile.meridianIsAngle = true;
                    profile.meridianIsPeriodic = true;
                    profile.meridianParameter = [sign, h0, major](double rho, double z) {
                        return std::atan2(sign * (z - h0), rho - major);
                    };
                }
                return profile;
            }
        },
        surface.value());
}

ProfileMeeting profileMeeting(const Profile& first, const Profile& second, double tolerance) {
    if (first.circleMeridian && second.circleMeridian) return circlesMeet(first, second, tolerance);
    if (!first.circleMeridian && !second.circleMeridian) return linesMeet(first, second, tolerance);
    return first.circleMeridian ? lineMeetsCircle(second, first, tolerance) : lineMeetsCircle(first, second, tolerance);
}

std::uint32_t coaxialProfileMeeting(const AnalyticSurface* first, const AnalyticSurface* second, double tolerance) {
    if (!first || !second) return 0;
    const std::optional<Profile> a = std::visit(
        [&](const auto& s) -> std::optional<Profile> {
            if constexpr (requires {
                              s.placement().axis();
                              s.domain();
                          }) {
                return profileAbout(*first, s.placement().origin(), s.placement().axis().vector());
            } else {
                return std::nullopt;
            }
        },
        first->value());
    if (!a) return 0;
    const std::optional<Profile> b = profileAbout(*second, a->placement.origin(), a->placement.axis().vector());
    if (!b) return 0;
    return static_cast<std::uint32_t>(profileMeeting(*a, *b, tolerance).kind);
}

}  // namespace morvi::geometry
