#include "document/sketch/operations/sketch_mirror_pattern.h"

#include <cmath>
#include <stdexcept>

#include "document/sketch/operations/sketch_operation_work.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

double finiteMappedValue(double value) {
    if (!std::isfinite(value)) geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
    return value;
}

struct RigidSketchMap {
    ParameterPoint2 centre;
    double cosine;
    double sine;
    geometry::ParameterVector2 translation;
    bool reflect;

    ParameterPoint2 operator()(const ParameterPoint2& p) const {
        const double x = finiteMappedValue(p.u - centre.u);
        const double y = finiteMappedValue(reflect ? -(p.v - centre.v) : p.v - centre.v);
        const double u = finiteMappedValue(cosine * x - sine * y);
        const double v = finiteMappedValue(sine * x + cosine * y);
        return ParameterPoint2(finiteMappedValue(centre.u + translation.u + u),
                               finiteMappedValue(centre.v + translation.v + v));
    }
};

}  // namespace

SketchEntity transformSketchEntity(const SketchEntity& entity, const ParameterPoint2& centre, double angle,
                                   const geometry::ParameterVector2& translation, bool reflect) {
    const RigidSketchMap map{centre, std::cos(angle), std::sin(angle), translation, reflect};
    SketchEntity result = entity;
    switch (result.index()) {
        case 0: {
            auto& line = std::get<SketchLineEntity>(result);
            line.start = map(line.start);
            line.end = map(line.end);
            break;
        }
        case 1: {
            auto& circle = std::get<SketchCircleEntity>(result);
            circle.centre = map(circle.centre);
            break;
        }
        case 2: {
            auto& point = std::get<SketchPointEntity>(result);
            point.position = map(point.position);
            break;
        }
        case 3: {
            auto& arc = std::get<SketchArcEntity>(result);
            arc.centre = map(arc.centre);
            arc.startAngle = finiteMappedValue((reflect ? -arc.startAngle : arc.startAngle) + angle);
            if (reflect) arc.sweep = -arc.sweep;
            break;
        }
        case 4: {
            auto& ellipse = std::get<SketchEllipseEntity>(result);
            ellipse.centre = map(ellipse.centre);
            const double axisAngle = std::atan2(ellipse.majorDirection.v, ellipse.majorDirection.u);
            const double turned = finiteMappedValue((reflect ? -axisAngle : axisAngle) + angle);
            ellipse.majorDirection = {std::cos(turned), std::sin(turned)};
            if (reflect) {
                ellipse.startParameter = -ellipse.startParameter;
                ellipse.endParameter = -ellipse.endParameter;
            }
            break;
        }
        case 5: {
            auto& spline = std::get<SketchSplineEntity>(result);
            for (ParameterPoint2& control : spline.controls) control = map(control);
            break;
        }
        default:
            (void)sketchEntityId(entity);
    }
    return result;
}

double clampFullTurn(double angle) noexcept {
    const double magnitude = std::fabs(angle);
    if (magnitude > geometry::twoPi && magnitude <= 6.283185308179586) return std::copysign(geometry::twoPi, angle);
    return angle;
}

void requirePatternCount(std::uint32_t count) {
    if (count < 2 || count > 1024) throw std::invalid_argument("invalid_pattern_count");
}

void requirePatternOutputWithinLimit(std::size_t sourceCount, std::uint32_t count) {
    if (sourceCount > 65536u / (count - 1u)) throw std::invalid_argument("pattern_output_limit");
}

std::vector<SketchEntity> mirroredSketchCopies(const std::vector<SketchEntity>& targets,
                                               const SketchGeometryOperation& operation, double tolerance) {
    const double du = finiteMappedValue(operation.second.u - operation.first.u);
    const double dv = finiteMappedValue(operation.second.v - operation.first.v);
    if (!(std::hypot(du, dv) > tolerance)) throw std::invalid_argument("degenerate_mirror_axis");
    const double axisAngle = std::atan2(dv, du);
    std::vector<SketchEntity> copies;
    for (const SketchEntity& source : targets) {
        const SketchEntity aligned = transformSketchEntity(source, operation.first, -axisAngle, {}, false);
        copies.push_back(detachedSketchCopy(transformSketchEntity(aligned, operation.first, axisAngle, {}, true)));
    }
    return copies;
}

std::vector<SketchEntity> patternedSketchCopies(const std::vector<SketchEntity>& targets,
                                                const SketchGeometryOperation& operation, double tolerance) {
    requirePatternCount(operation.count);
    requirePatternOutputWithinLimit(targets.size(), operation.count);
    const geometry::ParameterVector2 step{finiteMappedValue(operation.second.u - operation.first.u),
                                          finiteMappedValue(operation.second.v - operation.first.v)};
    const double total = clampFullTurn(operation.angle);
    const bool circular = operation.kind == SketchGeometryOperationKind::circularPattern;
    if (circular ? !(std::fabs(total) > 1e-12 && std::fabs(total) <= geometry::twoPi)
                 : !(std::hypot(step.u, step.v) > tolerance))
        throw std::invalid_argument("degenerate_pattern");
    const double divisions =
        std::fabs(std::fabs(total) - geometry::twoPi) < 1e-12 ? operation.count : operation.count - 1.0;
    std::vector<SketchEntity> copies;
    for (const SketchEntity& source : targets) {
        for (std::uint32_t i = 1; i < operation.count; ++i) {
            const SketchEntity instance =
                circular ? transformSketchEntity(source, operation.first, i * total / divisions, {}, false)
                         : transformSketchEntity(source, ParameterPoint2(0.0, 0.0), 0.0,
                                                 {finiteMappedValue(i * step.u), finiteMappedValue(i * step.v)}, false);
            copies.push_back(detachedSketchCopy(instance));
        }
    }
    return copies;
}

}  // namespace morvi::document
