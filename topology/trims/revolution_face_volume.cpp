#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <limits>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/trims/face_volume_quadrature.h"
#include "topology/trims/face_volume_terms.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr double revolutionTwoPi = 2.0 * std::numbers::pi;

double finiteOrThrow(double value) {
    if (!std::isfinite(value)) geometry::detail::throwNonFiniteCoordinates();
    return value;
}

// (ρ, z) of the profile and their derivatives at one profile position.
struct ProfilePoint {
    double rho = 0.0;
    double z = 0.0;
    double rhoRate = 0.0;
    double zRate = 0.0;
};

// The surface in the axis frame: ρ(t), z(t) by profile form (0 straight,
// 1 circular, 2 tabulated), and the reference offsets a, b, c0.
struct RevolutionFrame {
    Point3 origin{0.0, 0.0, 0.0};
    Vector3 xAxis{1.0, 0.0, 0.0};
    Vector3 yAxis{0.0, 1.0, 0.0};
    Vector3 zAxis{0.0, 0.0, 1.0};
    int form = -1;
    double radius = 0.0;  // R of cylinder and cone, R0 of the torus (0 for the sphere)
    double slope = 0.0;   // tan α of the cone
    double tube = 0.0;    // r of sphere and torus
    double profileLower = 0.0;
    double profileUpper = 0.0;
    double halfProfileWidth = 0.0;
    const geometry::RevolutionSurface* revolution = nullptr;
    const geometry::SphericalSurface* sphere = nullptr;
    double a = 0.0;
    double b = 0.0;
    double c0 = 0.0;
    std::vector<std::pair<double, double>> table;  // form 2: (A, B) at the table's nodes

    [[nodiscard]] ProfilePoint profileAt(double t) const {
        switch (form) {
            case 0:
                return {radius + slope * t, t, slope, 1.0};
            case 1:
                return {radius + tube * std::cos(t), tube * std::sin(t), -tube * std::sin(t), tube * std::cos(t)};
            case 2: {
                const geometry::ParameterCurveEvaluation e = revolution->profile().evaluate(t);
                return {std::max(e.point.u, 0.0), e.point.v, e.derivative.u, e.derivative.v};
            }
            default:
                return {};
        }
    }

    // Gauss integrals of (ρ z′, ρ² z′ − (c0 + z) ρ ρ′) over [t0, t1].
    [[nodiscard]] std::pair<double, double> gaussIntegrals(double t0, double t1) const {
        double sa = 0.0;
        double sb = 0.0;
        for (std::size_t i = 0; i < volumeGaussNodes.size(); ++i) {
            const ProfilePoint p = profileAt(std::lerp(t0, t1, volumeGaussNodes[i]));
            sa += volumeGaussWeights[i] * p.rho * p.zRate;
            sb += volumeGaussWeights[i] * (p.rho * p.rho * p.zRate - (c0 + p.z) * p.rho * p.rhoRate);
        }
        return {sa * (t1 - t0), sb * (t1 - t0)};
    }

    // A(t) = ∫ ρ z′ dt and B(t) = ∫ (ρ² z′ − (c0 + z) ρ ρ′) dt.
    [[nodiscard]] std::pair<double, double> integralsAt(double t) const {
        if (form == 0) {
            const double k = slope;
            const double R = radius;
            const double A = R * t + k * t * t / 2;
            const double B = R * R * t + k * R * t * t + k * k * t * t * t / 3 -
                             k * ((c0 * k + R) * t * t / 2 + c0 * R * t + k * t * t * t / 3);
            return {A, B};
        }
        if (form == 1) {
            const double r = tube;
            const double R0 = radius;
            const double s = std::sin(t);
            const double c = std::cos(t);
            const double s2 = std::sin(2 * t);
            const double A = r * r * (t / 2 + s2 / 4) + R0 * r * s;
            const double B = r * (c0 * r * s * s / 2 - R0 * c0 * c + R0 * r * (t / 2 - s2 / 4) + r * r * s * s * s / 3) +
                             2 * R0 * r * r * (s2 / 4 + t / 2) + R0 * R0 * r * s + r * r * r * (s - s * s * s / 3);
            return {A, B};
        }
        if (form == 2) {
            const double span = profileUpper - profileLower;
            const double f = std::clamp((t - profileLower) / span, 0.0, 1.0);
            const std::size_t j = std::min<std::size_t>(static_cast<std::size_t>(std::floor(f * 128)), 127);
            const double tj = std::lerp(profileLower, profileUpper, static_cast<double>(j) / 128);
            const auto [ga, gb] = gaussIntegrals(tj, t);
            return {table[j].first + ga, table[j].second + gb};
        }
        return {0.0, 0.0};
    }

    [[nodiscard]] double profilePositionOf(const Point3& p, double x, double y, double h) const {
        if (form == 0) return h;
        if (form == 1) return std::atan2(h, std::hypot(x, y) - radius);
        return revolution->profileParameterOf(p);
    }
};

std::optional<RevolutionFrame> revolutionFrameOf(const geometry::AnalyticSurface& surface) {
    RevolutionFrame frame;
    const geometry::AxisPlacement3* placement = nullptr;
    const bool known = std::visit(
        [&](const auto& s) {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::CylindricalSurface>) {
                placement = &s.placement();
                frame.form = 0;
                frame.radius = s.radius();
                return true;
            } else if constexpr (std::is_same_v<S, geometry::ConicalSurface>) {
                placement = &s.placement();
                frame.form = 0;
                frame.radius = s.referenceRadius();
                frame.slope = std::tan(s.semiAngle());
                return std::isfinite(frame.slope);
            } else if constexpr (std::is_same_v<S, geometry::SphericalSurface>) {
                placement = &s.placement();
                frame.form = 1;
                frame.tube = s.radius();
                frame.sphere = &s;
                return true;
            } else if constexpr (std::is_same_v<S, geometry::ToroidalSurface>) {
                placement = &s.placement();
                frame.form = 1;
                frame.radius = s.majorRadius();
                frame.tube = s.minorRadius();
                // Horn and spindle tori meet their own axis.
                return s.minorRadius() < s.majorRadius();
            } else if constexpr (std::is_same_v<S, geometry::RevolutionSurface>) {
                placement = &s.placement();
                frame.form = 2;
                frame.revolution = &s;
                const geometry::ParameterDomain domain = s.profile().domain();
                frame.profileLower = domain.lower;
                frame.profileUpper = domain.upper;
                const double width = domain.upper - domain.lower;
                frame.halfProfileWidth = width / 2;
                return width > 0.0 && std::isfinite(width);
            } else {
                return false;
            }
        },
        surface.value());
    if (!known) return std::nullopt;
    frame.origin = placement->origin();
    frame.xAxis = placement->xDirection();
    frame.yAxis = placement->yDirection();
    frame.zAxis = placement->axis();
    return frame;
}

// One boundary sample in the axis frame.
struct AxisSample {
    double theta = 0.0;
    double t = 0.0;
    double offsetA = 0.0;
    double offsetB = 0.0;
    bool onAxis = false;
};

using AxisLoops = std::vector<std::vector<AxisSample>>;

bool circleAboutOrAlongAxis(const geometry::CircularCurve& circle, const RevolutionFrame& frame) {
    const Vector3 toCentre = circle.placement().origin() - frame.origin;
    const Vector3 axis = circle.placement().axis();
    const double tol = finiteOrThrow((toCentre.length() + 1 + circle.radius()) * 1e-9);
    if (cross(axis, frame.zAxis).length() <= 1e-9 && cross(frame.zAxis, toCentre).length() <= tol) return true;
    return std::abs(dot(frame.zAxis, axis)) <= 1e-9 && std::abs(dot(axis, toCentre)) <= tol;
}

// The curve piece a boundary segment is integrated along, or none when the
// segment lies on a circle about the axis (t constant) or a meridian circle
// (θ constant), which the averaged rule integrates exactly.
std::optional<CurvePiece> exactBoundaryPiece(const std::vector<std::vector<CurvePiece>>* pieces, std::size_t j,
                                             std::size_t k, const RevolutionFrame& frame) {
    if (pieces == nullptr || j >= pieces->size() || k >= (*pieces)[j].size()) return std::nullopt;
    const CurvePiece& piece = (*pieces)[j][k];
    if (piece.curve == nullptr) return std::nullopt;
    const geometry::CircularCurve* circle = std::get_if<geometry::CircularCurve>(&piece.curve->value());
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&piece.curve->value()))
        circle = std::get_if<geometry::CircularCurve>(&trimmed->basis());
    if (circle != nullptr && circleAboutOrAlongAxis(*circle, frame)) return std::nullopt;
    return piece;
}

struct CurveNode {
    Point3 point{0.0, 0.0, 0.0};
    Vector3 derivative{0.0, 0.0, 0.0};
    double x = 0.0;
    double y = 0.0;
    double h = 0.0;
    double weight = 0.0;  // the Gauss weight times the part length
};

// Visits the 20 Gauss nodes along the piece (more on a spline curve, whose
// knots also cut it), in the direction of travel.
template <class Visit>
void forEachPieceNode(const CurvePiece& piece, const RevolutionFrame& frame, Visit visit) {
    const std::vector<double> breaks = curveQuadratureBreaks(*piece.curve, piece.start, piece.end, 4);
    for (std::size_t i = 0; i + 1 < breaks.size(); ++i) {
        const double lo = breaks[i];
        const double hi = breaks[i + 1];
        for (std::size_t g = 0; g < volumeGaussNodes.size(); ++g) {
            const geometry::CurveEvaluation e = piece.curve->evaluate(std::lerp(lo, hi, volumeGaussNodes[g]));
            const Vector3 d = e.point - frame.origin;
            visit(CurveNode{e.point, e.derivative, dot(d, frame.xAxis), dot(d, frame.yAxis), dot(d, frame.zAxis),
                            volumeGaussWeights[g] * (hi - lo)});
        }
    }
}

double pieceTermAroundAxis(const CurvePiece& piece, const AxisSample& sample, const RevolutionFrame& frame,
                           std::pair<double, double> base) {
    double theta = sample.theta;
    double t = sample.t;
    double sum = 0.0;
    forEachPieceNode(piece, frame, [&](const CurveNode& n) {
        const double rr = n.x * n.x + n.y * n.y;
        if (!(rr > 0.0)) throw std::domain_error("curve meets the axis");
        theta += std::remainder(std::atan2(n.y, n.x) - theta, revolutionTwoPi);
        if (frame.form == 1)
            t += std::remainder(std::atan2(n.h, std::hypot(n.x, n.y) - frame.radius) - t, revolutionTwoPi);
        else
            t = frame.profilePositionOf(n.point, n.x, n.y, n.h);
        const double thetaRate = (n.x * dot(n.derivative, frame.yAxis) - n.y * dot(n.derivative, frame.xAxis)) / rr;
        const auto [A, B] = frame.integralsAt(t);
        sum += n.weight *
               ((frame.b * std::sin(theta) + frame.a * std::cos(theta)) * (A - base.first) + (B - base.second)) *
               thetaRate;
    });
    return sum;
}

double pieceTermAroundTube(const CurvePiece& piece, const AxisSample& sample, const RevolutionFrame& frame) {
    double theta = sample.theta;
    double t = sample.t;
    const double R0 = frame.radius;
    const double r = frame.tube;
    double sum = 0.0;
    forEachPieceNode(piece, frame, [&](const CurveNode& n) {
        const double rr = n.x * n.x + n.y * n.y;
        if (!(rr > 0.0)) throw std::domain_error("curve meets the axis");
        theta += std::remainder(std::atan2(n.y, n.x) - theta, revolutionTwoPi);
        const double rho = std::sqrt(rr);
        const double q = rho - R0;
        t += std::remainder(std::atan2(n.h, q) - t, revolutionTwoPi);
        const double radialRate = (n.x * dot(n.derivative, frame.xAxis) + n.y * dot(n.derivative, frame.yAxis)) / rho;
        const double tRate = (q * dot(n.derivative, frame.zAxis) - n.h * radialRate) / (q * q + n.h * n.h);
        const double profileRho = R0 + r * std::cos(t);
        const double z = r * std::sin(t);
        const double zRate = r * std::cos(t);
        const double rhoRate = -r * std::sin(t);
        sum += n.weight *
               ((frame.a * std::sin(theta) - frame.b * std::cos(theta)) * profileRho * zRate +
                theta * (profileRho * profileRho * zRate - (frame.c0 + z) * profileRho * rhoRate)) *
               tRate;
    });
    return sum;
}

// Rewrites one periodic coordinate (θ when `theta`, else t) of every sample
// into one period cut at a gap no segment crosses, choosing the cut whose
// loops are oriented as `sign` says. False when there is none.
bool cutPeriodicCoordinate(AxisLoops& loops, bool theta, double sign) {
    auto which = [theta](AxisSample& s) -> double& { return theta ? s.theta : s.t; };
    auto other = [theta](const AxisSample& s) { return theta ? s.t : s.theta; };
    std::vector<double> values;
    for (auto& loop : loops)
        for (AxisSample& s : loop) {
            const double v = which(s);
            values.push_back(v - std::floor(v / revolutionTwoPi) * revolutionTwoPi);
        }
    if (values.empty()) return false;
    std::sort(values.begin(), values.end());
    std::vector<std::pair<double, double>> candidates;  // (gap length, midpoint)
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double lo = values[i];
        const double hi = i + 1 < values.size() ? values[i + 1] : values.front() + revolutionTwoPi;
        if (hi - lo > 1e-6) candidates.emplace_back(hi - lo, (lo + hi) / 2);
    }
    std::sort(candidates.begin(), candidates.end(), [](const auto& l, const auto& r) {
        return l.first != r.first ? l.first > r.first : l.second > r.second;
    });
    const double sw = theta ? 1.0 : -1.0;
    for (const auto& [gap, m] : candidates) {
        (void)gap;
        AxisLoops rewritten = loops;
        for (auto& loop : rewritten)
            for (AxisSample& s : loop) which(s) = std::fmod(which(s) - m + 8 * std::numbers::pi, revolutionTwoPi) + m;
        bool crosses = false;
        double area = 0.0;
        for (auto& loop : rewritten) {
            for (std::size_t k = 0; k < loop.size() && !crosses; ++k) {
                AxisSample& p = loop[k];
                AxisSample& q = loop[(k + 1) % loop.size()];
                const double delta = which(q) - which(p);
                if (std::abs(delta - std::remainder(delta, revolutionTwoPi)) > 1e-9) crosses = true;
                area += sw * (which(p) + which(q)) / 2 * std::remainder(other(q) - other(p), revolutionTwoPi);
            }
        }
        if (crosses || !(area * sign > 0.0)) continue;
        loops = std::move(rewritten);
        return true;
    }
    return false;
}

// Unwraps both angles along each loop, so that a face whose loops close in
// the angles' covering plane (a whole torus bounded by its seam circles) is
// bounded there as it is on the surface. False when a loop does not close.
bool unwrapClosedLoops(AxisLoops& loops) {
    for (auto& loop : loops) {
        for (std::size_t k = 1; k < loop.size(); ++k) {
            loop[k].theta = loop[k - 1].theta + std::remainder(loop[k].theta - loop[k - 1].theta, revolutionTwoPi);
            loop[k].t = loop[k - 1].t + std::remainder(loop[k].t - loop[k - 1].t, revolutionTwoPi);
        }
        if (loop.empty()) continue;
        const AxisSample& first = loop.front();
        const AxisSample& last = loop.back();
        const double closeTheta = last.theta + std::remainder(first.theta - last.theta, revolutionTwoPi) - first.theta;
        const double closeT = last.t + std::remainder(first.t - last.t, revolutionTwoPi) - first.t;
        if (std::abs(closeTheta) > 1e-9 || std::abs(closeT) > 1e-9) return false;
    }
    return true;
}

double axisDelta(const AxisSample& p, const AxisSample& q) {
    if (p.onAxis || q.onAxis) return 0.0;
    return std::remainder(q.theta - p.theta, revolutionTwoPi);
}

// The averaged rule across one segment: exact in θ, the profile terms taken
// as the mean of the two ends.
double averagedSegmentTerm(const RevolutionFrame& frame, double theta, double delta, double meanA, double meanB) {
    return (frame.a * (std::sin(theta + delta) - std::sin(theta)) - frame.b * (std::cos(theta + delta) - std::cos(theta))) *
               meanA +
           meanB * delta;
}

FaceVolumeTerm tubeMethodVolume(const RevolutionFrame& frame, const AxisLoops& loops,
                                const std::vector<std::vector<CurvePiece>>* pieces) {
    double total = 0.0;
    for (std::size_t j = 0; j < loops.size(); ++j) {
        const auto& loop = loops[j];
        for (std::size_t k = 0; k < loop.size(); ++k) {
            const AxisSample& p = loop[k];
            const AxisSample& q = loop[(k + 1) % loop.size()];
            if (const std::optional<CurvePiece> piece = exactBoundaryPiece(pieces, j, k, frame)) {
                total += pieceTermAroundTube(*piece, p, frame);
                continue;
            }
            const double dt = std::remainder(q.t - p.t, revolutionTwoPi);
            const double thetaMid = (p.theta + q.theta) / 2;
            const auto [A0, B0] = frame.integralsAt(p.t);
            const auto [A1, B1] = frame.integralsAt(p.t + dt);
            total += (frame.a * std::sin(thetaMid) - frame.b * std::cos(thetaMid)) * (A1 - A0) + thetaMid * (B1 - B0);
        }
    }
    return {total / 3, true};
}

// The profile position where a face that covers the axis without a sample
// on it crosses the axis, or none.
std::optional<double> coveredAxisPosition(const geometry::AnalyticSurface& surface, const RevolutionFrame& frame,
                                          bool sameSense, long turns) {
    switch (surface.kind()) {
        case geometry::SurfaceKind::conical:
            return -frame.radius / frame.slope;
        case geometry::SurfaceKind::spherical: {
            const Point3 pole = frame.origin + frame.zAxis * frame.tube;
            const bool outwardAtPole = dot(frame.zAxis, Vector3(frame.sphere->normalAt(pole))) > 0.0;
            return (sameSense != outwardAtPole) != (turns > 0) ? std::numbers::pi / 2 : -std::numbers::pi / 2;
        }
        case geometry::SurfaceKind::revolution: {
            auto onAxisAt = [&](double t) {
                const ProfilePoint p = frame.profileAt(t);
                return std::abs(p.rho) <= (std::abs(p.z) + 1) * 1e-9;
            };
            const bool lower = onAxisAt(frame.profileLower);
            const bool upper = onAxisAt(frame.profileUpper);
            if (lower == upper) return std::nullopt;
            return lower ? frame.profileLower : frame.profileUpper;
        }
        default:
            return std::nullopt;
    }
}

// A face through the axis at two profile positions has a boundary run along
// the axis at the second, where F does not vanish: its term.
std::optional<double> poleCorrection(const geometry::AnalyticSurface& surface, const RevolutionFrame& frame,
                                     const AxisLoops& loops, bool sameSense, double tStar) {
    const AxisSample* offAxis = nullptr;
    for (const auto& loop : loops) {
        for (const AxisSample& s : loop)
            if (!s.onAxis) {
                offAxis = &s;
                break;
            }
        if (offAxis != nullptr) break;
    }
    if (offAxis == nullptr || frame.form == 0) return std::nullopt;
    const ProfilePoint profile = frame.profileAt(offAxis->t);
    const Vector3 e = frame.xAxis * std::cos(offAxis->theta) + frame.yAxis * std::sin(offAxis->theta);
    const Vector3 meridianNormal = e * profile.zRate - frame.zAxis * profile.rhoRate;
    const Point3 q = frame.origin + e * profile.rho + frame.zAxis * profile.z;
    Vector3 normal(0.0, 0.0, 0.0);
    if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface.value()))
        normal = sphere->normalAt(q);
    else if (const auto* revolution = std::get_if<geometry::RevolutionSurface>(&surface.value()))
        normal = revolution->normalAt(q);
    else
        return std::nullopt;
    const double g = dot(meridianNormal, normal);
    double total = 0.0;
    for (const auto& loop : loops) {
        const std::size_t m = loop.size();
        for (std::size_t i = 0; i < m; ++i) {
            const AxisSample& s = loop[i];
            if (!s.onAxis || std::abs(tStar - s.t) <= (std::abs(s.t) + 1) * 1e-9) continue;
            const AxisSample& before = loop[(i + m - 1) % m];
            if (before.onAxis) continue;
            if (m < 2) return std::nullopt;
            const AxisSample* after = nullptr;
            for (std::size_t step = 1; step < m && after == nullptr; ++step)
                if (!loop[(i + step) % m].onAxis) after = &loop[(i + step) % m];
            if (after == nullptr) return std::nullopt;
            const double sigma = (tStar > s.t) == ((g <= 0.0) != sameSense) ? 1.0 : -1.0;
            double delta = sigma * (after->theta - before.theta);
            delta -= std::floor(delta / revolutionTwoPi) * revolutionTwoPi;
            if (delta <= 1e-9) delta += revolutionTwoPi;
            delta *= sigma;
            total -= averagedSegmentTerm(frame, before.theta, delta, s.offsetA, s.offsetB);
        }
    }
    return total;
}

}  // namespace

FaceVolumeTerm analyticFaceVolume(const geometry::AnalyticSurface& surface, bool sameSense,
                                  const std::vector<std::vector<Point3>>& loops, const Point3& ref, bool curveAware,
                                  const std::vector<std::vector<CurvePiece>>* pieces) {
    std::optional<RevolutionFrame> found = revolutionFrameOf(surface);
    if (!found) return {};
    RevolutionFrame& frame = *found;
    const Vector3 offset = frame.origin - ref;
    if (!std::isfinite(offset.x()) || !std::isfinite(offset.y()) || !std::isfinite(offset.z()))
        geometry::detail::throwNonFiniteCoordinates();
    frame.a = dot(offset, frame.xAxis);
    frame.b = dot(offset, frame.yAxis);
    frame.c0 = dot(offset, frame.zAxis);
    if (frame.form == 2) {
        frame.table.assign(129, {0.0, 0.0});
        for (std::size_t j = 0; j < 128; ++j) {
            const double t0 = std::lerp(frame.profileLower, frame.profileUpper, static_cast<double>(j) / 128);
            const double t1 = std::lerp(frame.profileLower, frame.profileUpper, static_cast<double>(j + 1) / 128);
            const auto [ga, gb] = frame.gaussIntegrals(t0, t1);
            frame.table[j + 1] = {frame.table[j].first + ga, frame.table[j].second + gb};
        }
    }

    AxisLoops samples;
    for (const auto& loop : loops) {
        std::vector<AxisSample>& lifted = samples.emplace_back();
        for (const Point3& p : loop) {
            const Vector3 d = p - frame.origin;
            if (!std::isfinite(d.x()) || !std::isfinite(d.y()) || !std::isfinite(d.z()))
                geometry::detail::throwNonFiniteCoordinates();
            const double x = dot(d, frame.xAxis);
            const double y = dot(d, frame.yAxis);
            const double h = dot(d, frame.zAxis);
            const double rho = std::hypot(x, y);
            AxisSample s;
            s.theta = std::atan2(y, x);
            s.t = frame.form == 1 && frame.sphere != nullptr ? std::atan2(h, rho) : frame.profilePositionOf(p, x, y, h);
            s.onAxis = rho <= (std::abs(h) + 1) * 1e-9;
            lifted.push_back(s);
        }
    }

    try {
        if (surface.kind() == geometry::SurfaceKind::toroidal) {
            const double sign = sameSense ? 1.0 : -1.0;
            if (!cutPeriodicCoordinate(samples, false, sign)) {
                if (cutPeriodicCoordinate(samples, true, sign)) return tubeMethodVolume(frame, samples, pieces);
                if (!unwrapClosedLoops(samples)) return {};
            }
        }

        const double maxJump = frame.form == 0   ? std::numeric_limits<double>::infinity()
                               : frame.form == 1 ? std::numbers::pi / 2
                                                 : frame.halfProfileWidth;
        std::optional<double> tStar;
        bool polesDiffer = false;
        double turning = 0.0;
        for (const auto& loop : samples) {
            for (std::size_t k = 0; k < loop.size(); ++k) {
                const AxisSample& p = loop[k];
                const AxisSample& q = loop[(k + 1) % loop.size()];
                if (std::abs(q.t - p.t) > maxJump) return {};
                if (p.onAxis) {
                    if (!tStar || std::abs(*tStar - p.t) <= (std::abs(p.t) + 1) * 1e-9) {
                        tStar = p.t;
                    } else if (curveAware) {
                        polesDiffer = true;
                    } else {
                        return {};
                    }
                }
                turning += axisDelta(p, q);
            }
        }
        std::pair<double, double> base{0.0, 0.0};
        if (tStar) {
            base = frame.integralsAt(*tStar);
        } else {
            const long turns = std::lround(turning / revolutionTwoPi);
            if (std::abs(turns) >= 2) return {};
            if (turns != 0) {
                const std::optional<double> covered = coveredAxisPosition(surface, frame, sameSense, turns);
                if (!covered) return {};
                tStar = *covered;
                base = frame.integralsAt(*tStar);
            }
        }
        for (auto& loop : samples)
            for (AxisSample& s : loop) {
                const auto [A, B] = frame.integralsAt(s.t);
                s.offsetA = A - base.first;
                s.offsetB = B - base.second;
            }

        double total = 0.0;
        for (std::size_t j = 0; j < samples.size(); ++j) {
            const auto& loop = samples[j];
            for (std::size_t k = 0; k < loop.size(); ++k) {
                const AxisSample& p = loop[k];
                const AxisSample& q = loop[(k + 1) % loop.size()];
                if (!p.onAxis && !q.onAxis) {
                    if (const std::optional<CurvePiece> piece = exactBoundaryPiece(pieces, j, k, frame)) {
                        total -= pieceTermAroundAxis(*piece, p, frame, base);
                        continue;
                    }
                }
                total -= averagedSegmentTerm(frame, p.theta, axisDelta(p, q), (p.offsetA + q.offsetA) / 2,
                                             (p.offsetB + q.offsetB) / 2);
            }
        }
        if (polesDiffer) {
            const std::optional<double> correction = poleCorrection(surface, frame, samples, sameSense, *tStar);
            if (!correction) return {};
            total += *correction;
        }
        return {total / 3, true};
    } catch (const std::invalid_argument& error) {
        if (std::string_view(error.what()) == "Geometry coordinates must be finite") throw;
        return {};
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace morvi::topology
