#include "topology/boolean/rotation/symmetry_axis_rotation.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/primitives/finite.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_placement.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "topology/brep/body_faces.h"
#include "topology/brep/brep.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

// 2 pi - 1e-9: a face spanning this much of its angle is closed.
constexpr double closedAngularWidth = 6.283185306179586;
constexpr double axisAgreement = 1e-9;

Point3 checkedPoint(const Point3& p) {
    geometry::requireFinite(p.x(), p.y(), p.z());
    return p;
}

// Visits every face surface of the operand's body, shells and faces in
// their stored order.
template <class Visit>
void forEachBodySurface(const SolidUnionOperand& operand, Visit&& visit) {
    const Brep& brep = *operand.brep;
    const Body* body = brep.findBody(operand.body);
    if (body == nullptr) return;
    for (const Face* face : bodyFaces(brep, *body)) {
        const geometry::AnalyticSurface* surface = brep.findSurface(face->surface);
        if (surface != nullptr && !visit(*surface)) return;
    }
}

bool holdsBody(const SolidUnionOperand& operand) {
    return operand.brep != nullptr && operand.brep->findBody(operand.body) != nullptr;
}

// The surface point with the kind's own evaluator and its domain checks.
Point3 ownSurfacePoint(const geometry::AnalyticSurface& surface, double u, double v) {
    return std::visit([&](const auto& kind) { return kind.evaluate(u, v).point; }, surface.value());
}

double midpointOf(double a, double b) { return a / 2 + b / 2; }

Point3 chordMidpoint(const Point3& a, const Point3& b) {
    return Point3(midpointOf(a.x(), b.x()), midpointOf(a.y(), b.y()), midpointOf(a.z(), b.z()));
}

}  // namespace

bool accumulateCommonAxis(std::optional<CommonAxis>& axis, const Point3& p, const Vector3& e) {
    if (!axis) {
        axis = CommonAxis{p, e};
        return true;
    }
    if (geometry::cross(axis->direction, e).length() > axisAgreement) return false;
    const Vector3 offset = p - axis->origin;
    return geometry::cross(axis->direction, offset).length() <= axisAgreement * std::max(offset.length(), 1.0);
}

std::optional<SymmetryAxis> operandSymmetryAxis(const SolidUnionOperand& operand) {
    std::optional<CommonAxis> axis;
    std::vector<Vector3> planeNormals;
    std::vector<Point3> sphereCentres;
    bool refused = false;
    forEachBodySurface(operand, [&](const geometry::AnalyticSurface& surface) {
        const geometry::AxisPlacement3* frame = geometry::surfacePlacement(surface);
        switch (surface.kind()) {
            case geometry::SurfaceKind::planar:
                planeNormals.push_back(frame->axis());
                return true;
            case geometry::SurfaceKind::spherical:
                sphereCentres.push_back(frame->origin());
                return true;
            case geometry::SurfaceKind::cylindrical:
            case geometry::SurfaceKind::conical:
            case geometry::SurfaceKind::toroidal:
            case geometry::SurfaceKind::revolution:
                refused = !accumulateCommonAxis(axis, frame->origin(), frame->axis());
                return !refused;
            default:
                refused = true;
                return false;
        }
    });
    if (refused || !axis) return std::nullopt;
    for (const Vector3& n : planeNormals) {
        if (geometry::cross(n, axis->direction).length() > axisAgreement) return std::nullopt;
    }
    for (const Point3& c : sphereCentres) {
        if (geometry::cross(c - axis->origin, axis->direction).length() > axisAgreement) return std::nullopt;
    }
    return SymmetryAxis{operand.placement.applyToPoint(axis->origin), operand.placement.applyToVector(axis->direction)};
}

Vector3 rotateAboutUnitAxis(const Vector3& v, const Vector3& k, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + geometry::cross(k, v) * s + k * (geometry::dot(k, v) * (1 - c));
}

geometry::Transform3 rotationAboutAxis(const Point3& origin, const Vector3& direction, double angle) {
    const Vector3 k = direction / direction.length();
    const Vector3 x = rotateAboutUnitAxis(Vector3(1, 0, 0), k, angle);
    const Vector3 y = rotateAboutUnitAxis(Vector3(0, 1, 0), k, angle);
    const Vector3 z = rotateAboutUnitAxis(Vector3(0, 0, 1), k, angle);
    const Vector3 o = geometry::toVector(origin);
    const Vector3 t = o - rotateAboutUnitAxis(o, k, angle);
    return geometry::Transform3::fromMatrix(
        {x.x(), y.x(), z.x(), t.x(), x.y(), y.y(), z.y(), t.y(), x.z(), y.z(), z.z(), t.z(), 0, 0, 0, 1});
}

void appendSeamChords(const geometry::AnalyticSurface& surface, const geometry::Transform3& placement,
                      std::vector<SeamChord>& chords) {
    const geometry::SurfaceKind kind = surface.kind();
    const bool seamed = kind == geometry::SurfaceKind::cylindrical || kind == geometry::SurfaceKind::conical ||
                        kind == geometry::SurfaceKind::spherical || kind == geometry::SurfaceKind::toroidal;
    const std::optional<geometry::SurfaceParameterDomain> domain =
        seamed ? geometry::surfaceDomainOf(surface) : std::nullopt;
    if (!domain || domain->u.upper - domain->u.lower < closedAngularWidth) return;
    const double u = domain->u.lower;
    auto at = [&](double v) { return checkedPoint(placement.applyToPoint(ownSurfacePoint(surface, u, v))); };
    if (surface.kind() == geometry::SurfaceKind::cylindrical || surface.kind() == geometry::SurfaceKind::conical) {
        chords.push_back({at(domain->v.lower), at(domain->v.upper), 0.0});
        return;
    }
    for (int i = 0; i < 24; ++i) {
        const double t0 = std::lerp(domain->v.lower, domain->v.upper, i / 24.0);
        const double t1 = std::lerp(domain->v.lower, domain->v.upper, (i + 1) / 24.0);
        const Point3 start = at(t0);
        const Point3 end = at(t1);
        const Point3 middle = at(midpointOf(t0, t1));
        chords.push_back({start, end, (middle - chordMidpoint(start, end)).length()});
    }
}

double segmentDistance(const Point3& p0, const Point3& p1, const Point3& q0, const Point3& q1) {
    const Vector3 d1 = p1 - p0;
    const Vector3 d2 = q1 - q0;
    const Vector3 r = p0 - q0;
    const double a = geometry::dot(d1, d1);
    const double e = geometry::dot(d2, d2);
    const double f = geometry::dot(d2, r);
    auto clamp01 = [](double x) { return std::clamp(x, 0.0, 1.0); };
    double s = 0.0;
    double t = 0.0;
    if (a <= 1e-300 && e <= 1e-300) {
        s = t = 0.0;
    } else if (a <= 1e-300) {
        t = clamp01(f / e);
    } else {
        const double c = geometry::dot(d1, r);
        if (e <= 1e-300) {
            s = clamp01(-c / a);
        } else {
            const double b = geometry::dot(d1, d2);
            const double denom = a * e - b * b;
            s = denom > 1e-300 ? clamp01((b * f - c * e) / denom) : 0.0;
            t = (b * s + f) / e;
            if (t < 0.0) {
                t = 0.0;
                s = clamp01(-c / a);
            } else if (t > 1.0) {
                t = 1.0;
                s = clamp01((b - c) / a);
            }
        }
    }
    return ((p0 + d1 * s) - (q0 + d2 * t)).length();
}

bool probeKnotLines(const geometry::AnalyticSurface& surface, const geometry::Transform3& placement,
                    const std::vector<SeamChord>& chords, double tolerance) {
    const geometry::BSplineSurface* spline = std::get_if<geometry::BSplineSurface>(&surface.value());
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value()))
        spline = &rational->base();
    if (spline == nullptr) return false;
    auto mapped = [&](double u, double v) {
        return checkedPoint(placement.applyToPoint(ownSurfacePoint(surface, u, v)));
    };
    // The iso-line at `fixed` of one direction, across the other direction's
    // knot spans; `point(across, fixed)` evaluates it.
    auto probeIsoLine = [&](double fixed, const std::vector<double>& acrossKnots, auto&& point) {
        for (std::size_t i = 0; i + 1 < acrossKnots.size(); ++i) {
            for (int j = 0; j < 4; ++j) {
                const double t0 = std::lerp(acrossKnots[i], acrossKnots[i + 1], j / 4.0);
                const double t1 = std::lerp(acrossKnots[i], acrossKnots[i + 1], (j + 1) / 4.0);
                const Point3 a = point(t0, fixed);
                const Point3 b = point(t1, fixed);
                const double sagitta = (point(midpointOf(t0, t1), fixed) - chordMidpoint(a, b)).length();
                for (const SeamChord& chord : chords) {
                    if (segmentDistance(a, b, chord.start, chord.end) <= sagitta + tolerance + chord.sagitta)
                        return true;
                }
            }
        }
        return false;
    };
    for (const double v : spline->knotValuesV()) {
        if (probeIsoLine(v, spline->knotValuesU(), [&](double across, double fixed) { return mapped(across, fixed); }))
            return true;
    }
    for (const double u : spline->knotValuesU()) {
        if (probeIsoLine(u, spline->knotValuesV(), [&](double across, double fixed) { return mapped(fixed, across); }))
            return true;
    }
    return false;
}

bool seamsNearSplineKnotLines(const SolidUnionOperand& operand, const geometry::Transform3& placement,
                              std::span<const SolidUnionOperand> operands, std::size_t position,
                              double linearTolerance) {
    if (!holdsBody(operand)) return false;
    std::vector<SeamChord> chords;
    forEachBodySurface(operand, [&](const geometry::AnalyticSurface& surface) {
        appendSeamChords(surface, placement, chords);
        return true;
    });
    if (chords.empty()) return false;
    const double tolerance = 1000 * linearTolerance;
    for (std::size_t k = 0; k < operands.size(); ++k) {
        if (k == position || !holdsBody(operands[k])) continue;
        bool hit = false;
        forEachBodySurface(operands[k], [&](const geometry::AnalyticSurface& surface) {
            const geometry::SurfaceKind kind = surface.kind();
            if (kind != geometry::SurfaceKind::bspline && kind != geometry::SurfaceKind::rationalBSpline) return true;
            hit = probeKnotLines(surface, operands[k].placement, chords, tolerance);
            return !hit;
        });
        if (hit) return true;
    }
    return false;
}

}  // namespace morvi::topology
