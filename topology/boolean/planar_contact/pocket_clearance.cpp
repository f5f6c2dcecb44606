#include "topology/boolean/planar_contact/pocket_clearance.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <utility>
#include <variant>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/contact_clearance.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/boolean/planar_contact/footprint_containment.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr double pocketCoaxialCosine = 0.999999999999;

// A circle in the cap plane covering the tool.
struct ToolDisc {
    Point3 centre;
    double radius = 0.0;
};

// What the pocket knows of the tool before it visits the target's faces.
struct PocketTool {
    SupportBound x;
    SupportBound y;
    double depth = std::numeric_limits<double>::infinity();
    ToolDisc disc;
    std::optional<geometry::CircularCurve> hole;
};

// The axis frame of a surface of revolution about an axis, or null.
const geometry::AxisPlacement3* revolutionFrameOf(const geometry::AnalyticSurface& surface) {
    const auto& value = surface.value();
    if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&value)) return &cylinder->placement();
    if (const auto* cone = std::get_if<geometry::ConicalSurface>(&value)) return &cone->placement();
    if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&value)) return &torus->placement();
    return nullptr;
}

double distanceFromAxisOf(const geometry::AxisPlacement3& frame, const Point3& p) {
    const Vector3 offset = p - frame.origin();
    const Vector3 axis = frame.axis();
    return (offset - axis * dot(offset, axis)).length();
}

// The radii at the two ends of a conical face's range: (inner, outer), inner
// 0 when the range passes the apex.
std::pair<double, double> conicalRadii(Bounds& bounds, const Brep& brep, const Face& face,
                                       const geometry::ConicalSurface& cone) {
    const geometry::ParameterDomain range = conicalFaceParameterRange(bounds, brep, face, cone);
    const double r0 = cone.radiusAt(range.lower);
    const double r1 = cone.radiusAt(range.upper);
    const double inner = r0 * r1 > 0.0 ? std::min(std::abs(r0), std::abs(r1)) : 0.0;
    return {inner, std::max(std::abs(r0), std::abs(r1))};
}

// Disc and ring tests: the tool lies inside or outside a coaxial surface, or
// the surface stands inside the cap's circular hole.
bool clearAboutAxis(Bounds& bounds, const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface,
                    const PocketTool& tool, const Vector3& normal) {
    const geometry::AxisPlacement3* frame = revolutionFrameOf(surface);
    if (frame == nullptr || std::abs(dot(normal, frame->axis())) < pocketCoaxialCosine) return false;
    const double m = bounds.contactTolerance;
    const double g = tool.disc.radius;
    const double rho = distanceFromAxisOf(*frame, tool.disc.centre);
    double inner = 0.0;
    double outer = 0.0;
    double reach = 0.0;  // how far from the axis the surface reaches
    const auto& value = surface.value();
    if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&value)) {
        inner = outer = reach = cylinder->radius();
    } else if (const auto* cone = std::get_if<geometry::ConicalSurface>(&value)) {
        std::tie(inner, outer) = conicalRadii(bounds, brep, face, *cone);
        reach = outer;
    } else {
        const auto& torus = std::get<geometry::ToroidalSurface>(value);
        inner = torus.majorRadius() - torus.minorRadius();
        outer = reach = torus.majorRadius() + torus.minorRadius();
    }
    if (inner > g + rho + m || rho - g - m > outer) return true;
    if (!tool.hole) return false;
    return tool.hole->radius() > distanceFromAxisOf(*frame, tool.hole->placement().origin()) + reach + m;
}

bool clearByTorusRadialRange(Bounds& bounds, const Brep& brep, const Face& face, const geometry::ToroidalSurface& torus,
                             const PocketTool& tool, const Vector3& normal) {
    if (std::abs(std::abs(dot(normal, torus.placement().axis())) - 1.0) > 1e-12) return false;
    const std::optional<SupportBound> radial = toroidalFaceRadialRange(bounds, brep, face, torus);
    if (!radial) return false;
    const double m = bounds.contactTolerance;
    const double rho = distanceFromAxisOf(torus.placement(), tool.disc.centre);
    if (radial->lower > rho + tool.disc.radius + m || radial->upper < rho - tool.disc.radius - m) return true;
    if (!tool.hole) return false;
    return tool.hole->radius() >
           distanceFromAxisOf(torus.placement(), tool.hole->placement().origin()) + radial->upper + m;
}

bool apartWithMargin(const SupportBound& a, const SupportBound& b, double margin) {
    return a.lower > margin + b.upper || b.lower > a.upper + margin;
}

bool clearByExactCylinderHeights(Bounds& bounds, const Brep& brep, const Face& face, const PocketTool& tool,
                                 const Point3& origin, const Vector3& normal, const Vector3& planeX,
                                 const Vector3& planeY) {
    const std::optional<SupportBound> heights = cylindricalFaceHeightRange(bounds, brep, face, origin, normal);
    if (!heights) return false;
    if (heights->lower > bounds.coplanarTolerance || tool.depth > heights->upper + bounds.contactTolerance) return true;
    const std::optional<SupportBound> x = cylindricalFaceHeightRange(bounds, brep, face, origin, planeX);
    if (x && apartWithMargin(tool.x, *x, bounds.contactTolerance)) return true;
    const std::optional<SupportBound> y = cylindricalFaceHeightRange(bounds, brep, face, origin, planeY);
    return y && apartWithMargin(tool.y, *y, bounds.contactTolerance);
}

bool toolOnOneSideOfPlane(Bounds& bounds, const Brep& brep, const Shell& toolShell,
                          const geometry::PlanarSurface& plane) {
    SupportBound side;
    for (const FaceId& faceId : toolShell.faces)
        side.merge(
            faceSupportBound(bounds, brep, faceOf(brep, faceId), plane.placement().origin(), plane.placement().axis()));
    return side.lower > bounds.contactTolerance || side.upper < -bounds.contactTolerance;
}

PocketTool measurePocketTool(Bounds& bounds, const Brep& brep, const Shell& toolShell, const Face& toolCap,
                             const Point3& origin, const Vector3& normal, const Vector3& planeX,
                             const Vector3& planeY) {
    PocketTool tool{{}, {}, std::numeric_limits<double>::infinity(), {origin, 0.0}, std::nullopt};
    for (const FaceId& faceId : toolShell.faces) {
        const Face& face = faceOf(brep, faceId);
        tool.x.merge(faceSupportBound(bounds, brep, face, origin, planeX));
        tool.y.merge(faceSupportBound(bounds, brep, face, origin, planeY));
        const SupportBound along = faceSupportBound(bounds, brep, face, origin, normal);
        tool.depth = std::min({tool.depth, along.lower, along.upper});
    }
    const FaceBound* outer = outerBound(bounds, brep, toolCap);
    const std::optional<geometry::CircularCurve> circle =
        outer != nullptr ? circularBound(bounds, brep, *outer, normal) : std::nullopt;
    if (circle) {
        tool.disc = {circle->placement().origin(), circle->radius()};
    } else {
        const double xm = (tool.x.lower + tool.x.upper) * 0.5;
        const double ym = (tool.y.lower + tool.y.upper) * 0.5;
        tool.disc = {origin + planeX * xm + planeY * ym,
                     0.5 * std::hypot(tool.x.upper - tool.x.lower, tool.y.upper - tool.y.lower)};
    }
    tool.hole = circularHole(bounds, brep, toolCap, normal);
    return tool;
}

}  // namespace

bool pocketContactClear(Bounds& bounds, const Brep& brep, const Shell& target, const Shell& tool, const Face& targetCap,
                        const Face& toolCap, const Point3& origin, const Vector3& normal, const Vector3& planeX,
                        const Vector3& planeY, const std::set<FaceId>* skippedTargetFaces) {
    bounds.reason = "Pocket tool does not lie below its cap";
    if (!toolOnContactSide(bounds, brep, tool, toolCap, origin, -normal)) return false;
    const PocketTool measured = measurePocketTool(bounds, brep, tool, toolCap, origin, normal, planeX, planeY);
    bounds.reason = "Potentially interacting target face meets the pocket";
    const double m = bounds.contactTolerance;
    for (const FaceId& faceId : target.faces) {
        if (faceId == targetCap.id || (skippedTargetFaces != nullptr && skippedTargetFaces->count(faceId) != 0))
            continue;
        const Face& face = faceOf(brep, faceId);
        const SupportBound height = faceSupportBound(bounds, brep, face, origin, normal);
        if (height.lower > bounds.coplanarTolerance || measured.depth > height.upper + m) continue;
        const SupportBound x = faceSupportBound(bounds, brep, face, origin, planeX);
        const SupportBound y = faceSupportBound(bounds, brep, face, origin, planeY);
        if (apartWithMargin(measured.x, x, m) || apartWithMargin(measured.y, y, m)) continue;
        const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
        if (surface == nullptr) return false;
        if (clearAboutAxis(bounds, brep, face, *surface, measured, normal)) continue;
        if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface->value());
            torus != nullptr && clearByTorusRadialRange(bounds, brep, face, *torus, measured, normal))
            continue;
        if (clearByExactCylinderHeights(bounds, brep, face, measured, origin, normal, planeX, planeY)) continue;
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value());
            plane != nullptr && toolOnOneSideOfPlane(bounds, brep, tool, *plane))
            continue;
        return false;
    }
    return true;
}

}  // namespace morvi::topology::planar_contact_detail
