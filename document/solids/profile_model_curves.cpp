#include "document/solids/profile_model_curves.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/profiles/sketch_profile.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial_entity_curve.h"
#include "topology/features/coded_error.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using topology::SplineRecord;

constexpr std::uint16_t kTwoStepSketchSchema = 26;
constexpr double kProfileQuarterTurn = std::numbers::pi / 2.0;

Point3 modelPointOf(const SketchEntityFrame& frame, double u, double v, double w) {
    const Point3 local(u, v, w);
    if (frame.twoStep) return frame.twoStep->first.applyToPoint(frame.twoStep->second.applyToPoint(local));
    return frame.toModel.applyToPoint(local);
}

Point3 lineModelPoint(const SketchEntity& entity, const SketchEntityFrame& frame, double t) {
    if (frame.twoStep && frame.exactEnds.size() == 2 && (t == 0.0 || t == 1.0))
        return frame.twoStep->first.applyToPoint(frame.exactEnds[t == 0.0 ? 0 : 1]);
    const ParameterPoint2 p = sketchEntityPoint(entity, t);
    return modelPointOf(frame, p.u, p.v, 0.0);
}

// Pieces of at most a quarter turn; a whole number of quarter turns is not
// split further.
std::vector<SplineRecord> conicModelCurves(const SketchEntity& entity, const ParameterPoint2& centre,
                                           const SketchEntityFrame& frame, double from, double to) {
    const double turns = std::ceil(std::fabs(to - from) / kProfileQuarterTurn - 1e-9);
    const std::size_t pieces = turns > 1.0 ? static_cast<std::size_t>(turns) : 1;
    std::vector<SplineRecord> records;
    for (std::size_t k = 0; k < pieces; ++k) {
        const double t0 = from + (to - from) * static_cast<double>(k) / static_cast<double>(pieces);
        const double t1 = from + (to - from) * static_cast<double>(k + 1) / static_cast<double>(pieces);
        const double w = std::cos(std::fabs(t1 - t0) / 2.0);
        const ParameterPoint2 q0 = sketchEntityPoint(entity, t0);
        const ParameterPoint2 middle = sketchEntityPoint(entity, (t0 + t1) / 2.0);
        const ParameterPoint2 q2 = sketchEntityPoint(entity, t1);
        const ParameterPoint2 q1(centre.u + (middle.u - centre.u) / w, centre.v + (middle.v - centre.v) / w);
        SplineRecord record;
        record.degree = 2;
        record.controlPoints = {modelPointOf(frame, q0.u, q0.v, 0.0), modelPointOf(frame, q1.u, q1.v, 0.0),
                                modelPointOf(frame, q2.u, q2.v, 0.0)};
        record.weights = {1.0, w, 1.0};
        record.knots = {0, 0, 0, 1, 1, 1};
        records.push_back(std::move(record));
    }
    return records;
}

SplineRecord splineModelCurve(const SketchSplineEntity& spline, const SketchEntityFrame& frame, double from,
                              double to) {
    // A crafted 3-D sketch could hold fewer heights than controls.
    if (!frame.heights.empty() && frame.heights.size() != spline.controls.size())
        throw std::invalid_argument("spatial_spline_control_count");
    SplineRecord record;
    record.degree = static_cast<std::uint32_t>(spline.degree);
    record.knots = spline.knots;
    for (std::size_t i = 0; i < spline.controls.size(); ++i) {
        const double height = frame.heights.empty() ? 0.0 : frame.heights[i];
        record.controlPoints.push_back(modelPointOf(frame, spline.controls[i].u, spline.controls[i].v, height));
    }
    const double lo = std::min(from, to);
    const double hi = std::max(from, to);
    if (!record.knots.empty() && (lo > record.knots.front() || hi < record.knots.back()))
        record = topology::splineRecordSegment(std::move(record), lo, hi);
    if (from > to) record = topology::reversedSplineRecord(std::move(record));
    return record;
}

// Twice the signed area of the closed polygon.
double twiceSignedArea(const std::vector<ParameterPoint2>& polygon) {
    double sum = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const ParameterPoint2& p = polygon[i];
        const ParameterPoint2& q = polygon[(i + 1) % polygon.size()];
        sum += p.u * q.v - q.u * p.v;
    }
    return sum;
}

ProfileSplineLoop splineLoopOf(const SketchFeature& sketch, const ProfileLoop& loop, bool hole, double tolerance) {
    const double area = twiceSignedArea(loop.polygon);
    if (tolerance * tolerance >= std::fabs(area))
        topology::raiseCodedError("sweep_profile_invalid", "the profile boundary has no area");
    ProfileSplineLoop result;
    result.hole = hole;
    result.windingMatchesRole = hole ? area < 0.0 : area > 0.0;
    for (const SketchChainMember& member : loop.members) {
        const SketchEntity* entity = sketch.findEntity(member.entity);
        if (entity == nullptr) topology::raiseCodedError("sweep_profile_invalid", "a profile curve is missing");
        const double from = member.reversed ? member.last : member.first;
        const double to = member.reversed ? member.first : member.last;
        const std::uint64_t source = result.sources.size();
        result.sources.push_back({member.entity, static_cast<std::uint8_t>(member.reversed ? 2 : 1)});
        for (SplineRecord& record : profileModelCurves(*entity, sketchEntityModelFrame(sketch, *entity), from, to)) {
            result.curves.push_back(std::move(record));
            result.curveSource.push_back(source);
        }
    }
    if (result.curves.size() == 1) {
        const SplineRecord whole = std::move(result.curves.front());
        const double middle = (whole.knots.front() + whole.knots.back()) / 2.0;
        result.curves = {topology::splineRecordSegment(whole, whole.knots.front(), middle),
                         topology::splineRecordSegment(whole, middle, whole.knots.back())};
        result.curveSource = {0, 0};
    }
    const std::size_t n = result.curves.size();
    for (std::size_t i = 0; i < n; ++i)
        result.curves[i].controlPoints.back() = result.curves[(i + 1) % n].controlPoints.front();
    return result;
}

}  // namespace

SketchEntityFrame sketchEntityModelFrame(const SketchFeature& sketch, const SketchEntity& entity) {
    SketchEntityFrame frame;
    const geometry::Transform3 sketchToModel = sketch.frame.toTransform();
    if (!sketch.isSpatial()) {
        frame.toModel = sketchToModel;
        return frame;
    }
    const SpatialEntityCurve placed = placedSpatialEntity(sketch, entity);
    const geometry::Transform3 entityToSketch = placed.frame.toTransform();
    frame.toModel = sketchToModel * entityToSketch;
    frame.heights = placed.normalControls;
    if (sketch.header.parameterSchema >= kTwoStepSketchSchema) {
        frame.twoStep.emplace(sketchToModel, entityToSketch);
        frame.exactEnds = placed.lineEnds;
    }
    return frame;
}

std::vector<SplineRecord> profileModelCurves(const SketchEntity& entity, const SketchEntityFrame& frame, double from,
                                             double to) {
    if (!std::isfinite(from) || !std::isfinite(to)) throw std::invalid_argument("Geometry coordinates must be finite");
    switch (entity.index()) {
        case 0: {
            SplineRecord record;
            record.degree = 1;
            record.controlPoints = {lineModelPoint(entity, frame, from), lineModelPoint(entity, frame, to)};
            record.knots = {0, 0, 1, 1};
            return {std::move(record)};
        }
        case 1:
            return conicModelCurves(entity, std::get<SketchCircleEntity>(entity).centre, frame, from, to);
        case 3:
            return conicModelCurves(entity, std::get<SketchArcEntity>(entity).centre, frame, from, to);
        case 4:
            return conicModelCurves(entity, std::get<SketchEllipseEntity>(entity).centre, frame, from, to);
        case 5:
            return {splineModelCurve(std::get<SketchSplineEntity>(entity), frame, from, to)};
        default:
            topology::raiseCodedError("sweep_profile_invalid", "a point cannot bound a profile");
    }
}

std::vector<ProfileSplineLoop> profileSplineLoops(const SketchFeature& sketch, const ProfileRegion& region,
                                                  double tolerance) {
    std::vector<ProfileSplineLoop> loops;
    loops.push_back(splineLoopOf(sketch, region.outer, false, tolerance));
    for (const ProfileLoop& hole : region.holes) loops.push_back(splineLoopOf(sketch, hole, true, tolerance));
    return loops;
}

}  // namespace morvi::document
