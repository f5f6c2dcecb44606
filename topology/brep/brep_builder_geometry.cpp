#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

#include "geometry/primitives/two_pi.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "topology/brep/spline_sizes.h"

namespace morvi::topology {

namespace {

using geometry::twoPi;

// Sums counts into an expanded total; false when a step would overflow.
template <class Counts>
bool checkedSum(const Counts& counts, std::uint64_t& total) {
    for (const auto& count : counts) {
        const auto value = static_cast<std::uint64_t>(count);
        if (total > std::numeric_limits<std::uint64_t>::max() - value) return false;
        total += value;
    }
    return true;
}

template <class Net>
bool checkedNetSize(const Net& net, std::uint64_t& total) {
    for (const auto& row : net) {
        if (total > std::numeric_limits<std::uint64_t>::max() - row.size()) return false;
        total += row.size();
    }
    return true;
}

}  // namespace

bool BrepBuilder::curveTableFull() {
    if (brep_.storage.curves.size() < limits_.maxCurves) return false;
    reportIssue(BrepDiagnosticCode::limitExceeded, "B-rep curve limit exceeded");
    return true;
}

bool BrepBuilder::surfaceTableFull() {
    if (brep_.storage.surfaces.size() < limits_.maxSurfaces) return false;
    reportIssue(BrepDiagnosticCode::limitExceeded, "B-rep surface limit exceeded");
    return true;
}

// The identity is taken before construction and stays used when the
// constructor refuses the data; its text becomes the diagnostic.
template <class Make>
CurveId BrepBuilder::addConstructedCurve(BrepDiagnosticCode failureCode, Make&& make) {
    if (curveTableFull()) return {};
    const auto id = takeIdentity<CurveId>();
    try {
        brep_.storage.curves.emplace_back(make(id));
    } catch (const std::exception& error) {
        reportIssue(failureCode, error.what());
        return {};
    }
    return id;
}

template <class Make>
SurfaceId BrepBuilder::addConstructedSurface(Make&& make) {
    if (surfaceTableFull()) return {};
    const auto id = takeIdentity<SurfaceId>();
    try {
        brep_.storage.surfaces.emplace_back(make(id));
    } catch (const std::exception& error) {
        reportIssue(BrepDiagnosticCode::degenerateGeometry, error.what());
        return {};
    }
    return id;
}

CurveId BrepBuilder::addLine(const geometry::Point3& origin, const geometry::Direction3& direction,
                             const geometry::ParameterDomain& domain) {
    return addConstructedCurve(BrepDiagnosticCode::invalidParameterDomain,
                               [&](CurveId id) { return geometry::StraightLineCurve(id, origin, direction, domain); });
}

CurveId BrepBuilder::addCircle(const geometry::AxisPlacement3& placement, double radius,
                               const geometry::ParameterDomain& domain) {
    return addConstructedCurve(BrepDiagnosticCode::degenerateGeometry,
                               [&](CurveId id) { return geometry::CircularCurve(id, placement, radius, domain); });
}

CurveId BrepBuilder::addEllipse(const geometry::AxisPlacement3& placement, double semiAxisX, double semiAxisY,
                                const geometry::ParameterDomain& domain) {
    return addConstructedCurve(BrepDiagnosticCode::degenerateGeometry, [&](CurveId id) {
        return geometry::EllipticalCurve(id, placement, semiAxisX, semiAxisY, domain);
    });
}

CurveId BrepBuilder::addBSplineCurve(std::uint32_t degree, std::vector<geometry::Point3> controlPoints,
                                     std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities,
                                     bool closed, bool periodic) {
    std::uint64_t knots = 0;
    if (!checkedSum(multiplicities, knots)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "B-spline expanded knot count overflows");
        return {};
    }
    if (brep_.storage.curves.size() >= limits_.maxCurves || !splineSizesFit(controlPoints.size(), knots, 0)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "B-spline curve resource limit exceeded");
        return {};
    }
    const auto id = takeIdentity<CurveId>();
    try {
        brep_.storage.curves.emplace_back(geometry::BSplineCurve(
            id, degree, std::move(controlPoints), std::move(knotValues), std::move(multiplicities), closed, periodic));
    } catch (const std::exception& error) {
        reportIssue(BrepDiagnosticCode::degenerateGeometry, error.what());
        return {};
    }
    const SplineSizes stored = splineSizes(brep_.storage.curves.back());
    chargeSplineSizes(stored.controlPoints, stored.knots, stored.weights);
    return id;
}

CurveId BrepBuilder::addRationalBSplineCurve(std::uint32_t degree, std::vector<geometry::Point3> controlPoints,
                                             std::vector<double> knotValues, std::vector<std::uint32_t> multiplicities,
                                             std::vector<double> weights, bool closed, bool periodic) {
    std::uint64_t knots = 0;
    if (!checkedSum(multiplicities, knots)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "Rational B-spline expanded knot count overflows");
        return {};
    }
    if (brep_.storage.curves.size() >= limits_.maxCurves ||
        !splineSizesFit(controlPoints.size(), knots, weights.size())) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "Rational B-spline curve resource limit exceeded");
        return {};
    }
    const auto id = takeIdentity<CurveId>();
    try {
        brep_.storage.curves.emplace_back(
            geometry::RationalBSplineCurve(id, degree, std::move(controlPoints), std::move(knotValues),
                                           std::move(multiplicities), std::move(weights), closed, periodic));
    } catch (const std::exception& error) {
        reportIssue(BrepDiagnosticCode::degenerateGeometry, error.what());
        return {};
    }
    const SplineSizes stored = splineSizes(brep_.storage.curves.back());
    chargeSplineSizes(stored.controlPoints, stored.knots, stored.weights);
    return id;
}

CurveId BrepBuilder::addTrimmedCurve(geometry::TrimmedCurveBasis basis, const geometry::ParameterDomain& trim,
                                     bool sameSense) {
    return addConstructedCurve(BrepDiagnosticCode::invalidParameterDomain, [&](CurveId id) {
        return geometry::TrimmedCurve(id, std::move(basis), trim, sameSense);
    });
}

CurveId BrepBuilder::addTrimmedCircle(const geometry::AxisPlacement3& placement, double radius,
                                      const geometry::ParameterDomain& trim, bool sameSense) {
    geometry::CircularCurve basis(CurveId(idNamespace_, nextValue_), placement, radius, {0.0, twoPi});
    return addTrimmedCurve(std::move(basis), trim, sameSense);
}

CurveId BrepBuilder::addTrimmedEllipse(const geometry::AxisPlacement3& placement, double semiAxisX, double semiAxisY,
                                       const geometry::ParameterDomain& trim, bool sameSense) {
    geometry::EllipticalCurve basis(CurveId(idNamespace_, nextValue_), placement, semiAxisX, semiAxisY, {0.0, twoPi});
    return addTrimmedCurve(std::move(basis), trim, sameSense);
}

CurveId BrepBuilder::addTrimmedLine(const geometry::Point3& origin, const geometry::Direction3& direction,
                                    const geometry::ParameterDomain& domain, bool sameSense) {
    geometry::StraightLineCurve basis(CurveId(idNamespace_, nextValue_), origin, direction, domain);
    return addTrimmedCurve(std::move(basis), domain, sameSense);
}

SurfaceId BrepBuilder::addPlane(const geometry::Point3& origin, const geometry::Direction3& normal,
                                const geometry::Direction3& referenceDirection) {
    return addConstructedSurface(
        [&](SurfaceId id) { return geometry::PlanarSurface(id, origin, normal, referenceDirection); });
}

SurfaceId BrepBuilder::addCylinder(const geometry::AxisPlacement3& placement, double radius,
                                   const geometry::SurfaceParameterDomain& domain) {
    return addConstructedSurface(
        [&](SurfaceId id) { return geometry::CylindricalSurface(id, placement, radius, domain); });
}

SurfaceId BrepBuilder::addCone(const geometry::AxisPlacement3& placement, double referenceRadius, double semiAngle,
                               const geometry::SurfaceParameterDomain& domain) {
    return addConstructedSurface(
        [&](SurfaceId id) { return geometry::ConicalSurface(id, placement, referenceRadius, semiAngle, domain); });
}

SurfaceId BrepBuilder::addSphere(const geometry::AxisPlacement3& placement, double radius,
                                 const geometry::SurfaceParameterDomain& domain) {
    return addConstructedSurface(
        [&](SurfaceId id) { return geometry::SphericalSurface(id, placement, radius, domain); });
}

SurfaceId BrepBuilder::addTorus(const geometry::AxisPlacement3& placement, double majorRadius, double minorRadius,
                                const geometry::SurfaceParameterDomain& domain) {
    return addConstructedSurface(
        [&](SurfaceId id) { return geometry::ToroidalSurface(id, placement, majorRadius, minorRadius, domain); });
}

SurfaceId BrepBuilder::addRevolutionSurface(const geometry::AxisPlacement3& placement,
                                            geometry::ParametricCurve profile,
                                            const geometry::SurfaceParameterDomain& domain) {
    return addConstructedSurface(
        [&](SurfaceId id) { return geometry::RevolutionSurface(id, placement, std::move(profile), domain); });
}

SurfaceId BrepBuilder::addBSplineSurface(std::uint32_t degreeU, std::uint32_t degreeV,
                                         std::vector<std::vector<geometry::Point3>> controlNet,
                                         std::vector<double> knotValuesU, std::vector<std::uint32_t> multiplicitiesU,
                                         std::vector<double> knotValuesV, std::vector<std::uint32_t> multiplicitiesV,
                                         bool closedU, bool closedV, bool periodicU, bool periodicV) {
    std::uint64_t controls = 0;
    if (!checkedNetSize(controlNet, controls)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "B-spline surface control count overflows");
        return {};
    }
    std::uint64_t knots = 0;
    if (!checkedSum(multiplicitiesU, knots) || !checkedSum(multiplicitiesV, knots)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "B-spline surface knot count overflows");
        return {};
    }
    if (brep_.storage.surfaces.size() >= limits_.maxSurfaces || !splineSizesFit(controls, knots, 0)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "B-spline surface resource limit exceeded");
        return {};
    }
    const auto id = takeIdentity<SurfaceId>();
    try {
        brep_.storage.surfaces.emplace_back(geometry::BSplineSurface(
            id, degreeU, degreeV, std::move(controlNet), std::move(knotValuesU), std::move(multiplicitiesU),
            std::move(knotValuesV), std::move(multiplicitiesV), closedU, closedV, periodicU, periodicV));
    } catch (const std::exception& error) {
        reportIssue(BrepDiagnosticCode::degenerateGeometry, error.what());
        return {};
    }
    chargeSplineSizes(controls, knots, 0);
    return id;
}

SurfaceId BrepBuilder::addRationalBSplineSurface(
    std::uint32_t degreeU, std::uint32_t degreeV, std::vector<std::vector<geometry::Point3>> controlNet,
    std::vector<double> knotValuesU, std::vector<std::uint32_t> multiplicitiesU, std::vector<double> knotValuesV,
    std::vector<std::uint32_t> multiplicitiesV, std::vector<std::vector<double>> weights, bool closedU, bool closedV,
    bool periodicU, bool periodicV) {
    std::uint64_t controls = 0;
    if (!checkedNetSize(controlNet, controls)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "Rational B-spline surface control count overflows");
        return {};
    }
    std::uint64_t weightCount = 0;
    if (!checkedNetSize(weights, weightCount)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "Rational B-spline surface weight count overflows");
        return {};
    }
    std::uint64_t knots = 0;
    if (!checkedSum(multiplicitiesU, knots) || !checkedSum(multiplicitiesV, knots)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "Rational B-spline surface knot count overflows");
        return {};
    }
    if (brep_.storage.surfaces.size() >= limits_.maxSurfaces || !splineSizesFit(controls, knots, weightCount)) {
        reportIssue(BrepDiagnosticCode::limitExceeded, "Rational B-spline surface resource limit exceeded");
        return {};
    }
    const auto id = takeIdentity<SurfaceId>();
    try {
        brep_.storage.surfaces.emplace_back(geometry::RationalBSplineSurface(
            id, degreeU, degreeV, std::move(controlNet), std::move(knotValuesU), std::move(multiplicitiesU),
            std::move(knotValuesV), std::move(multiplicitiesV), std::move(weights), closedU, closedV, periodicU,
            periodicV));
    } catch (const std::exception& error) {
        reportIssue(BrepDiagnosticCode::degenerateGeometry, error.what());
        return {};
    }
    chargeSplineSizes(controls, knots, weightCount);
    return id;
}

void BrepBuilder::fitCylinderDomains() {
    // The same constant the cylinder constructor allows a full turn.
    constexpr double fullTurnSlack = twoPi - 1e-12;
    for (auto& surface : brep_.storage.surfaces) {
        const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value());
        if (cylinder == nullptr) continue;
        bool any = false;
        double a = 0.0, b = 0.0, d = 0.0, c = 0.0;
        for (const PCurve& pCurve : brep_.storage.pCurves) {
            if (pCurve.surface != cylinder->id()) continue;
            const geometry::SurfaceParameterDomain box = geometry::parameterBounds(pCurve.curve, pCurve.curve.domain());
            if (!any) {
                a = box.u.lower, b = box.u.upper, d = box.v.lower, c = box.v.upper;
                any = true;
                continue;
            }
            a = std::min(a, box.u.lower);
            b = std::max(b, box.u.upper);
            d = std::min(d, box.v.lower);
            c = std::max(c, box.v.upper);
        }
        if (!any) continue;

        const geometry::ParameterDomain current = cylinder->domain().u;
        geometry::ParameterDomain angular = current;
        if (b - a >= fullTurnSlack) {
            angular = {a, a + twoPi};
        } else if (current.upper - current.lower < fullTurnSlack) {
            const double k = std::round((a + b - current.lower - current.upper) / (2.0 * twoPi));
            const double shift = twoPi * k;
            angular.lower = std::min(a, current.lower + shift);
            angular.upper = std::min(angular.lower + twoPi, std::max(b, current.upper + shift));
        }
        const geometry::ParameterDomain axial{std::min(d, cylinder->domain().v.lower),
                                              std::max(c, cylinder->domain().v.upper)};
        surface =
            geometry::CylindricalSurface(cylinder->id(), cylinder->placement(), cylinder->radius(), {angular, axial});
    }
}

}  // namespace morvi::topology
