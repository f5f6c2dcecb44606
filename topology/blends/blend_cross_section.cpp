#include "topology/blends/blend_cross_section.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/blend_directions.h"
#include "topology/blends/blend_refusal.h"
#include "topology/blends/edge_blend_evaluator.h"
#include "topology/blends/edge_ends.h"
#include "topology/blends/surface_parameters.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;

constexpr double sectionPi = std::numbers::pi;
constexpr double sectionTwoPi = 2 * std::numbers::pi;

// X' of the circular form: an arc's image is centred on u = pi, a closed
// edge starts at the seam.
Direction3 circularReference(const Blend& blend) {
    const geometry::ParameterDomain domain = blend.curve->domain();
    const double a = blend.closed ? domain.lower : (domain.lower + domain.upper) / 2 + sectionPi;
    const AxisPlacement3& circle = *blend.circle;
    return Direction3(circle.xDirection().vector() * std::cos(a) + circle.yDirection().vector() * std::sin(a));
}

geometry::ParameterDomain torusTubeRange(const Blend& blend, bool restrictDomains) {
    if (!restrictDomains || blend.centreRadius > 1.000001 * blend.size) return {-sectionPi, sectionPi};
    const double limit = 0.999999 * std::acos(std::max(-blend.centreRadius / blend.size, -1.0));
    std::array<double, 2> angles{};
    for (int s = 0; s < 2; ++s)
        angles[s] = std::atan2(blend.contactHeights[s] - blend.centreHeight,
                               blend.contactRadii[s] - blend.centreRadius);
    return {std::max(std::min(angles[0], angles[1]) - 0.1, -limit),
            std::min(std::max(angles[0], angles[1]) + 0.1, limit)};
}

geometry::AnalyticSurface circularChamferSurface(const Blend& blend, const SurfaceId& id, bool restrictDomains) {
    const AxisPlacement3& circle = *blend.circle;
    const Vector3 axis = circle.axis().vector();
    const Direction3 reference = circularReference(blend);
    const double dz = std::abs(blend.contactHeights[1] - blend.contactHeights[0]);
    const double dr = std::abs(blend.contactRadii[1] - blend.contactRadii[0]);
    const double tolerance = 1e-12 * std::max(dz, dr);
    if (dz <= tolerance)
        return geometry::PlanarSurface(id, circle.origin() + axis * blend.contactHeights[0], circle.axis(),
                                       reference);
    if (dr <= tolerance)
        return geometry::CylindricalSurface(id, AxisPlacement3(circle.origin(), circle.axis(), reference),
                                            blend.contactRadii[0], {{0.0, sectionTwoPi}, {-1e9, 1e9}});
    const int small = blend.contactRadii[1] <= blend.contactRadii[0] ? 1 : 0;
    const int large = 1 - small;
    const double sign = blend.contactHeights[large] > blend.contactHeights[small] ? 1.0 : -1.0;
    const double rise = blend.contactRadii[large] - blend.contactRadii[small];
    const double height = blend.contactHeights[large] - blend.contactHeights[small];
    const double semiAngle = std::atan2(std::abs(rise), std::abs(height));
    const double slant = std::hypot(rise, height);
    const double below =
        restrictDomains ? std::min(0.5 * blend.contactRadii[small] / std::sin(semiAngle), slant) : slant;
    return geometry::ConicalSurface(
        id,
        AxisPlacement3(circle.origin() + axis * blend.contactHeights[small], Direction3(axis * sign), reference),
        blend.contactRadii[small], semiAngle, {{0.0, sectionTwoPi}, {-below, 2 * slant}});
}

}  // namespace

Point3 circlePoint(const AxisPlacement3& placement, double angle, double radius, double height) {
    const Vector3 radial =
        placement.xDirection().vector() * std::cos(angle) + placement.yDirection().vector() * std::sin(angle);
    return placement.origin() + radial * radius + placement.axis().vector() * height;
}

double Blend::freeformParameter(double t) const {
    if (freeform == nullptr) return t;
    return t <= curve->domain().lower ? startParameter : endParameter;
}

geometry::AnalyticSurface blendSurface(const Blend& blend, const SurfaceId& id, bool restrictDomains) {
    if (blend.form == BlendForm::Straight) {
        const Point3& origin = blend.line.origin;
        const Vector3& direction = blend.line.direction;
        if (blend.round)
            return geometry::CylindricalSurface(
                id, AxisPlacement3(origin + blend.centreOffset, Direction3(direction), Direction3(blend.centreOffset)),
                blend.size, {{0.0, sectionTwoPi}, {-1e9, 1e9}});
        const Vector3 normal = edge_blend_detail::blendDirection(
            geometry::cross(blend.contactOffsets[1] - blend.contactOffsets[0], direction));
        return geometry::PlanarSurface(id, origin + blend.contactOffsets[0], Direction3(normal),
                                       Direction3(direction));
    }
    if (blend.form != BlendForm::Circular || !blend.circle)
        throw std::logic_error("Only straight and circular blends have an analytic surface");
    if (!blend.round) return circularChamferSurface(blend, id, restrictDomains);
    const AxisPlacement3& circle = *blend.circle;
    return geometry::ToroidalSurface(
        id,
        AxisPlacement3(circle.origin() + circle.axis().vector() * blend.centreHeight, circle.axis(),
                       circularReference(blend)),
        blend.centreRadius, blend.size, {{0.0, sectionTwoPi}, torusTubeRange(blend, restrictDomains)});
}

BlendSection blendSection(const Blend& blend, double t) {
    BlendSection section;
    section.tangent = edge_blend_detail::curveDirectionAt(*blend.curve, t);
    section.edgePoint = blend.curve->pointAt(t);
    switch (blend.form) {
        case BlendForm::Straight:
            section.centre = section.edgePoint + blend.centreOffset;
            for (int s = 0; s < 2; ++s) section.contacts[s] = section.edgePoint + blend.contactOffsets[s];
            return section;
        case BlendForm::Circular:
            section.centre = circlePoint(*blend.circle, t, blend.centreRadius, blend.centreHeight);
            for (int s = 0; s < 2; ++s)
                section.contacts[s] = circlePoint(*blend.circle, t, blend.contactRadii[s], blend.contactHeights[s]);
            return section;
        case BlendForm::Freeform:
            break;
    }
    throw std::logic_error("Freeform blend sections are not available");
}

Point3 Evaluator::sideEndPoint(const Blend& blend, int side, const FaceId& face, const VertexId& vertex) const {
    const int s = side == 0 ? 0 : 1;
    if (blend.form != BlendForm::Straight)
        return blendSection(blend, vertexParameter(source, *blend.entity, vertex)).contacts[s];
    const Face* faceRecord = source.findFace(face);
    const geometry::AnalyticSurface* surface = faceRecord == nullptr ? nullptr : source.findSurface(faceRecord->surface);
    const auto* plane = surface == nullptr ? nullptr : std::get_if<geometry::PlanarSurface>(&surface->value());
    std::optional<double> along;
    const Point3 origin = blend.line.origin + blend.contactOffsets[s];
    if (plane != nullptr)
        along = edge_blend_detail::linePlaneParameter(origin, blend.line.direction, plane->placement().origin(),
                                                      plane->placement().axis().vector());
    if (!along)
        edge_blend_detail::throwBlendFailure(edge_blend_detail::unsupportedVertexCode,
                                             "The blend runs parallel to the face where it ends.", blend.edge, face,
                                             vertex);
    return origin + blend.line.direction * *along;
}

}  // namespace morvi::topology
