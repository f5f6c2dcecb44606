#include "topology/trims/periodic_face_loops.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <variant>

#include "geometry/primitives/finite.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "geometry/surfaces/toroidal_surface.h"

namespace morvi::topology {
namespace {

using geometry::Point3;

constexpr double kSeamToleranceFraction = 1e-10;
constexpr double kPoleLatitudeTolerance = 1e-10;
constexpr double kCollapsedBoundaryTolerance = 1e-8;
constexpr int kAnalyticSeamPositions = 32;
constexpr int kSeamRunSamples = 15;
constexpr int kPoleLineSamples = 17;

struct LiftedCoordinates {
    double c = 0.0;
    double d = 0.0;
};

double clampedInto(double value, const geometry::ParameterDomain& domain) {
    return std::clamp(value, domain.lower, domain.upper);
}

FaceLoopSample loopSample(double c, double d, const Point3& point) {
    if (!geometry::isFinite(c) || !geometry::isFinite(d)) {
        throw std::invalid_argument("Parameter-space point must be finite");
    }
    return {{c, d}, point};
}

// d of a point on the kinds whose added samples clamp d into its domain.
double axialCoordinate(const geometry::CylindricalSurface& surface, const Point3& p) {
    return geometry::heightAlongSurfaceAxis(surface.placement(), p);
}
double axialCoordinate(const geometry::ConicalSurface& surface, const Point3& p) { return surface.axialParameterOf(p); }
double axialCoordinate(const geometry::SphericalSurface& surface, const Point3& p) { return surface.latitudeOf(p); }

// Per kind: the period, where seams may go, how a point lifts to
// (periodic c, other d) and the surface point of an added sample. The
// cylinder, the cone and the sphere differ only in their d.
template <class Surface>
struct AxialLifting {
    const Surface& surface;
    static constexpr bool analytic = true;
    static constexpr bool tubeUnwraps = false;
    double period() const { return geometry::twoPi; }
    double seamLower() const { return surface.domain().u.lower; }
    LiftedCoordinates lift(const Point3& p) const {
        return {geometry::angleAboutSurfaceAxis(surface.placement(), p), axialCoordinate(surface, p)};
    }
    Point3 pointAt(double c, double d) const {
        return surface.evaluatePeriodic(c, clampedInto(d, surface.domain().v)).point;
    }
};

using CylinderLifting = AxialLifting<geometry::CylindricalSurface>;
using ConeLifting = AxialLifting<geometry::ConicalSurface>;
using SphereLifting = AxialLifting<geometry::SphericalSurface>;

struct TorusLifting {
    const geometry::ToroidalSurface& surface;
    static constexpr bool analytic = true;
    // The tube angle is periodic too: it is unwrapped like the main angle
    // and a loop that winds round the tube has no polygon here.
    static constexpr bool tubeUnwraps = true;
    double period() const { return geometry::twoPi; }
    double seamLower() const { return surface.domain().u.lower; }
    LiftedCoordinates lift(const Point3& p) const {
        const geometry::ParameterDomain& tube = surface.domain().v;
        const double middle = std::midpoint(tube.lower, tube.upper);
        return {geometry::angleAboutSurfaceAxis(surface.placement(), p),
                middle + std::remainder(surface.tubeAngleOf(p) - middle, geometry::twoPi)};
    }
    Point3 pointAt(double c, double d) const { return surface.evaluatePeriodic(c, d).point; }
};

// The net, knots and closure flags of either spline kind.
const geometry::BSplineSurface& splineBase(const geometry::BSplineSurface& surface) { return surface; }
const geometry::BSplineSurface& splineBase(const geometry::RationalBSplineSurface& surface) { return surface.base(); }

template <class Spline>
struct SplineLifting {
    const Spline& surface;
    static constexpr bool analytic = false;
    static constexpr bool tubeUnwraps = false;
    bool closedInV() const { return splineBase(surface).closedV(); }
    const geometry::ParameterDomain& closedDomain() const {
        return closedInV() ? surface.domain().v : surface.domain().u;
    }
    double period() const { return closedDomain().upper - closedDomain().lower; }
    double seamLower() const { return closedDomain().lower; }
    LiftedCoordinates lift(const Point3& p) const {
        const geometry::SurfaceProjection projection = surface.project(p);
        if (closedInV()) return {projection.v, projection.u};
        return {projection.u, projection.v};
    }
    Point3 pointAt(double c, double d) const {
        if (closedInV()) return surface.derivatives(d, c).point;
        return surface.derivatives(c, d).point;
    }
};

template <class Lifting>
void appendSeamRun(FaceLoopSamples& loop, const Lifting& lifting, double c, double d0, double d1) {
    for (int i = 1; i <= kSeamRunSamples; ++i) {
        const double d = std::lerp(d0, d1, i / 16.0);
        if (!geometry::isFinite(c) || !geometry::isFinite(d)) {
            throw std::invalid_argument("Parameter-space point must be finite");
        }
        loop.push_back(loopSample(c, d, lifting.pointAt(c, d)));
    }
}

struct LiftedLoop {
    FaceLoopSamples samples;
    long winding = 0;
};

template <class Lifting>
std::optional<std::vector<LiftedLoop>> liftLoops(const Lifting& lifting, const FaceBoundaryPolylines& loops) {
    const double period = lifting.period();
    std::vector<LiftedLoop> lifted;
    for (const auto& loop : loops) {
        if (loop.size() < 3) return std::nullopt;
        LiftedLoop result;
        for (const Point3& point : loop) {
            LiftedCoordinates coordinates = lifting.lift(point);
            if (!result.samples.empty()) {
                const geometry::ParameterPoint2& previous = result.samples.back().parameter;
                coordinates.c = previous.u + std::remainder(coordinates.c - previous.u, period);
                if constexpr (Lifting::tubeUnwraps) {
                    coordinates.d = previous.v + std::remainder(coordinates.d - previous.v, geometry::twoPi);
                }
            }
            result.samples.push_back(loopSample(coordinates.c, coordinates.d, point));
        }
        const geometry::ParameterPoint2& first = result.samples.front().parameter;
        const geometry::ParameterPoint2& last = result.samples.back().parameter;
        result.winding = std::lround((last.u + std::remainder(first.u - last.u, period) - first.u) / period);
        if constexpr (Lifting::tubeUnwraps) {
            const long tubeWinding =
                std::lround((last.v + std::remainder(first.v - last.v, geometry::twoPi) - first.v) / geometry::twoPi);
            if (tubeWinding != 0) return std::nullopt;
        }
        lifted.push_back(std::move(result));
    }
    return lifted;
}

// One seam position: every loop brought into [seam, seam + period); each
// winding loop crossing the seam line exactly once, in its own direction,
// and rotated to start on the seam line and end one period away.
template <class Lifting>
std::optional<std::vector<FaceLoopSamples>> trySeam(const Lifting& lifting, const std::vector<LiftedLoop>& lifted,
                                                    double seam) {
    const double period = lifting.period();
    const double tolerance = period * kSeamToleranceFraction;
    std::vector<FaceLoopSamples> result;
    for (const LiftedLoop& loop : lifted) {
        FaceLoopSamples moved = loop.samples;
        for (FaceLoopSample& sample : moved) {
            double r = std::fmod(sample.parameter.u - seam, period);
            if (r < 0.0) r += period;
            if (r < tolerance || period - r < tolerance) r = 0.0;
            sample.parameter.u = seam + r;
        }
        const std::size_t count = moved.size();
        std::optional<std::size_t> crossingAt;
        for (std::size_t i = 0; i < count; ++i) {
            const double step = moved[(i + 1) % count].parameter.u - moved[i].parameter.u;
            if (!(std::abs(step) > period / 2.0)) continue;
            if (loop.winding == 0 || crossingAt || static_cast<double>(loop.winding) * step >= 0.0) {
                return std::nullopt;
            }
            crossingAt = i;
        }
        if (loop.winding != 0) {
            if (!crossingAt) return std::nullopt;
            const FaceLoopSample a = moved[*crossingAt];
            const std::size_t bIndex = (*crossingAt + 1) % count;
            const FaceLoopSample b = moved[bIndex];
            const double c0 = loop.winding > 0 ? seam : seam + period;
            const double c1 = loop.winding > 0 ? seam + period : seam;
            const double fraction = std::clamp(
                (c1 - a.parameter.u) / (static_cast<double>(loop.winding) * period + b.parameter.u - a.parameter.u),
                0.0, 1.0);
            const double crossingD = std::lerp(a.parameter.v, b.parameter.v, fraction);
            if (bIndex != 0) std::rotate(moved.begin(), moved.begin() + static_cast<std::ptrdiff_t>(bIndex), moved.end());
            const Point3 seamPoint = lifting.pointAt(c0, crossingD);
            if (std::abs(moved.front().parameter.u - c0) > tolerance) {
                moved.insert(moved.begin(), loopSample(c0, crossingD, seamPoint));
            }
            if (std::abs(moved.back().parameter.u - c1) > tolerance) {
                moved.push_back(loopSample(c1, crossingD, seamPoint));
            }
        }
        result.push_back(std::move(moved));
    }
    return result;
}

// poleOf(w0) gives the pole value of the pole case, or nothing when this
// kind or face has no pole to close through.
template <class Lifting, class PoleOf>
std::optional<PeriodicFaceLoops> cutFaceLoops(const Lifting& lifting, const FaceBoundaryPolylines& loops,
                                              double uScale, double vScale, PoleOf poleOf, bool swapToSurfaceOrder) {
    std::optional<std::vector<LiftedLoop>> lifted = liftLoops(lifting, loops);
    if (!lifted) return std::nullopt;
    const double period = lifting.period();
    const long firstWinding = lifted->front().winding;
    const std::size_t count = lifted->size();

    if (Lifting::analytic && firstWinding == 0 && count >= 2) {
        PeriodicFaceLoops result{{}, false, uScale, vScale};
        const double reference = loopAngleMidpoint(lifted->front().samples);
        for (std::size_t i = 0; i < count; ++i) {
            LiftedLoop& loop = (*lifted)[i];
            if (loop.winding != 0) return std::nullopt;
            if (i > 0) {
                const double turns = std::round((reference - loopAngleMidpoint(loop.samples)) / period);
                if (turns != 0.0) {
                    for (FaceLoopSample& sample : loop.samples) sample.parameter.u += turns * period;
                }
            }
        }
        for (LiftedLoop& loop : *lifted) result.loops.push_back(std::move(loop.samples));
        return result;
    }
    if (std::labs(firstWinding) != 1) return std::nullopt;
    std::optional<std::size_t> partner;
    for (std::size_t i = 1; i < count; ++i) {
        const long winding = (*lifted)[i].winding;
        if (winding == 0) continue;
        if (winding != -firstWinding || partner) return std::nullopt;
        partner = i;
    }
    std::optional<double> pole;
    if (!partner) {
        pole = poleOf(firstWinding);
        if (!pole) return std::nullopt;
    }

    const int positions = Lifting::analytic ? kAnalyticSeamPositions : 1;
    std::optional<std::vector<FaceLoopSamples>> cut;
    for (int k = 0; k < positions && !cut; ++k) {
        cut = trySeam(lifting, *lifted, lifting.seamLower() + k * period / kAnalyticSeamPositions);
    }
    if (!cut) return std::nullopt;

    FaceLoopSamples& first = cut->front();
    const geometry::ParameterPoint2 start = first.front().parameter;
    const geometry::ParameterPoint2 end = first.back().parameter;
    if (partner) {
        FaceLoopSamples& other = (*cut)[*partner];
        const double otherStartD = other.front().parameter.v;
        const double otherEndD = other.back().parameter.v;
        appendSeamRun(first, lifting, end.u, end.v, otherStartD);
        first.insert(first.end(), other.begin(), other.end());
        appendSeamRun(first, lifting, start.u, otherEndD, start.v);
        other.clear();
    } else {
        appendSeamRun(first, lifting, end.u, end.v, *pole);
        for (int i = 0; i < kPoleLineSamples; ++i) {
            const double c = std::lerp(end.u, start.u, i / 16.0);
            first.push_back(loopSample(c, *pole, lifting.pointAt(c, *pole)));
        }
        appendSeamRun(first, lifting, start.u, *pole, start.v);
    }
    if (swapToSurfaceOrder) {
        for (FaceLoopSamples& loop : *cut) {
            for (FaceLoopSample& sample : loop) std::swap(sample.parameter.u, sample.parameter.v);
        }
    }
    return PeriodicFaceLoops{std::move(*cut), true, uScale, vScale};
}

template <class Surface>
std::pair<double, double> analyticScales(const Surface& surface) {
    const geometry::SurfaceParameterDomain& domain = surface.domain();
    const geometry::SurfaceEvaluation middle = surface.evaluate(std::midpoint(domain.u.lower, domain.u.upper),
                                                                std::midpoint(domain.v.lower, domain.v.upper));
    return {middle.derivativeU.length(), middle.derivativeV.length()};
}

const auto kNoPole = [](long) { return std::optional<double>(); };

template <class Spline>
std::optional<PeriodicFaceLoops> splineLoops(const Spline& surface, const FaceBoundaryPolylines& loops,
                                             bool sameSense) {
    if (loops.empty()) return std::nullopt;
    if (splineBase(surface).closedU() == splineBase(surface).closedV()) return std::nullopt;
    const geometry::SurfaceParameterDomain& domain = surface.domain();
    const geometry::SurfaceDerivatives middle = surface.derivatives(std::midpoint(domain.u.lower, domain.u.upper),
                                                                    std::midpoint(domain.v.lower, domain.v.upper));
    const SplineLifting<Spline> lifting{surface};
    const bool closedInV = splineBase(surface).closedV();
    const auto poleOf = [&](long firstWinding) -> std::optional<double> {
        const geometry::ParameterDomain& other = closedInV ? domain.u : domain.v;
        const bool upper = (firstWinding > 0) == (sameSense != closedInV);
        const geometry::ControlNet& net = splineBase(surface).controlNet();
        std::vector<Point3> boundary;
        if (closedInV) {
            boundary = upper ? net.back() : net.front();
        } else {
            for (const auto& row : net) boundary.push_back(upper ? row.back() : row.front());
        }
        for (const Point3& point : boundary) {
            if ((point - boundary.front()).length() > kCollapsedBoundaryTolerance) return std::nullopt;
        }
        return upper ? other.upper : other.lower;
    };
    return cutFaceLoops(lifting, loops, middle.derivativeU.length(), middle.derivativeV.length(), poleOf, closedInV);
}

}  // namespace

std::optional<PeriodicFaceLoops> cylinderFaceLoops(const geometry::CylindricalSurface& surface,
                                                   const FaceBoundaryPolylines& loops, bool) {
    if (loops.empty()) return std::nullopt;
    const auto [uScale, vScale] = analyticScales(surface);
    return cutFaceLoops(CylinderLifting{surface}, loops, uScale, vScale, kNoPole, false);
}

std::optional<PeriodicFaceLoops> coneFaceLoops(const geometry::ConicalSurface& surface,
                                               const FaceBoundaryPolylines& loops, bool) {
    if (loops.empty()) return std::nullopt;
    const auto [uScale, vScale] = analyticScales(surface);
    return cutFaceLoops(ConeLifting{surface}, loops, uScale, vScale, kNoPole, false);
}

std::optional<PeriodicFaceLoops> sphereFaceLoops(const geometry::SphericalSurface& surface,
                                                 const FaceBoundaryPolylines& loops, bool sameSense) {
    if (loops.empty()) return std::nullopt;
    const auto [uScale, vScale] = analyticScales(surface);
    const auto poleOf = [&](long firstWinding) -> std::optional<double> {
        const geometry::ParameterDomain& latitude = surface.domain().v;
        const double pole = (firstWinding > 0) == sameSense ? latitude.upper : latitude.lower;
        if (std::abs(std::abs(pole) - std::numbers::pi / 2.0) > kPoleLatitudeTolerance) return std::nullopt;
        return pole;
    };
    return cutFaceLoops(SphereLifting{surface}, loops, uScale, vScale, poleOf, false);
}

std::optional<PeriodicFaceLoops> torusFaceLoops(const geometry::ToroidalSurface& surface,
                                                const FaceBoundaryPolylines& loops, bool) {
    if (loops.empty()) return std::nullopt;
    const auto [uScale, vScale] = analyticScales(surface);
    return cutFaceLoops(TorusLifting{surface}, loops, uScale, vScale, kNoPole, false);
}

std::optional<PeriodicFaceLoops> splineFaceLoops(const geometry::BSplineSurface& surface,
                                                 const FaceBoundaryPolylines& loops, bool sameSense) {
    return splineLoops(surface, loops, sameSense);
}

std::optional<PeriodicFaceLoops> splineFaceLoops(const geometry::RationalBSplineSurface& surface,
                                                 const FaceBoundaryPolylines& loops, bool sameSense) {
    return splineLoops(surface, loops, sameSense);
}

std::optional<PeriodicFaceLoops> periodicFaceLoops(const geometry::AnalyticSurface& surface,
                                                   const FaceBoundaryPolylines& loops, bool sameSense) {
    return std::visit(
        [&](const auto& kind) -> std::optional<PeriodicFaceLoops> {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface>) {
                return cylinderFaceLoops(kind, loops, sameSense);
            } else if constexpr (std::is_same_v<Kind, geometry::ConicalSurface>) {
                return coneFaceLoops(kind, loops, sameSense);
            } else if constexpr (std::is_same_v<Kind, geometry::SphericalSurface>) {
                return sphereFaceLoops(kind, loops, sameSense);
            } else if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) {
                return torusFaceLoops(kind, loops, sameSense);
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineSurface> ||
                                 std::is_same_v<Kind, geometry::RationalBSplineSurface>) {
                return splineFaceLoops(kind, loops, sameSense);
            } else {
                return std::nullopt;
            }
        },
        surface.value());
}

void appendSeamSamples(FaceLoopSamples& loop, const geometry::CylindricalSurface& surface, double c, double d0,
                       double d1) {
    appendSeamRun(loop, CylinderLifting{surface}, c, d0, d1);
}
void appendSeamSamples(FaceLoopSamples& loop, const geometry::ConicalSurface& surface, double c, double d0,
                       double d1) {
    appendSeamRun(loop, ConeLifting{surface}, c, d0, d1);
}
void appendSeamSamples(FaceLoopSamples& loop, const geometry::SphericalSurface& surface, double c, double d0,
                       double d1) {
    appendSeamRun(loop, SphereLifting{surface}, c, d0, d1);
}
void appendSeamSamples(FaceLoopSamples& loop, const geometry::ToroidalSurface& surface, double c, double d0,
                       double d1) {
    appendSeamRun(loop, TorusLifting{surface}, c, d0, d1);
}
void appendSeamSamples(FaceLoopSamples& loop, const geometry::BSplineSurface& surface, double c, double d0,
                       double d1) {
    appendSeamRun(loop, SplineLifting<geometry::BSplineSurface>{surface}, c, d0, d1);
}
void appendSeamSamples(FaceLoopSamples& loop, const geometry::RationalBSplineSurface& surface, double c, double d0,
                       double d1) {
    appendSeamRun(loop, SplineLifting<geometry::RationalBSplineSurface>{surface}, c, d0, d1);
}

double loopAngleMidpoint(const FaceLoopSamples& loop) {
    if (loop.empty()) return 0.0;
    const auto [smallest, largest] = std::minmax_element(
        loop.begin(), loop.end(),
        [](const FaceLoopSample& a, const FaceLoopSample& b) { return a.parameter.u < b.parameter.u; });
    return std::midpoint(smallest->parameter.u, largest->parameter.u);
}

}  // namespace morvi::topology
