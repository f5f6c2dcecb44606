#include "document/sketch/conversion/sketch_conversion.h"

#include <algorithm>
#include <cmath>

#include "document/records/world_frame.h"
#include "document/sketch/conversion/entity_projection.h"
#include "document/sketch/conversion/projection_rebuild.h"
#include "document/sketch/conversion/require_condition.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/state/document_state.h"
#include "geometry/primitives/two_pi.h"
#include "topology/brep/brep.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;

constexpr const char* notFound = "conversion_source_not_found";
constexpr const char* oneSourceKind = "conversion_requires_one_source_kind";
constexpr const char* duplicateSource = "duplicate_conversion_source";

// The body record holding a face or an edge, and the B-rep of its producing
// body-carrying feature.
struct HoldingBody {
    const BrepBodyRecord* body = nullptr;
    const BodyFeature* feature = nullptr;
};

template <class Holds>
HoldingBody findHoldingBody(const DocumentState& state, const Holds& holds) {
    for (const BrepBodyRecord& body : state.bodies) {
        if (!holds(body)) continue;
        const BodyFeature* feature = asBodyFeature(state.findFeature(body.producer));
        requireCondition(feature != nullptr && feature->brep != nullptr, notFound);
        return {&body, feature};
    }
    requireCondition(false, notFound);
    return {};
}

bool endsMatch(const ParameterPoint2& a0, const ParameterPoint2& a1, const ParameterPoint2& b0,
               const ParameterPoint2& b1, double tolerance) {
    return (geometry::distance2d(a0, b0) <= tolerance && geometry::distance2d(a1, b1) <= tolerance) ||
           (geometry::distance2d(a0, b1) <= tolerance && geometry::distance2d(a1, b0) <= tolerance);
}

bool closedRange(const SketchEllipseEntity& ellipse) {
    return std::fabs(std::fabs(ellipse.endParameter - ellipse.startParameter) - geometry::twoPi) < 1e-9;
}

bool sameSpline(const SketchSplineEntity& c, const SketchSplineEntity& k, double tolerance) {
    const std::size_t n = k.controls.size();
    const std::size_t m = k.knots.size();
    if (c.degree != k.degree || c.controls.size() != n || c.knots.size() != m) return false;
    const auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-12; };
    bool forward = near(k.startParameter, c.startParameter) && near(k.endParameter, c.endParameter);
    for (std::size_t i = 0; forward && i < n; ++i)
        forward = geometry::distance2d(k.controls[i], c.controls[i]) <= tolerance;
    for (std::size_t i = 0; forward && i < m; ++i) forward = near(k.knots[i], c.knots[i]);
    if (forward) return true;
    if (m == 0) return false;
    const double a = k.knots.front() + k.knots.back();
    bool reversed = near(k.startParameter, a - c.endParameter) && near(k.endParameter, a - c.startParameter);
    for (std::size_t i = 0; reversed && i < n; ++i)
        reversed = geometry::distance2d(k.controls[i], c.controls[n - 1 - i]) <= tolerance;
    for (std::size_t i = 0; reversed && i < m; ++i) reversed = near(k.knots[i], a - c.knots[m - 1 - i]);
    return reversed;
}

}  // namespace

SpatialEntityCurve conversionSourceEntity(const SketchFeature& sourceSketch, const SketchEntity& entity) {
    if (sourceSketch.isSpatial()) return placedSpatialEntity(sourceSketch, entity);
    return SpatialEntityCurve{entity, worldFrame(), {}, {}};
}

const FeatureRecord& resolveSourceSketch(const DocumentState& state, const SketchFeature& sketch,
                                         const SketchGeometryOperation& operation) {
    requireCondition(!operation.sourceSketch || *operation.sourceSketch != sketch.header.id, "self_source_conversion");
    requireCondition(!operation.targets.empty(), "empty_geometry_selection");
    for (const FeatureRecord& record : state.features) {
        if (record.as<SketchFeature>() != nullptr && operation.sourceSketch && record.id() == *operation.sourceSketch)
            return record;
    }
    throw std::invalid_argument(notFound);
}

EdgeSource findConversionEdge(const DocumentState& state, const EdgeId& edge,
                              const geometry::Transform3& modelToSketch) {
    const HoldingBody holding = findHoldingBody(state, [&](const BrepBodyRecord& body) {
        return std::any_of(body.edges.begin(), body.edges.end(),
                           [&](const BrepBodyEdgeEntry& entry) { return entry.documentEdge == edge; });
    });
    const auto entry = std::find_if(holding.body->edges.begin(), holding.body->edges.end(),
                                    [&](const BrepBodyEdgeEntry& e) { return e.documentEdge == edge; });
    const topology::Edge* brepEdge = holding.feature->brep->findEdge(entry->brepEdge);
    requireCondition(brepEdge != nullptr, notFound);
    const geometry::AnalyticCurve* curve = holding.feature->brep->findCurve(brepEdge->curve);
    requireCondition(curve != nullptr, notFound);
    return EdgeSource{curve, modelToSketch * holding.feature->placement * holding.body->placement};
}

std::vector<EdgeId> resolveConversionSource(const DocumentState& state, const FaceId& face) {
    const HoldingBody holding = findHoldingBody(state, [&](const BrepBodyRecord& body) {
        return std::any_of(body.faces.begin(), body.faces.end(),
                           [&](const BrepBodyFaceEntry& entry) { return entry.documentFace == face; });
    });
    const auto entry = std::find_if(holding.body->faces.begin(), holding.body->faces.end(),
                                    [&](const BrepBodyFaceEntry& f) { return f.documentFace == face; });
    const topology::Brep& brep = *holding.feature->brep;
    const topology::Face* brepFace = brep.findFace(entry->brepFace);
    requireCondition(brepFace != nullptr, notFound);
    std::vector<EdgeId> edges;
    for (const topology::FaceBoundId& boundId : brepFace->bounds) {
        const topology::FaceBound* bound = brep.findFaceBound(boundId);
        requireCondition(bound != nullptr, notFound);
        const topology::Loop* loop = brep.findLoop(bound->loop);
        requireCondition(loop != nullptr, notFound);
        for (const topology::EdgeUseId& useId : loop->edgeUses) {
            const topology::EdgeUse* use = brep.findEdgeUse(useId);
            requireCondition(use != nullptr, notFound);
            const auto mapped = std::find_if(holding.body->edges.begin(), holding.body->edges.end(),
                                             [&](const BrepBodyEdgeEntry& e) { return e.brepEdge == use->edge; });
            requireCondition(mapped != holding.body->edges.end(), notFound);
            // A seam is used twice by its face and listed once.
            if (std::find(edges.begin(), edges.end(), mapped->documentEdge) == edges.end())
                edges.push_back(mapped->documentEdge);
        }
    }
    requireCondition(!edges.empty(), notFound);
    return edges;
}

std::vector<SketchEntity> convertContextEdge(const geometry::AnalyticCurve& curve, const geometry::Transform3& toSketch,
                                             double tolerance, bool* inexact) {
    return convertModelEdge(EdgeSource{&curve, toSketch}, tolerance, inexact);
}

std::vector<SketchEntity> convertToSketchGeometry(const DocumentState& state, const SketchFeature& sketch,
                                                  const SketchGeometryOperation& operation, double tolerance,
                                                  bool* inexact) {
    const geometry::Transform3 fromSketch = sketch.frame.toTransform();
    const geometry::Transform3 toSketch = fromSketch.inverse();
    std::vector<SketchEntity> result;
    if (!operation.entities.empty()) {
        requireCondition(!operation.sourceSketch && operation.documentEdges.empty(), oneSourceKind);
        result = operation.entities;
        for (SketchEntity& entity : result) std::visit([](auto& alternative) { alternative.id = {}; }, entity);
    } else {
        requireCondition(operation.sourceSketch.has_value() != !operation.documentEdges.empty(), oneSourceKind);
        if (operation.sourceSketch) {
            const SketchFeature& source = *resolveSourceSketch(state, sketch, operation).as<SketchFeature>();
            const geometry::Transform3 sourceToSketch = toSketch * source.frame.toTransform();
            std::vector<SketchEntityId> met;
            for (const SketchEntityId& id : operation.targets) {
                requireCondition(std::find(met.begin(), met.end(), id) == met.end(), duplicateSource);
                met.push_back(id);
                const SketchEntity* entity = source.findEntity(id);
                requireCondition(entity != nullptr, notFound);
                const SpatialEntityCurve placed = conversionSourceEntity(source, *entity);
                const geometry::Transform3 transform = sourceToSketch * placed.frame.toTransform();
                const Projection projection = entityProjection(placed.entity, transform, placed.normalControls);
                if (projection.liesInSketchPlane(tolerance)) {
                    result.push_back(transferSketchEntity(placed.entity, transform, tolerance, placed.normalControls));
                    continue;
                }
                if (inexact != nullptr) *inexact = true;
                SketchEntity rebuilt = approximateProjection(projection, tolerance);
                std::visit([](auto& alternative) { alternative.id = {}; }, rebuilt);
                setConstruction(rebuilt, isConstruction(placed.entity));
                result.push_back(std::move(rebuilt));
            }
        } else {
            std::vector<EdgeId> met;
            for (const EdgeId& edge : operation.documentEdges) {
                requireCondition(std::find(met.begin(), met.end(), edge) == met.end(), duplicateSource);
                met.push_back(edge);
                for (SketchEntity& entity :
                     convertModelEdge(findConversionEdge(state, edge, toSketch), tolerance, inexact))
                    result.push_back(std::move(entity));
            }
        }
        removeDuplicateEntities(result, tolerance);
    }
    for (SketchEntity& entity : result) {
        if (operation.construction) setConstruction(entity, *operation.construction);
        validateSketchEntity(entity, tolerance);
    }
    return result;
}

void removeDuplicateEntities(std::vector<SketchEntity>& entities, double tolerance) {
    std::vector<SketchEntity> kept;
    for (SketchEntity& candidate : entities) {
        const bool duplicate = std::any_of(kept.begin(), kept.end(), [&](const SketchEntity& k) {
            return k.index() == candidate.index() && sameSketchEntity(candidate, k, tolerance);
        });
        if (!duplicate) kept.push_back(std::move(candidate));
    }
    entities = std::move(kept);
}

bool sameSketchEntity(const SketchEntity& candidate, const SketchEntity& kept, double tolerance) {
    if (candidate.index() != kept.index()) return false;
    switch (kept.index()) {
        case 0: {
            const auto& c = std::get<SketchLineEntity>(candidate);
            const auto& k = std::get<SketchLineEntity>(kept);
            return endsMatch(k.start, k.end, c.start, c.end, tolerance);
        }
        case 1: {
            const auto& c = std::get<SketchCircleEntity>(candidate);
            const auto& k = std::get<SketchCircleEntity>(kept);
            return geometry::distance2d(k.centre, c.centre) <= tolerance && std::fabs(k.radius - c.radius) <= tolerance;
        }
        case 2:
            return geometry::distance2d(std::get<SketchPointEntity>(kept).position,
                                        std::get<SketchPointEntity>(candidate).position) <= tolerance;
        case 3: {
            const auto& c = std::get<SketchArcEntity>(candidate);
            const auto& k = std::get<SketchArcEntity>(kept);
            if (geometry::distance2d(k.centre, c.centre) > tolerance || std::fabs(k.radius - c.radius) > tolerance ||
                std::fabs(std::fabs(k.sweep) - std::fabs(c.sweep)) * k.radius > tolerance)
                return false;
            if (geometry::distance2d(sketchEntityPoint(kept, k.startAngle + k.sweep / 2.0),
                                     sketchEntityPoint(candidate, c.startAngle + c.sweep / 2.0)) > tolerance)
                return false;
            return endsMatch(sketchEntityPoint(kept, k.startAngle), sketchEntityPoint(kept, k.startAngle + k.sweep),
                             sketchEntityPoint(candidate, c.startAngle),
                             sketchEntityPoint(candidate, c.startAngle + c.sweep), tolerance);
        }
        case 4: {
            const auto& c = std::get<SketchEllipseEntity>(candidate);
            const auto& k = std::get<SketchEllipseEntity>(kept);
            if (geometry::distance2d(k.centre, c.centre) > tolerance ||
                std::fabs(k.majorRadius - c.majorRadius) > tolerance ||
                std::fabs(k.minorRadius - c.minorRadius) > tolerance)
                return false;
            const double turn =
                std::fabs(k.majorDirection.u * c.majorDirection.v - k.majorDirection.v * c.majorDirection.u);
            if (k.majorRadius - k.minorRadius > tolerance && turn * k.majorRadius > tolerance) return false;
            const bool keptClosed = closedRange(k);
            if (keptClosed != closedRange(c)) return false;
            if (keptClosed) return true;
            if (geometry::distance2d(sketchEntityPoint(kept, (k.startParameter + k.endParameter) / 2.0),
                                     sketchEntityPoint(candidate, (c.startParameter + c.endParameter) / 2.0)) >
                tolerance)
                return false;
            return endsMatch(sketchEntityPoint(kept, k.startParameter), sketchEntityPoint(kept, k.endParameter),
                             sketchEntityPoint(candidate, c.startParameter),
                             sketchEntityPoint(candidate, c.endParameter), tolerance);
        }
        case 5:
            return sameSpline(std::get<SketchSplineEntity>(candidate), std::get<SketchSplineEntity>(kept), tolerance);
        default:
            return false;
    }
}

}  // namespace morvi::document
