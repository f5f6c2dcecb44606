#include "display/tessellation/loop_development.h"

#include <variant>

#include "geometry/primitives/finite.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/conical_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/revolution_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "geometry/surfaces/toroidal_surface.h"
#include "geometry/surfaces/unrolled_angle.h"

namespace morvi::display {
namespace {

// x = unrolled angle about the axis x radius, y = the sign x height(p).
template <class Surface, class Height>
std::vector<Point2> developAboutAxis(const std::vector<geometry::Point3>& points, const Surface& surface,
                                     double radius, double sign, Height height) {
    std::vector<Point2> polygon;
    polygon.reserve(points.size());
    geometry::UnrolledAngle angle(surface.domain().u);
    for (const geometry::Point3& p : points) {
        const double x = angle.next(geometry::angleAboutSurfaceAxis(surface.placement(), p)) * radius;
        polygon.push_back({x, sign * height(p)});
    }
    return polygon;
}

template <class Surface>
std::vector<Point2> developByProjection(const std::vector<geometry::Point3>& points, const Surface& surface,
                                        double sign) {
    std::vector<Point2> polygon;
    polygon.reserve(points.size());
    for (const geometry::Point3& p : points) {
        const geometry::SurfaceProjection projection = surface.project(p);
        polygon.push_back({projection.u, sign * projection.v});
    }
    return polygon;
}

}  // namespace

std::vector<Point2> LoopDevelopment::operator()(const geometry::PlanarSurface& surface) const {
    const double sign = orientation ? 1.0 : -1.0;
    const geometry::AxisPlacement3& frame = surface.placement();
    std::vector<Point2> polygon;
    polygon.reserve(points.size());
    for (const geometry::Point3& p : points) {
        // Point differences are checked on construction.
        const geometry::Vector3 offset = p - frame.origin();
        polygon.push_back({geometry::checkedValue(geometry::dot(offset, frame.xDirection())),
                           sign * geometry::checkedValue(geometry::dot(offset, frame.yDirection()))});
    }
    return polygon;
}

std::vector<Point2> LoopDevelopment::operator()(const geometry::CylindricalSurface& surface) const {
    return developAboutAxis(points, surface, surface.radius(), orientation ? 1.0 : -1.0,
                            [&](const geometry::Point3& p) { return geometry::heightAlongSurfaceAxis(surface.placement(), p); });
}

std::vector<Point2> LoopDevelopment::operator()(const geometry::ConicalSurface& surface) const {
    return developAboutAxis(points, surface, surface.referenceRadius(), orientation ? 1.0 : -1.0,
                            [&](const geometry::Point3& p) { return surface.axialParameterOf(p); });
}

std::vector<Point2> LoopDevelopment::operator()(const geometry::SphericalSurface& surface) const {
    return developAboutAxis(points, surface, surface.radius(), orientation ? 1.0 : -1.0,
                            [&](const geometry::Point3& p) { return surface.latitudeOf(p) * surface.radius(); });
}

std::vector<Point2> LoopDevelopment::operator()(const geometry::ToroidalSurface& surface) const {
    // The tube angle unrolls like the main angle, over the v domain.
    geometry::UnrolledAngle tube(surface.domain().v);
    return developAboutAxis(points, surface, surface.majorRadius(), orientation ? 1.0 : -1.0,
                            [&](const geometry::Point3& p) { return tube.next(surface.tubeAngleOf(p)) * surface.minorRadius(); });
}

std::vector<Point2> LoopDevelopment::operator()(const geometry::BSplineSurface& surface) const {
    return developByProjection(points, surface, orientation ? 1.0 : -1.0);
}

std::vector<Point2> LoopDevelopment::operator()(const geometry::RationalBSplineSurface& surface) const {
    return developByProjection(points, surface, orientation ? 1.0 : -1.0);
}

std::vector<Point2> LoopDevelopment::operator()(const geometry::RevolutionSurface& surface) const {
    return developAboutAxis(points, surface, 1.0, orientation ? 1.0 : -1.0,
                            [&](const geometry::Point3& p) { return surface.profileParameterOf(p); });
}

std::vector<Point2> developLoop(const std::vector<geometry::Point3>& points, const geometry::AnalyticSurface& surface,
                                bool orientation) {
    return std::visit(LoopDevelopment{points, orientation}, surface.value());
}

}  // namespace morvi::display
