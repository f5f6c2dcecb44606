#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/curves/trimmed_curve.h"
#include "geometry/primitives/finite.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

double loopLerp(double lo, double hi, double t) { return lo + (hi - lo) * t; }

// The axis of a circle read directly or as the basis of a trimmed curve,
// and whether the trimmed curve runs with its basis.
std::optional<std::pair<geometry::Direction3, bool>> circleAxisOf(const geometry::AnalyticCurve& curve) {
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value()))
        return std::pair{circle->placement().axis(), true};
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value()))
        if (const auto* basis = std::get_if<geometry::CircularCurve>(&trimmed->basis()))
            return std::pair{basis->placement().axis(), trimmed->sameSense()};
    return std::nullopt;
}

}  // namespace

std::optional<topology::FaceBoundId> Ap242BrepBuilder::readFaceBound(const step::Part21Instance& bound,
                                                                    bool advanced, bool outerWithoutRecord) {
    const step::Part21EntityRecord* record = findRecord(bound, "FACE_OUTER_BOUND");
    const bool outer = record != nullptr || outerWithoutRecord;
    if (record == nullptr) record = findRecord(bound, "FACE_BOUND");
    if (record == nullptr) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "only FACE_OUTER_BOUND and FACE_BOUND are supported",
                      &bound);
        return std::nullopt;
    }
    const step::Part21Instance* loop = nullptr;
    std::optional<bool> orientation;
    if (record->parameters.size() >= 2) {
        for (auto parameter = record->parameters.rbegin(); parameter != record->parameters.rend(); ++parameter) {
            if (!parameter->isReference()) continue;
            loop = graph.find(parameter->asReference());
            break;
        }
        orientation = booleanValue(record->parameters.back());
    }
    if (loop == nullptr || !hasRecord(*loop, advanced ? "EDGE_LOOP" : "POLY_LOOP") || !orientation) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "face bound requires POLY_LOOP and Boolean orientation",
                      &bound);
        return std::nullopt;
    }
    const std::optional<topology::LoopId> loopId = advanced ? readEdgeLoop(*loop) : readPolyLoop(*loop);
    if (!loopId) return std::nullopt;
    if (faceScratch.hasCircleLoopAxis && !*orientation)
        for (double& component : faceScratch.circleLoopAxis) component = geometry::checkedValue(-component);
    return builder.addFaceBound(*loopId, outer ? topology::FaceBoundRole::outer : topology::FaceBoundRole::inner,
                                *orientation, stepInstanceTag(bound.id));
}

std::optional<topology::LoopId> Ap242BrepBuilder::readEdgeLoop(const step::Part21Instance& loop) {
    const step::Part21EntityRecord* record = findRecord(loop, "EDGE_LOOP");
    const auto members = record != nullptr ? referenceList(*record) : std::nullopt;
    if (!members || members->empty()) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "EDGE_LOOP requires at least one ORIENTED_EDGE reference",
                      &loop);
        return std::nullopt;
    }
    Ap242FaceScratch& scratch = faceScratch;
    if (scratch.collectLoopPolylines) scratch.loopPolylines.emplace_back();
    std::vector<topology::EdgeUseId> uses;
    uses.reserve(members->size());
    for (const step::Part21Instance* member : *members) {
        const step::Part21EntityRecord* oriented = findRecord(*member, "ORIENTED_EDGE");
        const step::Part21Instance* element = nullptr;
        std::optional<bool> orientation;
        if (oriented != nullptr) {
            for (auto parameter = oriented->parameters.rbegin(); parameter != oriented->parameters.rend();
                 ++parameter) {
                if (!parameter->isReference()) continue;
                element = graph.find(parameter->asReference());
                break;
            }
            if (!oriented->parameters.empty()) orientation = booleanValue(oriented->parameters.back());
        }
        if (element == nullptr || !hasRecord(*element, "EDGE_CURVE") || !orientation) {
            addDiagnostic(Ap242DiagnosticCode::malformedGeometry,
                          "EDGE_LOOP member must be an ORIENTED_EDGE over EDGE_CURVE", member);
            return std::nullopt;
        }
        const std::optional<topology::EdgeId> edge = readEdgeCurve(*element);
        if (!edge) return std::nullopt;
        const auto built = builtEdges.find(edge->value());
        if (built == builtEdges.end()) {
            addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "EDGE_LOOP curve was not retained by the B-rep builder",
                          element);
            return std::nullopt;
        }
        const topology::BrepStorage& tables = builder.brep().storage;
        const topology::Edge& edgeRecord = tables.edges[built->second.edge];
        const geometry::AnalyticCurve& curve = tables.curves[built->second.curve];
        const geometry::CurveKind kind = curve.kind();
        if (kind == geometry::CurveKind::bspline || kind == geometry::CurveKind::rationalBSpline)
            scratch.sawSplineEdge = true;
        const geometry::ParameterDomain domain = curve.domain();
        const double lo = domain.lower;
        const double hi = domain.upper;
        const bool forward = *orientation == edgeRecord.sameSense;

        if (scratch.collectLoopPolylines) {
            const int count = kind == geometry::CurveKind::straightLine ? 1 : 16;
            for (int i = 0; i < count; ++i) {
                const double t = static_cast<double>(i) / count;
                scratch.loopPolylines.back().push_back(curve.pointAt(loopLerp(lo, hi, forward ? t : 1.0 - t)));
            }
        }
        if (members->size() == 1 && edgeRecord.start == edgeRecord.end &&
            std::abs(hi - lo - 2.0 * std::numbers::pi) < 1e-9) {
            if (const auto axis = circleAxisOf(curve)) {
                const bool sense = forward == axis->second;
                const double sign = sense ? 1.0 : -1.0;
                scratch.circleLoopAxis = {sign * axis->first.x(), sign * axis->first.y(), sign * axis->first.z()};
                scratch.hasCircleLoopAxis = true;
            }
        }
        const geometry::Point3 middle = curve.pointAt(lo + 0.5 * (hi - lo));
        scratch.boundarySamples.push_back(middle);
        for (int k = 1; k <= 15; ++k)
            if (k != 8) scratch.boundarySamples.push_back(curve.pointAt(loopLerp(lo, hi, k / 16.0)));
        auto [count, inserted] = scratch.edgeUseCounts.try_emplace(*edge, Ap242FaceScratch::EdgeUse{middle, curve.pointAt(lo), 0});
        ++count->second.count;

        const step::Part21EntityRecord* edgeCurve = findRecord(*element, "EDGE_CURVE");
        for (const step::Part21Value& parameter : edgeCurve->parameters) {
            if (!parameter.isReference()) continue;
            const step::Part21Instance* vertex = graph.find(parameter.asReference());
            if (vertex == nullptr || !hasRecord(*vertex, "VERTEX_POINT")) continue;
            if (const std::optional<topology::VertexId> id = readVertex(*vertex))
                if (const std::optional<geometry::Point3> point = findVertexPoint(*id))
                    scratch.boundarySamples.push_back(*point);
        }
        if (const auto midpoint = edgeMidpoints.find(*edge); midpoint != edgeMidpoints.end())
            scratch.boundarySamples.push_back(midpoint->second);
        uses.push_back(builder.addEdgeUse(*edge, *orientation, stepInstanceTag(member->id)));
    }
    return builder.addLoop(std::move(uses), stepInstanceTag(loop.id));
}

topology::VertexId Ap242BrepBuilder::vertexForPoint(std::uint64_t pointId, const geometry::Point3& point) {
    if (const auto cached = vertexCache.find(pointId); cached != vertexCache.end()) return cached->second;
    const topology::VertexId id = builder.addVertex(point, stepInstanceTag(pointId));
    vertexCache.emplace(pointId, id);
    return id;
}

std::optional<std::pair<topology::EdgeId, bool>> Ap242BrepBuilder::readPolyEdge(const step::Part21Instance& start,
                                                                               const step::Part21Instance& end) {
    const auto a = pointIndex.find(start.id);
    const auto b = pointIndex.find(end.id);
    if (a == pointIndex.end() || b == pointIndex.end()) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "POLY_LOOP point was not validated by the AP242 adapter",
                      &start);
        return std::nullopt;
    }
    const topology::VertexId startVertex = vertexForPoint(start.id, a->second);
    const topology::VertexId endVertex = vertexForPoint(end.id, b->second);
    const std::pair key{std::min(start.id, end.id), std::max(start.id, end.id)};
    if (const auto shared = polyEdges.find(key); shared != polyEdges.end())
        return std::pair{shared->second.edge, shared->second.startCorner == start.id};
    const geometry::Vector3 d(geometry::checkedValue(b->second.x() - a->second.x()),
                              geometry::checkedValue(b->second.y() - a->second.y()),
                              geometry::checkedValue(b->second.z() - a->second.z()));
    const double length = d.length();
    if (!(length > 0.0)) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "POLY_LOOP contains a zero-length edge", &start);
        return std::nullopt;
    }
    const topology::CurveId line = builder.addLine(
        a->second, geometry::Direction3(d.x() / length, d.y() / length, d.z() / length), {0.0, length});
    const topology::EdgeId edge = builder.addEdge(line, startVertex, endVertex, stepInstanceTag(start.id));
    polyEdges.emplace(key, PolyEdge{edge, start.id});
    return std::pair{edge, true};
}

std::optional<topology::LoopId> Ap242BrepBuilder::readPolyLoop(const step::Part21Instance& loop) {
    const step::Part21EntityRecord* record = findRecord(loop, "POLY_LOOP");
    const auto points = record != nullptr ? referenceList(*record) : std::nullopt;
    if (!points || points->size() < 3) {
        addDiagnostic(Ap242DiagnosticCode::malformedGeometry,
                      "POLY_LOOP requires at least three CARTESIAN_POINT references", &loop);
        return std::nullopt;
    }
    const std::size_t n = points->size();
    std::vector<topology::EdgeUseId> uses;
    uses.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const step::Part21Instance& from = *(*points)[i];
        const step::Part21Instance& to = *(*points)[(i + 1) % n];
        if (!hasRecord(from, "CARTESIAN_POINT") || !hasRecord(to, "CARTESIAN_POINT")) {
            addDiagnostic(Ap242DiagnosticCode::malformedGeometry, "POLY_LOOP references a non-CARTESIAN_POINT", &loop);
            return std::nullopt;
        }
        const auto side = readPolyEdge(from, to);
        if (!side) return std::nullopt;
        uses.push_back(builder.addEdgeUse(side->first, side->second, stepInstanceTag(loop.id)));
    }
    return builder.addLoop(std::move(uses), stepInstanceTag(loop.id));
}

}  // namespace morvi::application
