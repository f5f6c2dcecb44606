#include "topology/blends/edge_blend_preparation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/numeric_section.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::SurfaceKind;
using geometry::Vector3;

const geometry::AnalyticSurface* preparationFaceSurface(const Brep& brep, const FaceId& faceId) {
    const Face* face = brep.findFace(faceId);
    return face == nullptr ? nullptr : brep.findSurface(face->surface);
}

bool isCurvedSideKind(const geometry::AnalyticSurface* surface) {
    if (surface == nullptr) return false;
    const SurfaceKind kind = surface->kind();
    return kind == SurfaceKind::spherical || kind == SurfaceKind::toroidal || kind == SurfaceKind::revolution;
}

[[noreturn]] void refusePreparedEdge(const char* code, const char* message, const EdgeId& edge, const FaceId& face,
                                     std::optional<double> suggestedSize = std::nullopt) {
    edge_blend_detail::throwBlendFailure(code, message, edge, face, {}, suggestedSize);
}

edge_blend_detail::BlendSection closedFormSection(const Brep& source, const EdgeSupport& support,
                                                  const EdgeBlendPreparation& preparation, double size,
                                                  const Point3& p, const Vector3& tangent,
                                                  const std::array<edge_blend_detail::AnalyticSectionFace, 2>& frames,
                                                  bool& scalable) {
    edge_blend_detail::SectionQuery query(p, tangent);
    query.convex = support.convex;
    query.round = preparation.fillet;
    query.size = size;
    query.tolerance = preparation.tolerance.linear;
    query.chamferFace = preparation.distanceOnSide1 ? 1 : 0;
    if (!preparation.fillet) query.chamferAngle = preparation.chamferAngle;

    const std::array<const geometry::AnalyticSurface*, 2> surfaces{
        preparationFaceSurface(source, support.sides[0].face), preparationFaceSurface(source, support.sides[1].face)};
    const bool curved = isCurvedSideKind(surfaces[0]) || isCurvedSideKind(surfaces[1]);
    edge_blend_detail::BlendSection section{p, p, p};
    if (!curved || preparation.fillet) section = edge_blend_detail::analyticSection(query, frames[0], frames[1]);
    if (!curved) return section;

    std::array<edge_blend_detail::SectionFace, 2> faces;
    for (int i = 0; i < 2; ++i) {
        const Face* face = source.findFace(support.sides[i].face);
        faces[i].surface = surfaces[i];
        faces[i].sense = face != nullptr && !face->sameSense ? -1.0 : 1.0;
        faces[i].inward = frames[i].inward;
    }
    const edge_blend_detail::BlendSection start =
        preparation.fillet ? section
                           : edge_blend_detail::BlendSection{Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 0, 0)};
    scalable = false;
    return edge_blend_detail::numericSection(query, faces[0], faces[1], start, {});
}

}  // namespace

edge_blend_detail::AnalyticSectionFace faceFrameAt(const Brep& brep, const EdgeSupport& support, int side,
                                                   const Point3& p, double t) {
    const EdgeSide& edgeSide = support.sides[side == 0 ? 0 : 1];
    edge_blend_detail::AnalyticSectionFace frame;
    frame.normal = faceNormalAt(brep, edgeSide.face, p);
    const Vector3 curveTangent = edge_blend_detail::curveDirectionAt(*support.curve, t);
    const Vector3 tangent = support.entity->sameSense ? curveTangent : -curveTangent;
    const double k = edgeSide.alongBound ? 1.0 : -1.0;
    frame.inward = edge_blend_detail::blendDirection(geometry::cross(frame.normal, tangent * k));
    const geometry::AnalyticSurface* surface = preparationFaceSurface(brep, edgeSide.face);
    if (support.form == BlendForm::Straight && surface != nullptr &&
        surface->kind() == SurfaceKind::cylindrical) {
        const auto& cylinder = std::get<geometry::CylindricalSurface>(surface->value());
        const Face* face = brep.findFace(edgeSide.face);
        frame.circular = true;
        frame.axisPoint = cylinder.placement().origin();
        frame.radius = cylinder.radius();
        frame.sense = face->sameSense ? 1.0 : -1.0;
    }
    return frame;
}

Blend prepareEdgeBlend(const Brep& source, const EdgeSupport& support, const EdgeBlendPreparation& preparation) {
    Blend blend;
    static_cast<EdgeSupport&>(blend) = support;
    blend.round = preparation.fillet;
    const double endRadius = preparation.endRadius.value_or(preparation.size);
    const double largeRadius = std::max(preparation.size, endRadius);
    blend.size = largeRadius;

    if (support.form == BlendForm::Freeform) {
        // The fitted blends are not part of this build; refuse rather than
        // make a blend that cannot be laid on the faces.
        refusePreparedEdge(edge_blend_detail::unsupportedEdgeCode,
                           "This edge needs a freeform blend, which is not available yet.", support.edge, {});
    }

    const geometry::ParameterDomain domain = support.curve->domain();
    const double t = (domain.lower + domain.upper) * 0.5;
    const Point3 p = support.curve->pointAt(t);
    const std::array<edge_blend_detail::AnalyticSectionFace, 2> frames{faceFrameAt(source, support, 0, p, t),
                                                                       faceFrameAt(source, support, 1, p, t)};
    blend.scalable = !frames[0].circular && !frames[1].circular;
    const Vector3 tangent = edge_blend_detail::curveDirectionAt(*support.curve, t);

    edge_blend_detail::BlendSection section{p, p, p};
    try {
        section = closedFormSection(source, support, preparation, largeRadius, p, tangent, frames, blend.scalable);
    } catch (edge_blend_detail::BlendFailure& failure) {
        failure.edge = support.edge;
        throw;
    }
    const std::array<Point3, 2> contacts{section.contact0, section.contact1};
    for (int j = 0; j < 2; ++j)
        if (geometry::dot(contacts[j] - p, frames[j].inward) <= preparation.tolerance.linear)
            refusePreparedEdge(edge_blend_detail::unsupportedEdgeCode,
                               "The blend does not fit on the face side of the edge.", support.edge,
                               support.sides[j].face);

    if (support.form == BlendForm::Straight) {
        blend.centreOffset = section.centre - p;
        blend.contactOffsets = {contacts[0] - p, contacts[1] - p};
        return blend;
    }

    const Point3& centre = support.circle->origin();
    const Vector3 axis = support.circle->axis().vector();
    const Vector3 d = p - centre;
    const Vector3 radial = edge_blend_detail::blendDirection(d - axis * geometry::dot(d, axis));
    blend.centreRadius = geometry::dot(section.centre - centre, radial);
    blend.centreHeight = geometry::dot(section.centre - centre, axis);
    for (int k = 0; k < 2; ++k) {
        blend.contactRadii[k] = geometry::dot(contacts[k] - centre, radial);
        blend.contactHeights[k] = geometry::dot(contacts[k] - centre, axis);
    }
    for (int k = 0; k < 2; ++k)
        if (blend.contactRadii[k] <= preparation.tolerance.linear)
            refusePreparedEdge(edge_blend_detail::radiusExceedsCurvatureCode,
                               "The blend would reach the axis of the circular edge.", support.edge,
                               support.sides[k].face);
    if (preparation.fillet && blend.centreRadius <= preparation.tolerance.linear) {
        // The edge's radius is a strict bound: a size equal to it fails too,
        // so the panel offers sizes less than it.
        const double edgeRadius = std::get<geometry::CircularCurve>(support.curve->value()).radius();
        refusePreparedEdge(edge_blend_detail::radiusExceedsCurvatureCode,
                           "The radius is not smaller than the radius of the circular edge.", support.edge, {},
                           edgeRadius);
    }
    return blend;
}

std::vector<double> sampleEdgeParameters(const geometry::AnalyticCurve& curve, double radius, bool adaptive) {
    constexpr int tableSteps = 256;
    const geometry::ParameterDomain domain = curve.domain();
    std::array<double, tableSteps + 1> ts{};
    std::array<double, tableSteps + 1> arc{};
    std::vector<Point3> points;
    points.reserve(tableSteps + 1);
    for (int j = 0; j <= tableSteps; ++j) {
        ts[j] = std::lerp(domain.lower, domain.upper, static_cast<double>(j) / tableSteps);
        points.push_back(curve.pointAt(ts[j]));
        arc[j] = j == 0 ? 0.0 : arc[j - 1] + (points[j] - points[j - 1]).length();
    }
    const double length = arc[tableSteps];
    const int n = std::clamp(static_cast<int>(std::ceil(length / (2 * radius))), 4, 64);

    std::vector<double> parameters{domain.lower};
    if (!adaptive) {
        for (int i = 1; i < n; ++i) {
            const double sigma = i * length / n;
            const int m = static_cast<int>(std::upper_bound(arc.begin(), arc.end(), sigma) - arc.begin());
            const int hi = std::min(m, tableSteps);
            const double span = arc[hi] - arc[hi - 1];
            const double f = span > 0 ? (sigma - arc[hi - 1]) / span : 0.0;
            parameters.push_back(std::lerp(ts[hi - 1], ts[hi], f));
        }
        parameters.push_back(domain.upper);
        return parameters;
    }

    constexpr double infinite = std::numeric_limits<double>::infinity();
    std::array<double, tableSteps + 1> bend{};
    bend.fill(infinite);
    for (int k = 1; k < tableSteps; ++k) {
        const Vector3 a = points[k] - points[k - 1];
        const Vector3 b = points[k + 1] - points[k - 1];
        const double twiceArea = 2 * geometry::cross(a, b).length();
        if (twiceArea > 0)
            bend[k] = (points[k + 1] - points[k]).length() * a.length() * b.length() / twiceArea;
    }
    const double nominal = length / n;
    double sigma = 0.0;
    int segment = 1;
    while (parameters.size() < 512) {
        double tightest = infinite;
        for (int m = segment - 1; m <= tableSteps && (m == segment - 1 || arc[m] <= sigma + nominal); ++m)
            tightest = std::min(tightest, bend[m]);
        const double step = std::max(length / 1024, std::min(nominal, tightest / 2));
        sigma += step;
        if (sigma >= length - step / 4) break;
        while (segment < tableSteps && arc[segment] < sigma) ++segment;
        const double span = arc[segment] - arc[segment - 1];
        const double f = span > 0 ? (sigma - arc[segment - 1]) / span : 0.0;
        parameters.push_back(std::lerp(ts[segment - 1], ts[segment], f));
    }
    parameters.push_back(domain.upper);
    return parameters;
}

std::function<double(double)> radiusLaw(double startRadius, double endRadius, double firstParameter,
                                        const Point3& firstPoint, double lastParameter, const Point3& lastPoint) {
    const double scale = std::max({1.0, (firstPoint - Point3(0, 0, 0)).length(),
                                   (lastPoint - Point3(0, 0, 0)).length()});
    double r0 = startRadius;
    double r1 = endRadius;
    const std::array<double, 3> first{firstPoint.x(), firstPoint.y(), firstPoint.z()};
    const std::array<double, 3> last{lastPoint.x(), lastPoint.y(), lastPoint.z()};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(first[i] - last[i]) <= 1e-9 * scale) continue;
        if (first[i] > last[i]) std::swap(r0, r1);
        break;
    }
    const double u0 = firstParameter;
    const double u1 = lastParameter;
    const double slope = (r1 - r0) / (u1 - u0);
    return [=](double u) {
        if (u < u0) return r0 + (r0 / 2) * std::tanh(slope * (u - u0) / (r0 / 2));
        if (u > u1) return r1 + (r1 / 2) * std::tanh(slope * (u - u1) / (r1 / 2));
        return r0 + slope * (u - u0);
    };
}

}  // namespace morvi::topology
