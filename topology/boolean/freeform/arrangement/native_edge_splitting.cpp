// Native edge splitting: before faces are arranged, every native edge is cut
// at its events into result edges on restricted copies of its curve, with a
// p-curve and a boundary fragment for every face occurrence. An edge that
// runs along another edge's curve reuses that edge's pieces, so that
// coincident edges of two operands become one result edge.

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/restriction/native_curve_restriction.h"
#include "geometry/surfaces/planar_surface.h"
#include "topology/arrangement/arranged_loops.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr const char* edgeEventOrderCode = "union_edge_event_order";
constexpr const char* sharedEdgeCode = "union_shared_edge";
constexpr const char* curvePrecisionCode = "union_curve_precision";
constexpr const char* neitherLineNorCircleMessage = "A shared edge's trim is neither a line nor a circle";

// The operand entities a native edge was copied from.
std::vector<EntitySource> nativeEdgeSources(const Engine& engine, const EdgeId& edge) {
    std::vector<EntitySource> sources;
    auto found = engine.nativeTopologySources.find(ResultEntity(edge));
    if (found == engine.nativeTopologySources.end()) return sources;
    for (const OperandEntitySource& source : found->second.sources)
        sources.push_back({source.operand, resultEntityOf(source.kind, source.entity)});
    return sources;
}

// A non-rational p-spline whose control points sit at their Greville
// parameters on the chord between its ends, as the line it traces; none for
// any other curve.
std::optional<geometry::ParameterLine> straightTrimSpline(const geometry::ParameterBSplineCurve& spline) {
    const std::uint32_t p = spline.degree();
    const std::vector<geometry::ParameterPoint2>& points = spline.controlPoints();
    const std::vector<double>& knots = spline.knots();
    const double d = spline.domain().lower;
    const double e = spline.domain().upper;
    const std::size_t n = points.size();
    if (p < 1 || !(d < e) || n < 2 || knots.size() != n + p + 1) return std::nullopt;
    const double first = grevilleAbscissa(p, knots, 0);
    const double last = grevilleAbscissa(p, knots, n - 1);
    const bool endsExact = first == d && last == e;
    const bool endsClose = geometry::geometryRevisionAtLeast(geometry::kRevisionGrevilleEndTolerance) &&
                           std::fabs(first - d) <= std::max(e - d, std::fabs(d)) * 1e-12 &&
                           std::fabs(last - e) <= std::max(e - d, std::fabs(e)) * 1e-12;
    if (!endsExact && !endsClose) return std::nullopt;
    const geometry::ParameterVector2 chord = geometry::difference2d(points.back(), points.front());
    const double length = std::hypot(chord.u, chord.v);
    if (!(length > 0.0)) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
        const double f = (grevilleAbscissa(p, knots, i) - d) / (e - d);
        const geometry::ParameterPoint2 expected = points.front() + geometry::scaled2d(chord, f);
        if (geometry::distance2d(points[i], expected) > length * 1e-9) return std::nullopt;
    }
    const geometry::ParameterVector2 rate = chord / (e - d);
    return geometry::ParameterLine(points.front() + geometry::scaled2d(rate, -d), rate, {d, e});
}

// The p-curve t -> q(h + s t) over `range`, for a straight or circular q.
// A circle keeps its form only for a unit rate: any other rate would run
// its angle at s times t, which a circle record cannot say.
geometry::ParametricCurve reparametrizeTrim(const geometry::ParametricCurve& q, double s, double h,
                                            geometry::ParameterDomain range) {
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&q.value());
        spline != nullptr && geometry::geometryRevisionAtLeast(geometry::kRevisionSplineLinearForms)) {
        if (std::optional<geometry::ParameterLine> line = straightTrimSpline(*spline))
            return reparametrizeTrim(*line, s, h, range);
    }
    if (const auto* line = std::get_if<geometry::ParameterLine>(&q.value())) {
        const geometry::ParameterVector2& v = line->direction();
        return geometry::ParameterLine(line->origin() + geometry::scaled2d(v, h), geometry::scaled2d(v, s), range);
    }
    if (const auto* circle = std::get_if<geometry::ParameterCircle>(&q.value())) {
        if (!(std::fabs(std::fabs(s) - 1.0) <= 1e-12)) throw Failure(sharedEdgeCode, neitherLineNorCircleMessage);
        const geometry::ParameterVector2& c = circle->xAxis();
        const geometry::ParameterVector2& d = circle->yAxis();
        const double ch = std::cos(h);
        const double sh = std::sin(h);
        return geometry::ParameterCircle(circle->centre(), {c.u * ch + d.u * sh, c.v * ch + d.v * sh},
                                         {(d.u * ch - c.u * sh) * s, (d.v * ch - c.v * sh) * s}, range);
    }
    throw Failure(sharedEdgeCode, neitherLineNorCircleMessage);
}

// The coedge's p-curve over [ta, tb], within an eighth of the face's
// parameter tolerance.
geometry::ParametricCurve restrictedPieceTrim(const FaceData& face, const geometry::NativeTrimOccurrence& coedge,
                                              double ta, double tb) {
    geometry::RestrictedParametricCurve restricted = geometry::restrictNativeCurve(coedge.curve, {ta, tb});
    if (restricted.positionalError > face.parameterTolerance * 0.125)
        throw Failure(curvePrecisionCode, "Native p-curve restriction exceeds its UV error budget");
    return std::move(restricted.curve);
}

// For every occurrence of the native edge in every face, in order: the
// piece's p-curve record (`recordCurve` of the face, the coedge and the
// coedge's restricted p-curve, in the result edge's parameter) and its
// boundary fragment over the native edge's own range. `reversed`: the result
// edge runs against the native edge.
template <class RecordCurve>
void addPieceBoundaryFragments(Engine& engine, const EdgeId& native, const Engine::EdgePiece& piece, bool reversed,
                               const RecordCurve& recordCurve) {
    // A seam used twice by one face gets occurrences 0 and 1.
    std::map<SurfaceId, std::uint64_t> pcurvesOnSurface;
    for (FaceData& face : engine.faces) {
        for (const NativeTrimOccurrenceSource& occurrence : face.trims.sources) {
            if (!(occurrence.edge == native)) continue;
            const geometry::NativeTrimOccurrence& coedge = Engine::trimOccurrence(face, occurrence.index);
            geometry::ParametricCurve trim = restrictedPieceTrim(face, coedge, piece.lower, piece.upper);
            const PCurveId pcurve = engine.identities.next<geometry::PCurveIdTag>();
            engine.storage.pCurves.push_back(PCurve{pcurve, piece.edge, face.surface, pcurvesOnSurface[face.surface]++,
                                                    recordCurve(face, coedge, trim), std::nullopt});
            const std::uint64_t low =
                engine.occurrenceJunctionIdentity(face, occurrence, piece.lower, piece.startJunction);
            const std::uint64_t high =
                engine.occurrenceJunctionIdentity(face, occurrence, piece.upper, piece.endJunction);
            face.fragments.push_back(NativeFaceArrangementFragment{
                arrangedIdentity(piece.edge, pcurve), coedge.sameSense != reversed, coedge.sameSense ? low : high,
                coedge.sameSense ? high : low, std::move(trim), piece.lower, piece.upper, coedge.sameSense, true});
        }
    }
}

}  // namespace

VertexId Engine::junctionVertex(std::size_t junction) {
    const std::size_t root = findJunction(junction);
    if (auto found = junctionVertices.find(root); found != junctionVertices.end()) return found->second;
    VertexId vertex = junctions[root].vertex;
    if (!vertex.isValid()) {
        vertex = identities.next<geometry::VertexIdTag>();
        storage.vertices.push_back(Vertex{vertex, junctions[root].position, std::nullopt});
    }
    junctionVertices.emplace(root, vertex);
    return vertex;
}

void Engine::splitNativeEdges() {
    mirrorSharedEdgeEvents();
    auto linkedAsB = [&](const EdgeId& edge) {
        return std::any_of(sharedEdgeLinks.begin(), sharedEdgeLinks.end(),
                           [&](const SharedEdgeLink& link) { return link.edgeB == edge; });
    };
    std::vector<const Edge*> waiting;
    for (const Edge& edge : brep->storage.edges) {
        if (linkedAsB(edge.id)) {
            waiting.push_back(&edge);
        } else {
            splitNativeEdge(edge);
        }
    }
    // An edge linked along a waiting edge needs that edge's pieces first; a
    // cycle of links is split in walking order after the passes.
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEdgeSlivers)) {
        auto isWaiting = [&](const EdgeId& edge) {
            return std::any_of(waiting.begin(), waiting.end(), [&](const Edge* w) { return w->id == edge; });
        };
        for (bool progress = true; progress;) {
            progress = false;
            for (auto it = waiting.begin(); it != waiting.end();) {
                const EdgeId id = (*it)->id;
                const bool blocked =
                    std::any_of(sharedEdgeLinks.begin(), sharedEdgeLinks.end(),
                                [&](const SharedEdgeLink& link) { return link.edgeB == id && isWaiting(link.edgeA); });
                if (blocked) {
                    ++it;
                    continue;
                }
                splitNativeEdge(**it);
                it = waiting.erase(it);
                progress = true;
            }
        }
    }
    for (const Edge* edge : waiting) splitNativeEdge(*edge);
}

void Engine::splitNativeEdge(const Edge& edge) {
    throwIfStopped();
    const geometry::AnalyticCurve& curve = edgeCurve(edge);
    const geometry::ParameterDomain domain = curve.domain();
    std::vector<EdgeEvent> events;
    if (auto found = edgeSplitJunctions.find(edge.id); found != edgeSplitJunctions.end()) events = found->second;
    events.push_back({domain.lower, vertexJunction(vertexAtCurveStart(edge))});
    events.push_back({domain.upper, vertexJunction(vertexAtCurveEnd(edge))});
    std::stable_sort(events.begin(), events.end(),
                     [](const EdgeEvent& a, const EdgeEvent& b) { return a.parameter < b.parameter; });
    const bool dropSlivers = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEdgeSlivers);

    for (std::size_t k = 0; k + 1 < events.size(); ++k) {
        const double ta = events[k].parameter;
        const double tb = events[k + 1].parameter;
        const std::size_t ja = events[k].junction;
        const std::size_t jb = events[k + 1].junction;
        const bool sameJunction = findJunction(ja) == findJunction(jb);
        if (ta == tb) {
            if (!sameJunction) throw Failure(edgeEventOrderCode, "Distinct edge events occupy one parameter");
            continue;
        }
        // A piece with one junction at both ends is a sliver left by merged
        // events, or a closed curve's loop from its vertex back to it. A loop
        // may touch the curve's ends only; a sliver at an end (an event merged
        // into the end's vertex) would be an edge from a vertex to itself
        // shorter than the tolerance, so it goes like any other sliver.
        if (sameJunction && !(ta == domain.lower && tb == domain.upper)) {
            const bool interior = ta != domain.lower && tb != domain.upper;
            const double sliver = tolerance * 0.0078125;
            const geometry::Point3 a = curve.pointAt(ta);
            const bool sliverPiece = (a - curve.pointAt(tb)).length() <= sliver &&
                                     (interior || (a - curve.pointAt(safeMidpoint(ta, tb))).length() <= sliver);
            if (dropSlivers && sliverPiece) continue;
            if (interior) throw Failure(edgeEventOrderCode, "A native edge split has identical endpoint events");
        }

        const double m = safeMidpoint(ta, tb);
        const SharedEdgeLink* link = nullptr;
        for (const SharedEdgeLink& candidate : sharedEdgeLinks)
            if (candidate.edgeB == edge.id && candidate.bLower < m && m < candidate.bUpper) link = &candidate;

        if (link != nullptr) {
            const SharedEdgeLink shared = *link;
            const double s = shared.reversed ? -shared.scale : shared.scale;
            const double h = shared.reversed ? shared.bUpper + shared.scale * shared.aLower
                                             : shared.bLower - shared.scale * shared.aLower;
            const double tA = (m - h) / s;
            const EdgePiece* partner = nullptr;
            if (auto pieces = edgePieces.find(shared.edgeA); pieces != edgePieces.end())
                for (const EdgePiece& piece : pieces->second)
                    if (piece.lower < tA && tA < piece.upper) partner = &piece;
            const std::size_t first = findJunction(shared.reversed ? jb : ja);
            const std::size_t second = findJunction(shared.reversed ? ja : jb);
            if (partner == nullptr || findJunction(partner->startJunction) != first ||
                findJunction(partner->endJunction) != second)
                throw Failure(sharedEdgeCode, "Edges along one curve are not divided alike");
            const EdgePiece piece = *partner;
            edgePieces[edge.id].push_back({ta, tb, piece.edge, ja, jb, true});
            EntityProvenance& provenance = builtTopologySources[ResultEntity(piece.edge)];
            provenance.entity = piece.edge;
            for (EntitySource& source : nativeEdgeSources(*this, edge.id))
                provenance.sources.push_back(std::move(source));
            provenance.inherited = false;

            addPieceBoundaryFragments(
                *this, edge.id, {ta, tb, piece.edge, ja, jb, true}, shared.reversed,
                [&](const FaceData& face, const geometry::NativeTrimOccurrence& coedge,
                    const geometry::ParametricCurve&) {
                    return sharedEdgePCurve(shared, curve, face, &coedge.curve, s, h, {piece.lower, piece.upper});
                });
            continue;
        }

        const CurveId curveId = identities.next<geometry::CurveIdTag>();
        geometry::RestrictedNativeCurve restricted = geometry::restrictNativeCurve(curve, {ta, tb}, curveId);
        if (restricted.positionalError > tolerance * 0.0078125)
            throw Failure(curvePrecisionCode, "Native edge restriction exceeds its positional error budget");
        const EdgeId pieceEdge = identities.next<geometry::EdgeIdTag>();
        storage.curves.push_back(std::move(restricted.curve));
        const VertexId startVertex = junctionVertex(ja);
        const VertexId endVertex = junctionVertex(jb);
        storage.edges.push_back(Edge{pieceEdge, curveId, startVertex, endVertex, true, edge.stepInstance});
        edgePieces[edge.id].push_back({ta, tb, pieceEdge, ja, jb, false});
        builtTopologySources[ResultEntity(pieceEdge)] = EntityProvenance{
            pieceEdge, nativeEdgeSources(*this, edge.id), true, ta == domain.lower && tb == domain.upper};

        addPieceBoundaryFragments(*this, edge.id, edgePieces[edge.id].back(), false,
                                  [](const FaceData&, const geometry::NativeTrimOccurrence&,
                                     const geometry::ParametricCurve& trim) { return trim; });
    }
}

geometry::ParametricCurve Engine::sharedEdgePCurve(const SharedEdgeLink& link, const geometry::AnalyticCurve& curve,
                                                   const FaceData& face, const geometry::ParametricCurve* pcurve,
                                                   double s, double h, geometry::ParameterDomain range) {
    const auto* spline = std::get_if<geometry::BSplineCurve>(&edgeCurve(edgeRecord(link.edgeA)).value());
    const bool circle = std::holds_alternative<geometry::CircularCurve>(curve.value());
    const bool lineTrim = pcurve != nullptr && std::holds_alternative<geometry::ParameterLine>(pcurve->value());
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionSplineAlongCircleLinks) && spline != nullptr && circle &&
        !lineTrim) {
        // The circle's own trim runs at the circle's angle; the piece's curve
        // is edge A's spline, which a plane carries exactly into its (u, v).
        const geometry::AnalyticSurface* surface = brep->findSurface(face.surface);
        const auto* plane = surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
        if (plane == nullptr)
            throw Failure(sharedEdgeCode, "A circle beside a fitted edge is trimmed on neither a plane nor a cylinder");
        const geometry::AxisPlacement3& frame = plane->placement();
        std::vector<geometry::ParameterPoint2> points;
        points.reserve(spline->controlPoints().size());
        for (const geometry::Point3& point : spline->controlPoints()) {
            const geometry::Vector3 d = point - frame.origin();
            points.emplace_back(dot(d, frame.xDirection()), dot(d, frame.yDirection()));
        }
        const geometry::ParameterBSplineCurve carried(spline->degree(), std::move(points), spline->knotValues(),
                                                      spline->multiplicities(), spline->closed(), spline->periodic());
        return geometry::restrictNativeCurve(geometry::ParametricCurve(carried), range).curve;
    }
    if (pcurve == nullptr) throw Failure(sharedEdgeCode, neitherLineNorCircleMessage);
    return reparametrizeTrim(*pcurve, s, h, range);
}

}  // namespace morvi::topology::freeform_detail
