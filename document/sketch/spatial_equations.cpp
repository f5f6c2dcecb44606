#include "document/sketch/spatial_equations.h"

#include <cmath>
#include <stdexcept>

#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_reference_points.h"

namespace morvi::document {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr std::uint8_t coordinateOriginKind = 9;

SpatialPlacement* placementOf(SketchFeature& sketch, const SketchEntityId& id) {
    for (SpatialPlacement& placement : sketch.spatialPlacements) {
        if (placement.entity == id) return &placement;
    }
    return nullptr;
}

Point3 mapped(const geometry::AxisPlacement3& frame, double u, double v, double h) {
    return frame.origin() + frame.xDirection().vector() * u + frame.yDirection().vector() * v +
           frame.axis().vector() * h;
}

// A line's frame: origin at its start, x along it, the axis as close to the
// old axis as the new direction allows.
geometry::AxisPlacement3 lineFrame(const Point3& start, const Point3& end, const geometry::AxisPlacement3& old) {
    const Vector3 d = end - start;
    if (!(d.length() > 0.0)) throw std::invalid_argument("zero_length_spatial_line");
    const Vector3 x = d / d.length();
    Vector3 n = old.axis().vector() - x * geometry::dot(x, old.axis().vector());
    if (n.length() <= 1e-10) n = old.xDirection().vector() - x * geometry::dot(x, old.xDirection().vector());
    return geometry::AxisPlacement3(start, geometry::Direction3(n), geometry::Direction3(x));
}

void setLine(SketchFeature& sketch, SketchLineEntity& line, const Point3& start, const Point3& end) {
    SpatialPlacement* placement = placementOf(sketch, line.id);
    if (placement == nullptr) throw std::invalid_argument("spatial_entity_placement_missing");
    placement->frame = lineFrame(start, end, placement->frame);
    line.start = geometry::ParameterPoint2(0.0, 0.0);
    line.end = geometry::ParameterPoint2((end - start).length(), 0.0);
    if (placement->lineEnds.size() == 2) placement->lineEnds = {start, end};
}

void setPoint(SketchFeature& sketch, const SketchPointEntity& point, const Point3& position) {
    SpatialPlacement* placement = placementOf(sketch, point.id);
    if (placement == nullptr) throw std::invalid_argument("spatial_entity_placement_missing");
    const geometry::AxisPlacement3& frame = placement->frame;
    const Point3 origin =
        position - (frame.xDirection().vector() * point.position.u + frame.yDirection().vector() * point.position.v);
    placement->frame = geometry::AxisPlacement3(origin, frame.axis(), frame.xDirection());
}

std::optional<Point3> endOf(const SketchFeature& sketch, const SketchEntityId& id, std::uint8_t end) {
    return spatialEndpointPosition(sketch, SketchEndpointReference{id, end});
}

Point3 pointAt(const std::vector<double>& x, std::size_t i) { return Point3(x[i], x[i + 1], x[i + 2]); }

class SpatialEquations {
public:
    SpatialEquations(const SketchFeature& sketch, double scale, std::vector<double>& residuals,
                     std::vector<sketch_solver::SpatialEquationGroup>* groups)
        : sketch_(sketch), scale_(scale), residuals_(residuals), groups_(groups) {}

    bool build() {
        for (const SketchConstraintEntry& entry : sketch_.constraints) {
            const std::size_t first = residuals_.size();
            const bool ok = relation(entry);
            close(retagged<EntityIdTag>(sketchConstraintId(entry)), std::nullopt, first);
            if (!ok) return false;
        }
        for (const SketchPattern& pattern : sketch_.patterns) {
            close(pattern.id, std::nullopt, residuals_.size());
            return false;
        }
        for (const SketchDimension& dimension : sketch_.dimensions) {
            if (dimension.driving == 0) continue;
            const std::size_t first = residuals_.size();
            const bool ok = distance(dimension);
            close(std::nullopt, dimension.id, first);
            if (!ok) return false;
        }
        return true;
    }

private:
    void close(std::optional<EntityId> relation, std::optional<EntityId> dimension, std::size_t first) {
        if (groups_ != nullptr) groups_->push_back({relation, dimension, first, residuals_.size()});
    }

    void pair(const Point3& p, const Point3& q) {
        const Vector3 d = (p - q) / scale_;
        residuals_.insert(residuals_.end(), {d.x(), d.y(), d.z()});
    }

    bool relation(const SketchConstraintEntry& entry) {
        if (const auto* coincidence = std::get_if<SketchCoincidence>(&entry)) {
            const std::optional<Point3> held = endOf(sketch_, coincidence->subject.entity, coincidence->subject.end);
            const std::optional<SketchEndpointReference> target = endpointReferenceOf(coincidence->target);
            if (!held || !target) return false;
            const std::optional<Point3> onto = endOf(sketch_, target->entity, target->end);
            if (!onto) return false;
            pair(*held, *onto);
            return true;
        }
        const auto& constraint = std::get<SketchConstraint>(entry);
        if (constraint.kind == SketchConstraintKind::fixed) {
            fixedConstraintAnchors(sketch_, constraint, scale_, residuals_);
            return true;
        }
        if (constraint.kind != SketchConstraintKind::coincident || constraint.members.size() != 2) return false;
        const std::optional<Point3> p = spatialEndpointPosition(sketch_, constraint.members[0]);
        const std::optional<Point3> q = spatialEndpointPosition(sketch_, constraint.members[1]);
        if (!p || !q) return false;
        pair(*p, *q);
        return true;
    }

    bool distance(const SketchDimension& dimension) {
        if (!std::isfinite(dimension.value) || !(dimension.value > 0.0)) return false;
        if (!dimension.kind.empty() && dimension.kind != "linear") return false;
        std::optional<Point3> p;
        std::optional<Point3> q;
        if (dimension.references.size() == 2) {
            p = spatialEndpointPosition(sketch_, dimension.references[0]);
            q = spatialEndpointPosition(sketch_, dimension.references[1]);
        } else if (dimension.references.size() == 1 && !dimension.references[0].external &&
                   dimension.references[0].part == SketchReferencePart::whole) {
            const SketchEntity* entity = sketch_.findEntity(dimension.references[0].entity);
            if (entity == nullptr || !std::holds_alternative<SketchLineEntity>(*entity)) return false;
            p = endOf(sketch_, dimension.references[0].entity, 1);
            q = endOf(sketch_, dimension.references[0].entity, 2);
        }
        if (!p || !q) return false;
        residuals_.push_back(((*p - *q).length() - dimension.value) / scale_);
        return true;
    }

    const SketchFeature& sketch_;
    double scale_;
    std::vector<double>& residuals_;
    std::vector<sketch_solver::SpatialEquationGroup>* groups_;
};

}  // namespace

std::vector<double> spatialInitialParameters(const SketchFeature& sketch, std::vector<std::size_t>* firstParameter) {
    std::vector<double> x;
    if (firstParameter != nullptr) firstParameter->clear();
    for (const SketchEntity& entity : sketch.entities) {
        if (firstParameter != nullptr) firstParameter->push_back(x.size());
        const SketchEntityId id = sketchEntityId(entity);
        std::vector<std::uint8_t> ends;
        if (std::holds_alternative<SketchLineEntity>(entity)) ends = {1, 2};
        if (std::holds_alternative<SketchPointEntity>(entity)) ends = {1};
        for (std::uint8_t end : ends) {
            const std::optional<Point3> position = endOf(sketch, id, end);
            if (!position) throw std::invalid_argument("spatial_entity_placement_missing");
            x.insert(x.end(), {position->x(), position->y(), position->z()});
        }
    }
    return x;
}

SketchFeature spatialSketchAt(const SketchFeature& sketch, const std::vector<double>& parameters) {
    std::vector<std::size_t> first;
    const std::vector<double> initial = spatialInitialParameters(sketch, &first);
    if (parameters.size() != initial.size()) throw std::invalid_argument("spatial_parameter_count");
    SketchFeature copy = sketch;
    for (std::size_t e = 0; e < copy.entities.size(); ++e) {
        const std::size_t i = first[e];
        const std::size_t count = (e + 1 < first.size() ? first[e + 1] : initial.size()) - i;
        if (count == 0 || std::equal(parameters.begin() + static_cast<std::ptrdiff_t>(i),
                                     parameters.begin() + static_cast<std::ptrdiff_t>(i + count),
                                     initial.begin() + static_cast<std::ptrdiff_t>(i)))
            continue;
        if (auto* line = std::get_if<SketchLineEntity>(&copy.entities[e])) {
            setLine(copy, *line, pointAt(parameters, i), pointAt(parameters, i + 3));
        } else if (const auto* point = std::get_if<SketchPointEntity>(&copy.entities[e])) {
            setPoint(copy, *point, pointAt(parameters, i));
        }
    }
    return copy;
}

bool buildSpatialEquations(const SketchFeature& sketch, double scale, std::vector<double>& residuals,
                           std::vector<sketch_solver::SpatialEquationGroup>* groups) {
    return SpatialEquations(sketch, scale, residuals, groups).build();
}

std::optional<Point3> spatialEndpointPosition(const SketchFeature& sketch, const SketchSelectionReference& reference) {
    try {
        if (reference.external) {
            if (reference.external->kind == coordinateOriginKind) return Point3(0.0, 0.0, 0.0);
            return std::nullopt;
        }
        const SketchEntity* entity = sketch.findEntity(reference.entity);
        const SpatialPlacement* placement = findSpatialPlacement(sketch, reference.entity);
        if (entity == nullptr || placement == nullptr) return std::nullopt;
        switch (reference.part) {
            case SketchReferencePart::start:
            case SketchReferencePart::end:
                return endOf(sketch, reference.entity, reference.part == SketchReferencePart::start ? 1 : 2);
            case SketchReferencePart::whole:
                if (!std::holds_alternative<SketchPointEntity>(*entity) &&
                    !std::holds_alternative<SketchCircleEntity>(*entity))
                    return std::nullopt;
                return endOf(sketch, reference.entity, 1);
            default: {
                const std::optional<geometry::ParameterPoint2> local = entityReferencePoint(*entity, reference);
                if (!local) return std::nullopt;
                const bool lifted = reference.part == SketchReferencePart::controlPoint &&
                                    reference.controlIndex < placement->offsets.size();
                return mapped(placement->frame, local->u, local->v,
                              lifted ? placement->offsets[reference.controlIndex] : 0.0);
            }
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool moveSpatialSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference, const Point3& point) {
    if (!spatialEndpointPosition(sketch, reference)) return false;
    SketchEntity* entity = sketch.findEntity(reference.entity);
    if (auto* line = std::get_if<SketchLineEntity>(entity)) {
        if (reference.part != SketchReferencePart::start && reference.part != SketchReferencePart::end) return false;
        const std::optional<Point3> start = endOf(sketch, line->id, 1);
        const std::optional<Point3> end = endOf(sketch, line->id, 2);
        if (!start || !end) return false;
        const bool atStart = reference.part == SketchReferencePart::start;
        setLine(sketch, *line, atStart ? point : *start, atStart ? *end : point);
        return true;
    }
    if (const auto* p = std::get_if<SketchPointEntity>(entity)) {
        setPoint(sketch, *p, point);
        return true;
    }
    return false;
}

}  // namespace morvi::document
