#include "document/sketch/solver/sketch_equations.h"

#include <algorithm>
#include <stdexcept>

#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_reference_points.h"
#include "document/sketch/solver/equation_context.h"
#include "document/sketch/spatial_equations.h"

namespace morvi::document::sketch_solver {

namespace {

constexpr double validationFactor = 1e-10;

bool allEntitiesValid(const EquationContext& context) {
    const double tolerance = context.scale * validationFactor;
    for (const SketchEntity& entity : context.sketch.entities) {
        try {
            validateSketchEntity(entity, tolerance);
        } catch (const std::invalid_argument&) {
            return false;
        }
    }
    return true;
}

bool appendJoinedEndpointResiduals(EquationContext& context) {
    for (const JoinedEndpointGroup& group : context.sketch.joinedEndpoints) {
        if (group.empty()) return false;
        const std::optional<Vec2> first = context.endpointPosition(group.front());
        if (!first) return false;
        for (const SketchEndpointReference& member : group) {
            const std::optional<Vec2> position = context.endpointPosition(member);
            if (!position) return false;
            context.pair(*first, *position);
            if (context.blocks != nullptr) context.appendBlock({group.front().entity, member.entity});
        }
    }
    return true;
}

bool allFinite(const std::vector<double>& residuals) {
    for (double r : residuals) {
        if (!std::isfinite(r)) return false;
    }
    return true;
}

bool buildSpatial(const Problem& problem, const std::vector<double>& x, std::vector<double>& residuals,
                  std::vector<SpatialEquationGroup>* groups) {
    if (problem.drag || problem.control) return false;
    const SketchFeature& evaluated = problem.evaluatedAt(x);
    if (!buildSpatialEquations(evaluated, problem.scale, residuals, groups)) return false;
    if (!problem.spatialDrag) return true;
    const std::optional<geometry::Point3> position = spatialEndpointPosition(evaluated, problem.spatialDrag->first);
    if (!position) return false;
    const geometry::Point3& target = problem.spatialDrag->second;
    residuals.push_back((position->x() - target.x()) / problem.scale);
    residuals.push_back((position->y() - target.y()) / problem.scale);
    residuals.push_back((position->z() - target.z()) / problem.scale);
    return true;
}

}  // namespace

Vec2 finitePoint(Vec2 p) {
    if (!std::isfinite(p.u) || !std::isfinite(p.v)) throw std::invalid_argument("Parameter-space point must be finite");
    return p;
}

std::optional<Vec2> EquationContext::endpointPosition(const SketchEndpointReference& endpoint) const {
    const SketchEntity* found = entity(endpoint.entity);
    if (found == nullptr) return std::nullopt;
    const std::optional<geometry::ParameterPoint2> position = sketchEntityEndPosition(*found, endpoint.end);
    if (!position) return std::nullopt;
    return vec(*position);
}

void EquationContext::openRecord(std::optional<EntityId> relation, std::optional<EntityId> dimension,
                                 std::optional<std::uint64_t> ownItem) {
    if (groups != nullptr) pendingGroup_ = SpatialEquationGroup{relation, dimension, residuals.size(), 0};
    if (blocks != nullptr) {
        pendingBlock_ = EquationBlock{};
        if (ownItem) pendingBlock_->entities.push_back(*ownItem);
    }
}

void EquationContext::blockEntity(const SketchEntityId& id) {
    if (!pendingBlock_) return;
    if (const std::optional<std::size_t> index = problem.entityIndex(id)) pendingBlock_->entities.push_back(*index);
}

void EquationContext::closeRecord() {
    if (pendingGroup_) {
        pendingGroup_->endEquation = residuals.size();
        groups->push_back(*pendingGroup_);
        pendingGroup_.reset();
    }
    if (pendingBlock_) {
        pendingBlock_->endEquation = residuals.size();
        blocks->push_back(std::move(*pendingBlock_));
        pendingBlock_.reset();
    }
}

void EquationContext::appendBlock(std::initializer_list<SketchEntityId> ids) {
    EquationBlock block;
    for (const SketchEntityId& id : ids) {
        if (const std::optional<std::size_t> index = problem.entityIndex(id)) block.entities.push_back(*index);
    }
    block.endEquation = residuals.size();
    blocks->push_back(std::move(block));
}

std::optional<Vec2> EquationContext::memberReferencePoint(const SketchSelectionReference& member) const {
    if (member.external) {
        if (member.external->secondPoint) return std::nullopt;
        return Vec2{member.external->u, member.external->v};
    }
    const SketchEntity* found = entity(member.entity);
    if (found == nullptr) return std::nullopt;
    const std::optional<geometry::ParameterPoint2> point = entityReferencePoint(*found, member);
    if (!point) return std::nullopt;
    return vec(*point);
}

std::optional<Vec2> EquationContext::memberPoint(const SketchSelectionReference& member) const {
    if (std::optional<Vec2> point = memberReferencePoint(member)) return point;
    if (member.external || member.part != SketchReferencePart::whole) return std::nullopt;
    const SketchEntity* found = entity(member.entity);
    const auto* point = found != nullptr ? std::get_if<SketchPointEntity>(found) : nullptr;
    if (point == nullptr) return std::nullopt;
    return vec(point->position);
}

std::optional<Line2> EquationContext::memberStraightLine(const SketchSelectionReference& member) const {
    if (member.external) {
        if (!member.external->secondPoint) return std::nullopt;
        return Line2{{member.external->u, member.external->v},
                     {member.external->secondPoint->first, member.external->secondPoint->second}};
    }
    if (member.part != SketchReferencePart::whole) return std::nullopt;
    const SketchEntity* found = entity(member.entity);
    const auto* line = found != nullptr ? std::get_if<SketchLineEntity>(found) : nullptr;
    if (line == nullptr) return std::nullopt;
    return Line2{vec(line->start), vec(line->end)};
}

std::optional<Line2> EquationContext::memberLine(const SketchSelectionReference& member) const {
    if (std::optional<Line2> line = memberStraightLine(member)) return line;
    if (member.external || member.part != SketchReferencePart::whole) return std::nullopt;
    const SketchEntity* found = entity(member.entity);
    const auto* ellipse = found != nullptr ? std::get_if<SketchEllipseEntity>(found) : nullptr;
    if (ellipse == nullptr) return std::nullopt;
    const Vec2 axis{ellipse->majorDirection.u, ellipse->majorDirection.v};
    const double length = norm(axis);
    if (!(length > 0.0) || !std::isfinite(length)) return std::nullopt;
    const Vec2 centre = vec(ellipse->centre);
    return Line2{centre, finitePoint(centre + axis * (1.0 / length))};
}

std::optional<Circle2> EquationContext::circleOf(const SketchSelectionReference& member) const {
    if (member.external) return std::nullopt;
    const SketchEntity* found = entity(member.entity);
    if (found == nullptr) return std::nullopt;
    if (const auto* circle = std::get_if<SketchCircleEntity>(found))
        return Circle2{vec(circle->centre), circle->radius};
    if (const auto* arc = std::get_if<SketchArcEntity>(found)) return Circle2{vec(arc->centre), arc->radius};
    return std::nullopt;
}

bool EquationContext::pointOnCurveAtParameter(Vec2 p, const SketchEntity& curve, double t) {
    const SketchParameterRange range = sketchEntityDomain(curve);
    if (!std::isfinite(range.start) || !std::isfinite(range.end)) return false;
    const double lo = range.lower();
    const double hi = range.upper();
    push(std::max({0.0, lo - t, t - hi}));
    pair(p, vec(sketchEntityPoint(curve, std::clamp(t, lo, hi))));
    return true;
}

bool buildSketchEquations(const Problem& problem, const std::vector<double>& parameters, std::vector<double>& residuals,
                          std::vector<SpatialEquationGroup>* groups, std::vector<EquationBlock>* blocks) {
    residuals.clear();
    if (problem.isSpatial()) return buildSpatial(problem, parameters, residuals, groups);
    const SketchFeature& evaluated = problem.evaluatedAt(parameters);
    EquationContext context(problem, evaluated, residuals, groups, blocks);
    if (!allEntitiesValid(context)) return false;
    if (!appendJoinedEndpointResiduals(context)) return false;
    for (std::size_t r = 0; r < evaluated.constraints.size(); ++r) {
        if (!appendRelationResiduals(context, r)) return false;
    }
    for (const SketchPattern& pattern : evaluated.patterns) {
        if (!appendPatternResiduals(context, pattern)) return false;
    }
    for (const SketchDimension& dimension : evaluated.dimensions) {
        if (dimension.driving == 0) continue;
        if (!appendDimensionResiduals(context, dimension)) return false;
    }
    if (problem.drag && !appendDragResiduals(context)) return false;
    return allFinite(residuals);
}

}  // namespace morvi::document::sketch_solver
