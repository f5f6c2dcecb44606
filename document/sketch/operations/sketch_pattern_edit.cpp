#include "document/sketch/operations/sketch_pattern_edit.h"

#include <cmath>
#include <map>
#include <stdexcept>

#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/operations/sketch_mirror_pattern.h"
#include "document/sketch/operations/sketch_operation_work.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/ids/identifier_generator.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

[[noreturn]] void refusePatternEdit(const char* code) { throw std::invalid_argument(code); }

double finiteMovedValue(double value) {
    if (!std::isfinite(value)) geometry::detail::throwInvalidArgument("Parameter-space point must be finite");
    return value;
}

struct PatternMove {
    ParameterPoint2 centre;
    double cosine;
    double sine;
    geometry::ParameterVector2 translation;

    ParameterPoint2 operator()(const ParameterPoint2& p) const {
        const double x = finiteMovedValue(p.u - centre.u);
        const double y = finiteMovedValue(p.v - centre.v);
        return ParameterPoint2(finiteMovedValue(centre.u + finiteMovedValue(cosine * x - sine * y) + translation.u),
                               finiteMovedValue(centre.v + finiteMovedValue(sine * x + cosine * y) + translation.v));
    }
};

SketchPattern& findPatternRelation(SketchFeature& sketch, const EntityId& id) {
    for (SketchPattern& pattern : sketch.patterns)
        if (pattern.id == id) return pattern;
    refusePatternEdit("pattern_not_in_sketch");
}

std::uint32_t patternCount(const SketchPattern& pattern) {
    if (pattern.sources.empty()) return 1;
    return static_cast<std::uint32_t>(pattern.instances.size() / pattern.sources.size() + 1);
}

void applyPatternPlacementEdit(SketchPattern& pattern, const SketchPatternEdit& edit, double tolerance) {
    if (edit.displacement) {
        const ParameterPoint2& step = *edit.displacement;
        if (pattern.circular || !(std::hypot(step.u, step.v) > tolerance))
            refusePatternEdit("invalid_pattern_displacement");
        pattern.placement[0] = step.u;
        pattern.placement[1] = step.v;
    }
    if (edit.centre) {
        if (!pattern.circular) refusePatternEdit("invalid_pattern_centre");
        pattern.placement[2] = edit.centre->u;
        pattern.placement[3] = edit.centre->v;
    }
    if (edit.angle) {
        const double angle = clampFullTurn(*edit.angle);
        if (!pattern.circular || !std::isfinite(angle) || !(std::fabs(angle) > 1e-12) ||
            !(std::fabs(angle) <= 6.283185307180586))
            refusePatternEdit("invalid_pattern_angle");
        pattern.angle = angle;
    }
}

}  // namespace

SketchEntity moveSketchEntity(const SketchEntity& entity, const ParameterPoint2& centre, double angle,
                              const geometry::ParameterVector2& translation) {
    const double cosine = std::cos(angle);
    const double sine = std::sin(angle);
    const PatternMove move{centre, cosine, sine, translation};
    SketchEntity result = entity;
    switch (result.index()) {
        case 0: {
            auto& line = std::get<SketchLineEntity>(result);
            line.start = move(line.start);
            line.end = move(line.end);
            break;
        }
        case 1:
            std::get<SketchCircleEntity>(result).centre = move(std::get<SketchCircleEntity>(result).centre);
            break;
        case 2:
            std::get<SketchPointEntity>(result).position = move(std::get<SketchPointEntity>(result).position);
            break;
        case 3: {
            auto& arc = std::get<SketchArcEntity>(result);
            arc.centre = move(arc.centre);
            arc.startAngle = finiteMovedValue(arc.startAngle + angle);
            break;
        }
        case 4: {
            auto& ellipse = std::get<SketchEllipseEntity>(result);
            ellipse.centre = move(ellipse.centre);
            const geometry::ParameterVector2 axis = ellipse.majorDirection;
            ellipse.majorDirection = {cosine * axis.u - sine * axis.v, cosine * axis.v + sine * axis.u};
            break;
        }
        case 5:
            for (ParameterPoint2& control : std::get<SketchSplineEntity>(result).controls) control = move(control);
            break;
        default:
            (void)sketchEntityId(entity);
    }
    return result;
}

SketchEntity patternInstance(const SketchPattern& pattern, const SketchEntity& source, std::uint32_t step) {
    if (pattern.circular) {
        const std::uint32_t count = patternCount(pattern);
        const double divisions = std::fabs(std::fabs(pattern.angle) - geometry::twoPi) < 1e-12 ? count : count - 1.0;
        return moveSketchEntity(source, ParameterPoint2(pattern.placement[2], pattern.placement[3]),
                                pattern.angle / divisions * step, {0.0, 0.0});
    }
    return moveSketchEntity(
        source, ParameterPoint2(0.0, 0.0), 0.0,
        {finiteMovedValue(pattern.placement[0] * step), finiteMovedValue(pattern.placement[1] * step)});
}

std::vector<SketchEntityId> editSketchPattern(SketchFeature& sketch, const EntityId& patternId,
                                              const SketchPatternEdit& edit, geometry::IdentifierGenerator& identifiers,
                                              double tolerance) {
    SketchPattern& pattern = findPatternRelation(sketch, patternId);
    applyPatternPlacementEdit(pattern, edit, tolerance);
    const std::size_t sourceCount = pattern.sources.size();
    std::vector<SketchEntityId> added;
    std::vector<SketchEntityId> surplus;
    if (edit.count) {
        requirePatternCount(*edit.count);
        // The same output limit as making the pattern.
        requirePatternOutputWithinLimit(sourceCount, *edit.count);
        const std::size_t slots = sourceCount * (*edit.count - 1u);
        for (std::size_t i = slots; i < pattern.instances.size(); ++i)
            if (pattern.instances[i].isValid()) surplus.push_back(pattern.instances[i]);
        if (pattern.instances.size() > slots) pattern.instances.resize(slots);
        while (pattern.instances.size() < slots) {
            pattern.instances.push_back(identifiers.next<geometry::SketchEntityIdTag>());
            added.push_back(pattern.instances.back());
        }
    }

    // A pattern may hold tens of thousands of instances: entities are found
    // through an index of first occurrences instead of one search each.
    std::map<SketchEntityId, std::size_t> firstIndex;
    for (std::size_t i = 0; i < sketch.entities.size(); ++i) firstIndex.emplace(sketchEntityId(sketch.entities[i]), i);
    const SketchPattern regenerated = pattern;
    for (std::size_t i = 0; i < regenerated.instances.size(); ++i) {
        const SketchEntityId& slot = regenerated.instances[i];
        if (!slot.isValid() || sourceCount == 0) continue;
        const auto source = firstIndex.find(regenerated.sources[i % sourceCount]);
        if (source == firstIndex.end()) refusePatternEdit("pattern_source_missing");
        SketchEntity instance = detachedSketchCopy(patternInstance(regenerated, sketch.entities[source->second],
                                                                   static_cast<std::uint32_t>(i / sourceCount + 1)));
        std::visit([&](auto& alternative) { alternative.id = slot; }, instance);
        if (const auto existing = firstIndex.find(slot); existing != firstIndex.end()) {
            SketchEntity& replaced = sketch.entities[existing->second];
            setConstruction(instance, isConstruction(replaced));
            replaced = std::move(instance);
        } else {
            firstIndex.emplace(slot, sketch.entities.size());
            sketch.entities.push_back(std::move(instance));
        }
    }

    if (!surplus.empty()) {
        SketchGeometryOperation removal;
        removal.kind = SketchGeometryOperationKind::deleteEntities;
        removal.targets = surplus;
        applySketchGeometryOperation(sketch, removal, tolerance, {});
    }
    return added;
}

}  // namespace morvi::document
