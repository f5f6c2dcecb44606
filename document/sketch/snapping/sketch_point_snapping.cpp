#include "document/sketch/snapping/sketch_point_snapping.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_plane_coordinates.h"
#include "document/sketch/solver/analysis/constraint_analysis.h"
#include "document/state/document_state.h"
#include "document/state/state_services.h"
#include "geometry/ids/identifier_generator.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

constexpr std::uint8_t snapSketchEndpointKind = 1;
constexpr std::uint8_t snapSketchCurveKind = 2;
constexpr std::uint8_t snapDocumentCurveKind = 4;
constexpr std::uint8_t snapFirstAxisKind = 10;
constexpr std::uint8_t snapLastAxisKind = 12;
constexpr std::uint8_t snapSketchCentreKind = 14;
constexpr std::uint8_t snapCurveCentreKind = 15;
constexpr std::uint16_t outsideSnapSchema = 19;

SketchEntityId snapEntityId(const SketchSnapSource& source) {
    return retagged<geometry::SketchEntityIdTag>(source.source);
}

void raiseSchemaTo(SketchFeature& sketch, std::uint16_t schema) {
    sketch.header.parameterSchema = std::max(sketch.header.parameterSchema, schema);
}

SketchConstraint coincidentRelation(const SketchConstraintId& id, SketchSelectionReference first,
                                    SketchSelectionReference second, double parameter) {
    SketchConstraint relation;
    relation.id = id;
    relation.kind = SketchConstraintKind::coincident;
    relation.members = {std::move(first), std::move(second)};
    relation.parameter = parameter;
    return relation;
}

// The parameter of p's projection on the outside straight line A-B, not
// clamped; an axis of no finite direction throws.
double lineParameter(const ExternalSketchReference& line, const ParameterPoint2& p) {
    const double du = line.secondPoint->first - line.u;
    const double dv = line.secondPoint->second - line.v;
    const ParameterPoint2 direction(du, dv);
    const double t = ((p.u - line.u) * direction.u + (p.v - line.v) * direction.v) /
                     (direction.u * direction.u + direction.v * direction.v);
    // A line of no length has no parameter: refuse rather than store one.
    if (!std::isfinite(t)) throw std::invalid_argument("Parameter-space point must be finite");
    return t;
}

bool isStraightOutside(const SketchSelectionReference& member) {
    return member.external && member.external->secondPoint.has_value();
}

bool isPointLikeSource(std::uint8_t kind) {
    switch (kind) {
        case 1:
        case 3:
        case 5:
        case 7:
        case 9:
        case 14:
        case 15:
            return true;
        default:
            return false;
    }
}

bool isCurved(const SketchEntity& entity) {
    return std::holds_alternative<SketchCircleEntity>(entity) || std::holds_alternative<SketchArcEntity>(entity) ||
           std::holds_alternative<SketchEllipseEntity>(entity) || std::holds_alternative<SketchSplineEntity>(entity);
}

double distanceBetween(const ParameterPoint2& a, const ParameterPoint2& b) { return std::hypot(a.u - b.u, a.v - b.v); }

// Adds the relation to a copy and solves it; the sketch takes the copy only
// when that succeeds.
bool addRelationAndSolve(SketchFeature& sketch, SketchConstraint relation) {
    SketchFeature copy = sketch;
    copy.constraints.emplace_back(std::move(relation));
    std::string reason;
    if (!requireService(stateServices()->solveSketch, "solveSketch")(copy, &reason)) return false;
    sketch = std::move(copy);
    return true;
}

}  // namespace

SketchSelectionReference snapTargetReference(const DocumentState& document, const SketchFeature& sketch,
                                             const SketchSnapSource& source) {
    const SketchEntityId id = snapEntityId(source);
    if (source.kind == snapSketchCentreKind) {
        const SketchEntity* entity = sketch.findEntity(id);
        if (entity == nullptr) throw std::invalid_argument("snap_centre_missing");
        SketchSelectionReference member;
        member.entity = id;
        member.part = std::holds_alternative<SketchCircleEntity>(*entity) ? SketchReferencePart::start
                                                                          : SketchReferencePart::centre;
        return member;
    }
    if ((source.kind == snapSketchEndpointKind || source.kind == snapSketchCurveKind) &&
        sketch.findEntity(id) != nullptr) {
        SketchSelectionReference member;
        member.entity = id;
        if (source.kind == snapSketchCurveKind) return member;
        member.part = source.parameter == 0.0 ? SketchReferencePart::start : SketchReferencePart::end;
        return canonicalSketchReference(sketch, member);
    }
    SketchOutsideSource outside{source.kind, source.source, source.parameter, source.point, false};
    if (source.kind == snapCurveCentreKind) outside = {snapDocumentCurveKind, source.source, 0.0, source.point, true};
    return requireService(stateServices()->dimensionSourceGeometry, "dimensionSourceGeometry")(document, sketch,
                                                                                               outside);
}

std::optional<SketchConstraint> centreSnapRelation(const DocumentState& document, SketchFeature& sketch,
                                                   const SketchSelectionReference& held, const SketchSnapSource& source,
                                                   const SketchConstraintId& relation) {
    if (source.kind != snapSketchCentreKind && source.kind != snapCurveCentreKind) return std::nullopt;
    SketchSelectionReference centre = snapTargetReference(document, sketch, source);
    if (centre.external) raiseSchemaTo(sketch, outsideSnapSchema);
    return coincidentRelation(relation, held, std::move(centre), 0.0);
}

std::optional<SketchConstraint> axisSnapRelation(const DocumentState& document, SketchFeature& sketch,
                                                 const SketchSelectionReference& held, const SketchSnapSource& source,
                                                 const SketchConstraintId& relation) {
    if (sketch.sketchKind != SketchKind::planar || sketch.header.parameterSchema < outsideSnapSchema ||
        source.kind < snapFirstAxisKind || source.kind > snapLastAxisKind)
        return std::nullopt;
    SketchSelectionReference axis;
    try {
        axis = snapTargetReference(document, sketch, source);
    } catch (const std::invalid_argument&) {
        return std::nullopt;
    }
    if (!isStraightOutside(axis)) return std::nullopt;
    const double t = lineParameter(*axis.external, source.point);
    return coincidentRelation(relation, held, std::move(axis), t);
}

std::optional<SketchConstraint> spatialPointSnapRelation(const DocumentState& document, SketchFeature& sketch,
                                                         const SketchSelectionReference& held,
                                                         const SketchSnapSource& source,
                                                         const SketchConstraintId& relation) {
    if (sketch.sketchKind != SketchKind::planar || source.kind != snapSketchEndpointKind) return std::nullopt;
    const SketchEntityId id = snapEntityId(source);
    const bool inSpatialSketch = std::any_of(document.features.begin(), document.features.end(), [&](const auto& f) {
        const SketchFeature* other = f.template as<SketchFeature>();
        return other != nullptr && other->sketchKind == SketchKind::spatial && other->findEntity(id) != nullptr;
    });
    if (!inSpatialSketch) return std::nullopt;
    const std::optional<geometry::Point3> world =
        requireService(stateServices()->worldPoint, "worldPoint")(document, source);
    if (!world) throw std::invalid_argument("snap_source_missing");
    const std::uint32_t unit = document.properties.displayLengthUnit;
    if (unit > 2) throw std::invalid_argument("Unknown length unit");
    const double tolerance =
        document.properties.tolerance.linear / geometry::millimetresPerUnit(static_cast<geometry::LengthUnit>(unit));
    if (std::fabs(toSketchPlane(sketch, *world).z()) > tolerance)
        throw std::invalid_argument("off_plane_spatial_sketch_point");
    SketchSelectionReference point = snapTargetReference(document, sketch, source);
    raiseSchemaTo(sketch, outsideSnapSchema);
    return coincidentRelation(relation, held, std::move(point), 0.0);
}

double nearestCurveParameter(const SketchEntity& entity, const ParameterPoint2& p) {
    const SketchParameterRange range = sketchEntityDomain(entity);
    const double t0 = range.lower();
    const double t1 = range.upper();
    auto at = [&](int i) { return t0 + (t1 - t0) * i / 128.0; };
    auto distanceAt = [&](double t) { return distanceBetween(sketchEntityPoint(entity, t), p); };
    int nearest = 0;
    double best = distanceAt(at(0));
    for (int i = 1; i <= 128; ++i) {
        const double d = distanceAt(at(i));
        if (d < best) {
            best = d;
            nearest = i;
        }
    }
    double lo = at(std::max(nearest - 1, 0));
    double hi = at(std::min(nearest + 1, 128));
    for (int step = 0; step < 64; ++step) {
        const double g = (hi - lo) / 3.0;
        if (distanceAt(lo + g) < distanceAt(hi - g)) {
            hi = hi - g;
        } else {
            lo = lo + g;
        }
    }
    return (lo + hi) / 2.0;
}

std::optional<SketchSelectionReference> pointPartNear(const SketchFeature& sketch, const SketchEntityId& id,
                                                      const ParameterPoint2& p, double tolerance) {
    const SketchEntity* entity = sketch.findEntity(id);
    if (entity == nullptr) return std::nullopt;
    SketchSelectionReference member;
    member.entity = id;
    const ParameterPoint2* centre = nullptr;
    if (const auto* circle = std::get_if<SketchCircleEntity>(entity)) {
        if (distanceBetween(circle->centre, p) > tolerance) return std::nullopt;
        member.part = SketchReferencePart::start;
        return member;
    }
    if (const auto* arc = std::get_if<SketchArcEntity>(entity)) centre = &arc->centre;
    if (const auto* ellipse = std::get_if<SketchEllipseEntity>(entity)) centre = &ellipse->centre;
    if (centre != nullptr) {
        if (distanceBetween(*centre, p) > tolerance) return std::nullopt;
        member.part = SketchReferencePart::centre;
        return member;
    }
    const auto* spline = std::get_if<SketchSplineEntity>(entity);
    if (spline == nullptr || spline->drivenByEquations) return std::nullopt;
    for (std::size_t i = 0; i < spline->controls.size(); ++i) {
        if (distanceBetween(spline->controls[i], p) > tolerance) continue;
        member.part = SketchReferencePart::controlPoint;
        member.controlIndex = static_cast<std::uint32_t>(i);
        return member;
    }
    return std::nullopt;
}

std::size_t applyPointSnaps(const DocumentState& document, SketchFeature& sketch,
                            const std::vector<SketchEntityId>& newEntities,
                            const std::vector<SketchSnapSource>& sources, geometry::IdentifierGenerator& relations,
                            double tolerance, std::vector<SketchSnapSource>* unmatched) {
    std::size_t added = 0;
    for (const SketchSnapSource& source : sources) {
        const SketchSelectionReference target = snapTargetReference(document, sketch, source);
        std::optional<SketchConstraint> relation;
        for (const SketchEntityId& id : newEntities) {
            const std::optional<SketchSelectionReference> held = pointPartNear(sketch, id, source.point, tolerance);
            if (!held) continue;
            double parameter = 0.0;
            if (!target.external && target.part == SketchReferencePart::whole) {
                if (const SketchEntity* curve = sketch.findEntity(target.entity))
                    parameter = nearestCurveParameter(*curve, source.point);
            } else if (isStraightOutside(target)) {
                parameter = lineParameter(*target.external, source.point);
            }
            relation = coincidentRelation({}, *held, target, parameter);
            break;
        }
        if (!relation && isPointLikeSource(source.kind)) {
            for (const SketchEntityId& id : newEntities) {
                const SketchEntity* curve = sketch.findEntity(id);
                if (curve == nullptr || !isCurved(*curve)) continue;
                const double u = nearestCurveParameter(*curve, source.point);
                if (distanceBetween(sketchEntityPoint(*curve, u), source.point) > tolerance) continue;
                SketchSelectionReference whole;
                whole.entity = id;
                relation = coincidentRelation({}, target, whole, u);
                break;
            }
        }
        if (!relation) {
            if (unmatched != nullptr) unmatched->push_back(source);
            continue;
        }
        if (std::any_of(relation->members.begin(), relation->members.end(),
                        [](const SketchSelectionReference& member) { return member.external.has_value(); }))
            raiseSchemaTo(sketch, outsideSnapSchema);
        relation->id = relations.next<SketchConstraintIdTag>();
        sketch.constraints.emplace_back(std::move(*relation));
        ++added;
    }
    return added;
}

std::size_t SketchFeature::addAxisAlignmentRelations(const std::vector<SketchEntityId>& lines,
                                                     geometry::IdentifierGenerator& relations) {
    std::size_t added = 0;
    for (const SketchEntityId& id : lines) {
        const SketchEntity* entity = findEntity(id);
        const auto* line = entity != nullptr ? std::get_if<SketchLineEntity>(entity) : nullptr;
        if (line == nullptr) continue;
        const double du = line->end.u - line->start.u;
        const double dv = line->end.v - line->start.v;
        const double length = std::hypot(du, dv);
        if (!(length > 0.0)) continue;
        const double slack = 1e-12 * length;
        SketchConstraintKind kind = SketchConstraintKind::horizontal;
        if (std::fabs(dv) <= slack) {
            kind = SketchConstraintKind::horizontal;
        } else if (std::fabs(du) <= slack) {
            kind = SketchConstraintKind::vertical;
        } else {
            continue;
        }
        const SketchConstraintAnalysis before = analyzeSketchConstraints(*this);
        SketchConstraint relation;
        relation.id = relations.next<SketchConstraintIdTag>();
        relation.kind = kind;
        SketchSelectionReference whole;
        whole.entity = id;
        relation.members = {whole};
        SketchFeature copy = *this;
        if (!addRelationAndSolve(copy, std::move(relation))) continue;
        const SketchConstraintAnalysis after = analyzeSketchConstraints(copy);
        // No count at all (the analysis could not be made) is not zero: a
        // sketch already without freedom must not gain a redundant relation.
        const bool keep =
            !before.degreesOfFreedom || !after.degreesOfFreedom || *after.degreesOfFreedom < *before.degreesOfFreedom;
        if (!keep) continue;
        *this = std::move(copy);
        ++added;
    }
    return added;
}

}  // namespace morvi::document
