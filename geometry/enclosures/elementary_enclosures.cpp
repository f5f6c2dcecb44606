#include "geometry/enclosures/elementary_enclosures.h"

#include <stdexcept>

#include "geometry/interval/patch_trig.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/toroidal_surface.h"

namespace morvi::geometry {
namespace {

constexpr double kFullTurn = twoPi - 1e-9;

// The frame of a placement as exact doubles, coordinate by coordinate.
struct Frame {
    double origin[3];
    double x[3];
    double y[3];
    double axis[3];
};

Frame frameOf(const AxisPlacement3& p) {
    const Point3& o = p.origin();
    const Direction3& x = p.xDirection();
    const Direction3& y = p.yDirection();
    const Direction3& a = p.axis();
    return {{o.x(), o.y(), o.z()}, {x.x(), x.y(), x.z()}, {y.x(), y.y(), y.z()}, {a.x(), a.y(), a.z()}};
}

void throwOutsideDomain() { throw std::invalid_argument("Intersection rectangle is outside surface domain"); }

// The radial direction cos u X + sin u Y over the u range, as y·S + x·C.
PatchInterval radialOf(const Frame& f, int i, const PatchCosSin& u) { return f.y[i] * u.sin + f.x[i] * u.cos; }

// The angular direction −sin u X + cos u Y over the u range, as y·C − x·S.
PatchInterval tangentOf(const Frame& f, int i, const PatchCosSin& u) { return f.y[i] * u.cos - f.x[i] * u.sin; }

}  // namespace

void requireRectangleInAngularDomain(const SurfaceParameterDomain& domain, const PatchRectangle& rectangle) {
    const bool anyAngle = storedGeometryRevisionAtLeast(kRevisionFullTurnAnyAngle) && domain.u.width() >= kFullTurn;
    if (!anyAngle && !insideDomain(domain.u, rectangle.u)) throwOutsideDomain();
    if (!insideDomain(domain.v, rectangle.v)) throwOutsideDomain();
}

SurfaceEnclosure planeEnclosure(const PlanarSurface& plane, const PatchRectangle& r) {
    const Frame f = frameOf(plane.placement());
    SurfaceEnclosure e;
    for (int i = 0; i < 3; ++i) {
        e.point[i] = (f.x[i] * r.u + pointInterval(f.origin[i])) + f.y[i] * r.v;
        e.derivativeU[i] = pointInterval(f.x[i]);
        e.derivativeV[i] = pointInterval(f.y[i]);
    }
    return e;
}

SurfaceEnclosure cylinderEnclosure(const CylindricalSurface& cylinder, const PatchRectangle& r) {
    requireRectangleInAngularDomain(cylinder.domain(), r);
    const Frame f = frameOf(cylinder.placement());
    const PatchCosSin u = angleCosSin(r.u);
    const double radius = cylinder.radius();
    SurfaceEnclosure e;
    for (int i = 0; i < 3; ++i) {
        const PatchInterval radial = radialOf(f, i, u);
        e.point[i] = (radius * radial + pointInterval(f.origin[i])) + f.axis[i] * r.v;
        e.derivativeU[i] = radius * tangentOf(f, i, u);
        e.derivativeV[i] = f.axis[i] * PatchInterval{1.0, 1.0} + radial * PatchInterval{0.0, 0.0};
    }
    return e;
}

SurfaceEnclosure coneEnclosure(const ConicalSurface& cone, const PatchRectangle& r) {
    requireRectangleInAngularDomain(cone.domain(), r);
    const Frame f = frameOf(cone.placement());
    const PatchCosSin u = angleCosSin(r.u);
    const PatchCosSin alpha = angleCosSin(pointInterval(cone.semiAngle()));
    const PatchInterval rho = topology::intervalProduct(r.v, alpha.sin) + pointInterval(cone.referenceRadius());
    const PatchInterval h = topology::intervalProduct(r.v, alpha.cos);
    SurfaceEnclosure e;
    for (int i = 0; i < 3; ++i) {
        const PatchInterval radial = radialOf(f, i, u);
        e.point[i] = (rho * radial + pointInterval(f.origin[i])) + f.axis[i] * h;
        e.derivativeU[i] = rho * tangentOf(f, i, u);
        e.derivativeV[i] = f.axis[i] * alpha.cos + alpha.sin * radial;
    }
    return e;
}

SurfaceEnclosure sphereEnclosure(const SphericalSurface& sphere, const PatchRectangle& r) {
    requireRectangleInAngularDomain(sphere.domain(), r);
    const Frame f = frameOf(sphere.placement());
    const PatchCosSin u = angleCosSin(r.u);
    const PatchCosSin latitude = angleCosSin(r.v);
    const PatchInterval rho = sphere.radius() * latitude.cos;
    const PatchInterval z = sphere.radius() * latitude.sin;
    const PatchInterval minusZ = -z;
    SurfaceEnclosure e;
    for (int i = 0; i < 3; ++i) {
        const PatchInterval radial = radialOf(f, i, u);
        e.point[i] = (rho * radial + pointInterval(f.origin[i])) + f.axis[i] * z;
        e.derivativeU[i] = rho * tangentOf(f, i, u);
        e.derivativeV[i] = f.axis[i] * rho + minusZ * radial;
    }
    return e;
}

SurfaceEnclosure torusEnclosure(const ToroidalSurface& torus, const PatchRectangle& r) {
    const SurfaceParameterDomain& domain = torus.domain();
    // Both parameters are angles: a full turn of either takes any range of
    // it, so that a circle on the tube's seam is enclosed across the seam.
    const bool anyAngles = storedGeometryRevisionAtLeast(kRevisionFullTurnAnyAngle);
    if (!(anyAngles && domain.u.width() >= kFullTurn) && !insideDomain(domain.u, r.u)) throwOutsideDomain();
    if (!(anyAngles && domain.v.width() >= kFullTurn) && !insideDomain(domain.v, r.v)) throwOutsideDomain();

    const Frame f = frameOf(torus.placement());
    const PatchCosSin u = angleCosSin(r.u);
    const PatchCosSin v = angleCosSin(r.v);
    const double minor = torus.minorRadius();
    const PatchInterval rho = minor * v.cos + pointInterval(torus.majorRadius());
    const PatchInterval h = minor * v.sin;
    const PatchInterval g = minor * v.cos;
    const PatchInterval m = -h;
    SurfaceEnclosure e;
    for (int i = 0; i < 3; ++i) {
        const PatchInterval radial = f.x[i] * u.cos + f.y[i] * u.sin;
        e.point[i] = (rho * radial + pointInterval(f.origin[i])) + f.axis[i] * h;
        e.derivativeU[i] = rho * (f.y[i] * u.cos - f.x[i] * u.sin);
        e.derivativeV[i] = f.axis[i] * g + m * radial;
    }
    return e;
}

}  // namespace morvi::geometry
