#include "document/sketch/operations/sketch_curve_offset.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

#include "document/sketch/intersection/sketch_curve_intersection.h"
#include "document/sketch/operations/reference_repair.h"
#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/operations/sketch_trim_extend.h"
#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/two_pi.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

[[noreturn]] void refuseOffset(const char* code) { throw std::invalid_argument(code); }

double offsetGap(const ParameterPoint2& a, const ParameterPoint2& b) { return std::hypot(a.u - b.u, a.v - b.v); }

ParameterPoint2 offsetCurveStart(const SketchEntity& curve) {
    return sketchEntityPoint(curve, sketchEntityDomain(curve).start);
}
ParameterPoint2 offsetCurveEnd(const SketchEntity& curve) {
    return sketchEntityPoint(curve, sketchEntityDomain(curve).end);
}

// The chain structure of the targets' end points: end point 2k is the start
// of target k, 2k + 1 its end; circles have none.
class OffsetChainLinks {
public:
    OffsetChainLinks(const std::vector<SketchEntity>& curves, double tolerance) : count_(curves.size()) {
        std::vector<std::optional<ParameterPoint2>> ends(2 * count_);
        for (std::size_t k = 0; k < count_; ++k) {
            if (curves[k].index() == 1) continue;
            ends[2 * k] = offsetCurveStart(curves[k]);
            ends[2 * k + 1] = offsetCurveEnd(curves[k]);
        }
        std::vector<std::vector<std::size_t>> neighbours(2 * count_);
        for (std::size_t e = 0; e < ends.size(); ++e) {
            if (!ends[e]) continue;
            for (std::size_t g = 0; g < ends.size(); ++g) {
                if (g / 2 == e / 2 || !ends[g]) continue;
                if (offsetGap(*ends[e], *ends[g]) <= tolerance) neighbours[e].push_back(g);
            }
        }
        links_.assign(2 * count_, std::nullopt);
        for (std::size_t e = 0; e < ends.size(); ++e) {
            if (neighbours[e].size() != 1) continue;
            const std::size_t g = neighbours[e].front();
            if (neighbours[g].size() == 1 && neighbours[g].front() == e) links_[e] = g;
        }
    }

    // The end point linked to the given side of a target.
    [[nodiscard]] std::optional<std::size_t> linkFrom(std::size_t target, bool atEnd) const {
        return links_[2 * target + (atEnd ? 1 : 0)];
    }
    [[nodiscard]] std::size_t count() const noexcept { return count_; }

private:
    std::size_t count_;
    std::vector<std::optional<std::size_t>> links_;
};

struct OffsetRunStart {
    std::size_t target;
    bool reversed;
};

OffsetRunStart findOffsetRunStart(const OffsetChainLinks& links, std::size_t j, bool isCircle) {
    OffsetRunStart current{j, false};
    if (isCircle) return current;
    bool atEnd = false;  // walking backwards, out through the start of a forward member
    for (std::size_t steps = 0;; ++steps) {
        if (steps > links.count()) refuseOffset("invalid_offset_run");
        const auto link = links.linkFrom(current.target, atEnd);
        if (!link) return current;
        const std::size_t next = *link / 2;
        if (next == j) return {j, false};
        const bool arrivedAtStart = *link % 2 == 0;
        current = {next, arrivedAtStart};
        atEnd = current.reversed;
    }
}

OffsetRun walkOffsetRun(const OffsetChainLinks& links, const std::vector<SketchEntity>& curves,
                        const OffsetRunStart& first, std::vector<bool>& held) {
    OffsetRun run;
    OffsetRunStart current = first;
    while (true) {
        held[current.target] = true;
        run.members.push_back(current.target);
        run.reversed.push_back(current.reversed);
        if (curves[current.target].index() == 1) break;
        const auto link = links.linkFrom(current.target, !current.reversed);
        if (!link) break;
        const std::size_t next = *link / 2;
        if (next == first.target) {
            run.closed = true;
            break;
        }
        if (held[next]) refuseOffset("invalid_offset_run");
        current = {next, *link % 2 == 1};
    }
    return run;
}

// The parameter of a point on an offset curve, moved for an arc onto the turn
// nearest the given angle.
double offsetParameterNear(const SketchEntity& curve, const ParameterPoint2& point, double tolerance, double near) {
    const std::optional<double> parameter = sketchCurveParameter(curve, point, tolerance, false);
    if (!parameter) refuseOffset("unjoinable_offset");
    if (curve.index() != 3) return *parameter;
    return *parameter + geometry::twoPi * std::round((near - *parameter) / geometry::twoPi);
}

void checkOffsetCollapse(const SketchEntity& source, const SketchEntity& offset, double tolerance) {
    if (const auto* line = std::get_if<SketchLineEntity>(&source)) {
        const auto* moved = std::get_if<SketchLineEntity>(&offset);
        const double su = line->end.u - line->start.u;
        const double sv = line->end.v - line->start.v;
        if (moved == nullptr || !((moved->end.u - moved->start.u) * su + (moved->end.v - moved->start.v) * sv >
                                  std::hypot(su, sv) * tolerance))
            refuseOffset("collapsed_connected_offset");
    } else if (const auto* arc = std::get_if<SketchArcEntity>(&source)) {
        const auto* moved = std::get_if<SketchArcEntity>(&offset);
        if (moved == nullptr || !(moved->sweep * arc->sweep > 0.0)) refuseOffset("collapsed_connected_offset");
    }
}

}  // namespace

SketchEntity reverseSketchCurve(SketchEntity curve) {
    if (auto* line = std::get_if<SketchLineEntity>(&curve)) {
        std::swap(line->start, line->end);
    } else if (auto* arc = std::get_if<SketchArcEntity>(&curve)) {
        arc->startAngle += arc->sweep;
        arc->sweep = -arc->sweep;
    }
    return curve;
}

SketchEntity offsetSketchCurve(SketchEntity curve, double distance, double tolerance) {
    if (auto* line = std::get_if<SketchLineEntity>(&curve)) {
        const double du = line->end.u - line->start.u;
        const double dv = line->end.v - line->start.v;
        const double length = std::hypot(du, dv);
        const geometry::ParameterVector2 shift{distance * -dv / length, distance * du / length};
        line->start = line->start + shift;
        line->end = line->end + shift;
        line->id = SketchEntityId{};
    } else if (auto* circle = std::get_if<SketchCircleEntity>(&curve)) {
        circle->radius -= distance;
        circle->id = SketchEntityId{};
    } else if (auto* arc = std::get_if<SketchArcEntity>(&curve)) {
        arc->radius += arc->sweep > 0.0 ? -distance : distance;
        arc->id = SketchEntityId{};
    } else {
        refuseOffset("unsupported_offset_geometry");
    }
    validateSketchEntity(curve, tolerance);
    return curve;
}

std::vector<OffsetRun> offsetRuns(const SketchFeature& sketch, const std::vector<SketchEntityId>& targets,
                                  double tolerance) {
    if (!std::isfinite(tolerance) || !(tolerance > 0.0)) refuseOffset("invalid_offset_tolerance");
    SketchEntityIdSet seen;
    std::vector<SketchEntity> curves;
    for (const SketchEntityId& id : targets) {
        if (!seen.insert(id).second) refuseOffset("duplicate_entity_target");
        const SketchEntity& entity = sketchEntityById(sketch, id);
        if (entity.index() != 0 && entity.index() != 1 && entity.index() != 3)
            refuseOffset("unsupported_offset_geometry");
        curves.push_back(entity);
    }
    const OffsetChainLinks links(curves, tolerance);
    std::vector<bool> held(curves.size(), false);
    std::vector<OffsetRun> runs;
    for (std::size_t j = 0; j < curves.size(); ++j) {
        if (held[j]) continue;
        const OffsetRunStart first = findOffsetRunStart(links, j, curves[j].index() == 1);
        runs.push_back(walkOffsetRun(links, curves, first, held));
    }
    return runs;
}

std::vector<SketchEntity> offsetSketchCurves(const SketchFeature& sketch, const SketchGeometryOperation& operation,
                                             const std::vector<SketchEntity>& targetCurves, double tolerance) {
    if (!(std::fabs(operation.offset) > tolerance)) refuseOffset("zero_offset");
    std::vector<std::optional<SketchEntity>> placed(targetCurves.size());
    for (const OffsetRun& run : offsetRuns(sketch, operation.targets, tolerance)) {
        std::vector<SketchEntity> sources;
        std::vector<SketchEntity> offsets;
        for (std::size_t i = 0; i < run.members.size(); ++i) {
            const SketchEntity& target = targetCurves[run.members[i]];
            sources.push_back(run.reversed[i] ? reverseSketchCurve(target) : target);
            offsets.push_back(offsetSketchCurve(sources.back(), operation.offset, tolerance));
        }
        if (run.members.size() > 1) joinOffsetRun(sources, offsets, run.closed, tolerance);
        for (std::size_t i = 0; i < run.members.size(); ++i)
            placed[run.members[i]] = run.reversed[i] ? reverseSketchCurve(offsets[i]) : offsets[i];
    }
    std::vector<SketchEntity> result;
    for (std::optional<SketchEntity>& curve : placed) result.push_back(std::move(*curve));
    return result;
}

void joinOffsetCorner(OffsetCornerContext& context, std::size_t previous, std::size_t next) {
    const double tolerance = context.tolerance;
    const ParameterPoint2 corner = offsetCurveEnd(context.sources[previous]);
    if (offsetGap(corner, offsetCurveStart(context.sources[next])) > tolerance)
        refuseOffset("disconnected_offset_input");
    if (offsetGap(offsetCurveEnd(context.offsets[previous]), offsetCurveStart(context.offsets[next])) <= tolerance)
        return;
    meetOffsetCorner(context, previous, next);
}

void meetOffsetCorner(OffsetCornerContext& context, std::size_t previous, std::size_t next) {
    const double tolerance = context.tolerance;
    const ParameterPoint2 corner = offsetCurveEnd(context.sources[previous]);
    SketchEntity& before = context.offsets[previous];
    SketchEntity& after = context.offsets[next];
    std::vector<ParameterPoint2> candidates = closedFormIntersections(before, after, tolerance, false, false);
    if (candidates.empty()) refuseOffset("unjoinable_offset");
    std::sort(candidates.begin(), candidates.end(), [&](const ParameterPoint2& a, const ParameterPoint2& b) {
        const double da = offsetGap(a, corner);
        const double db = offsetGap(b, corner);
        if (da != db) return da < db;
        if (a.u != b.u) return a.u < b.u;
        return a.v < b.v;
    });
    const ParameterPoint2& meeting = candidates.front();
    const SketchParameterRange beforeRange = sketchEntityDomain(before);
    const SketchParameterRange afterRange = sketchEntityDomain(after);
    const double beforeEnd = offsetParameterNear(before, meeting, tolerance, beforeRange.end);
    const double afterStart = offsetParameterNear(after, meeting, tolerance, afterRange.start);
    before = sketchEntityPiece(before, beforeRange.start, beforeEnd);
    after = sketchEntityPiece(after, afterStart, afterRange.end);
}

void joinOffsetRun(const std::vector<SketchEntity>& sources, std::vector<SketchEntity>& offsets, bool closed,
                   double tolerance) {
    OffsetCornerContext context{sources, tolerance, offsets};
    const std::size_t n = offsets.size();
    for (std::size_t i = 1; i < n; ++i) joinOffsetCorner(context, i - 1, i);
    if (closed && n > 1) joinOffsetCorner(context, n - 1, 0);
    for (std::size_t i = 0; i < n; ++i) checkOffsetCollapse(sources[i], offsets[i], tolerance);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = j + 2; k < n; ++k) {
            if (closed && j == 0 && k == n - 1) continue;
            if (!closedFormIntersections(offsets[j], offsets[k], tolerance, true, true).empty())
                refuseOffset("self_intersecting_offset");
        }
    }
}

void joinOffsetLoop(const std::vector<SketchEntity>& sources, std::vector<SketchEntity>& offsets, bool closed,
                    double tolerance) {
    if (sources.size() != offsets.size()) refuseOffset("invalid_offset_run");
    if (offsets.size() > 1) joinOffsetRun(sources, offsets, closed, tolerance);
}

}  // namespace morvi::document
