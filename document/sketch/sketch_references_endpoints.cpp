#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/sketch_references_feature.h"
#include "geometry/splines/bspline_basis.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

const SketchEntity* findEntity(const SketchFeature& sketch, const SketchEntityId& id) {
    for (const SketchEntity& entity : sketch.entities) {
        const SketchEntityId entityId = std::visit([](const auto& e) { return e.id; }, entity);
        if (entityId == id) return &entity;
    }
    return nullptr;
}

std::optional<ParameterPoint2> splinePoint(const SketchSplineEntity& spline, double t) {
    const std::size_t n = spline.controls.size();
    const std::uint32_t p = spline.degree;
    // A malformed spline has no ends rather than a read past its vectors.
    if (p < 1 || n < static_cast<std::size_t>(p) + 1 || spline.knots.size() != n + p + 1) return std::nullopt;
    const double lower = spline.knots[p];
    const double upper = spline.knots[n];
    if (!(lower <= t && t <= upper) || !(lower < upper)) return std::nullopt;
    if (!std::is_sorted(spline.knots.begin(), spline.knots.end())) return std::nullopt;
    const std::size_t span = geometry::findKnotSpan(spline.knots, p, n, upper, t);
    const geometry::BasisValues basis = geometry::bsplineBasisFunctions(span, p, spline.knots, t);
    double u = 0.0, v = 0.0;
    for (std::size_t i = 0; i <= p; ++i) {
        u += basis[i] * spline.controls[span - p + i].u;
        v += basis[i] * spline.controls[span - p + i].v;
    }
    return ParameterPoint2(u, v);
}

struct EndPosition {
    bool atStart;

    std::optional<ParameterPoint2> operator()(const SketchLineEntity& line) const {
        return atStart ? line.start : line.end;
    }
    std::optional<ParameterPoint2> operator()(const SketchCircleEntity&) const { return std::nullopt; }
    std::optional<ParameterPoint2> operator()(const SketchPointEntity&) const { return std::nullopt; }
    std::optional<ParameterPoint2> operator()(const SketchArcEntity& arc) const {
        const double angle = atStart ? arc.startAngle : arc.startAngle + arc.sweep;
        return ParameterPoint2(arc.centre.u + arc.radius * std::cos(angle), arc.centre.v + arc.radius * std::sin(angle));
    }
    std::optional<ParameterPoint2> operator()(const SketchEllipseEntity& ellipse) const {
        if (ellipse.endParameter - ellipse.startParameter >= 2.0 * std::numbers::pi) return std::nullopt;
        const double t = atStart ? ellipse.startParameter : ellipse.endParameter;
        const double length = std::hypot(ellipse.majorDirection.u, ellipse.majorDirection.v);
        const double xu = ellipse.majorDirection.u / length;
        const double xv = ellipse.majorDirection.v / length;
        const double a = ellipse.majorRadius * std::cos(t);
        const double b = ellipse.minorRadius * std::sin(t);
        return ParameterPoint2(ellipse.centre.u + a * xu - b * xv, ellipse.centre.v + a * xv + b * xu);
    }
    std::optional<ParameterPoint2> operator()(const SketchSplineEntity& spline) const {
        return splinePoint(spline, atStart ? spline.startParameter : spline.endParameter);
    }
};

bool samePosition(const SketchFeature& sketch, const ParameterPoint2& a, const ParameterPoint2& b) {
    if (!sketch.spatial) return a.u == b.u && a.v == b.v;
    return std::hypot(a.u - b.u, a.v - b.v) <= 1e-7;
}

std::uint8_t endOfCurveParameter(double parameter) { return parameter == 0.0 ? 1 : 2; }

}  // namespace

JoinedEndpointGroup joinedEndpoints(const SketchFeature& sketch, const SketchEndpointReference& reference) {
    for (const JoinedEndpointGroup& group : sketch.joinedEndpointGroups) {
        if (std::find(group.begin(), group.end(), reference) != group.end()) return group;
    }
    return {reference};
}

std::optional<ParameterPoint2> sketchEndpointPosition(const SketchFeature& sketch,
                                                      const SketchEndpointReference& reference) {
    if (reference.end != 1 && reference.end != 2) return std::nullopt;
    const SketchEntity* entity = findEntity(sketch, reference.entity);
    if (entity == nullptr) return std::nullopt;
    return std::visit(EndPosition{reference.end == 1}, *entity);
}

bool joinSketchEndpoints(SketchFeature& sketch, const SketchEndpointReference& a, const SketchEndpointReference& b) {
    if (a.entity == b.entity) return false;
    const std::optional<ParameterPoint2> positionA = sketchEndpointPosition(sketch, a);
    const std::optional<ParameterPoint2> positionB = sketchEndpointPosition(sketch, b);
    if (!positionA || !positionB || !samePosition(sketch, *positionA, *positionB)) return false;

    JoinedEndpointGroup merged = joinedEndpoints(sketch, a);
    const JoinedEndpointGroup other = joinedEndpoints(sketch, b);
    merged.insert(merged.end(), other.begin(), other.end());
    std::sort(merged.begin(), merged.end());
    merged.erase(std::unique(merged.begin(), merged.end()), merged.end());

    removeJoinedEndpointGroups(sketch, a, b);
    sketch.joinedEndpointGroups.push_back(std::move(merged));
    return true;
}

void upgradeLegacyJoinedEndpoints(SketchFeature& sketch) {
    // Worked on a copy so that a refused record leaves the sketch as it was.
    SketchFeature upgraded = sketch;
    std::vector<SketchSimpleRelation> legacy;
    for (const SketchRelation& record : sketch.relations) {
        if (const auto* simple = std::get_if<SketchSimpleRelation>(&record)) {
            if (isLegacyJoinedEndpointRelation(sketch, *simple)) legacy.push_back(*simple);
        } else if (record.valueless_by_exception()) {
            (void)std::get<SketchCompositeRelation>(record);  // reports bad variant access
        }
    }
    removeLegacyJoinedEndpointRelations(upgraded);
    for (const SketchSimpleRelation& relation : legacy) {
        const bool atAnEnd = relation.curveParameter == 0.0 || relation.curveParameter == 1.0;
        if (relation.kind != SketchConstraintKind::coincident || !atAnEnd ||
            !joinSketchEndpoints(upgraded, relation.point, {relation.curve, endOfCurveParameter(relation.curveParameter)}))
            throw std::invalid_argument("Invalid legacy joined endpoint");
    }
    std::vector<SketchRelation> distinct;
    distinct.reserve(upgraded.relations.size());
    for (SketchRelation& record : upgraded.relations) {
        if (std::find(distinct.begin(), distinct.end(), record) == distinct.end()) distinct.push_back(std::move(record));
    }
    upgraded.relations = std::move(distinct);
    sketch = std::move(upgraded);
}

}  // namespace morvi::document
