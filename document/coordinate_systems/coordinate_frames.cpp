#include "document/coordinate_systems/coordinate_frames.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "document/sketch/spatial_placement.h"
#include "document/state/document_state.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {

namespace {

using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;

constexpr double kLargestOffset = 1000000.0;

[[noreturn]] void refuse(const char* message) { throw std::invalid_argument(message); }

bool isStraight(const geometry::AnalyticCurve& curve) {
    const auto& value = curve.value();
    if (std::holds_alternative<geometry::StraightLineCurve>(value)) return true;
    const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&value);
    return trimmed && std::holds_alternative<geometry::StraightLineCurve>(trimmed->basis());
}

StraightSegment edgeSegment(const DocumentState& state, const FeatureRecord& feature, const EdgeId& edge) {
    const BodyFeature* bodies = asBodyFeature(&feature);
    if (!bodies || !bodies->brep) refuse("Source edge is missing");
    for (const BrepBodyRecord& body : state.bodies) {
        if (body.producer != feature.id()) continue;
        for (const BrepBodyEdgeEntry& entry : body.edges) {
            if (entry.documentEdge != edge) continue;
            const topology::Brep& brep = *bodies->brep;
            const topology::Edge* kernelEdge = brep.findEdge(entry.brepEdge);
            const geometry::AnalyticCurve* curve = kernelEdge ? brep.findCurve(kernelEdge->curve) : nullptr;
            const topology::Vertex* start = kernelEdge ? brep.findVertex(kernelEdge->start) : nullptr;
            const topology::Vertex* end = kernelEdge ? brep.findVertex(kernelEdge->end) : nullptr;
            if (!curve || !isStraight(*curve) || !start || !end) refuse("Select a straight model edge");
            const geometry::Transform3 toModel = bodies->placement * body.placement;
            return {toModel.applyToPoint(start->position), toModel.applyToPoint(end->position)};
        }
    }
    refuse("Source edge is missing");
}

StraightSegment sketchLineSegment(const FeatureRecord& feature, const SketchEntityId& line) {
    const auto* sketch = feature.as<SketchFeature>();
    const SketchEntity* entity = sketch ? sketch->findEntity(line) : nullptr;
    const auto* segment = entity ? std::get_if<SketchLineEntity>(entity) : nullptr;
    if (!segment) refuse("Select a straight sketch line");
    const geometry::AxisPlacement3& frame = sketch->frame;
    if (!sketch->isSpatial()) {
        const auto onPlane = [&](const geometry::ParameterPoint2& p) {
            return frame.origin() + Vector3(frame.xDirection()) * p.u + Vector3(frame.yDirection()) * p.v;
        };
        return {onPlane(segment->start), onPlane(segment->end)};
    }
    const std::optional<Point3> start = spatialEndpointPosition(*sketch, {line, 1});
    const std::optional<Point3> end = spatialEndpointPosition(*sketch, {line, 2});
    if (!start || !end) refuse("Select a straight sketch line");
    const geometry::Transform3 toModel = frame.toTransform();
    return {toModel.applyToPoint(*start), toModel.applyToPoint(*end)};
}

double lengthOf(const StraightSegment& segment) { return (segment.end - segment.start).length(); }

const Point3& endOf(const StraightSegment& segment, int end) { return end == 0 ? segment.start : segment.end; }

void requireNonDegenerate(const StraightSegment& segment, double tolerance) {
    const double length = lengthOf(segment);
    if (!std::isfinite(length) || length <= tolerance) refuse("Source line or edge is degenerate");
}

geometry::AxisPlacement3 faceFrame(const DocumentState& state, SecondaryCoordinateFeature& record) {
    const double tolerance = state.properties.tolerance.linear;
    const StraightSegment line = straightReferenceSegment(state, record.firstAxis);
    requireNonDegenerate(line, tolerance);
    const auto services = stateServices();
    const auto& supportPlacement = requireService(services->sketchSupportPlacement, "Sketch support placement");
    std::optional<geometry::AxisPlacement3> plane;
    try {
        plane = supportPlacement(state, FaceSupport{*record.faceSupport});
    } catch (const std::invalid_argument&) {
        refuse("Select a planar face");
    }
    const Vector3 normal(plane->axis());
    for (const Point3& end : {line.start, line.end}) {
        if (std::fabs(dot(end - plane->origin(), normal)) > tolerance)
            refuse("The line or edge must lie in the face's plane");
    }
    if (!std::isfinite(record.offset) || std::fabs(record.offset) > kLargestOffset)
        refuse("Use an offset of at most 1000000 mm");
    if (record.firstEnd > 1) refuse("Invalid coordinate origin end");
    const int originEnd = record.firstEnd;
    const Point3& from = endOf(line, originEnd);
    const Point3 origin = from + normal * record.offset;
    return geometry::AxisPlacement3(origin, plane->axis(), Direction3(endOf(line, 1 - originEnd) - from));
}

bool sameChoice(const StraightReference& a, const StraightReference& b) {
    if (a.feature != b.feature || a.straight.index() != b.straight.index()) return false;
    return a.straight.valueless_by_exception() || a.straight == b.straight;
}

geometry::AxisPlacement3 twoLineFrame(const DocumentState& state, SecondaryCoordinateFeature& record,
                                      bool findSharedEnds) {
    const double tolerance = state.properties.tolerance.linear;
    if (sameChoice(record.firstAxis, record.secondAxis)) refuse("Select two distinct lines or edges");
    const StraightSegment a = straightReferenceSegment(state, record.firstAxis);
    const StraightSegment b = straightReferenceSegment(state, record.secondAxis);
    requireNonDegenerate(a, tolerance);
    requireNonDegenerate(b, tolerance);
    if (findSharedEnds) {
        int matches = 0;
        std::uint8_t originEnd = 0;
        std::uint8_t secondEnd = 0;
        for (int i = 0; i < 2; ++i) {
            for (int l = 0; l < 2; ++l) {
                if ((endOf(a, i) - endOf(b, l)).length() > tolerance) continue;
                ++matches;
                originEnd = static_cast<std::uint8_t>(i);
                secondEnd = static_cast<std::uint8_t>(l);
            }
        }
        if (matches != 1) refuse("Lines or edges must share exactly one endpoint");
        record.firstEnd = originEnd;
        record.secondEnd = secondEnd;
    }
    const int k = record.firstEnd;
    const int m = record.secondEnd;
    if (k > 1 || m > 1 || (endOf(a, k) - endOf(b, m)).length() > tolerance)
        refuse("Lines or edges no longer share the selected endpoint");
    const Vector3 x = (endOf(a, 1 - k) - endOf(a, k)) / lengthOf(a);
    const Vector3 y = (endOf(b, 1 - m) - endOf(b, m)) / lengthOf(b);
    if (std::fabs(dot(x, y)) > std::sin(state.properties.tolerance.angular))
        refuse("Lines or edges must be perpendicular");
    return geometry::AxisPlacement3(endOf(a, k), Direction3(cross(x, y)), Direction3(x));
}

}  // namespace

StraightSegment straightReferenceSegment(const DocumentState& state, const StraightReference& reference) {
    const FeatureRecord* feature = state.findFeature(reference.feature);
    if (!feature) refuse("Source feature is missing");
    if (const auto* edge = std::get_if<EdgeId>(&reference.straight)) return edgeSegment(state, *feature, *edge);
    if (const auto* line = std::get_if<SketchEntityId>(&reference.straight)) return sketchLineSegment(*feature, *line);
    refuse("Select a straight sketch line");
}

SecondaryCoordinateFeature evaluateSecondaryCoordinate(const DocumentState& state, SecondaryCoordinateFeature record,
                                                       bool findSharedEnds) {
    record.error.clear();
    if (record.fixed) return record;
    SecondaryCoordinateFeature working = record;
    try {
        working.placement =
            working.faceSupport ? faceFrame(state, working) : twoLineFrame(state, working, findSharedEnds);
        return working;
    } catch (const std::invalid_argument& error) {
        record.error = error.what();
        return record;
    }
}

geometry::AxisPlacement3 coordinateSystemPlacement(const DocumentState& state, const FeatureId& featureId) {
    const FeatureRecord* feature = state.findFeature(featureId);
    if (feature && feature->as<OriginFeature>()) return state.originFrame;
    const auto* system = feature ? feature->as<SecondaryCoordinateFeature>() : nullptr;
    if (!system) refuse("Select a valid coordinate system feature before entering a 3D sketch");
    const SecondaryCoordinateFeature evaluated = evaluateSecondaryCoordinate(state, *system, false);
    if (!evaluated.error.empty()) throw std::invalid_argument(evaluated.error);
    return evaluated.placement;
}

CoordinateFrameLookup equationCurveSystemFrames(const DocumentState& state) {
    return [&state](const FeatureId& feature) { return coordinateSystemPlacement(state, feature); };
}

std::vector<SecondaryCoordinateFeature> secondaryCoordinateFeatures(const DocumentState& state,
                                                                    const std::optional<FeatureId>& including) {
    std::vector<SecondaryCoordinateFeature> systems;
    for (const FeatureRecord& feature : state.features) {
        const auto* system = feature.as<SecondaryCoordinateFeature>();
        if (system && (system->visible || system->header.id == including) && system->error.empty() &&
            !state.retainedSuppressions.contains(system->header.id))
            systems.push_back(*system);
        if (state.rollbackMarker && feature.id() == *state.rollbackMarker) break;
    }
    return systems;
}

}  // namespace morvi::document
