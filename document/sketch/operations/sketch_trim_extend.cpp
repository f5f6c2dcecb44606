#include "document/sketch/operations/sketch_trim_extend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>

#include "document/sketch/intersection/intersection_budget.h"
#include "document/sketch/intersection/sketch_curve_intersection.h"
#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/operations/sketch_operation_work.h"
#include "document/sketch/sketch_entity_checks.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

[[noreturn]] void refuseTrimOrExtend(const char* code) { throw std::invalid_argument(code); }

// The parametric width of the modelling tolerance on the target.
double trimParametricTolerance(const SketchEntity& target, double tolerance) {
    switch (target.index()) {
        case 0: {
            const auto& line = std::get<SketchLineEntity>(target);
            return tolerance / std::hypot(line.end.u - line.start.u, line.end.v - line.start.v);
        }
        case 1:
            return tolerance / std::get<SketchCircleEntity>(target).radius;
        case 3:
            return tolerance / std::get<SketchArcEntity>(target).radius;
        case 4:
            return tolerance / std::get<SketchEllipseEntity>(target).majorRadius;
        default:
            return 1e-12;
    }
}

// Sorted, with every value closer than h to the last one kept dropped.
std::vector<double> sortedMergedParameters(std::vector<double> values, double h) {
    std::sort(values.begin(), values.end());
    std::vector<double> merged;
    for (const double value : values)
        if (merged.empty() || !(value - merged.back() < h)) merged.push_back(value);
    return merged;
}

bool isClosedTrimTarget(const SketchEntity& target) {
    if (target.index() == 1) return true;
    const auto* ellipse = std::get_if<SketchEllipseEntity>(&target);
    return ellipse != nullptr &&
           std::fabs(std::fabs(ellipse->endParameter - ellipse->startParameter) - geometry::twoPi) <= 1e-12;
}

struct TrimSetting {
    const SketchEntity& target;
    bool trim;
    double start;
    double end;
    double direction;  // +1 when the domain runs upwards
    double h;
};

std::vector<double> collectTargetCrossings(const SketchOperationWork& work, const SketchGeometryOperation& operation,
                                           const TrimSetting& setting, double tolerance) {
    std::uint64_t budget = kDefaultIntersectionBudget;
    std::vector<double> crossings;
    const bool extendArc = !setting.trim && setting.target.index() == 3;
    const auto addCrossings = [&](const SketchEntity& boundary, bool boundaryBound) {
        for (const SketchCurveIntersection& crossing :
             intersectSketchCurves(setting.target, boundary, tolerance, setting.trim, boundaryBound, &budget)) {
            crossings.push_back(crossing.firstParameter);
            if (extendArc) {
                crossings.push_back(crossing.firstParameter - geometry::twoPi);
                crossings.push_back(crossing.firstParameter + geometry::twoPi);
            }
        }
    };
    for (const SketchEntityId& id : operation.boundaries) {
        if (std::find(operation.targets.begin(), operation.targets.end(), id) != operation.targets.end())
            refuseTrimOrExtend("self_boundary");
        addCrossings(sketchEntityById(work.working, id), true);
    }
    for (const SketchReferenceSegment& segment : operation.referenceSegments) {
        if (!std::isfinite(segment.start.u) || !std::isfinite(segment.start.v) || !std::isfinite(segment.end.u) ||
            !std::isfinite(segment.end.v))
            refuseTrimOrExtend("non_finite_operation");
        if (std::hypot(segment.end.u - segment.start.u, segment.end.v - segment.start.v) <= tolerance) continue;
        addCrossings(SketchLineEntity{SketchEntityId{}, segment.start, segment.end, false}, false);
    }
    return sortedMergedParameters(std::move(crossings), setting.h);
}

std::vector<SketchEntity> closedCurveTrimPieces(const TrimSetting& setting, const std::vector<double>& crossings,
                                                double pick) {
    if (crossings.size() < 2) refuseTrimOrExtend("closed_curve_requires_two_intersections");
    const double n = setting.direction;
    std::vector<double> angles;
    for (const double c : crossings) angles.push_back(normalizeAngle((c - setting.start) * n));
    std::sort(angles.begin(), angles.end());
    const double picked = normalizeAngle((pick - setting.start) * n);
    for (const double a : angles) {
        if (!(std::fabs(picked - a) > setting.h) || !(std::fabs(std::fabs(picked - a) - geometry::twoPi) > setting.h))
            refuseTrimOrExtend("trim_at_intersection");
    }
    const auto firstNotBelow = std::lower_bound(angles.begin(), angles.end(), picked);
    const double previous = firstNotBelow == angles.begin() ? angles.back() - geometry::twoPi : *(firstNotBelow - 1);
    const double next = firstNotBelow == angles.end() ? angles.front() + geometry::twoPi : *firstNotBelow;
    double startAngle = std::fmod(next * n + setting.start, geometry::twoPi);
    if (startAngle < 0.0) startAngle += geometry::twoPi;
    return {sketchEntityPiece(setting.target, startAngle, startAngle + (previous + geometry::twoPi - next) * n)};
}

std::vector<SketchEntity> openCurveTrimPieces(const TrimSetting& setting, const std::vector<double>& crossings,
                                              double pick) {
    const double n = setting.direction;
    const double o = n * pick;
    std::vector<double> stops{n * setting.start, n * setting.end};
    for (const double c : crossings) stops.push_back(n * c);
    stops = sortedMergedParameters(std::move(stops), setting.h);
    if (o < stops.front() || o > stops.back()) refuseTrimOrExtend("invalid_trim_parameter");
    const auto after = std::upper_bound(stops.begin(), stops.end(), o);
    if (after == stops.end() || after == stops.begin()) refuseTrimOrExtend("ambiguous_trim_parameter");
    const double q = *after;
    const double p = *(after - 1);
    for (const double c : crossings)
        if (!(std::fabs(pick - c) > setting.h)) refuseTrimOrExtend("trim_at_intersection");
    std::vector<SketchEntity> pieces;
    if (p > stops.front() + setting.h) pieces.push_back(sketchEntityPiece(setting.target, setting.start, p * n));
    if (stops.back() - setting.h > q) pieces.push_back(sketchEntityPiece(setting.target, q * n, setting.end));
    if (pieces.empty()) refuseTrimOrExtend("complete_trim_removal");
    return pieces;
}

SketchEntity extendedPiece(const TrimSetting& setting, const std::vector<double>& crossings, bool extendEnd) {
    const double from = extendEnd ? setting.end : setting.start;
    const double ahead = extendEnd ? setting.direction : -setting.direction;
    const double* nearest = nullptr;
    for (const double& c : crossings) {
        const double distance = (c - from) * ahead;
        if (distance > setting.h && (nearest == nullptr || distance < (*nearest - from) * ahead)) nearest = &c;
    }
    if (nearest == nullptr) refuseTrimOrExtend("no_forward_intersection");
    return extendEnd ? sketchEntityPiece(setting.target, setting.start, *nearest)
                     : sketchEntityPiece(setting.target, *nearest, setting.end);
}

void halveDiameterDimensions(SketchFeature& working, const SketchEntityId& target) {
    for (SketchDimension& dimension : working.dimensions) {
        if (dimension.kind != "diameter" || dimension.references.size() != 1) continue;
        const SketchSelectionReference& member = dimension.references.front();
        if (member.external || member.entity != target) continue;
        dimension.kind = "radius";
        dimension.value /= 2.0;
    }
}

}  // namespace

SketchEntity sketchEntityPiece(const SketchEntity& entity, double a, double b) {
    switch (entity.index()) {
        case 0: {
            SketchLineEntity line = std::get<SketchLineEntity>(entity);
            // The kept ends stay exact so that joined ends still coincide.
            const auto pointAt = [&](double t) {
                if (t == 0.0) return line.start;
                if (t == 1.0) return line.end;
                return sketchEntityPoint(entity, t);
            };
            const ParameterPoint2 start = pointAt(a);
            const ParameterPoint2 end = pointAt(b);
            line.start = start;
            line.end = end;
            return line;
        }
        case 1: {
            const auto& circle = std::get<SketchCircleEntity>(entity);
            return SketchArcEntity{circle.id, circle.centre, circle.radius, a, b - a, circle.construction};
        }
        case 3: {
            const auto& arc = std::get<SketchArcEntity>(entity);
            return SketchArcEntity{arc.id, arc.centre, arc.radius, a, b - a, arc.construction};
        }
        case 4: {
            SketchEllipseEntity ellipse = std::get<SketchEllipseEntity>(entity);
            ellipse.startParameter = a;
            ellipse.endParameter = b;
            return ellipse;
        }
        case 5: {
            SketchSplineEntity spline = std::get<SketchSplineEntity>(entity);
            spline.startParameter = a;
            spline.endParameter = b;
            return spline;
        }
        default:
            refuseTrimOrExtend("unsupported_trim_geometry");
    }
}

void trimOrExtendSketchTarget(SketchOperationWork& work, const SketchGeometryOperation& operation, double tolerance,
                              const std::function<SketchEntityId()>& newEntityId) {
    const bool trim = operation.kind == SketchGeometryOperationKind::trim;
    if (operation.targets.size() != 1) refuseTrimOrExtend("target_and_boundaries_required");
    const SketchEntity& target = work.targets.front();
    const bool isLine = target.index() == 0;
    if (operation.boundaries.empty() && operation.referenceSegments.empty() && !(trim && isLine))
        refuseTrimOrExtend("target_and_boundaries_required");
    const std::size_t kind = target.index();
    const bool extendable = kind == 0 || kind == 3;
    const bool trimmable = extendable || kind == 1 || kind == 4 || kind == 5;
    if (!(trim ? trimmable : extendable)) refuseTrimOrExtend("unsupported_trim_extend_geometry");

    const SketchParameterRange range = sketchEntityDomain(target);
    const TrimSetting setting{target,
                              trim,
                              range.start,
                              range.end,
                              range.end > range.start ? 1.0 : -1.0,
                              trimParametricTolerance(target, tolerance)};
    const std::vector<double> crossings = collectTargetCrossings(work, operation, setting, tolerance);
    const SketchEntityId targetId = sketchEntityId(target);

    if (trim && isLine && std::none_of(crossings.begin(), crossings.end(), [&](double c) {
            return c > setting.h && c < 1.0 - setting.h;
        })) {
        if (!(operation.sourceParameter >= 0.0 && operation.sourceParameter <= 1.0))
            refuseTrimOrExtend("invalid_trim_parameter");
        std::erase_if(work.working.entities,
                      [&](const SketchEntity& entity) { return sketchEntityId(entity) == targetId; });
        work.removed = {targetId};
        return;
    }
    if (crossings.empty()) refuseTrimOrExtend("no_unambiguous_intersection");

    std::vector<SketchEntity> pieces;
    if (!trim) {
        pieces = {extendedPiece(setting, crossings, operation.extendEnd)};
    } else if (isClosedTrimTarget(target)) {
        pieces = closedCurveTrimPieces(setting, crossings, operation.sourceParameter);
    } else {
        pieces = openCurveTrimPieces(setting, crossings, operation.sourceParameter);
    }
    if (trim && (kind == 3 || kind == 4)) {
        std::stable_sort(pieces.begin(), pieces.end(), [](const SketchEntity& a, const SketchEntity& b) {
            return sketchEntityDomain(a).lower() < sketchEntityDomain(b).lower();
        });
    }

    for (SketchEntity& entity : work.working.entities) {
        if (sketchEntityId(entity) == targetId) {
            entity = pieces.front();
            break;
        }
    }
    for (std::size_t i = 1; i < pieces.size(); ++i) {
        SketchEntity piece = pieces[i];
        std::visit([&](auto& alternative) { alternative.id = newEntityId ? newEntityId() : SketchEntityId{}; }, piece);
        work.newEntities.push_back(std::move(piece));
    }
    work.changed = {targetId};
    if (kind == 1 && pieces.front().index() == 3) halveDiameterDimensions(work.working, targetId);
}

}  // namespace morvi::document
