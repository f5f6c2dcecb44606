#include "topology/blends/edge_support.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/single_body_brep.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using geometry::AnalyticSurface;
using geometry::Point3;
using geometry::SurfaceKind;
using geometry::Vector3;

[[noreturn]] void refuseEdge(const EdgeId& edge, std::string message) {
    edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode, std::move(message), edge, {}, {});
}

bool isClosedFormKind(SurfaceKind kind) {
    return kind == SurfaceKind::planar || kind == SurfaceKind::cylindrical || kind == SurfaceKind::conical;
}

bool isSplineKind(SurfaceKind kind) {
    return kind == SurfaceKind::bspline || kind == SurfaceKind::rationalBSpline;
}

// The axis frame of the kinds turned about an axis; null for the others.
const geometry::AxisPlacement3* axisFrameOf(const AnalyticSurface& surface) {
    return std::visit(
        [](const auto& kind) -> const geometry::AxisPlacement3* {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (requires { kind.placement(); }) {
                if constexpr (!std::is_same_v<Kind, geometry::PlanarSurface>) return &kind.placement();
            }
            return nullptr;
        },
        surface.value());
}

bool circleCoaxialWithFace(const geometry::AxisPlacement3& circle, const AnalyticSurface* surface,
                           const geometry::GeometryTolerance& tolerance) {
    if (surface == nullptr) return false;
    const Vector3 axis = circle.axis();
    switch (surface->kind()) {
        case SurfaceKind::planar: {
            const auto& plane = std::get<geometry::PlanarSurface>(surface->value());
            return parallelWithin(plane.placement().axis(), axis, tolerance.angular);
        }
        case SurfaceKind::cylindrical:
        case SurfaceKind::conical:
        case SurfaceKind::toroidal:
        case SurfaceKind::revolution: {
            const geometry::AxisPlacement3* frame = axisFrameOf(*surface);
            return frame != nullptr &&
                   coaxialWithCircle(circle.origin(), axis, tolerance, frame->origin(), frame->axis());
        }
        case SurfaceKind::spherical: {
            const auto& sphere = std::get<geometry::SphericalSurface>(surface->value());
            const Vector3 d = sphere.placement().origin() - circle.origin();
            return (d - axis * geometry::dot(d, axis)).length() <= tolerance.linear;
        }
        default:
            return false;
    }
}

}  // namespace

bool parallelWithin(const Vector3& a, const Vector3& b, double tolerance) {
    const Vector3 ua = edge_blend_detail::blendDirection(a);
    const Vector3 ub = edge_blend_detail::blendDirection(b);
    return geometry::cross(ua, ub).length() <= std::max(1e-12, tolerance);
}

bool coaxialWithCircle(const Point3& centre, const Vector3& axis, const geometry::GeometryTolerance& tolerance,
                       const Point3& surfaceOrigin, const Vector3& surfaceAxis) {
    if (!parallelWithin(surfaceAxis, axis, tolerance.angular)) return false;
    const Vector3 d = centre - surfaceOrigin;
    return (d - surfaceAxis * geometry::dot(surfaceAxis, d)).length() <= tolerance.linear;
}

std::string surfaceKindName(const AnalyticSurface& surface) {
    switch (surface.kind()) {
        case SurfaceKind::planar: return "plane";
        case SurfaceKind::cylindrical: return "cylinder";
        case SurfaceKind::conical: return "cone";
        case SurfaceKind::spherical: return "sphere";
        case SurfaceKind::toroidal: return "torus";
        case SurfaceKind::bspline:
        case SurfaceKind::rationalBSpline: return "spline surface";
        case SurfaceKind::revolution: return "surface of revolution";
    }
    return "surface";
}

Vector3 faceNormalAt(const Brep& brep, const FaceId& faceId, const Point3& p) {
    const Face* face = brep.findFace(faceId);
    const AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
    const std::optional<geometry::Direction3> normal = edge_blend_detail::surfaceNormalNear(surface, p);
    if (!normal)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedEdgeCode,
                                             "A face next to the edge is not a plane, cylinder, cone, sphere or "
                                             "torus.");
    return face->sameSense ? normal->vector() : -normal->vector();
}

void classifyExactSupport(EdgeSupport& support, const AnalyticSurface* surface0, const AnalyticSurface* surface1,
                          bool curvedExact, const EdgeId& edge, const geometry::GeometryTolerance& tolerance) {
    const std::array<const AnalyticSurface*, 2> surfaces{surface0, surface1};
    const geometry::CurveKind curveKind =
        support.curve == nullptr ? geometry::CurveKind::trimmed : support.curve->kind();
    const bool circular = support.curve != nullptr && curveKind == geometry::CurveKind::circular;
    for (const AnalyticSurface* surface : surfaces) {
        if (surface == nullptr || isClosedFormKind(surface->kind())) continue;
        const SurfaceKind kind = surface->kind();
        const bool revolved =
            kind == SurfaceKind::spherical || kind == SurfaceKind::toroidal || kind == SurfaceKind::revolution;
        if (revolved && curvedExact) {
            if (!circular) refuseEdge(edge, "Only circular edges can be blended on a " + surfaceKindName(*surface) +
                                                " face.");
            continue;
        }
        refuseEdge(edge, "The edge lies on a " + surfaceKindName(*surface) +
                             " face; only plane, cylinder and cone faces are supported.");
    }
    if (support.curve != nullptr && curveKind == geometry::CurveKind::straightLine) {
        const auto& line = std::get<geometry::StraightLineCurve>(support.curve->value());
        support.form = BlendForm::Straight;
        support.line = EdgeLine{line.origin(), line.direction().vector()};
        for (const AnalyticSurface* surface : surfaces) {
            if (surface == nullptr) continue;
            if (surface->kind() == SurfaceKind::conical) refuseEdge(edge, "Straight edges on cone faces are not supported.");
            if (surface->kind() == SurfaceKind::cylindrical &&
                !parallelWithin(std::get<geometry::CylindricalSurface>(surface->value()).placement().axis(),
                                support.line.direction, tolerance.angular))
                refuseEdge(edge, "The edge does not run along the cylinder's axis.");
        }
        if (surface0 != nullptr && surface1 != nullptr && surface0->kind() == SurfaceKind::cylindrical &&
            surface1->kind() == SurfaceKind::cylindrical)
            refuseEdge(edge, "Edges between two cylinders are not supported.");
        return;
    }
    if (circular) {
        const auto& circle = std::get<geometry::CircularCurve>(support.curve->value());
        support.form = BlendForm::Circular;
        support.circle = circle.placement();
        for (const AnalyticSurface* surface : surfaces)
            if (!circleCoaxialWithFace(*support.circle, surface, tolerance))
                refuseEdge(edge, "A face at this circular edge is not coaxial with it.");
        return;
    }
    refuseEdge(edge, "Only straight and circular edges are supported.");
}

EdgeSupport inspectBlendEdge(const BodyTopology& topology, const EdgeId& edge,
                             const geometry::GeometryTolerance& tolerance, bool curvedExact, bool freeformAllowed,
                             bool freeformSplines) {
    const Brep& brep = *topology.brep;
    EdgeSupport support;
    support.edge = edge;
    support.entity = brep.findEdge(edge);
    const auto uses = topology.edgeUses.find(edge);
    if (support.entity == nullptr || uses == topology.edgeUses.end())
        refuseEdge(edge, "The edge is not on the target body.");
    if (uses->second.size() != 2 || uses->second[0].face == uses->second[1].face)
        refuseEdge(edge, "The edge is a seam or is not shared by exactly two faces.");
    support.sides = {uses->second[0], uses->second[1]};
    support.curve = brep.findCurve(support.entity->curve);
    std::array<const AnalyticSurface*, 2> surfaces{};
    for (int i = 0; i < 2; ++i) {
        const Face* face = brep.findFace(support.sides[i].face);
        surfaces[i] = face == nullptr ? nullptr : brep.findSurface(face->surface);
    }
    const auto nameOf = [](const AnalyticSurface* s) { return s == nullptr ? std::string() : surfaceKindName(*s); };
    support.support = nameOf(surfaces[0]) + " / " + nameOf(surfaces[1]);
    support.closed = support.entity->start == support.entity->end;

    try {
        classifyExactSupport(support, surfaces[0], surfaces[1], curvedExact, edge, tolerance);
    } catch (const edge_blend_detail::BlendFailure&) {
        if (!freeformAllowed) throw;
        if (!freeformSplines)
            for (const AnalyticSurface* surface : surfaces)
                if (surface != nullptr && isSplineKind(surface->kind()))
                    refuseEdge(edge, "The edge lies on a " + surfaceKindName(*surface) +
                                         " face, which freeform blends do not support.");
        if (support.closed) refuseEdge(edge, "Closed edges need a closed-form blend; this one has none.");
        support.form = BlendForm::Freeform;
        support.support += " (freeform)";
    }

    if (support.curve == nullptr) refuseEdge(edge, "Only straight and circular edges are supported.");
    const geometry::ParameterDomain domain = support.curve->domain();
    const double t = (domain.lower + domain.upper) * 0.5;
    const Point3 p = support.curve->pointAt(t);
    Vector3 n0(0, 0, 0);
    Vector3 n1(0, 0, 0);
    try {
        n0 = faceNormalAt(brep, support.sides[0].face, p);
        n1 = faceNormalAt(brep, support.sides[1].face, p);
    } catch (edge_blend_detail::BlendFailure& failure) {
        failure.edge = edge;
        throw;
    }
    const Vector3 curveTangent = edge_blend_detail::curveDirectionAt(*support.curve, t);
    const Vector3 tangent = support.entity->sameSense ? curveTangent : -curveTangent;
    const double k = support.sides[0].alongBound ? 1.0 : -1.0;
    const Vector3 c = geometry::cross(n0, n1);
    if (c.length() <= std::max(1e-12, tolerance.angular))
        refuseEdge(edge, "The faces meet tangentially; the edge is already smooth.");
    support.convex = geometry::dot(tangent * k, c) > 0.0;
    return support;
}

EdgeFinishEdgeCheck reportEdgeFinishEdge(const Brep& brep, const EdgeId& edge,
                                         const geometry::GeometryTolerance& tolerance, bool curvedExact,
                                         bool freeformAllowed, bool freeformSplines) {
    EdgeFinishEdgeCheck check;
    const auto refuse = [&check](std::string code, std::string message) {
        check.eligible = false;
        check.code = std::move(code);
        check.message = std::move(message);
        return check;
    };
    const std::shared_ptr<const Brep> body = bodyHoldingEdge(brep, edge);
    try {
        if (body == nullptr)
            return refuse(edge_blend_detail::unsupportedEdgeCode, "The edge does not bound a face of any body.");
        const BodyTopology topology = buildBodyTopology(*body, body->storage.bodies.front().id);
        // The one-body shortcut finds a body without asking whether it uses
        // the edge; a wire edge must still read as bounding no face.
        if (!topology.edgeUses.contains(edge))
            return refuse(edge_blend_detail::unsupportedEdgeCode, "The edge does not bound a face of any body.");
        const bool freeform = curvedExact && freeformAllowed;
        const EdgeSupport support =
            inspectBlendEdge(topology, edge, tolerance, curvedExact, freeform, freeform && freeformSplines);
        check.eligible = true;
        check.convex = support.convex;
        check.support = support.support;
        return check;
    } catch (const edge_blend_detail::BlendFailure& failure) {
        return refuse(failure.code, failure.message);
    } catch (const std::exception& error) {
        return refuse(edge_blend_detail::unsupportedEdgeCode, error.what());
    }
}

}  // namespace morvi::topology
