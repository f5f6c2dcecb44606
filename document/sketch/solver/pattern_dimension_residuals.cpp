#include <cmath>

#include "document/sketch/sketch_dimension_measurement.h"
#include "document/sketch/solver/equation_context.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document::sketch_solver {

namespace {

constexpr double measurementTolerance = 1e-9;

// Where a pattern puts the image of a point or a direction after `steps`
// steps.
class PatternMap {
public:
    PatternMap(const SketchPattern& pattern, double stepAngle, double steps)
        : circular_(pattern.circular),
          centre_{pattern.placement[2], pattern.placement[3]},
          shift_(Vec2{pattern.placement[0], pattern.placement[1]} * steps),
          cos_(std::cos(steps * stepAngle)),
          sin_(std::sin(steps * stepAngle)) {}

    [[nodiscard]] Vec2 point(Vec2 x) const {
        if (!circular_) return finitePoint(x + shift_);
        return finitePoint(centre_ + direction(x - centre_));
    }
    [[nodiscard]] Vec2 direction(Vec2 d) const {
        if (!circular_) return d;
        return {cos_ * d.u - sin_ * d.v, sin_ * d.u + cos_ * d.v};
    }

private:
    bool circular_;
    Vec2 centre_;
    Vec2 shift_;
    double cos_;
    double sin_;
};

Vec2 pointAt(const SketchEntity& entity, double t) { return vec(sketchEntityPoint(entity, t)); }

bool appendInstance(EquationContext& context, const PatternMap& map, const SketchEntity& source,
                    const SketchEntity& instance) {
    if (source.index() != instance.index()) return false;
    switch (source.index()) {
        case 0: {
            const auto& s = std::get<SketchLineEntity>(source);
            const auto& i = std::get<SketchLineEntity>(instance);
            context.pair(map.point(vec(s.start)), vec(i.start));
            context.pair(map.point(vec(s.end)), vec(i.end));
            return true;
        }
        case 1: {
            const auto& s = std::get<SketchCircleEntity>(source);
            const auto& i = std::get<SketchCircleEntity>(instance);
            context.pair(map.point(vec(s.centre)), vec(i.centre));
            context.push((s.radius - i.radius) / context.scale);
            return true;
        }
        case 2:
            context.pair(map.point(vec(std::get<SketchPointEntity>(source).position)),
                         vec(std::get<SketchPointEntity>(instance).position));
            return true;
        case 3: {
            const auto& s = std::get<SketchArcEntity>(source);
            const auto& i = std::get<SketchArcEntity>(instance);
            context.pair(map.point(vec(s.centre)), vec(i.centre));
            context.push((s.radius - i.radius) / context.scale);
            context.pair(map.point(pointAt(source, s.startAngle)), pointAt(instance, i.startAngle));
            context.push(s.sweep - i.sweep);
            return true;
        }
        case 4: {
            const auto& s = std::get<SketchEllipseEntity>(source);
            const auto& i = std::get<SketchEllipseEntity>(instance);
            context.pair(map.point(vec(s.centre)), vec(i.centre));
            const Vec2 axis = map.direction({s.majorDirection.u, s.majorDirection.v});
            context.push(axis.u - i.majorDirection.u);
            context.push(axis.v - i.majorDirection.v);
            context.push((s.majorRadius - i.majorRadius) / context.scale);
            context.push((s.minorRadius - i.minorRadius) / context.scale);
            if (!isFullEllipse(s) || !isFullEllipse(i)) {
                context.pair(map.point(pointAt(source, s.startParameter)), pointAt(instance, i.startParameter));
                context.pair(map.point(pointAt(source, s.endParameter)), pointAt(instance, i.endParameter));
            }
            return true;
        }
        default: {
            const auto& s = std::get<SketchSplineEntity>(source);
            const auto& i = std::get<SketchSplineEntity>(instance);
            if (!sameSplineShape(s, i)) return false;
            for (std::size_t j = 0; j < s.controls.size(); ++j)
                context.pair(map.point(vec(s.controls[j])), vec(i.controls[j]));
            return true;
        }
    }
}

bool appendPatternInstances(EquationContext& context, const SketchPattern& pattern) {
    const std::size_t sources = pattern.sources.size();
    if (sources == 0 || pattern.instances.size() % sources != 0) return false;
    const std::size_t perSource = pattern.instances.size() / sources;
    double stepAngle = 0.0;
    if (pattern.circular) {
        const bool fullCircle = std::fabs(std::fabs(pattern.angle) - geometry::twoPi) < 1e-12;
        stepAngle = pattern.angle / static_cast<double>(fullCircle ? perSource + 1 : perSource);
    }
    for (std::size_t i = 0; i < pattern.instances.size(); ++i) {
        const SketchEntityId& instanceId = pattern.instances[i];
        if (instanceId.namespaceWord() == 0 || instanceId.value() == 0) continue;
        const SketchEntityId& sourceId = pattern.sources[i % sources];
        const SketchEntity* source = context.entity(sourceId);
        const SketchEntity* instance = context.entity(instanceId);
        if (source == nullptr || instance == nullptr) return false;
        const PatternMap map(pattern, stepAngle, static_cast<double>(i / sources + 1));
        if (!appendInstance(context, map, *source, *instance)) return false;
        if (context.blocks != nullptr) context.appendBlock({sourceId, instanceId});
    }
    return true;
}

bool measureDimension(EquationContext& context, const SketchDimension& dimension) {
    if (!std::isfinite(dimension.value) || !(dimension.value > 0.0)) return false;
    SketchDimensionMeasurement measured;
    try {
        measured = measureSketchDimension(context.sketch, dimension, measurementTolerance, context.lookup());
    } catch (const std::exception&) {
        return false;
    }
    context.push((measured.value - dimension.value) / (measured.kind == "angle" ? 180.0 : context.scale));
    const bool distance = dimension.kind == "linear" || dimension.kind == "centerline_diameter";
    if (!distance || dimension.references.size() != 2 || dimension.references[0].part != SketchReferencePart::whole ||
        dimension.references[1].part != SketchReferencePart::whole)
        return true;
    const std::optional<SketchLineEntity> l0 = dimensionMemberLine(dimension.references[0], context.lookup());
    const std::optional<SketchLineEntity> l1 = dimensionMemberLine(dimension.references[1], context.lookup());
    if (!l0 || !l1) return true;
    // A distance between lines holds only while they stay parallel.
    const Vec2 d0 = vec(l0->end) - vec(l0->start);
    const Vec2 d1 = vec(l1->end) - vec(l1->start);
    context.push(cross(d0, d1) / (norm(d0) * norm(d1)));
    return true;
}

}  // namespace

bool appendPatternResiduals(EquationContext& context, const SketchPattern& pattern) {
    // Instances append their own blocks; the pattern's own block ends empty.
    return withinRecord(context, pattern.id, std::nullopt, std::nullopt,
                        [&] { return appendPatternInstances(context, pattern); });
}

bool appendDimensionResiduals(EquationContext& context, const SketchDimension& dimension) {
    return withinRecord(context, std::nullopt, dimension.id, std::nullopt, [&] {
        for (const SketchSelectionReference& member : dimension.references) {
            if (!member.external) context.blockEntity(member.entity);
        }
        return measureDimension(context, dimension);
    });
}

bool appendDragResiduals(EquationContext& context) {
    const auto& [endpoint, target] = *context.problem.drag;
    const std::optional<Vec2> x = context.endpointPosition(endpoint);
    if (!x) return false;
    const double weight = context.problem.dragWeight;
    context.push((x->u - target.u) / context.scale * weight);
    context.push((x->v - target.v) / context.scale * weight);
    if (context.blocks != nullptr) context.appendBlock({endpoint.entity});
    return true;
}

}  // namespace morvi::document::sketch_solver
