#include "document/sketch/solver/sketch_problem.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_reference_points.h"
#include "document/sketch/spatial/spatial_variables.h"
#include "document/sketch/spatial_equations.h"

namespace morvi::document::sketch_solver {

namespace {

using geometry::ParameterPoint2;

[[noreturn]] void throwNotFinite() { throw std::invalid_argument("Parameter-space point must be finite"); }

struct Box {
    double minU = std::numeric_limits<double>::infinity();
    double minV = std::numeric_limits<double>::infinity();
    double maxU = -std::numeric_limits<double>::infinity();
    double maxV = -std::numeric_limits<double>::infinity();
    bool empty = true;

    void add(double u, double v) {
        if (!std::isfinite(u) || !std::isfinite(v)) throwNotFinite();
        minU = std::min(minU, u);
        minV = std::min(minV, v);
        maxU = std::max(maxU, u);
        maxV = std::max(maxV, v);
        empty = false;
    }
    void addSquare(const ParameterPoint2& centre, double half) {
        add(centre.u - half, centre.v - half);
        add(centre.u + half, centre.v + half);
    }
};

std::optional<SketchEndpointReference> endpointOf(const SketchSelectionReference& member) {
    if (member.external) return std::nullopt;
    if (member.part == SketchReferencePart::start) return SketchEndpointReference{member.entity, 1};
    if (member.part == SketchReferencePart::end) return SketchEndpointReference{member.entity, 2};
    return std::nullopt;
}

bool isStraightMember(const Problem& problem, const SketchSelectionReference& member) {
    if (member.external) return member.external->secondPoint.has_value();
    if (member.part != SketchReferencePart::whole) return false;
    const SketchEntity* entity = problem.entityOf(member.entity);
    return entity != nullptr && std::holds_alternative<SketchLineEntity>(*entity);
}

bool isRoundMember(const Problem& problem, const SketchSelectionReference& member) {
    if (member.external) return false;
    const SketchEntity* entity = problem.entityOf(member.entity);
    return entity != nullptr &&
           (std::holds_alternative<SketchCircleEntity>(*entity) || std::holds_alternative<SketchArcEntity>(*entity));
}

// The end of b that meets an end of a: joined groups first, then coincident
// relations of two ends, then coincidences on an exact end.
std::optional<SketchEndpointReference> sharedEndpointOf(const SketchFeature& sketch, const SketchEntityId& a,
                                                        const SketchEntityId& b) {
    for (const JoinedEndpointGroup& group : sketch.joinedEndpoints) {
        for (const SketchEndpointReference& r : group) {
            for (const SketchEndpointReference& s : group) {
                if (r.entity == a && s.entity == b) return s;
                if (s.entity == a && r.entity == b) return r;
            }
        }
    }
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        if (const auto* relation = std::get_if<SketchConstraint>(&entry)) {
            if (relation->kind != SketchConstraintKind::coincident || relation->members.size() != 2) continue;
            const std::optional<SketchEndpointReference> first = endpointOf(relation->members[0]);
            const std::optional<SketchEndpointReference> second = endpointOf(relation->members[1]);
            if (!first || !second) continue;
            if (first->entity == a && second->entity == b) return second;
            if (second->entity == a && first->entity == b) return first;
            continue;
        }
        const auto& coincidence = std::get<SketchCoincidence>(entry);
        const std::optional<SketchEndpointReference> target = endpointReferenceOf(coincidence.target);
        if (!target) continue;
        if (coincidence.subject.entity == a && target->entity == b) return target;
        if (coincidence.subject.entity == b && target->entity == a) return coincidence.subject;
    }
    return std::nullopt;
}

bool hasEnds(const SketchEntity* entity) {
    return entity != nullptr &&
           (std::holds_alternative<SketchLineEntity>(*entity) || std::holds_alternative<SketchArcEntity>(*entity));
}

// An end of a or b that a relation holds on the other one's curve: a
// coincident relation of the end with the whole entity, or a coincidence on
// that curve. Ends of lines and arcs only: a circle's start is its centre.
std::optional<SketchEndpointReference> endHeldOnOtherCurve(const Problem& problem, const SketchEntityId& a,
                                                           const SketchEntityId& b) {
    if (a == b) return std::nullopt;
    auto heldOnOther = [&](const SketchEndpointReference& end, const SketchEntityId& curve) {
        const bool across = (end.entity == a && curve == b) || (end.entity == b && curve == a);
        return across && hasEnds(problem.entityOf(end.entity));
    };
    for (const SketchConstraintEntry& entry : problem.sketch.constraints) {
        if (const auto* relation = std::get_if<SketchConstraint>(&entry)) {
            if (relation->kind != SketchConstraintKind::coincident || relation->members.size() != 2) continue;
            const std::optional<SketchEndpointReference> end = endpointOf(relation->members[0]);
            const SketchSelectionReference& curve = relation->members[1];
            if (end && !curve.external && curve.part == SketchReferencePart::whole && heldOnOther(*end, curve.entity))
                return end;
            continue;
        }
        const auto& coincidence = std::get<SketchCoincidence>(entry);
        if (coincidence.target.kind == 2 &&
            heldOnOther(coincidence.subject, retagged<geometry::SketchEntityIdTag>(coincidence.target.entity)))
            return coincidence.subject;
    }
    return std::nullopt;
}

double angleScaleFor(double radius, double scale) { return std::clamp(radius / scale, 0.001, 1.0); }

}  // namespace

Problem::Problem(const SketchFeature& source) : sketch(source) {
    if (sketch.isSpatial()) {
        for (double value : spatialInitialParameters(sketch, nullptr)) scale = std::max(scale, std::fabs(value));
        return;
    }
    indexIdentities();
    for (std::size_t g = 0; g < sketch.joinedEndpoints.size(); ++g) {
        for (const SketchEndpointReference& member : sketch.joinedEndpoints[g]) groupOf_.emplace(member, g);
    }
    Box box;
    std::set<SketchEndpointReference> listed;
    for (const SketchEntity& entity : sketch.entities) {
        const SketchEntityId id = sketchEntityId(entity);
        std::vector<SketchEndpointReference> ends;
        if (std::holds_alternative<SketchLineEntity>(entity)) ends = {{id, 1}, {id, 2}};
        if (std::holds_alternative<SketchCircleEntity>(entity)) ends = {{id, 1}};
        for (const SketchEndpointReference& end : ends) {
            const SketchEndpointReference canonical = canonicalOf(end);
            if (listed.insert(canonical).second) points.push_back(canonical);
            if (const std::optional<ParameterPoint2> position = positionOf(canonical))
                box.add(position->u, position->v);
        }
        if (std::holds_alternative<SketchCircleEntity>(entity)) circles.push_back(id);
    }
    for (const SketchEntity& entity : sketch.entities) {
        if (const auto* point = std::get_if<SketchPointEntity>(&entity)) box.add(point->position.u, point->position.v);
        if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) box.addSquare(arc->centre, arc->radius);
        if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity))
            box.addSquare(ellipse->centre, ellipse->majorRadius);
        if (const auto* spline = std::get_if<SketchSplineEntity>(&entity)) {
            for (const ParameterPoint2& control : spline->controls) box.add(control.u, control.v);
        }
    }
    if (!box.empty) {
        centreU = box.minU + (box.maxU - box.minU) * 0.5;
        centreV = box.minV + (box.maxV - box.minV) * 0.5;
        if (!std::isfinite(centreU) || !std::isfinite(centreV)) throwNotFinite();
        scale = std::max({1.0, box.maxU - box.minU, box.maxV - box.minV});
        for (const SketchEntityId& id : circles) {
            const SketchEntity* entity = entityOf(id);
            if (const auto* circle = entity != nullptr ? std::get_if<SketchCircleEntity>(entity) : nullptr)
                scale = std::max(scale, circle->radius);
        }
    }
    for (const SketchEntity& entity : sketch.entities) {
        if (const auto* arc = std::get_if<SketchArcEntity>(&entity))
            angleScales[arc->id] = angleScaleFor(arc->radius, scale);
        if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity))
            angleScales[ellipse->id] = angleScaleFor(ellipse->majorRadius, scale);
    }
    indexEntities();
    collectRelationParameters();
    collectTangentContacts();
    initialValues = initialParameters();
}

Problem::Problem(const Problem&) = default;
Problem::Problem(Problem&&) noexcept = default;
Problem& Problem::operator=(const Problem&) = default;
Problem& Problem::operator=(Problem&&) noexcept = default;
Problem::~Problem() = default;

void Problem::indexIdentities() {
    entityIndex_.reserve(sketch.entities.size());
    for (std::size_t i = 0; i < sketch.entities.size(); ++i)
        entityIndex_.emplace(sketchEntityId(sketch.entities[i]), i);
    if (entityIndex_.empty()) return;
    const SketchEntityId first = entityIndex_.begin()->first;
    std::uint64_t low = first.value();
    std::uint64_t high = first.value();
    bool oneNamespace = true;
    for (const auto& [id, index] : entityIndex_) {
        (void)index;
        oneNamespace = oneNamespace && id.namespaceWord() == first.namespaceWord();
        low = std::min(low, id.value());
        high = std::max(high, id.value());
    }
    if (oneNamespace && high - low < 4 * entityIndex_.size() + 64) {
        tableNamespace_ = first.namespaceWord();
        tableFirst_ = low;
        table_.assign(high - low + 1, -1);
        for (const auto& [id, index] : entityIndex_) table_[id.value() - low] = static_cast<std::int64_t>(index);
    }
}

const SketchEntity* Problem::entityOf(const SketchEntityId& id) const {
    const std::optional<std::size_t> index = entityIndex(id);
    return index ? &sketch.entities[*index] : nullptr;
}

std::optional<ParameterPoint2> Problem::positionOf(const SketchEndpointReference& endpoint) const {
    if (endpoint.end != 1 && endpoint.end != 2) return std::nullopt;
    const SketchEntity* entity = entityOf(endpoint.entity);
    if (entity == nullptr) return std::nullopt;
    return sketchEntityEndPosition(*entity, endpoint.end);
}

void Problem::indexEntities() {
    const bool uniqueIdentities = entityIndex_.size() == sketch.entities.size();
    pointEntries_.reserve(points.size());
    for (const SketchEndpointReference& point : points) {
        PointEntry entry;
        entry.entity = entityIndex(point.entity);
        for (const SketchEndpointReference& member : groupHolding(point)) {
            if (uniqueIdentities) {
                if (const std::optional<std::size_t> index = entityIndex(member.entity))
                    entry.moved.emplace_back(*index, member.end);
                continue;
            }
            // Every entity with the identity moves, as moving an endpoint does.
            for (std::size_t i = 0; i < sketch.entities.size(); ++i) {
                if (sketchEntityId(sketch.entities[i]) == member.entity) entry.moved.emplace_back(i, member.end);
            }
        }
        pointEntries_.push_back(std::move(entry));
    }
    for (const SketchEntityId& id : circles) circleEntities_.push_back(entityIndex(id));
}

void Problem::collectRelationParameters() {
    for (std::size_t r = 0; r < sketch.constraints.size(); ++r) {
        const auto* relation = std::get_if<SketchConstraint>(&sketch.constraints[r]);
        if (relation == nullptr || relation->kind != SketchConstraintKind::coincident || relation->members.size() != 2)
            continue;
        const SketchSelectionReference& second = relation->members[1];
        bool unknown = false;
        if (second.external) {
            unknown = second.external->secondPoint.has_value();
        } else if (second.part == SketchReferencePart::whole) {
            const SketchEntity* entity = entityOf(second.entity);
            unknown = entity == nullptr || !(std::holds_alternative<SketchLineEntity>(*entity) ||
                                             std::holds_alternative<SketchPointEntity>(*entity));
        }
        if (unknown) relationParameterRecords_.push_back(r);
    }
    for (std::size_t r = 0; r < sketch.constraints.size(); ++r) {
        const auto* coincidence = std::get_if<SketchCoincidence>(&sketch.constraints[r]);
        if (coincidence != nullptr && coincidenceCurve(*this, sketch, *coincidence) != nullptr)
            coincidenceParameterRecords_.push_back(r);
    }
}

void Problem::collectTangentContacts() {
    tangentContacts_.resize(sketch.constraints.size());
    for (std::size_t r = 0; r < sketch.constraints.size(); ++r) {
        const auto* relation = std::get_if<SketchConstraint>(&sketch.constraints[r]);
        if (relation == nullptr || relation->kind != SketchConstraintKind::tangent || relation->members.size() != 2)
            continue;
        const SketchSelectionReference& m0 = relation->members[0];
        const SketchSelectionReference& m1 = relation->members[1];
        if (!m0.external && !m1.external) {
            tangentContacts_[r].meeting = meetingEndpoints(sketch, m0.entity, m1.entity);
            tangentContacts_[r].held = endHeldOnOtherCurve(*this, m0.entity, m1.entity);
        }
        const SketchSelectionReference* line = isStraightMember(*this, m0)   ? &m0
                                               : isStraightMember(*this, m1) ? &m1
                                                                             : nullptr;
        const SketchSelectionReference* round = isRoundMember(*this, m0)   ? &m0
                                                : isRoundMember(*this, m1) ? &m1
                                                                           : nullptr;
        if (line != nullptr && round != nullptr && !line->external)
            tangentContacts_[r].shared = sharedEndpointOf(sketch, line->entity, round->entity);
    }
}

std::vector<SketchEndpointReference> Problem::groupHolding(const SketchEndpointReference& endpoint) const {
    const auto found = groupOf_.find(endpoint);
    if (found == groupOf_.end()) return {endpoint};
    return sketch.joinedEndpoints[found->second];
}

SketchEndpointReference Problem::canonicalOf(const SketchEndpointReference& endpoint) const {
    const auto found = groupOf_.find(endpoint);
    if (found == groupOf_.end()) return endpoint;
    const JoinedEndpointGroup& group = sketch.joinedEndpoints[found->second];
    return *std::min_element(group.begin(), group.end());
}

const std::optional<SketchEndpointReference>& Problem::sharedTangentEndpoint(std::size_t record) const {
    return tangentContacts_.at(record).shared;
}

const std::optional<SketchEndpointReference>& Problem::heldTangentEnd(std::size_t record) const {
    return tangentContacts_.at(record).held;
}

const std::optional<std::pair<SketchEndpointReference, SketchEndpointReference>>& Problem::meetingTangentEndpoints(
    std::size_t record) const {
    return tangentContacts_.at(record).meeting;
}

double Problem::angleScale(const SketchEntityId& entity) const {
    const auto found = angleScales.find(entity);
    return found == angleScales.end() ? 1.0 : found->second;
}

std::vector<double> Problem::initialParameters() const {
    if (sketch.isSpatial()) return spatialInitialParameters(sketch, nullptr);
    std::vector<double> x;
    x.reserve(points.size() * 2 + circles.size());
    for (const SketchEndpointReference& point : points) {
        const std::optional<ParameterPoint2> position = positionOf(point);
        x.push_back(position ? (position->u - centreU) / scale : 0.0);
        x.push_back(position ? (position->v - centreV) / scale : 0.0);
    }
    for (const SketchEntityId& id : circles) {
        const SketchEntity* entity = entityOf(id);
        const auto* circle = entity != nullptr ? std::get_if<SketchCircleEntity>(entity) : nullptr;
        x.push_back(circle != nullptr ? circle->radius / scale : 0.0);
    }
    auto addPoint = [&](const ParameterPoint2& p) {
        x.push_back((p.u - centreU) / scale);
        x.push_back((p.v - centreV) / scale);
    };
    for (const SketchEntity& entity : sketch.entities) {
        if (const auto* point = std::get_if<SketchPointEntity>(&entity)) {
            addPoint(point->position);
        } else if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) {
            const double k = angleScale(arc->id);
            addPoint(arc->centre);
            x.push_back(arc->radius / scale);
            x.push_back(k * arc->startAngle);
            x.push_back(k * arc->sweep);
        } else if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) {
            addPoint(ellipse->centre);
            x.push_back(angleScale(ellipse->id) * std::atan2(ellipse->majorDirection.v, ellipse->majorDirection.u));
            x.push_back(ellipse->majorRadius / scale);
            x.push_back(ellipse->minorRadius / scale);
        } else if (const auto* spline = std::get_if<SketchSplineEntity>(&entity)) {
            if (spline->drivenByEquations) continue;
            for (const ParameterPoint2& control : spline->controls) addPoint(control);
        }
    }
    for (std::size_t r : relationParameterRecords_)
        x.push_back(std::get<SketchConstraint>(sketch.constraints[r]).parameter);
    for (std::size_t r : coincidenceParameterRecords_)
        x.push_back(std::get<SketchCoincidence>(sketch.constraints[r]).target.parameter);
    return x;
}

void Problem::writePoints(SketchFeature& copy, const std::vector<double>& x, std::size_t& i) const {
    for (const PointEntry& entry : pointEntries_) {
        const std::size_t iu = i++;
        const std::size_t iv = i++;
        if (!entry.entity) continue;
        const std::uint8_t end = points[&entry - pointEntries_.data()].end;
        const std::optional<ParameterPoint2> current = sketchEntityEndPosition(copy.entities[*entry.entity], end);
        if (!current) continue;
        const double u = unchanged(x, iu) ? current->u : scale * x[iu] + centreU;
        const double v = unchanged(x, iv) ? current->v : scale * x[iv] + centreV;
        if (!std::isfinite(u) || !std::isfinite(v)) throwNotFinite();
        const ParameterPoint2 target(u, v);
        for (const auto& [index, memberEnd] : entry.moved) moveSketchEntityEnd(copy.entities[index], memberEnd, target);
    }
    for (const std::optional<std::size_t>& index : circleEntities_) {
        const std::size_t ir = i++;
        if (!index || unchanged(x, ir)) continue;
        if (auto* circle = std::get_if<SketchCircleEntity>(&copy.entities[*index])) circle->radius = scale * x[ir];
    }
}

void Problem::writeEntities(SketchFeature& copy, const std::vector<double>& x, std::size_t& i) const {
    auto coordinate = [&](double stored, double centre) {
        const std::size_t at = i++;
        const double value = unchanged(x, at) ? stored : scale * x[at] + centre;
        if (!std::isfinite(value)) throwNotFinite();
        return value;
    };
    auto length = [&](double stored) {
        const std::size_t at = i++;
        return unchanged(x, at) ? stored : scale * x[at];
    };
    auto point = [&](const ParameterPoint2& stored) {
        const double u = coordinate(stored.u, centreU);
        const double v = coordinate(stored.v, centreV);
        return ParameterPoint2(u, v);
    };
    for (SketchEntity& entity : copy.entities) {
        if (auto* p = std::get_if<SketchPointEntity>(&entity)) {
            p->position = point(p->position);
        } else if (auto* arc = std::get_if<SketchArcEntity>(&entity)) {
            const double k = angleScale(arc->id);
            arc->centre = point(arc->centre);
            arc->radius = length(arc->radius);
            if (const std::size_t at = i++; !unchanged(x, at)) arc->startAngle = x[at] / k;
            if (const std::size_t at = i++; !unchanged(x, at)) arc->sweep = x[at] / k;
        } else if (auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) {
            ellipse->centre = point(ellipse->centre);
            if (const std::size_t at = i++; !unchanged(x, at)) {
                const double theta = x[at] / angleScale(ellipse->id);
                ellipse->majorDirection = {std::cos(theta), std::sin(theta)};
            }
            ellipse->majorRadius = length(ellipse->majorRadius);
            ellipse->minorRadius = length(ellipse->minorRadius);
        } else if (auto* spline = std::get_if<SketchSplineEntity>(&entity)) {
            if (spline->drivenByEquations) continue;
            for (ParameterPoint2& control : spline->controls) control = point(control);
        }
    }
}

void Problem::writeParameters(SketchFeature& copy, const std::vector<double>& x) const {
    if (x.size() != initialValues.size()) throw std::invalid_argument("invalid_parameter_count");
    std::size_t i = 0;
    writePoints(copy, x, i);
    writeEntities(copy, x, i);
    for (std::size_t r : relationParameterRecords_) std::get<SketchConstraint>(copy.constraints[r]).parameter = x[i++];
    for (std::size_t r : coincidenceParameterRecords_)
        std::get<SketchCoincidence>(copy.constraints[r]).target.parameter = x[i++];
    if (control && !moveSketchControl(copy, control->first, control->second))
        throw std::invalid_argument("invalid_control_target");
}

SketchFeature Problem::sketchAt(const std::vector<double>& x) const {
    if (sketch.isSpatial()) return spatialSketchAt(sketch, x);
    SketchFeature copy = sketch;
    writeParameters(copy, x);
    return copy;
}

const SketchFeature& Problem::evaluatedAt(const std::vector<double>& x) const {
    if (sketch.isSpatial()) {
        // Written back into the last evaluation restored to the stored
        // sketch: assigning keeps every list's room, where a fresh copy per
        // difference taken allocates them all again.
        if (evaluated_) {
            evaluated_->entities = sketch.entities;
            evaluated_->spatialPlacements = sketch.spatialPlacements;
            evaluated_->constraints = sketch.constraints;
        } else {
            evaluated_ = sketch;
        }
        writeSpatialVariables(sketch, x, *evaluated_);
        return *evaluated_;
    }
    // Only entities and curve parameters differ between evaluations, and
    // every curve parameter is written from x; the rest stays as copied once.
    if (evaluated_) {
        std::copy(sketch.entities.begin(), sketch.entities.end(), evaluated_->entities.begin());
    } else {
        evaluated_ = sketch;
    }
    writeParameters(*evaluated_, x);
    return *evaluated_;
}

const SketchEntity* coincidenceCurve(const Problem& problem, const SketchFeature& evaluated,
                                     const SketchCoincidence& coincidence) {
    if (coincidence.target.kind != 2) return nullptr;
    const std::optional<std::size_t> index =
        problem.entityIndex(retagged<geometry::SketchEntityIdTag>(coincidence.target.entity));
    if (!index) return nullptr;
    const SketchEntity& entity = evaluated.entities[*index];
    const bool curveParameter =
        std::holds_alternative<SketchPointEntity>(entity) || std::holds_alternative<SketchArcEntity>(entity) ||
        std::holds_alternative<SketchEllipseEntity>(entity) || std::holds_alternative<SketchSplineEntity>(entity);
    return curveParameter ? &entity : nullptr;
}

}  // namespace morvi::document::sketch_solver
