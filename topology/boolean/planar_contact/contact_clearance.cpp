#include "topology/boolean/planar_contact/contact_clearance.h"

#include <cmath>
#include <optional>
#include <set>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/contact_support_bounds.h"
#include "topology/boolean/planar_contact/footprint_containment.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

// |cos| of the angle between a cylinder's axis and the contact direction
// from which a cylindrical wall counts as standing straight on the plane.
constexpr double coaxialCosine = 0.999999999999;

struct ContactOutline {
    std::set<EdgeId> edges;
    std::set<VertexId> vertices;
};

ContactOutline contactOutlineOf(const Brep& brep, const Face& contactFace) {
    ContactOutline outline;
    for (const FaceBoundId& boundId : contactFace.bounds) {
        for (const EdgeUseId& useId : loopOf(brep, faceBoundOf(brep, boundId).loop).edgeUses) {
            const Edge& edge = edgeOf(brep, edgeUseOf(brep, useId).edge);
            outline.edges.insert(edge.id);
            outline.vertices.insert(edge.start);
            outline.vertices.insert(edge.end);
        }
    }
    return outline;
}

// A tool face that reaches the plane does so only along contact edges, or
// along straight edges rising from contact vertices; it must touch along at
// least one contact edge and stand straight (a plane, or a coaxial cylinder).
bool toolFaceMeetsPlaneProperly(Bounds& bounds, const Brep& brep, const Face& face, const ContactOutline& outline,
                                const Point3& origin, const Vector3& direction) {
    bool touching = false;
    for (const FaceBoundId& boundId : face.bounds) {
        for (const EdgeUseId& useId : loopOf(brep, faceBoundOf(brep, boundId).loop).edgeUses) {
            const Edge& edge = edgeOf(brep, edgeUseOf(brep, useId).edge);
            if (outline.edges.count(edge.id) != 0) {
                touching = true;
                continue;
            }
            const geometry::AnalyticCurve& curve = curveOf(brep, edge.curve);
            const SupportBound c = curveSupportBound(bounds, curve, origin, direction);
            if (c.lower > bounds.coplanarTolerance) continue;
            if (curve.kind() != geometry::CurveKind::straightLine) return false;
            for (const VertexId& end : {edge.start, edge.end}) {
                const bool onPlane = heightAlong(positionOf(brep, end), origin, direction) <= bounds.coplanarTolerance;
                if (onPlane && outline.vertices.count(end) == 0) return false;
            }
            if (c.upper <= bounds.coplanarTolerance) return false;
        }
    }
    if (!touching) return false;
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    if (surface == nullptr) return false;
    if (surface->kind() == geometry::SurfaceKind::planar) return true;
    const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value());
    return cylinder != nullptr && std::abs(dot(direction, cylinder->placement().axis())) >= coaxialCosine;
}

}  // namespace

bool toolOnContactSide(Bounds& bounds, const Brep& brep, const Shell& tool, const Face& contactFace,
                       const Point3& origin, const Vector3& direction) {
    const ContactOutline outline = contactOutlineOf(brep, contactFace);
    for (const FaceId& faceId : tool.faces) {
        if (faceId == contactFace.id) continue;
        const Face& face = faceOf(brep, faceId);
        const SupportBound s = faceSupportBound(bounds, brep, face, origin, direction);
        if (s.lower > bounds.coplanarTolerance) continue;
        if (bounds.curvedSupport) {
            const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
            const auto* sphere =
                surface != nullptr ? std::get_if<geometry::SphericalSurface>(&surface->value()) : nullptr;
            if (sphere != nullptr) {
                if (!sphericalFaceSeated(bounds, brep, face, *sphere, contactFace, origin, direction)) return false;
                continue;
            }
        }
        if (s.lower < -bounds.coplanarTolerance) return false;
        if (!toolFaceMeetsPlaneProperly(bounds, brep, face, outline, origin, direction)) return false;
    }
    return true;
}

bool sphericalFaceSeated(Bounds& bounds, const Brep& brep, const Face& sphereFace,
                         const geometry::SphericalSurface& sphere, const Face& contactFace, const Point3& origin,
                         const Vector3& direction) {
    chargeWork(bounds, 1);
    const Vector3 axis = sphere.placement().axis();
    const double e = dot(axis, direction);
    if (std::abs(std::abs(e) - 1.0) > 1e-12) return false;
    const double seat = e > 0.0 ? sphere.domain().v.lower : -sphere.domain().v.upper;
    if (seat < 0.0) return false;
    const Point3& centre = sphere.placement().origin();
    if (std::abs(heightAlong(centre, origin, direction) + std::sin(seat) * sphere.radius()) > bounds.coplanarTolerance)
        return false;
    const FaceBound* outer = outerBound(bounds, brep, contactFace);
    if (outer == nullptr) return false;
    const std::optional<geometry::CircularCurve> seatCircle = circularBound(bounds, brep, *outer, direction);
    if (!seatCircle) return false;
    const Vector3 offset = seatCircle->placement().origin() - centre;
    if ((offset - axis * dot(offset, axis)).length() > bounds.coplanarTolerance ||
        std::abs(seatCircle->radius() - std::cos(seat) * sphere.radius()) > bounds.coplanarTolerance)
        return false;
    const ContactOutline outline = contactOutlineOf(brep, contactFace);
    for (const FaceBoundId& boundId : sphereFace.bounds) {
        for (const EdgeUseId& useId : loopOf(brep, faceBoundOf(brep, boundId).loop).edgeUses)
            if (outline.edges.count(edgeUseOf(brep, useId).edge) != 0) return true;
    }
    return false;
}

bool unionContactClear(Bounds& bounds, const Brep& brep, const Shell& target, const Shell& tool,
                       const Face& toolContactFace, const Point3& origin, const Vector3& normal, const Vector3& planeX,
                       const Vector3& planeY) {
    SupportBound x;
    SupportBound y;
    for (const FaceId& faceId : tool.faces) {
        const Face& face = faceOf(brep, faceId);
        x.merge(faceSupportBound(bounds, brep, face, origin, planeX));
        y.merge(faceSupportBound(bounds, brep, face, origin, planeY));
    }
    const double m = bounds.contactTolerance;
    for (const FaceId& faceId : target.faces) {
        const Face& face = faceOf(brep, faceId);
        const SupportBound tx = faceSupportBound(bounds, brep, face, origin, planeX);
        const SupportBound ty = faceSupportBound(bounds, brep, face, origin, planeY);
        const bool apartInX = x.lower > m + tx.upper || tx.lower > x.upper + m;
        const bool apartInY = y.lower > m + ty.upper || ty.lower > y.upper + m;
        if (apartInX || apartInY) continue;
        double top = faceSupportBound(bounds, brep, face, origin, normal).upper;
        if (top <= bounds.coplanarTolerance) continue;
        if (bounds.refinedCylinderHeights) {
            if (const std::optional<SupportBound> exact =
                    cylindricalFaceHeightRange(bounds, brep, face, origin, normal))
                top = exact->upper;
        }
        if (top > bounds.coplanarTolerance) {
            bounds.reason = "Potentially interacting target face crosses contact plane";
            return false;
        }
    }
    return toolOnContactSide(bounds, brep, tool, toolContactFace, origin, normal);
}

}  // namespace morvi::topology::planar_contact_detail
