#include "document/sketch/sketch_entity_bounds.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

constexpr int boundSamples = 257;

void addSamples(SketchBounds2& bounds, const SketchEntity& entity) {
    const SketchParameterRange range = sketchEntityDomain(entity);
    for (int i = 0; i < boundSamples; ++i) {
        const double t = range.start + (range.end - range.start) * i / (boundSamples - 1);
        const geometry::ParameterPoint2 p = sketchEntityPoint(entity, t);
        bounds.extend(p.u, p.v);
    }
}

// The ends, and each quadrant point i pi / 2 whose angle lies within the
// sweep (measured from the sweep's lower end modulo a turn, 1e-12 of
// slack), taken exactly rather than through cos and sin.
void addArc(SketchBounds2& bounds, const SketchArcEntity& arc) {
    constexpr double quadrantU[4] = {1.0, 0.0, -1.0, 0.0};
    constexpr double quadrantV[4] = {0.0, 1.0, 0.0, -1.0};
    const double a = arc.startAngle;
    const double s = arc.sweep;
    bounds.extend(arc.centre.u + arc.radius * std::cos(a), arc.centre.v + arc.radius * std::sin(a));
    bounds.extend(arc.centre.u + arc.radius * std::cos(a + s), arc.centre.v + arc.radius * std::sin(a + s));
    const double lower = s >= 0.0 ? a : a + s;
    for (int i = 0; i < 4; ++i) {
        double m = std::fmod(i * std::numbers::pi / 2.0 - lower, geometry::twoPi);
        if (m < 0.0) m += geometry::twoPi;
        if (m <= std::fabs(s) + 1e-12)
            bounds.extend(arc.centre.u + arc.radius * quadrantU[i], arc.centre.v + arc.radius * quadrantV[i]);
    }
}

}  // namespace

void SketchBounds2::extend(double u, double v) noexcept {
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

void SketchBounds2::add(const SketchEntity& entity) {
    if (const auto* line = std::get_if<SketchLineEntity>(&entity)) {
        extend(line->start.u, line->start.v);
        extend(line->end.u, line->end.v);
    } else if (const auto* circle = std::get_if<SketchCircleEntity>(&entity)) {
        extend(circle->centre.u - circle->radius, circle->centre.v - circle->radius);
        extend(circle->centre.u + circle->radius, circle->centre.v + circle->radius);
    } else if (const auto* point = std::get_if<SketchPointEntity>(&entity)) {
        extend(point->position.u, point->position.v);
    } else if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) {
        addArc(*this, *arc);
    } else {
        addSamples(*this, entity);
    }
}

SketchBounds2 sketchEntityBounds(const std::vector<SketchEntity>& entities) {
    SketchBounds2 bounds;
    for (const SketchEntity& entity : entities) bounds.add(entity);
    return bounds;
}

}  // namespace morvi::document
