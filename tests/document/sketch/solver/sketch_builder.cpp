#include "tests/document/sketch/solver/sketch_builder.h"

#include <stdexcept>

#include "document/records/document_ids.h"
#include "document/refresh/fixed_constraint_anchors.h"
#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_entity.h"

namespace morvi::document::testing {

namespace {

SketchSelectionReference part(SketchEntityId id, SketchReferencePart which) {
    SketchSelectionReference reference;
    reference.entity = id;
    reference.part = which;
    return reference;
}

}  // namespace

SketchSelectionReference whole(SketchEntityId id) { return part(id, SketchReferencePart::whole); }
SketchSelectionReference startOf(SketchEntityId id) { return part(id, SketchReferencePart::start); }
SketchSelectionReference endOf(SketchEntityId id) { return part(id, SketchReferencePart::end); }
SketchSelectionReference centreOf(SketchEntityId id) { return part(id, SketchReferencePart::centre); }

SketchSelectionReference outsidePoint(ParameterPoint2 a) {
    SketchSelectionReference reference;
    reference.entity = SketchEntityId(9, 9);
    reference.external = ExternalSketchReference{3, EntityId(9, 9), 0.0, a.u, a.v, std::nullopt};
    return reference;
}

SketchSelectionReference outsideLine(ParameterPoint2 a, ParameterPoint2 b) {
    SketchSelectionReference reference = outsidePoint(a);
    reference.external->kind = 4;
    reference.external->secondPoint = std::make_pair(b.u, b.v);
    return reference;
}

SketchEntityId SketchBuilder::line(ParameterPoint2 a, ParameterPoint2 b) {
    const SketchEntityId id(1, next_++);
    sketch.entities.push_back(SketchLineEntity{id, a, b, false});
    return id;
}

SketchEntityId SketchBuilder::circle(ParameterPoint2 centre, double radius) {
    const SketchEntityId id(1, next_++);
    sketch.entities.push_back(SketchCircleEntity{id, centre, radius, false});
    return id;
}

SketchEntityId SketchBuilder::point(ParameterPoint2 position) {
    const SketchEntityId id(1, next_++);
    sketch.entities.push_back(SketchPointEntity{id, position, false});
    return id;
}

SketchEntityId SketchBuilder::arc(ParameterPoint2 centre, double radius, double startAngle, double sweep) {
    const SketchEntityId id(1, next_++);
    sketch.entities.push_back(SketchArcEntity{id, centre, radius, startAngle, sweep, false});
    return id;
}

SketchEntityId SketchBuilder::spline(std::vector<ParameterPoint2> controls, std::int32_t degree) {
    const SketchEntityId id(1, next_++);
    SketchSplineEntity s{id, std::move(controls), degree, {}, false, false, 0.0, 1.0, false};
    const std::size_t n = s.controls.size();
    const auto p = static_cast<std::size_t>(degree);
    for (std::size_t i = 0; i < n + p + 1; ++i) {
        if (i <= p) {
            s.knots.push_back(0.0);
        } else if (i >= n) {
            s.knots.push_back(1.0);
        } else {
            s.knots.push_back(static_cast<double>(i - p) / static_cast<double>(n - p));
        }
    }
    sketch.entities.push_back(std::move(s));
    return id;
}

void SketchBuilder::join(SketchEndpointReference a, SketchEndpointReference b) {
    if (!joinSketchEndpoints(sketch, a, b)) throw std::logic_error("test sketch: ends do not meet");
}

std::vector<SketchEntityId> SketchBuilder::polygon(std::initializer_list<ParameterPoint2> corners) {
    std::vector<ParameterPoint2> list(corners);
    std::vector<SketchEntityId> lines;
    for (std::size_t i = 0; i < list.size(); ++i) lines.push_back(line(list[i], list[(i + 1) % list.size()]));
    for (std::size_t i = 0; i < lines.size(); ++i) join({lines[i], 2}, {lines[(i + 1) % lines.size()], 1});
    return lines;
}

std::vector<SketchEntityId> SketchBuilder::heldRectangle() {
    const std::vector<SketchEntityId> sides = polygon({{1, 2}, {8, 2.3}, {8.5, 6}, {0.8, 5}});
    relate(SketchConstraintKind::horizontal, {whole(sides[0])});
    relate(SketchConstraintKind::vertical, {whole(sides[1])});
    relate(SketchConstraintKind::horizontal, {whole(sides[2])});
    relate(SketchConstraintKind::vertical, {whole(sides[3])});
    fix(startOf(sides[0]));
    dimension({whole(sides[0])}, 7.25);
    dimension({whole(sides[1])}, 3.5);
    return sides;
}

SketchConstraintId SketchBuilder::relate(SketchConstraintKind kind, std::vector<SketchSelectionReference> members,
                                         double parameter, bool internal) {
    SketchConstraint relation;
    relation.id = SketchConstraintId(2, next_++);
    relation.kind = kind;
    relation.members = std::move(members);
    relation.parameter = parameter;
    relation.internal = internal;
    sketch.constraints.emplace_back(relation);
    return relation.id;
}

SketchConstraintId SketchBuilder::holdOnCurve(SketchEndpointReference end, SketchEntityId curve, double parameter) {
    SketchCoincidence coincidence;
    coincidence.id = SketchConstraintId(2, next_++);
    coincidence.subject = end;
    coincidence.target = {2, retagged<EntityIdTag>(curve), parameter};
    sketch.constraints.emplace_back(coincidence);
    return coincidence.id;
}

SketchConstraintId SketchBuilder::fix(const SketchSelectionReference& member) {
    SketchConstraint relation;
    relation.id = SketchConstraintId(2, next_++);
    relation.kind = SketchConstraintKind::fixed;
    relation.members = {member};
    relation.anchors = fixedEntityPositions(sketch, member);
    sketch.constraints.emplace_back(relation);
    return relation.id;
}

EntityId SketchBuilder::dimension(std::vector<SketchSelectionReference> references, double value, std::string kind,
                                  ParameterPoint2 label) {
    SketchDimension d;
    d.id = EntityId(3, next_++);
    d.references = std::move(references);
    d.value = value;
    d.kind = std::move(kind);
    d.labelX = label.u;
    d.labelY = label.v;
    d.driving = 1;
    sketch.dimensions.push_back(d);
    return d.id;
}

EntityId SketchBuilder::pattern(bool circular, std::vector<SketchEntityId> sources,
                                std::vector<SketchEntityId> instances, double stepU, double stepV,
                                ParameterPoint2 centre, double angle) {
    SketchPattern p;
    p.id = EntityId(4, next_++);
    p.circular = circular;
    p.sources = std::move(sources);
    p.instances = std::move(instances);
    p.placement = {stepU, stepV, centre.u, centre.v};
    p.angle = angle;
    sketch.patterns.push_back(p);
    return p.id;
}

void SketchBuilder::move(SketchEndpointReference end, ParameterPoint2 to) {
    if (!moveSketchEndpoint(sketch, end, to)) throw std::logic_error("test sketch: end cannot move");
}

const SketchEntity& entityOf(const SketchFeature& sketch, SketchEntityId id) {
    const SketchEntity* entity = sketch.findEntity(id);
    if (entity == nullptr) throw std::logic_error("test sketch: no such entity");
    return *entity;
}

const SketchLineEntity& lineOf(const SketchFeature& sketch, SketchEntityId id) {
    return std::get<SketchLineEntity>(entityOf(sketch, id));
}
const SketchCircleEntity& circleOf(const SketchFeature& sketch, SketchEntityId id) {
    return std::get<SketchCircleEntity>(entityOf(sketch, id));
}
const SketchArcEntity& arcOf(const SketchFeature& sketch, SketchEntityId id) {
    return std::get<SketchArcEntity>(entityOf(sketch, id));
}
const SketchPointEntity& pointOf(const SketchFeature& sketch, SketchEntityId id) {
    return std::get<SketchPointEntity>(entityOf(sketch, id));
}

}  // namespace morvi::document::testing
