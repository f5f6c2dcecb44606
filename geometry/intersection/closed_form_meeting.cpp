// The closed-form answer the cover tries first: circles, coaxial circles,
// then the straight lines of a plane along a cylinder or through a cone's
// axis and of two parallel cylinders.

#include "geometry/intersection/closed_form_meeting.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "geometry/intersection/closed_form_support.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using namespace closed_form;

// One straight line of the ruled surface (cylinder or cone) and its image in
// the other surface's parameters: u = X + Z·t, v = Y0 + Y·t.
struct LineCase {
    const AnalyticSurface& s1;
    const AnalyticSurface& s2;
    bool ruledIsFirst;
    bool ruledIsCone;
    bool otherIsCylinder;
    Frame ruled;
    double radius;  // (reference) radius
    double sine;    // sin α, 0 for a cylinder
    double cosine;
    PatchRectangle working;  // the ruled surface's
    PatchRectangle otherRect;
    double rMax;
    double fullTurnDomainLow;
    double fullTurnDomainHigh;
    bool storedFullTurn;
    std::uint32_t revision;
};

struct Line {
    double theta;
    double X, Z, Y0, Y;
};

class LineCharts {
public:
    LineCharts(const LineCase& c, const Frame& other) : c_(c), other_(other) {}

    std::vector<SurfaceIntersectionChart> charts;

    // One line through [t0, t1]: false when it gives an absent result.
    bool chartLine(double theta) {
        if (!placeAngle(theta)) return true;
        line_ = coefficients(theta_);
        double t0 = c_.working.v.lo;
        double t1 = c_.working.v.hi;
        if (!narrow(line_.X, line_.Z, c_.otherRect.u, t0, t1) || !narrow(line_.Y0, line_.Y, c_.otherRect.v, t0, t1)) {
            return true;
        }
        if (!(t1 - t0 > (std::fabs(t0) + 1 + std::fabs(t1)) * 1e-9)) return true;
        alternateIsU_ = std::fabs(line_.Z) >= std::fabs(line_.Y);
        if (twoAttempts(t0, t1)) return true;
        if (c_.ruledIsCone) return false;
        for (double sigma : {1e-9, 1e-8, 1e-7, 1e-6}) {
            eraseLine();
            if (!(t1 - sigma > t0 + sigma)) return false;
            if (twoAttempts(t0 + sigma, t1 - sigma)) return true;
        }
        return false;
    }

private:
    bool placeAngle(double theta) {
        theta_ = theta + twoPi * std::floor((c_.working.u.hi - theta) / twoPi);
        return theta_ >= c_.working.u.lo;
    }

    Line coefficients(double theta) const {
        const Vector3 r = std::cos(theta) * c_.ruled.x + std::sin(theta) * c_.ruled.y;
        const Vector3 g = c_.cosine * c_.ruled.axis + c_.sine * r;
        const Vector3 P0 = c_.ruled.origin + c_.radius * r;
        Line l{theta, 0, 0, 0, 0};
        if (c_.otherIsCylinder) {
            const Vector3 d = P0 - other_.origin;
            l.X = placedBelow(std::atan2(dot(d, other_.y), dot(d, other_.x)), c_.otherRect.u.hi);
            l.Z = 0;
            l.Y0 = dot(d, other_.axis);
            l.Y = dot(other_.axis, c_.ruled.axis);
        } else {
            const Vector3 d = P0 - other_.origin;
            l.X = dot(d, other_.x);
            l.Z = dot(g, other_.x);
            l.Y0 = dot(d, other_.y);
            l.Y = dot(g, other_.y);
        }
        return l;
    }

    static double placedBelow(double angle, double high) { return angle + twoPi * std::floor((high - angle) / twoPi); }

    // Narrows [t0, t1] to keep offset + rate·t inside the interval.
    static bool narrow(double offset, double rate, const PatchInterval& range, double& t0, double& t1) {
        if (std::fabs(rate) < 1e-12) return within(offset, range);
        const double a = (range.lo - offset) / rate;
        const double b = (range.hi - offset) / rate;
        t0 = std::max(t0, std::min(a, b));
        t1 = std::min(t1, std::max(a, b));
        return true;
    }

    bool twoAttempts(double t0, double t1) {
        if (maker(t0, t1)) return true;
        const double mid = std::midpoint(t0, t1);
        const double q = (t1 - t0) / 16;
        return maker(t0, mid + q) && maker(mid - q, t1);
    }

    void eraseLine() {
        const int axis = c_.ruledIsFirst ? 0 : 2;
        std::erase_if(charts, [&](const SurfaceIntersectionChart& c) { return contains(c.box[axis], theta_); });
    }

    PatchInterval otherBox(double offset, double rate, double t0, double t1, const PatchInterval& range, double e,
                           bool angular) const {
        double lo = std::max(std::min(offset + rate * t0, offset + rate * t1), range.lo);
        double hi = std::min(std::max(offset + rate * t0, offset + rate * t1), range.hi);
        const double s = (angular && rate == 0.0) ? e : e * c_.rMax;
        const double G = (hi - lo) / 8 + s + (std::max(std::fabs(lo), std::fabs(hi)) + 1) * 1e-7;
        return {std::max(range.lo, lo - G), std::min(range.hi, hi + G)};
    }

    bool take(const PatchRectangle& ruledBox, const PatchRectangle& otherBox, std::uint32_t axis) {
        SurfaceIntersectionChart chart = c_.ruledIsFirst ? certifyGraphChart(c_.s1, ruledBox, c_.s2, otherBox, axis)
                                                         : certifyGraphChart(c_.s1, otherBox, c_.s2, ruledBox, axis);
        if (!chart.certified || chart.excluded) return false;
        charts.push_back(std::move(chart));
        return true;
    }

    bool maker(double t0, double t1) {
        for (double m : {16384.0, 4096.0, 1024.0, 256.0, 64.0, 8.0, 1.0}) {
            const double e = m * 1e-5;
            const double half = e + (std::fabs(theta_) + 1) * 1e-7;
            PatchInterval uBox{theta_ - half, theta_ + half};
            const bool acrossSeam =
                c_.revision >= kRevisionAcrossSeamLineBoxes && !c_.ruledIsCone && c_.storedFullTurn &&
                (std::fabs(theta_ - c_.fullTurnDomainLow) <= 1e-9 || std::fabs(theta_ - c_.fullTurnDomainHigh) <= 1e-9);
            if (!acrossSeam) uBox = clipped(uBox.lo, uBox.hi, c_.working.u);
            const PatchInterval ou = otherBox(line_.X, line_.Z, t0, t1, c_.otherRect.u, e, c_.otherIsCylinder);
            const PatchInterval ov = otherBox(line_.Y0, line_.Y, t0, t1, c_.otherRect.v, e, false);
            if (take({uBox, {t0, t1}}, {ou, ov}, c_.ruledIsFirst ? 1 : 3)) return true;
            // A graph over the other surface's coordinate that moves fastest.
            const double offset = alternateIsU_ ? line_.X : line_.Y0;
            const double rate = alternateIsU_ ? line_.Z : line_.Y;
            const PatchInterval& range = alternateIsU_ ? c_.otherRect.u : c_.otherRect.v;
            const PatchInterval exact = clipped(std::min(offset + rate * t0, offset + rate * t1),
                                                std::max(offset + rate * t0, offset + rate * t1), range);
            const double k = (t1 - t0) / 8 + (std::max(std::fabs(t0), std::fabs(t1)) + 1) * 1e-7;
            const PatchInterval vBox = clipped(t0 - k, t1 + k, c_.working.v);
            const PatchRectangle alternate = alternateIsU_ ? PatchRectangle{exact, ov} : PatchRectangle{ou, exact};
            const std::uint32_t axis = (alternateIsU_ ? 0u : 1u) + (c_.ruledIsFirst ? 2u : 0u);
            if (take({uBox, vBox}, alternate, axis)) return true;
        }
        return false;
    }

    const LineCase& c_;
    const Frame& other_;
    double theta_ = 0;
    Line line_{};
    bool alternateIsU_ = true;
};

OptionalCharts straightLineCharts(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                                  const PatchRectangle& r2) {
    const std::uint32_t revision = storedGeometryRevision();
    const auto isRuled = [&](const AnalyticSurface& s, const AnalyticSurface& other) {
        return s.kind() == SurfaceKind::cylindrical ||
               (revision >= kRevisionConeStraightLines && s.kind() == SurfaceKind::conical &&
                other.kind() == SurfaceKind::planar);
    };
    bool ruledIsFirst = false;
    if (isRuled(s1, s2)) {
        ruledIsFirst = true;
    } else if (s2.kind() == SurfaceKind::cylindrical ||
               (revision >= kRevisionConeStraightLines && s2.kind() == SurfaceKind::conical)) {
        ruledIsFirst = false;
    } else {
        return std::nullopt;
    }
    const AnalyticSurface& ruled = ruledIsFirst ? s1 : s2;
    const AnalyticSurface& other = ruledIsFirst ? s2 : s1;
    const bool cone = ruled.kind() == SurfaceKind::conical;
    const bool otherIsCylinder = other.kind() == SurfaceKind::cylindrical;
    if (!(other.kind() == SurfaceKind::planar || (otherIsCylinder && !cone))) return std::nullopt;

    const PatchRectangle& ruledRect = ruledIsFirst ? r1 : r2;
    const auto placementOf = [](const AnalyticSurface& s) -> const AxisPlacement3& {
        return std::visit(
            [](const auto& kind) -> const AxisPlacement3& {
                if constexpr (requires { kind.placement().axis(); }) {
                    return kind.placement();
                } else {
                    throw std::logic_error("surface without a placement");
                }
            },
            s.value());
    };
    SurfaceParameterDomain domain;
    double radius = 0, sine = 0, cosine = 1;
    if (cone) {
        const auto& k = std::get<ConicalSurface>(ruled.value());
        radius = k.referenceRadius();
        sine = std::sin(k.semiAngle());
        cosine = std::cos(k.semiAngle());
        domain = k.domain();
    } else {
        const auto& y = std::get<CylindricalSurface>(ruled.value());
        radius = y.radius();
        domain = y.domain();
    }
    const PatchRectangle working{intersectionOf(ruledRect.u, domain.u), intersectionOf(ruledRect.v, domain.v)};
    const double rMax =
        std::max({radius, std::fabs(working.v.lo * sine + radius), std::fabs(working.v.hi * sine + radius)});
    const LineCase c{s1,
                     s2,
                     ruledIsFirst,
                     cone,
                     otherIsCylinder,
                     frameOf(placementOf(ruled)),
                     radius,
                     sine,
                     cosine,
                     working,
                     ruledIsFirst ? r2 : r1,
                     rMax,
                     domain.u.lower,
                     domain.u.upper,
                     domain.u.width() >= twoPi - 1e-12,
                     revision};
    const Frame otherFrame = frameOf(placementOf(other));
    const Frame& a = c.ruled;

    std::vector<double> angles;
    if (!otherIsCylinder) {
        const Vector3& n = otherFrame.axis;
        if (std::fabs(dot(n, a.axis)) > 1e-12) return std::nullopt;
        const double phi = std::atan2(dot(n, a.y), dot(n, a.x));
        if (!cone) {
            const double cc = -dot(n, a.origin - otherFrame.origin) / (std::hypot(dot(n, a.x), dot(n, a.y)) * c.radius);
            if (std::fabs(cc) > 1.000000001) return std::vector<SurfaceIntersectionChart>{};
            if (std::fabs(cc) > 0.999999) return std::nullopt;
            const double delta = std::acos(cc);
            angles = {phi + delta, phi - delta};
        } else {
            if (std::fabs(dot(n, a.origin - otherFrame.origin)) > (c.rMax + 1) * 1e-9) return std::nullopt;
            if (std::fabs(c.sine) > 1e-12) {
                const double apex = -c.radius / c.sine;
                const double tau = (c.working.v.hi - c.working.v.lo + 1) * 1e-6;
                if (apex >= c.working.v.lo - tau && apex <= c.working.v.hi + tau) return std::nullopt;
            }
            angles = {phi + std::numbers::pi / 2, phi - std::numbers::pi / 2};
            for (double angle : angles) {
                for (double end : {c.working.u.lo, c.working.u.hi}) {
                    if (std::fabs(std::remainder(angle - end, twoPi)) <= 1e-9) return std::nullopt;
                }
            }
        }
    } else {
        const auto& second = std::get<CylindricalSurface>(other.value());
        if (cross(a.axis, otherFrame.axis).length() > 1e-12) return std::nullopt;
        const Vector3 offset = otherFrame.origin - a.origin;
        const Vector3 across = offset - dot(offset, a.axis) * a.axis;
        const double D = across.length();
        const double R1 = c.radius;
        const double R2 = second.radius();
        if (D > (R1 + R2) * 1.000000001 || D < std::fabs(R1 - R2) * 0.999999999 - 1e-12) {
            return std::vector<SurfaceIntersectionChart>{};
        }
        if (D > (R1 + R2) * 0.999999 || D < std::fabs(R1 - R2) * 1.000001 + 1e-9) return std::nullopt;
        const double phi = std::atan2(dot(across, a.y), dot(across, a.x));
        const double delta = std::acos(std::clamp((D * D + R1 * R1 - R2 * R2) / (2 * R1 * D), -1.0, 1.0));
        angles = {phi + delta, phi - delta};
    }

    LineCharts lines(c, otherFrame);
    for (double angle : angles) {
        if (!lines.chartLine(angle)) return std::nullopt;
    }
    return std::move(lines.charts);
}

}  // namespace

OptionalCharts closedFormMeetingCharts(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                                       const PatchRectangle& r2, bool& seamConflict) {
    if (OptionalCharts circles = circleMeetingCharts(s1, r1, s2, r2)) return circles;
    if (OptionalCharts coaxial = coaxialMeetingCharts(s1, r1, s2, r2, seamConflict)) return coaxial;
    if (seamConflict) return std::nullopt;
    return straightLineCharts(s1, r1, s2, r2);
}

}  // namespace morvi::geometry
