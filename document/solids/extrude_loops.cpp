#include "document/solids/extrude_loops.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/two_pi.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/extrude/extruded_body.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using topology::ExtrusionSegment;

constexpr double kExtrusionQuarterTurn = std::numbers::pi / 2.0;

const SketchEntity& profileEntityOf(const SketchFeature& sketch, const SketchEntityId& id) {
    const SketchEntity* entity = sketch.findEntity(id);
    if (entity == nullptr) throw std::invalid_argument("Profile entity is missing");
    return *entity;
}

std::size_t quarterTurnPieces(double sweep) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::fabs(sweep) / kExtrusionQuarterTurn)));
}

void appendCircularSegments(const SketchEntity& entity, const ParameterPoint2& centre, double radius, double a,
                            double b, double angularTolerance, bool circleTopology,
                            std::vector<ExtrusionSegment>& segments) {
    const double sweep = b - a;
    const bool full = radius > 0.0 && std::fabs(std::fabs(sweep) - geometry::twoPi) <= angularTolerance;
    const std::size_t pieces = (radius <= 0.0 || (circleTopology && full)) ? 1 : quarterTurnPieces(sweep);
    for (std::size_t k = 0; k < pieces; ++k) {
        const double t0 = a + sweep * static_cast<double>(k) / static_cast<double>(pieces);
        const double t1 = a + sweep * static_cast<double>(k + 1) / static_cast<double>(pieces);
        ExtrusionSegment segment;
        segment.startPoint = sketchEntityPoint(entity, t0);
        segment.endPoint = sketchEntityPoint(entity, t1);
        segment.centre = centre;
        segment.radius = radius;
        segment.startParameter = t0;
        segment.endParameter = t1;
        segments.push_back(std::move(segment));
    }
}

// Each piece spans at most a quarter turn of the ellipse's angle: an exact
// rational quadratic Bezier arc over its own parameter 0 to 1.
void appendEllipseSegments(const SketchEllipseEntity& ellipse, const SketchEntity& entity, double a, double b,
                           std::vector<ExtrusionSegment>& segments) {
    const double sweep = b - a;
    const std::size_t pieces = quarterTurnPieces(sweep);
    for (std::size_t k = 0; k < pieces; ++k) {
        const double t0 = a + sweep * static_cast<double>(k) / static_cast<double>(pieces);
        const double t1 = a + sweep * static_cast<double>(k + 1) / static_cast<double>(pieces);
        const double lo = std::min(t0, t1);
        const double hi = std::max(t0, t1);
        const double h = std::cos((hi - lo) * 0.5);
        const ParameterPoint2 middle = sketchEntityPoint(entity, (lo + hi) * 0.5);
        ExtrusionSegment segment;
        segment.startPoint = sketchEntityPoint(entity, t0);
        segment.endPoint = sketchEntityPoint(entity, t1);
        segment.startParameter = t1 > t0 ? 0.0 : 1.0;
        segment.endParameter = t1 > t0 ? 1.0 : 0.0;
        segment.degree = 2;
        segment.controlPoints = {
            sketchEntityPoint(entity, lo),
            ParameterPoint2(ellipse.centre.u + (middle.u - ellipse.centre.u) / h,
                            ellipse.centre.v + (middle.v - ellipse.centre.v) / h),
            sketchEntityPoint(entity, hi),
        };
        segment.weights = {1.0, h, 1.0};
        segment.knotValues = {0.0, 1.0};
        segment.multiplicities = {3, 3};
        segments.push_back(std::move(segment));
    }
}

void appendSplineSegments(const SketchSplineEntity& spline, const SketchEntity& entity, double a, double b,
                          double linearTolerance, std::vector<ExtrusionSegment>& segments) {
    const ParameterPoint2 from = sketchEntityPoint(entity, a);
    const ParameterPoint2 to = sketchEntityPoint(entity, b);
    const std::size_t pieces = std::hypot(to.u - from.u, to.v - from.v) < linearTolerance ? 2 : 1;
    std::vector<double> knotValues;
    std::vector<std::int32_t> multiplicities;
    for (const double knot : spline.knots) {
        if (!knotValues.empty() && knot == knotValues.back()) {
            ++multiplicities.back();
        } else {
            knotValues.push_back(knot);
            multiplicities.push_back(1);
        }
    }
    const double run = b - a;
    for (std::size_t k = 0; k < pieces; ++k) {
        const double t0 = a + run * static_cast<double>(k) / static_cast<double>(pieces);
        const double t1 = a + run * static_cast<double>(k + 1) / static_cast<double>(pieces);
        ExtrusionSegment segment;
        segment.startPoint = sketchEntityPoint(entity, t0);
        segment.endPoint = sketchEntityPoint(entity, t1);
        segment.startParameter = t0;
        segment.endParameter = t1;
        segment.degree = spline.degree;
        segment.controlPoints = spline.controls;
        segment.knotValues = knotValues;
        segment.multiplicities = multiplicities;
        segments.push_back(std::move(segment));
    }
}

void appendMemberSegments(const SketchFeature& sketch, const SketchChainMember& member,
                          const geometry::GeometryTolerance& tolerance, bool circleTopology,
                          std::vector<ExtrusionSegment>& segments) {
    const SketchEntity& entity = profileEntityOf(sketch, member.entity);
    const double a = member.reversed ? member.last : member.first;
    const double b = member.reversed ? member.first : member.last;
    if (const auto* circle = std::get_if<SketchCircleEntity>(&entity)) {
        appendCircularSegments(entity, circle->centre, circle->radius, a, b, tolerance.angular, circleTopology,
                               segments);
    } else if (const auto* arc = std::get_if<SketchArcEntity>(&entity)) {
        appendCircularSegments(entity, arc->centre, arc->radius, a, b, tolerance.angular, circleTopology, segments);
    } else if (const auto* ellipse = std::get_if<SketchEllipseEntity>(&entity)) {
        appendEllipseSegments(*ellipse, entity, a, b, segments);
    } else if (const auto* spline = std::get_if<SketchSplineEntity>(&entity)) {
        appendSplineSegments(*spline, entity, a, b, tolerance.linear, segments);
    } else if (std::holds_alternative<SketchLineEntity>(entity)) {
        ExtrusionSegment segment;
        segment.startPoint = sketchEntityPoint(entity, a);
        segment.endPoint = sketchEntityPoint(entity, b);
        segment.startParameter = a;
        segment.endParameter = b;
        segments.push_back(std::move(segment));
    } else {
        throw std::invalid_argument("Unsupported extrusion profile entity");
    }
}

topology::BrepBuilder extrusionBuilder(std::uint64_t idNamespace, const geometry::GeometryTolerance& tolerance) {
    return topology::BrepBuilder(idNamespace, topology::extrusionValidationPolicy(tolerance),
                                 topology::extrusionBrepLimits());
}

}  // namespace

topology::ExtrusionSegmentLoop extrusionSegmentsOf(const SketchFeature& sketch, const ExtrusionLoop& loop,
                                                   const geometry::GeometryTolerance& tolerance, bool circleTopology) {
    topology::ExtrusionSegmentLoop segments;
    segments.closed = loop.closed;
    for (const SketchChainMember& member : loop.members)
        appendMemberSegments(sketch, member, tolerance, circleTopology, segments.segments);
    return segments;
}

void addExtrudedBody(topology::BrepBuilder& builder, const SketchFeature& sketch,
                     const std::vector<ExtrusionLoop>& loops, double startLevel, double endLevel,
                     const geometry::GeometryTolerance& tolerance, bool circleTopology, bool surface) {
    std::vector<topology::ExtrusionSegmentLoop> segmentLoops;
    segmentLoops.reserve(loops.size());
    for (const ExtrusionLoop& loop : loops)
        segmentLoops.push_back(extrusionSegmentsOf(sketch, loop, tolerance, circleTopology));
    topology::addExtrudedBody(builder, sketch.frame, segmentLoops, startLevel, endLevel, tolerance, circleTopology,
                              surface);
}

std::shared_ptr<const topology::Brep> extrudeLoops(const SketchFeature& sketch, const std::vector<ExtrusionLoop>& loops,
                                                   double startLevel, double endLevel,
                                                   const geometry::GeometryTolerance& tolerance,
                                                   std::uint64_t idNamespace, bool circleTopology, bool surface) {
    topology::BrepBuilder builder = extrusionBuilder(idNamespace, tolerance);
    addExtrudedBody(builder, sketch, loops, startLevel, endLevel, tolerance, circleTopology, surface);
    return topology::buildExtrudedBrep(builder, surface);
}

std::shared_ptr<const topology::Brep> extrudeRegions(const SketchFeature& sketch,
                                                     const std::vector<ExtrusionRegionLoops>& regions,
                                                     double startLevel, double endLevel,
                                                     const geometry::GeometryTolerance& tolerance,
                                                     std::uint64_t idNamespace, bool circleTopology) {
    if (regions.empty()) throw std::invalid_argument("Select a valid closed profile");
    topology::BrepBuilder builder = extrusionBuilder(idNamespace, tolerance);
    for (const ExtrusionRegionLoops& region : regions) {
        std::vector<ExtrusionLoop> loops;
        for (const std::vector<SketchChainMember>& members : region) loops.push_back(ExtrusionLoop{members, true});
        addExtrudedBody(builder, sketch, loops, startLevel, endLevel, tolerance, circleTopology, false);
    }
    return topology::buildExtrudedBrep(builder, false);
}

}  // namespace morvi::document
