#include "document/sketch/operations/sketch_scaling.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/geometry_error.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

double finiteScaledValue(double value) {
    if (!std::isfinite(value)) geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
    return value;
}

struct SketchScale {
    ParameterPoint2 centre;
    double factor;

    [[nodiscard]] double u(double value) const { return finiteScaledValue(centre.u + factor * (value - centre.u)); }
    [[nodiscard]] double v(double value) const { return finiteScaledValue(centre.v + factor * (value - centre.v)); }
    [[nodiscard]] ParameterPoint2 operator()(const ParameterPoint2& p) const { return ParameterPoint2(u(p.u), v(p.v)); }
    [[nodiscard]] double length(double value) const { return finiteScaledValue(value * factor); }
};

bool isOriginReferenceKind(std::uint8_t kind) { return kind >= 9 && kind <= 12; }

bool externalMembersOnOrigin(const std::vector<SketchSelectionReference>& members) {
    return std::all_of(members.begin(), members.end(), [](const SketchSelectionReference& member) {
        return !member.external || isOriginReferenceKind(member.external->kind);
    });
}

void scaleCoincidentLineParameter(SketchConstraint& relation, const SketchScale& scale) {
    if (relation.kind != SketchConstraintKind::coincident || relation.members.size() != 2) return;
    const auto& external = relation.members[1].external;
    if (!external || !external->secondPoint) return;
    const double au = external->u;
    const double av = external->v;
    const double du = external->secondPoint->first - au;
    const double dv = external->secondPoint->second - av;
    const double lengthSquared = du * du + dv * dv;
    if (!(lengthSquared > 0.0)) return;
    const double t = relation.parameter;
    const double pu = scale.u(finiteScaledValue(au + t * du));
    const double pv = scale.v(finiteScaledValue(av + t * dv));
    relation.parameter = finiteScaledValue(((pu - au) * du + (pv - av) * dv) / lengthSquared);
}

}  // namespace

bool sketchScalable(const SketchFeature& sketch) {
    if (sketch.isSpatial() || !sketch.equationCurves.empty()) return false;
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        if (const auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            const std::uint8_t kind = coincidence->target.kind;
            if (kind != 1 && kind != 2 && !isOriginReferenceKind(kind)) return false;
            continue;
        }
        const auto& relation = std::get<SketchConstraint>(entry);
        if (relation.kind == SketchConstraintKind::fixed || relation.kind == SketchConstraintKind::pierce ||
            relation.kind == SketchConstraintKind::onSurface || relation.snap)
            return false;
        if (!externalMembersOnOrigin(relation.members)) return false;
    }
    return std::all_of(sketch.dimensions.begin(), sketch.dimensions.end(),
                       [](const SketchDimension& dimension) { return externalMembersOnOrigin(dimension.references); });
}

SketchEntity scaleSketchEntity(const SketchEntity& entity, const ParameterPoint2& centre, double factor) {
    const SketchScale scale{centre, factor};
    SketchEntity result = entity;
    switch (result.index()) {
        case 0: {
            auto& line = std::get<SketchLineEntity>(result);
            line.start = scale(line.start);
            line.end = scale(line.end);
            break;
        }
        case 1: {
            auto& circle = std::get<SketchCircleEntity>(result);
            circle.centre = scale(circle.centre);
            circle.radius = scale.length(circle.radius);
            break;
        }
        case 2:
            std::get<SketchPointEntity>(result).position = scale(std::get<SketchPointEntity>(result).position);
            break;
        case 3: {
            auto& arc = std::get<SketchArcEntity>(result);
            arc.centre = scale(arc.centre);
            arc.radius = scale.length(arc.radius);
            break;
        }
        case 4: {
            auto& ellipse = std::get<SketchEllipseEntity>(result);
            ellipse.centre = scale(ellipse.centre);
            ellipse.majorRadius = scale.length(ellipse.majorRadius);
            ellipse.minorRadius = scale.length(ellipse.minorRadius);
            break;
        }
        case 5:
            for (ParameterPoint2& control : std::get<SketchSplineEntity>(result).controls) control = scale(control);
            break;
        default:
            (void)sketchEntityId(entity);
    }
    return result;
}

void scaleSketch(SketchFeature& sketch, const ParameterPoint2& centre, double factor) {
    if (!std::isfinite(factor) || !(factor > 0.0) || !std::isfinite(centre.u) || !std::isfinite(centre.v))
        throw std::invalid_argument("invalid_sketch_scale");
    const SketchScale scale{centre, factor};
    for (SketchEntity& entity : sketch.entities) entity = scaleSketchEntity(entity, centre, factor);
    for (SketchConstraintEntry& entry : sketch.constraints) {
        if (auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            coincidence->junctionU = scale.u(coincidence->junctionU);
            coincidence->junctionV = scale.v(coincidence->junctionV);
            const std::uint8_t kind = coincidence->target.kind;
            if (kind >= 10 && kind <= 12) coincidence->target.parameter = scale.length(coincidence->target.parameter);
            continue;
        }
        scaleCoincidentLineParameter(std::get<SketchConstraint>(entry), scale);
    }
    for (SketchPattern& pattern : sketch.patterns) {
        pattern.placement[0] = scale.length(pattern.placement[0]);
        pattern.placement[1] = scale.length(pattern.placement[1]);
        pattern.placement[2] = scale.u(pattern.placement[2]);
        pattern.placement[3] = scale.v(pattern.placement[3]);
    }
    for (SketchDimension& dimension : sketch.dimensions) {
        dimension.labelX = scale.u(dimension.labelX);
        dimension.labelY = scale.v(dimension.labelY);
        if (dimension.kind != "angle") dimension.value = scale.length(dimension.value);
    }
}

}  // namespace morvi::document
