#include "document/sketch/joined_endpoints.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

constexpr double spatialJoinDistance = 1e-7;

bool groupHolds(const JoinedEndpointGroup& group, const SketchEndpointReference& endpoint) {
    return std::find(group.begin(), group.end(), endpoint) != group.end();
}

// Whether two endpoints lie at one position: exactly in a planar sketch,
// within 1e-7 in a 3-D one. False when either has no position.
bool atOnePosition(const SketchFeature& sketch, const SketchEndpointReference& a, const SketchEndpointReference& b) {
    if (sketch.isSpatial()) {
        const std::optional<geometry::Point3> pa = spatialEndpointPosition(sketch, a);
        const std::optional<geometry::Point3> pb = spatialEndpointPosition(sketch, b);
        if (!pa || !pb) return false;
        return (*pa - *pb).length() <= spatialJoinDistance;
    }
    const std::optional<ParameterPoint2> pa = sketchEndpointPosition(sketch, a);
    const std::optional<ParameterPoint2> pb = sketchEndpointPosition(sketch, b);
    return pa && pb && *pa == *pb;
}

SketchEndpointReference endOfTarget(const SketchCoincidenceTarget& target) {
    return {retagged<geometry::SketchEntityIdTag>(target.entity),
            static_cast<std::uint8_t>(target.parameter == 0.0 ? 1 : 2)};
}

bool targetsAnEnd(const SketchCoincidenceTarget& target) {
    return target.kind == 1 && (target.parameter == 0.0 || target.parameter == 1.0);
}

void rewriteCoincidencesToCanonicalEnds(SketchFeature& sketch) {
    for (SketchConstraintEntry& entry : sketch.constraints) {
        auto* coincidence = std::get_if<SketchCoincidence>(&entry);
        if (coincidence == nullptr) continue;
        coincidence->subject = canonicalEndpoint(sketch, coincidence->subject);
        if (!targetsAnEnd(coincidence->target)) continue;
        const SketchEndpointReference end = canonicalEndpoint(sketch, endOfTarget(coincidence->target));
        coincidence->target.entity = retagged<EntityIdTag>(end.entity);
        coincidence->target.parameter = end.end == 1 ? 0.0 : 1.0;
    }
}

bool isLine(const SketchFeature& sketch, const SketchEntityId& id) {
    const SketchEntity* entity = sketch.findEntity(id);
    return entity != nullptr && std::holds_alternative<SketchLineEntity>(*entity);
}

// Automatic junctions, and coincidences of a line's end with the exactly
// coinciding end of another line: what older files wrote for joined ends.
bool isLegacyJoinedEnd(const SketchFeature& sketch, const SketchCoincidence& coincidence) {
    if (coincidence.authorship == 1) return true;
    if (!targetsAnEnd(coincidence.target)) return false;
    const SketchEndpointReference target = endOfTarget(coincidence.target);
    if (!isLine(sketch, coincidence.subject.entity) || !isLine(sketch, target.entity)) return false;
    const std::optional<ParameterPoint2> subjectPosition = sketchEndpointPosition(sketch, coincidence.subject);
    const std::optional<ParameterPoint2> targetPosition = sketchEndpointPosition(sketch, target);
    return subjectPosition && targetPosition && *subjectPosition == *targetPosition;
}

// Equal in everything but authorship.
bool repeatsCoincidence(const SketchCoincidence& a, const SketchCoincidence& b) {
    return a.subject == b.subject && a.target == b.target && a.junctionU == b.junctionU && a.junctionV == b.junctionV;
}

}  // namespace

void moveSketchEntityEnd(SketchEntity& entity, std::uint8_t end, const ParameterPoint2& point) {
    const bool atStart = end == 1;
    switch (entity.index()) {
        case 0: {
            auto& line = std::get<SketchLineEntity>(entity);
            (atStart ? line.start : line.end) = point;
            return;
        }
        case 1:
            std::get<SketchCircleEntity>(entity).centre = point;
            return;
        case 2:
            std::get<SketchPointEntity>(entity).position = point;
            return;
        case 3: {
            auto& arc = std::get<SketchArcEntity>(entity);
            const double angle = atStart ? arc.startAngle : arc.startAngle + arc.sweep;
            arc.centre =
                ParameterPoint2(point.u - arc.radius * std::cos(angle), point.v - arc.radius * std::sin(angle));
            return;
        }
        case 4: {
            auto& ellipse = std::get<SketchEllipseEntity>(entity);
            if (isFullEllipse(ellipse)) {
                ellipse.centre = point;
                return;
            }
            const std::optional<ParameterPoint2> current = sketchEntityEndPosition(entity, end);
            if (!current) return;
            ellipse.centre = ellipse.centre + geometry::difference2d(point, *current);
            return;
        }
        case 5: {
            auto& spline = std::get<SketchSplineEntity>(entity);
            if (spline.drivenByEquations || spline.controls.empty()) return;
            const SketchParameterRange range = sketchEntityDomain(entity);
            if (atStart && range.start == 0.0) {
                spline.controls.front() = point;
                return;
            }
            if (!atStart && range.end == 1.0) {
                spline.controls.back() = point;
                return;
            }
            const std::optional<ParameterPoint2> current = sketchEntityEndPosition(entity, end);
            if (!current) return;
            const geometry::ParameterVector2 shift = geometry::difference2d(point, *current);
            for (ParameterPoint2& control : spline.controls) control = control + shift;
            return;
        }
        default:
            return;
    }
}

namespace {

// The end a spline control point stands for: the first control point of a
// spline whose domain starts at exactly 0 is its start, the last of one whose
// domain ends at exactly 1 its end.
std::optional<SketchEndpointReference> endOfControlPoint(const SketchFeature& sketch,
                                                         const SketchSelectionReference& reference) {
    const SketchEntity* entity = sketch.findEntity(reference.entity);
    const auto* spline = entity != nullptr ? std::get_if<SketchSplineEntity>(entity) : nullptr;
    if (spline == nullptr || spline->controls.empty()) return std::nullopt;
    const SketchParameterRange range = sketchEntityDomain(*entity);
    if (reference.controlIndex == 0 && range.start == 0.0) return SketchEndpointReference{reference.entity, 1};
    if (reference.controlIndex == spline->controls.size() - 1 && range.end == 1.0)
        return SketchEndpointReference{reference.entity, 2};
    return std::nullopt;
}

// The selection reference of an endpoint that is already canonical: a
// clamped spline end is named by its end control point.
SketchSelectionReference selectionOfEndpoint(const SketchFeature& sketch, const SketchEndpointReference& endpoint) {
    SketchSelectionReference reference;
    reference.entity = endpoint.entity;
    reference.part = endpoint.end == 1 ? SketchReferencePart::start : SketchReferencePart::end;
    const SketchEntity* entity = sketch.findEntity(endpoint.entity);
    const auto* spline = entity != nullptr ? std::get_if<SketchSplineEntity>(entity) : nullptr;
    if (spline == nullptr || spline->controls.empty()) return reference;
    const SketchParameterRange range = sketchEntityDomain(*entity);
    if (endpoint.end == 1 && range.start == 0.0) {
        reference.part = SketchReferencePart::controlPoint;
        reference.controlIndex = 0;
    } else if (endpoint.end == 2 && range.end == 1.0) {
        reference.part = SketchReferencePart::controlPoint;
        reference.controlIndex = static_cast<std::uint32_t>(spline->controls.size() - 1);
    }
    return reference;
}

}  // namespace

std::optional<ParameterPoint2> sketchEndpointPosition(const SketchFeature& sketch,
                                                      const SketchEndpointReference& endpoint) {
    if (endpoint.end != 1 && endpoint.end != 2) return std::nullopt;
    const SketchEntity* entity = sketch.findEntity(endpoint.entity);
    if (entity == nullptr) return std::nullopt;
    return sketchEntityEndPosition(*entity, endpoint.end);
}

std::optional<SketchEndpointReference> endpointReferenceOf(const SketchCoincidenceTarget& target) {
    if (!targetsAnEnd(target)) return std::nullopt;
    return endOfTarget(target);
}

JoinedEndpointGroup joinedEndpoints(const SketchFeature& sketch, const SketchEndpointReference& endpoint) {
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        if (groupHolds(group, endpoint)) return group;
    }
    return {endpoint};
}

SketchEndpointReference canonicalEndpoint(const SketchFeature& sketch, const SketchEndpointReference& endpoint) {
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        if (groupHolds(group, endpoint)) return *std::min_element(group.begin(), group.end());
    }
    return endpoint;
}

bool joinSketchEndpoints(SketchFeature& sketch, const SketchEndpointReference& a, const SketchEndpointReference& b) {
    if (a.entity == b.entity) return false;
    if (!atOnePosition(sketch, a, b)) return false;

    JoinedEndpointGroup merged = joinedEndpoints(sketch, a);
    for (const SketchEndpointReference& member : joinedEndpoints(sketch, b)) {
        if (!groupHolds(merged, member)) merged.push_back(member);
    }
    std::sort(merged.begin(), merged.end());
    std::erase_if(sketch.joinedEndpoints,
                  [&](const JoinedEndpointGroup& group) { return groupHolds(group, a) || groupHolds(group, b); });
    sketch.joinedEndpoints.push_back(std::move(merged));
    std::stable_sort(sketch.joinedEndpoints.begin(), sketch.joinedEndpoints.end(),
                     [](const JoinedEndpointGroup& x, const JoinedEndpointGroup& y) { return x.front() < y.front(); });
    rewriteCoincidencesToCanonicalEnds(sketch);
    return true;
}

bool moveSketchEndpoint(SketchFeature& sketch, const SketchEndpointReference& endpoint, const ParameterPoint2& point) {
    if (!sketchEndpointPosition(sketch, endpoint)) return false;
    for (const SketchEndpointReference& member : joinedEndpoints(sketch, endpoint)) {
        for (SketchEntity& entity : sketch.entities) {
            if (sketchEntityId(entity) == member.entity) moveSketchEntityEnd(entity, member.end, point);
        }
    }
    return true;
}

void upgradeLegacyJoinedEndpoints(SketchFeature& sketch) {
    // Worked on a copy so that a refused sketch is left as it was read.
    SketchFeature upgraded = sketch;
    std::vector<SketchCoincidence> legacy;
    std::vector<SketchConstraintEntry> kept;
    kept.reserve(sketch.constraints.size());
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* coincidence = std::get_if<SketchCoincidence>(&entry);
        if (coincidence != nullptr && isLegacyJoinedEnd(sketch, *coincidence)) {
            legacy.push_back(*coincidence);
        } else {
            kept.push_back(entry);
        }
    }
    upgraded.constraints = std::move(kept);
    for (const SketchCoincidence& coincidence : legacy) {
        if (!targetsAnEnd(coincidence.target) ||
            !joinSketchEndpoints(upgraded, coincidence.subject, endOfTarget(coincidence.target)))
            throw std::invalid_argument("Invalid legacy joined endpoint");
    }
    std::vector<SketchConstraintEntry> distinct;
    distinct.reserve(upgraded.constraints.size());
    for (SketchConstraintEntry& entry : upgraded.constraints) {
        const auto* coincidence = std::get_if<SketchCoincidence>(&entry);
        const bool repeated =
            coincidence != nullptr && std::any_of(distinct.begin(), distinct.end(), [&](const auto& e) {
                const auto* earlier = std::get_if<SketchCoincidence>(&e);
                return earlier != nullptr && repeatsCoincidence(*earlier, *coincidence);
            });
        if (!repeated) distinct.push_back(std::move(entry));
    }
    upgraded.constraints = std::move(distinct);
    sketch = std::move(upgraded);
}

SketchSelectionReference canonicalSketchReference(const SketchFeature& sketch,
                                                  const SketchSelectionReference& reference) {
    if (reference.external) return reference;
    const bool atAnEnd = reference.part == SketchReferencePart::start || reference.part == SketchReferencePart::end;
    if (atAnEnd && reference.controlIndex == 0) {
        const SketchEndpointReference endpoint{
            reference.entity, static_cast<std::uint8_t>(reference.part == SketchReferencePart::start ? 1 : 2)};
        return selectionOfEndpoint(sketch, canonicalEndpoint(sketch, endpoint));
    }
    if (reference.part == SketchReferencePart::centre && reference.controlIndex == 0) {
        const SketchEntity* entity = sketch.findEntity(reference.entity);
        const bool centreIsStart = entity != nullptr && (std::holds_alternative<SketchCircleEntity>(*entity) ||
                                                         (std::holds_alternative<SketchEllipseEntity>(*entity) &&
                                                          isFullEllipse(std::get<SketchEllipseEntity>(*entity))));
        // The centre is the start point of these entities, so it is known by
        // the same canonical reference as that start.
        if (centreIsStart) return selectionOfEndpoint(sketch, canonicalEndpoint(sketch, {reference.entity, 1}));
        return reference;
    }
    if (reference.part == SketchReferencePart::controlPoint) {
        const std::optional<SketchEndpointReference> end = endOfControlPoint(sketch, reference);
        if (!end) return reference;
        const SketchEndpointReference canonical = canonicalEndpoint(sketch, *end);
        if (canonical == *end) return reference;
        return selectionOfEndpoint(sketch, canonical);
    }
    return reference;
}

void validateJoinedEndpoints(const SketchFeature& sketch) {
    std::set<SketchEndpointReference> seen;
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        if (group.size() < 2) throw std::invalid_argument("Invalid joined endpoint membership");
        for (std::size_t i = 1; i < group.size(); ++i) {
            if (group[i] < group[i - 1]) throw std::invalid_argument("Invalid joined endpoint membership");
        }
        for (const SketchEndpointReference& member : group) {
            if (!atOnePosition(sketch, group.front(), member) || !seen.insert(member).second)
                throw std::invalid_argument("Invalid shared endpoint topology");
        }
    }
}

}  // namespace morvi::document
