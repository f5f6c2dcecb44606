#include "geometry/intersection/cell_exclusion.h"

#include <cmath>
#include <optional>
#include <stdexcept>
#include <variant>

#include "geometry/enclosures/spline_surface_enclosure.h"
#include "geometry/enclosures/surface_enclosure.h"
#include "geometry/interval/patch_trig.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"

namespace morvi::geometry {
namespace {

IntervalVector3 exactVector(const Vector3& v) {
    return {pointInterval(v.x()), pointInterval(v.y()), pointInterval(v.z())};
}

IntervalVector3 differenceVector(const Point3& a, const Point3& b) {
    return {differenceOf(a.x(), b.x()), differenceOf(a.y(), b.y()), differenceOf(a.z(), b.z())};
}

struct Candidate {
    Point3 origin;
    PatchInterval direction[3];
};

std::optional<Candidate> candidateDirection(const AnalyticSurface& surface, const PatchRectangle& r) {
    std::optional<Vector3> normal;
    std::optional<Point3> origin;
    if (const auto* plane = std::get_if<PlanarSurface>(&surface.value())) {
        origin = plane->placement().origin();
        normal = cross(plane->placement().xDirection().vector(), plane->placement().yDirection().vector());
    } else if (isSplineSurface(surface)) {
        const double u = intervalMidpoint(r.u);
        const double v = intervalMidpoint(r.v);
        const SurfaceDerivatives d = std::holds_alternative<BSplineSurface>(surface.value())
                                         ? std::get<BSplineSurface>(surface.value()).derivatives(u, v)
                                         : std::get<RationalBSplineSurface>(surface.value()).derivatives(u, v);
        origin = d.point;
        normal = cross(d.derivativeU, d.derivativeV);
    }
    if (!normal) return std::nullopt;
    const double length = normal->length();
    if (!std::isfinite(length) || length == 0.0) return std::nullopt;
    const Vector3 n = *normal / length;
    return Candidate{*origin, {pointInterval(n.x()), pointInterval(n.y()), pointInterval(n.z())}};
}

bool separatedByDirections(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                           const PatchRectangle& r2) {
    for (int which = 0; which < 2; ++which) {
        const std::optional<Candidate> c = (which == 0) ? candidateDirection(s1, r1) : candidateDirection(s2, r2);
        if (!c) continue;
        const PatchInterval h1 = patchHeightRange(s1, r1, c->origin, c->direction);
        const PatchInterval h2 = patchHeightRange(s2, r2, c->origin, c->direction);
        if (h1.hi < h2.lo || h2.hi < h1.lo) return true;
    }
    return false;
}

double diagonalOf(const BoundingBox3& box) { return (box.maximum() - box.minimum()).length(); }

bool separatedByBisection(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                          const PatchRectangle& r2, int depth) {
    try {
        const double diagonal2 = diagonalOf(surfaceBounds(s2, r2));
        const double diagonal1 = diagonalOf(surfaceBounds(s1, r1));
        const bool splitFirst = diagonal1 >= diagonal2;
        const AnalyticSurface& s = splitFirst ? s1 : s2;
        const PatchRectangle& r = splitFirst ? r1 : r2;
        const double um = intervalMidpoint(r.u);
        const double vm = intervalMidpoint(r.v);
        const double alongU = (surfacePointAt(s, r.u.hi, vm) - surfacePointAt(s, r.u.lo, vm)).length();
        const double alongV = (surfacePointAt(s, um, r.v.hi) - surfacePointAt(s, um, r.v.lo)).length();
        PatchRectangle a = r, b = r;
        if (alongU >= alongV) {
            a.u.hi = um;
            b.u.lo = um;
        } else {
            a.v.hi = vm;
            b.v.lo = vm;
        }
        if (splitFirst) {
            return patchesSeparated(s1, a, s2, r2, depth - 1) && patchesSeparated(s1, b, s2, r2, depth - 1);
        }
        return patchesSeparated(s1, r1, s2, a, depth - 1) && patchesSeparated(s1, r1, s2, b, depth - 1);
    } catch (...) {
        return false;
    }
}

void requireFiniteValue(double x) {
    if (!std::isfinite(x)) throw std::invalid_argument("Geometry coordinates must be finite");
}

double checkedDot(const Vector3& a, const Vector3& b) {
    const double d = a.x() * b.x() + a.y() * b.y() + a.z() * b.z();
    requireFiniteValue(d);
    return d;
}

Vector3 checkedVector(double x, double y, double z) {
    requireFiniteValue(x);
    requireFiniteValue(y);
    requireFiniteValue(z);
    return Vector3(x, y, z);
}

}  // namespace

bool contractPlaneRectangle(const AnalyticSurface& planeSurface, const AnalyticSurface& other,
                            const PatchRectangle& otherRectangle, PatchInterval& planeU, PatchInterval& planeV) {
    const auto* plane = std::get_if<PlanarSurface>(&planeSurface.value());
    if (!plane) return true;
    const IntervalVector3 x = exactVector(plane->placement().xDirection().vector());
    const IntervalVector3 y = exactVector(plane->placement().yDirection().vector());
    const PatchInterval g11 = intervalDot(x, x);
    const PatchInterval g12 = intervalDot(x, y);
    const PatchInterval g22 = intervalDot(y, y);
    const PatchInterval det = g11 * g22 - intervalSquare(g12);

    const SurfaceEnclosure enclosure = surfaceEnclosure(other, otherRectangle, false);
    const Point3& o = plane->placement().origin();
    const IntervalVector3 e = {enclosure.point[0] - pointInterval(o.x()), enclosure.point[1] - pointInterval(o.y()),
                               enclosure.point[2] - pointInterval(o.z())};
    const PatchInterval b1 = intervalDot(x, e);
    const PatchInterval b2 = intervalDot(y, e);
    const PatchInterval inverseDet = reciprocal(det);
    const PatchInterval uRange = (g22 * b1 - g12 * b2) * inverseDet;
    const PatchInterval vRange = (g11 * b2 - g12 * b1) * inverseDet;

    for (auto [interval, range] : {std::pair<PatchInterval*, PatchInterval>{&planeU, uRange}, {&planeV, vRange}}) {
        const double w = interval->hi - interval->lo;
        if (range.hi < interval->lo || range.lo > interval->hi) return false;
        interval->lo = std::max(interval->lo, topology::nextBelow(range.lo - w / 8));
        interval->hi = std::min(interval->hi, topology::nextAbove(range.hi + w / 8));
    }
    return true;
}

PatchInterval patchHeightRange(const AnalyticSurface& surface, const PatchRectangle& r, const Point3& origin,
                               const PatchInterval (&n)[3]) {
    if (const auto* spline = std::get_if<BSplineSurface>(&surface.value())) {
        return splineSurfaceHeight(*spline, r, origin, n);
    }
    if (const auto* rational = std::get_if<RationalBSplineSurface>(&surface.value())) {
        return rationalSurfaceHeight(*rational, r, origin, n);
    }
    const IntervalVector3 normal = {n[0], n[1], n[2]};
    if (const auto* plane = std::get_if<PlanarSurface>(&surface.value())) {
        const AxisPlacement3& p = plane->placement();
        const PatchInterval base = intervalDot(differenceVector(p.origin(), origin), normal);
        return (base + r.u * vectorDotInterval(p.xDirection().vector(), n)) +
               r.v * vectorDotInterval(p.yDirection().vector(), n);
    }
    const SurfaceEnclosure e = surfaceEnclosure(surface, r, false);
    const IntervalVector3 offset = {e.point[0] - pointInterval(origin.x()), e.point[1] - pointInterval(origin.y()),
                                    e.point[2] - pointInterval(origin.z())};
    return intervalDot(offset, normal);
}

bool patchesSeparated(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                      const PatchRectangle& r2, int depth) {
    if (!isSplineSurface(s1) && !isSplineSurface(s2)) return false;
    try {
        if (separatedByDirections(s1, r1, s2, r2)) return true;
    } catch (...) {
        // A breakdown only means the directions proved nothing.
    }
    if (!topology::kernelContext().deepPatchSeparation || depth <= 0) return false;
    return separatedByBisection(s1, r1, s2, r2, depth);
}

CylinderForm cylinderForm(const AnalyticSurface& surface1, const AnalyticSurface& surface2) {
    CylinderForm form;
    const auto* c1 = std::get_if<CylindricalSurface>(&surface1.value());
    const auto* plane = std::get_if<PlanarSurface>(&surface2.value());
    const auto* c2 = std::get_if<CylindricalSurface>(&surface2.value());
    if (!c1 || (!plane && !c2)) return form;
    form.applicable = true;
    form.secondIsCylinder = c2 != nullptr;
    const AxisPlacement3& p1 = c1->placement();
    const AxisPlacement3& p2 = plane ? plane->placement() : c2->placement();
    const IntervalVector3 a1 = exactVector(p1.axis().vector());
    const IntervalVector3 x1 = exactVector(p1.xDirection().vector());
    const IntervalVector3 y1 = exactVector(p1.yDirection().vector());
    const IntervalVector3 x2 = exactVector(p2.xDirection().vector());
    const IntervalVector3 y2 = exactVector(p2.yDirection().vector());
    const IntervalVector3 a2 = exactVector(p2.axis().vector());
    const IntervalVector3 d = differenceVector(p1.origin(), p2.origin());
    const PatchInterval radius1 = pointInterval(c1->radius());
    const IntervalVector3 v0 = plane ? intervalCross(x2, y2) : intervalCross(y2, a2);
    form.a0 = intervalDot(v0, a1);
    form.d0 = intervalDot(v0, d);
    form.x0 = radius1 * intervalDot(v0, x1);
    form.y0 = radius1 * intervalDot(v0, y1);
    if (!c2) return form;
    const IntervalVector3 v1 = intervalCross(a2, x2);
    form.a1 = intervalDot(v1, a1);
    form.d1 = intervalDot(v1, d);
    form.x1 = radius1 * intervalDot(v1, x1);
    form.y1 = radius1 * intervalDot(v1, y1);
    form.s = intervalSquare(form.a1) + intervalSquare(form.a0);
    // Across the axis the second cylinder's points sit at (R2 τ cos u, R2 τ sin u)
    // in the directions V0, V1, with τ the triple product of its frame.
    const PatchInterval triple = intervalDot(x2, intervalCross(y2, a2));
    form.r = intervalSquare(pointInterval(c2->radius()) * triple);
    return form;
}

bool CylinderForm::mayMeet(const PatchRectangle& rect) const {
    if (!applicable) return true;
    const PatchCosSin cs = angleCosSin(rect.u);
    const PatchInterval t0 = (d0 + x0 * cs.cos) + y0 * cs.sin;
    PatchInterval b, c;
    if (secondIsCylinder) {
        const PatchInterval t1 = (d1 + x1 * cs.cos) + y1 * cs.sin;
        b = PatchInterval{2.0, 2.0} * (a0 * t0 + a1 * t1);
        c = (intervalSquare(t0) + intervalSquare(t1)) - r;
    } else {
        b = a0;
        c = t0;
    }
    const PatchInterval& v = rect.v;
    const PatchInterval f = (c + b * v) + s * intervalSquare(v);
    if (f.lo > 0.0 || f.hi < 0.0) return false;
    const PatchInterval g = PatchInterval{2.0, 2.0} * s * v + b;
    if (g.lo <= 0.0 && g.hi >= 0.0) return true;
    const double m = intervalMidpoint(v);
    const PatchInterval fm = (c + b * pointInterval(m)) + s * intervalSquare(pointInterval(m));
    const PatchInterval roots = pointInterval(m) - fm / g;
    return !(roots.hi < v.lo || roots.lo > v.hi);
}

ConeCylinderForm coneCylinderForm(const AnalyticSurface& surface1, const AnalyticSurface& surface2) {
    ConeCylinderForm form;
    const auto* cone = std::get_if<ConicalSurface>(&surface1.value());
    const auto* cylinder = std::get_if<CylindricalSurface>(&surface2.value());
    if (!cone || !cylinder || !storedGeometryRevisionAtLeast(kRevisionConeCylinderExclusion)) return form;
    const AxisPlacement3& k = cone->placement();
    const AxisPlacement3& c = cylinder->placement();
    const Vector3 ac = c.axis().vector();
    const Vector3 d = k.origin() - c.origin();
    const double along = checkedDot(d, ac);
    const Vector3 dp = checkedVector(d.x() - along * ac.x(), d.y() - along * ac.y(), d.z() - along * ac.z());
    const Vector3 misaligned = cross(k.axis().vector(), ac);
    form.referenceRadius = cone->referenceRadius();
    form.sinSemiAngle = std::sin(cone->semiAngle());
    form.px = checkedDot(dp, k.xDirection().vector());
    form.py = checkedDot(dp, k.yDirection().vector());
    form.q = checkedDot(dp, dp);
    form.cylinderRadiusSquared = cylinder->radius() * cylinder->radius();
    requireFiniteValue(form.cylinderRadiusSquared);
    form.misalignment = misaligned.length();
    form.scale = form.q + form.cylinderRadiusSquared + form.referenceRadius * form.referenceRadius + checkedDot(d, d);
    requireFiniteValue(form.misalignment);
    requireFiniteValue(form.scale);
    form.applicable = form.misalignment <= 1e-9;
    return form;
}

bool ConeCylinderForm::mayMeet(const PatchRectangle& rect) const {
    if (!applicable) return true;
    const PatchInterval radius = pointInterval(sinSemiAngle) * rect.v + pointInterval(referenceRadius);
    const PatchCosSin cs = angleCosSin(rect.u);
    const PatchInterval across = pointInterval(px) * cs.cos + pointInterval(py) * cs.sin;
    const PatchInterval f =
        (intervalSquare(radius) + PatchInterval{2.0, 2.0} * radius * across) + differenceOf(q, cylinderRadiusSquared);
    const double vMax = magnitude(rect.v);
    const double rMax = magnitude(radius);
    const double tolerance =
        misalignment * 4 * vMax * (std::sqrt(q) + rMax + vMax * misalignment) + (rMax * rMax + scale) * 1e-12;
    return f.lo <= tolerance && f.hi >= -tolerance;
}

}  // namespace morvi::geometry
