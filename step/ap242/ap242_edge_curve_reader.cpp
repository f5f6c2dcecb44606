#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/finite.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

// b - a, refused when a component overflows.
geometry::Vector3 edgeReaderDifference(const geometry::Point3& a, const geometry::Point3& b) {
    return geometry::Vector3(geometry::checkedValue(a.x() - b.x()), geometry::checkedValue(a.y() - b.y()),
                             geometry::checkedValue(a.z() - b.z()));
}

}  // namespace

std::optional<topology::VertexId> Ap242BrepBuilder::readVertex(const step::Part21Instance& vertex) {
    if (const auto cached = vertexCache.find(vertex.id); cached != vertexCache.end()) return cached->second;
    const step::Part21EntityRecord* record = findRecord(vertex, "VERTEX_POINT");
    const step::Part21Instance* geometryInstance = record != nullptr ? lastReference(*record) : nullptr;
    const auto point = geometryInstance != nullptr ? pointIndex.find(geometryInstance->id) : pointIndex.end();
    if (point == pointIndex.end()) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "VERTEX_POINT must reference a validated CARTESIAN_POINT",
                      &vertex);
        return std::nullopt;
    }
    const topology::VertexId id = builder.addVertex(point->second, stepInstanceTag(vertex.id));
    vertexCache.emplace(vertex.id, id);
    vertexPoints.try_emplace(id, point->second);
    return id;
}

void Ap242BrepBuilder::recordEdgeMidpoint(const topology::EdgeId& edge, const topology::CurveId& curve) {
    // A new edge and its new curve are the last entries of their tables; a
    // curve the builder refused is in no table.
    const topology::BrepStorage& tables = builder.brep().storage;
    if (tables.edges.empty() || tables.edges.back().id != edge) return;
    std::optional<std::size_t> curvePosition;
    if (!tables.curves.empty() && tables.curves.back().id() == curve) {
        curvePosition = tables.curves.size() - 1;
    } else if (const geometry::AnalyticCurve* found = builder.findCurve(curve)) {
        curvePosition = static_cast<std::size_t>(found - tables.curves.data());
    }
    if (!curvePosition) return;
    builtEdges.insert_or_assign(edge.value(), BuiltEdge{tables.edges.size() - 1, *curvePosition});
    const geometry::AnalyticCurve& built = tables.curves[*curvePosition];
    const geometry::ParameterDomain domain = built.domain();
    edgeMidpoints.insert_or_assign(edge, built.pointAt(domain.lower + 0.5 * (domain.upper - domain.lower)));
}

std::optional<topology::EdgeId> Ap242BrepBuilder::readEdgeCurve(const step::Part21Instance& edge) {
    if (const auto cached = edgeCache.find(edge.id); cached != edgeCache.end()) return cached->second;
    const auto refuse = [&](std::string message, const step::Part21Instance* named) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, std::move(message), named);
        return std::nullopt;
    };
    const step::Part21EntityRecord* record = findRecord(edge, "EDGE_CURVE");
    if (record == nullptr || record->parameters.size() < 5 || !record->parameters[1].isReference() ||
        !record->parameters[2].isReference() || !record->parameters[3].isReference())
        return refuse("EDGE_CURVE has malformed vertex or curve references", &edge);
    const std::optional<bool> sameSense = booleanValue(record->parameters.back());
    if (!sameSense) return refuse("EDGE_CURVE.same_sense must be Boolean", &edge);

    const step::Part21Instance* startInstance = graph.find(record->parameters[1].asReference());
    const step::Part21Instance* endInstance = graph.find(record->parameters[2].asReference());
    const step::Part21Instance* geometryInstance = graph.find(record->parameters[3].asReference());
    const step::Part21Instance* curve = geometryInstance;
    const step::Part21EntityRecord* surfaceCurve =
        geometryInstance != nullptr ? findRecord(*geometryInstance, "SURFACE_CURVE") : nullptr;
    if (surfaceCurve != nullptr) {
        if (surfaceCurve->parameters.size() != 4 || !surfaceCurve->parameters[1].isReference())
            return refuse("SURFACE_CURVE requires a 3D curve reference", geometryInstance);
        curve = graph.find(surfaceCurve->parameters[1].asReference());
    }

    // Both ends are read, so that each reports its own fault.
    const std::optional<topology::VertexId> start =
        startInstance != nullptr ? readVertex(*startInstance) : std::nullopt;
    const std::optional<topology::VertexId> end = endInstance != nullptr ? readVertex(*endInstance) : std::nullopt;
    if (!start || !end) return refuse("EDGE_CURVE requires valid VERTEX_POINT endpoints", &edge);
    const std::optional<geometry::Point3> startPoint = findVertexPoint(*start);
    const std::optional<geometry::Point3> endPoint = findVertexPoint(*end);

    topology::CurveId curveId;
    topology::EdgeId edgeId;
    const step::Part21EntityRecord* line = curve != nullptr ? findRecord(*curve, "LINE") : nullptr;
    if (line != nullptr) {
        const auto& parameters = line->parameters;
        if (parameters.size() < 3 || !parameters[1].isReference() || !parameters[2].isReference())
            return refuse("Milestone 8 EDGE_CURVE requires LINE geometry", &edge);
        const auto origin = pointIndex.find(parameters[1].asReference());
        const step::Part21Instance* vectorInstance = graph.find(parameters[2].asReference());
        const step::Part21EntityRecord* vector =
            vectorInstance != nullptr ? findRecord(*vectorInstance, "VECTOR") : nullptr;
        if (origin == pointIndex.end() || vector == nullptr || vector->parameters.size() < 3 ||
            !vector->parameters[1].isReference())
            return refuse("LINE requires a validated point and VECTOR", curve);
        const auto direction = directionIndex.find(vector->parameters[1].asReference());
        const std::optional<double> magnitude = numericValue(vector->parameters.back());
        if (direction == directionIndex.end() || !magnitude || !(*magnitude > 0.0))
            return refuse("LINE VECTOR must have a finite positive magnitude", vectorInstance);
        if (!startPoint || !endPoint) return refuse("EDGE_CURVE vertex coordinates are unavailable", &edge);
        // The magnitude does not scale the parameter: the line runs in
        // millimetres along its unit direction.
        const geometry::Vector3 d = direction->second.vector();
        const double s0 = geometry::dot(d, edgeReaderDifference(*startPoint, origin->second));
        const double s1 = geometry::dot(d, edgeReaderDifference(*endPoint, origin->second));
        if (!(std::max(s0, s1) > std::min(s0, s1)) || (s1 > s0) != *sameSense)
            return refuse("EDGE_CURVE.same_sense disagrees with LINE endpoint parameters", &edge);
        curveId = builder.addLine(origin->second, direction->second,
                                  geometry::ParameterDomain{std::min(s0, s1), std::max(s0, s1)});
    } else {
        if (!startPoint || !endPoint) return refuse("EDGE_CURVE vertex coordinates are unavailable", &edge);
        std::optional<topology::CurveId> read;
        if (curve != nullptr) {
            const std::size_t findingsBefore = diagnostics.size();
            read = readBSplineCurve(*curve);
            if (!read && diagnostics.size() != findingsBefore) return std::nullopt;
            if (!read && diagnostics.empty()) read = readConicOrTrimmedCurve(*curve, *startPoint, *endPoint, *sameSense);
        }
        if (!read) {
            if (!diagnostics.empty()) return std::nullopt;
            addDiagnostic(Ap242DiagnosticCode::unsupportedEntity,
                          "EDGE_CURVE geometry is outside the declared analytic, B-spline, rational B-spline, and "
                          "surface-curve profiles",
                          curve != nullptr ? curve : &edge);
            return std::nullopt;
        }
        curveId = *read;
    }
    edgeId = builder.addEdgeWithSense(curveId, *start, *end, *sameSense, stepInstanceTag(edge.id));
    recordEdgeMidpoint(edgeId, curveId);
    if (surfaceCurve != nullptr && !readPCurves(*geometryInstance, edgeId)) return std::nullopt;
    edgeCache.emplace(edge.id, edgeId);
    return edgeId;
}

}  // namespace morvi::application
