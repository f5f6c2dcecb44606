// Cut fragments: every cut of the network becomes an edge of the result and
// a fragment of both faces it separates. A cut that merely runs along a
// piece of one face's split native edge is that piece: it reuses the
// piece's edge and only cuts the other face, so the result never holds two
// edges on one curve.

#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "geometry/curves/circular_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/paths/intersection_path_records.h"
#include "geometry/pcurves/parameter_circle.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/restriction/native_curve_restriction.h"
#include "geometry/surfaces/planar_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "topology/arrangement/arranged_loops.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/shared_cut_records.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr double cutCheckFractions[] = {0.25, 0.5, 0.75};

const geometry::AnalyticSurface& cutFaceSurface(const Engine& engine, std::size_t face) {
    const geometry::AnalyticSurface* surface = engine.faceSurface(face);
    if (surface == nullptr) throw std::out_of_range("Missing face surface");
    return *surface;
}

EntitySource cutFaceOperandSource(const FaceData& face) { return EntitySource{face.operand, face.sourceFace}; }

// The cut's curve and p-curves over its own range, as one paired curve whose
// bound covers the restrictions and the fit the cut came from.
geometry::PairedIntersectionCurve restrictedCutCurve(const Engine& engine, const NativeCut& cut, CurveId id) {
    const geometry::ParameterDomain range{cut.start, cut.end};
    geometry::RestrictedNativeCurve curve =
        geometry::restrictNativeCurve(geometry::AnalyticCurve(cut.curve), range, id);
    geometry::RestrictedParametricCurve first =
        geometry::restrictNativeCurve(geometry::ParametricCurve(cut.pcurveA), range);
    geometry::RestrictedParametricCurve second =
        geometry::restrictNativeCurve(geometry::ParametricCurve(cut.pcurveB), range);
    const auto* space = std::get_if<geometry::BSplineCurve>(&curve.curve.value());
    const auto* onA = std::get_if<geometry::ParameterBSplineCurve>(&first.curve.value());
    const auto* onB = std::get_if<geometry::ParameterBSplineCurve>(&second.curve.value());
    if (space == nullptr || onA == nullptr || onB == nullptr)
        throw Failure("union_curve_type", "Expected paired native polynomial intersection fits");

    // A p-curve's error in (u, v) is taken to space through the face's
    // tolerance ratio; an exact restriction adds nothing.
    auto spaceError = [&](double error, const FaceData& face) {
        return error == 0.0 ? 0.0 : engine.tolerance * error / (128.0 * face.parameterTolerance);
    };
    const double bound = std::max(spaceError(first.positionalError, engine.faces.at(cut.faceA)),
                                  spaceError(second.positionalError, engine.faces.at(cut.faceB))) +
                         curve.positionalError + cut.errorBound;
    return geometry::PairedIntersectionCurve{*space, *onA, *onB, bound};
}

geometry::IntersectionPathNode cutEndNode(const Engine& engine, const Endpoint& end, std::uint64_t kind) {
    geometry::IntersectionPathNode node;
    node.id = kind;
    node.point = engine.junctions.at(engine.findJunction(end.junction)).position;
    node.firstParameter = end.uv[0];
    node.secondParameter = end.uv[1];
    return node;
}

// Moves the ends of the paired curve onto the cut's junctions; from the
// retry revision a failed fit gets a wider budget once.
void fitCutEnds(const Engine& engine, const NativeCut& cut, geometry::PairedIntersectionCurve& paired) {
    const geometry::IntersectionPathNode start = cutEndNode(engine, cut.startEndpoint, 1);
    const geometry::IntersectionPathNode end = cutEndNode(engine, cut.endEndpoint, 2);
    const geometry::AnalyticSurface& surfaceA = cutFaceSurface(engine, cut.faceA);
    const geometry::AnalyticSurface& surfaceB = cutFaceSurface(engine, cut.faceB);
    const double fraction = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformHalfCutEndFit) ? 0.5 : 0.25;
    std::string error;
    if (paired.adjustSharedEndpoints(surfaceA, surfaceB, start, end, engine.tolerance * fraction, error)) return;
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformCutEndFitRetry) &&
        paired.adjustSharedEndpoints(surfaceA, surfaceB, start, end, engine.tolerance * 0.75, error))
        return;
    throw Failure("union_junction_precision", error);
}

// The p-curve on a plane of a circle lying in it, in the circle's own
// parameter over `range`: the circle's affine image in the plane's (u, v).
// Nothing for any other curve or surface.
std::optional<geometry::ParametricCurve> circleInPlane(const geometry::AnalyticCurve& curve,
                                                       const geometry::AnalyticSurface& surface,
                                                       geometry::ParameterDomain range) {
    const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
    const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value());
    if (circle == nullptr || plane == nullptr) return std::nullopt;
    const geometry::AxisPlacement3& frame = plane->placement();
    const geometry::Vector3 px = frame.xDirection().vector();
    const geometry::Vector3 py = frame.yDirection().vector();
    const geometry::Vector3 centre = circle->placement().origin() - frame.origin();
    const geometry::Vector3 cx = circle->radius() * circle->placement().xDirection().vector();
    const geometry::Vector3 cy = circle->radius() * circle->placement().yDirection().vector();
    return geometry::ParametricCurve(geometry::ParameterCircle(
        {dot(centre, px), dot(centre, py)}, {dot(cx, px), dot(cx, py)}, {dot(cy, px), dot(cy, py)}, range));
}

}  // namespace

void Engine::addCutFragments() {
    for (std::size_t c = 0; c < cuts.size(); ++c) {
        throwIfStopped();
        const NativeCut& cut = cuts[c];
        if (cut.collapsed) continue;
        const std::array<std::size_t, 2> cutFaces{cut.faceA, cut.faceB};

        if (const std::optional<EdgeAlongCut> along = cutAlongEdgePiece(cut)) {
            const unsigned otherSide = 1 - along->side;
            const std::size_t other = cutFaces[otherSide];
            EntityProvenance& provenance = builtTopologySources.at(ResultEntity(along->piece.edge));
            provenance.sources.push_back(cutFaceOperandSource(faces[other]));
            provenance.inherited = false;

            const PCurveId pcurve = identities.next<geometry::PCurveIdTag>();
            storage.pCurves.push_back(PCurve{pcurve, along->piece.edge, faces[other].surface, 0, along->line, {}});
            const std::uint64_t fromStart = cutEndpointIdentity(faces[other], cut.startEndpoint, otherSide);
            const std::uint64_t fromEnd = cutEndpointIdentity(faces[other], cut.endEndpoint, otherSide);
            // The piece runs from its start junction; the cut may run the
            // other way.
            const bool inOrder = findJunction(along->piece.startJunction) == findJunction(cut.startEndpoint.junction);
            faces[other].fragments.push_back(NativeFaceArrangementFragment{
                arrangedIdentity(along->piece.edge, pcurve), true, inOrder ? fromStart : fromEnd,
                inOrder ? fromEnd : fromStart, along->line, along->piece.lower, along->piece.upper, true, false});
            continue;
        }

        const CurveId curveId = identities.next<geometry::CurveIdTag>();
        geometry::PairedIntersectionCurve paired = restrictedCutCurve(*this, cut, curveId);
        const VertexId startVertex = junctionVertex(cut.startEndpoint.junction);
        const VertexId endVertex = junctionVertex(cut.endEndpoint.junction);
        fitCutEnds(*this, cut, paired);

        const EdgeId edge = identities.next<geometry::EdgeIdTag>();
        storage.curves.push_back(geometry::AnalyticCurve(paired.curve));
        storage.edges.push_back(Edge{edge, curveId, startVertex, endVertex, true, std::nullopt});
        builtTopologySources[ResultEntity(edge)] = EntityProvenance{
            edge, {cutFaceOperandSource(faces[cut.faceA]), cutFaceOperandSource(faces[cut.faceB])}, true, false};

        for (const unsigned side : {0u, 1u}) {
            FaceData& face = faces[cutFaces[side]];
            const geometry::ParametricCurve curve(side == 0 ? paired.firstParameterCurve : paired.secondParameterCurve);
            const PCurveId pcurve = identities.next<geometry::PCurveIdTag>();
            storage.pCurves.push_back(PCurve{pcurve, edge, face.surface, 0, curve, {}});
            const std::uint64_t startNode = cutEndpointIdentity(face, cut.startEndpoint, side);
            const std::uint64_t endNode = cutEndpointIdentity(face, cut.endEndpoint, side);
            face.fragments.push_back(NativeFaceArrangementFragment{arrangedIdentity(edge, pcurve), true, startNode,
                                                                   endNode, curve, cut.start, cut.end, true, false});
        }
    }
}

std::optional<Engine::EdgeAlongCut> Engine::cutAlongEdgePiece(const NativeCut& cut) {
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformCutsAlongEdgePieces)) return std::nullopt;
    const std::size_t startRoot = findJunction(cut.startEndpoint.junction);
    const std::size_t endRoot = findJunction(cut.endEndpoint.junction);
    // A cut closing on itself can only be a whole closed piece: a native
    // circle that also lies in the other face's plane (a seam circle of a
    // torus in the plane of a box face, say).
    const bool closedCut = startRoot == endRoot;

    const std::array<std::size_t, 2> cutFaces{cut.faceA, cut.faceB};
    for (const unsigned side : {0u, 1u}) {
        const unsigned otherSide = 1 - side;
        const geometry::AnalyticSurface& otherSurface = cutFaceSurface(*this, cutFaces[otherSide]);
        // Nothing below changes the faces or the pieces: both are read in place.
        const std::vector<NativeTrimOccurrenceSource>& occurrences = faces.at(cutFaces[side]).trims.sources;
        for (const NativeTrimOccurrenceSource& occurrence : occurrences) {
            const auto found = edgePieces.find(occurrence.edge);
            if (found == edgePieces.end()) continue;
            const Edge& edge = edgeRecord(occurrence.edge);
            const geometry::AnalyticCurve& curve = edgeCurve(edge);
            const std::vector<EdgePiece>& pieces = found->second;
            for (const EdgePiece& piece : pieces) {
                throwIfStopped();
                const std::size_t pieceStart = findJunction(piece.startJunction);
                const std::size_t pieceEnd = findJunction(piece.endJunction);
                const bool sameWay = pieceStart == startRoot && pieceEnd == endRoot;
                if (!sameWay && !(pieceStart == endRoot && pieceEnd == startRoot)) continue;
                if (closedCut && pieceStart != pieceEnd) continue;

                bool onEdge = true;
                for (const double f : cutCheckFractions) {
                    const geometry::Point3 p = cut.curve.evaluate(exactLerp(cut.start, cut.end, f)).point;
                    if (!(edgeDistance(edge, p) <= tolerance * 0.25)) onEdge = false;
                    if (!onEdge) break;
                }
                if (!onEdge) continue;

                std::optional<geometry::ParametricCurve> onOther;
                if (closedCut) {
                    onOther = circleInPlane(curve, otherSurface, {piece.lower, piece.upper});
                } else {
                    const geometry::ParameterPoint2 p0 = (sameWay ? cut.startEndpoint : cut.endEndpoint).uv[otherSide];
                    const geometry::ParameterPoint2 p1 = (sameWay ? cut.endEndpoint : cut.startEndpoint).uv[otherSide];
                    const double width = piece.upper - piece.lower;
                    const geometry::ParameterVector2 direction{(p1.u - p0.u) / width, (p1.v - p0.v) / width};
                    // Both ends at one point of the other face (a pole) give
                    // no line: the cut keeps an edge of its own.
                    if (std::hypot(direction.u, direction.v) > 1e-15)
                        onOther = geometry::ParametricCurve(geometry::ParameterLine(
                            {p0.u - direction.u * piece.lower, p0.v - direction.v * piece.lower}, direction,
                            {piece.lower, piece.upper}));
                }
                if (!onOther) continue;

                bool followsEdge = true;
                for (const double f : cutCheckFractions) {
                    const double t = exactLerp(piece.lower, piece.upper, f);
                    const geometry::ParameterPoint2 uv = onOther->evaluate(t).point;
                    const double d = (geometry::surfacePointAt(otherSurface, uv.u, uv.v) - curve.pointAt(t)).length();
                    if (!std::isfinite(d)) throw std::invalid_argument("Geometry coordinates must be finite");
                    if (!(d <= tolerance * 0.125)) followsEdge = false;
                    if (!followsEdge) break;
                }
                if (followsEdge) return EdgeAlongCut{side, piece, *onOther};
            }
        }
    }
    return std::nullopt;
}

}  // namespace morvi::topology::freeform_detail
