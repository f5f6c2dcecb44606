#include "document/sketch/sketch_entity_bounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace morvi::document {

namespace {

constexpr int boundSamples = 257;

void addSamples(SketchEntityBounds& bounds, const SketchEntity& entity) {
    const SketchParameterRange range = sketchEntityDomain(entity);
    for (int i = 0; i < boundSamples; ++i) {
        const double t = range.start + (range.end - range.start) * i / (boundSamples - 1);
        const geometry::ParameterPoint2 p = sketchEntityPoint(entity, t);
        bounds.add(p.u, p.v);
    }
}

void addArc(SketchEntityBounds& bounds, const SketchArcEntity& arc) {
    const double from = std::min(arc.startAngle, arc.startAngle + arc.sweep);
    const double to = std::max(arc.startAngle, arc.startAngle + arc.sweep);
    for (const double angle : {from, to}) {
        bounds.add(arc.centre.u + arc.radius * std::cos(angle), arc.centre.v + arc.radius * std::sin(angle));
    }
    const double quarter = std::numbers::pi / 2.0;
    for (double k = std::ceil(from / quarter); k * quarter <= to; ++k) {
        // Quadrant points exactly, without the rounding of cos and sin.
        const long quadrant = (static_cast<long>(k) % 4 + 4) % 4;
        const double du = quadrant == 0 ? arc.radius : quadrant == 2 ? -arc.radius : 0.0;
        const double dv = quadrant == 1 ? arc.radius : quadrant == 3 ? -arc.radius : 0.0;
        bounds.add(arc.centre.u + du, arc.centre.v + dv);
    }
}

}  // namespace

void SketchEntityBounds::add(double u, double v) noexcept {
    if (empty) {
        minU = maxU = u;
        minV = maxV = v;
        empty = false;
        return;
    }
    minU = std::min(minU, u);
    maxU = std::max(maxU, u);
    minV = std::min(minV, v);
    maxV = std::max(maxV, v);
}

void SketchEntityBounds::add(const SketchEntity& entity) {
    if (const auto* line = std::get_if<SketchLineEntity>(&entity)) {
        add(line->start.u, line->start.v);
        add(line->end.u, line->end.v);
    } else if (const auto* circle = std::get_if<SketchCircleEntity>(&entity)) {
        add(circle->centre.u - circle->radius, circle->centre.v - circle->radius);
        add(circle->centre.u + circle->radius, circle->centre.v + circle->radius);
    } else if (const auto* point = std::get_if<SketchPointEntity>(&entity)) {
        add(point->position.u, point->position.v);
    } else if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) {
        addArc(*this, *arc);
    } else {
        addSamples(*this, entity);
    }
}

}  // namespace morvi::document
