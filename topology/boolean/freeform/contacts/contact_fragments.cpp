// Contact fragments: where two faces of different operands lie on one
// surface, no intersection curve cuts them; the boundary of one face is
// what cuts the other. These steps carry the published pieces of the
// partner's edges (and of edges embedded in a plane) into each face's
// parameters, keep those inside the face, and append them as interior cuts.

#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/restriction/native_curve_restriction.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/arrangement/arranged_loops.h"
#include "topology/boolean/freeform/contacts/parameter_map.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/planar_contact/plane_curve_transfer.h"
#include "topology/brep/brep.h"
#include "topology/trims/edge_pcurves.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr const char* contactRegionIdentityCode = "planar_contact_region_identity";
constexpr const char* contactRegionPrecisionCode = "planar_contact_region_precision";

// The piece's p-curve restricted to its range, within an eighth of the
// face's parameter tolerance.
geometry::ParametricCurve restrictedContactPieceCurve(const geometry::ParametricCurve& curve,
                                                      const Engine::EdgePiece& piece, const FaceData& target,
                                                      const char* budgetMessage) {
    geometry::RestrictedParametricCurve restricted =
        geometry::restrictNativeCurve(curve, geometry::ParameterDomain{piece.lower, piece.upper});
    if (restricted.positionalError > target.parameterTolerance * 0.125)
        throw Failure(contactRegionPrecisionCode, budgetMessage);
    return std::move(restricted.curve);
}

const std::vector<Engine::EdgePiece>& publishedContactPiecesOf(const Engine& engine, const EdgeId& edge,
                                                               const char* missingMessage) {
    auto found = engine.edgePieces.find(edge);
    if (found == engine.edgePieces.end()) throw Failure(contactRegionIdentityCode, missingMessage);
    return found->second;
}

}  // namespace

bool Engine::stretchCovers(std::size_t face, EdgeId edge, const EdgePiece& piece) const {
    const double x = safeMidpoint(piece.lower, piece.upper);
    auto onFace = [&](const EdgeId& e) {
        for (const NativeTrimOccurrenceSource& source : faces[face].trims.sources)
            if (source.edge == e) return true;
        return false;
    };
    for (const SharedEdgeLink& link : sharedEdgeLinks) {
        if (link.edgeA == edge && link.aLower < x && x < link.aUpper && onFace(link.edgeB)) return true;
        if (link.edgeB == edge && link.bLower < x && x < link.bUpper && onFace(link.edgeA)) return true;
    }
    return false;
}

std::uint64_t Engine::fragmentNode(std::size_t face, std::size_t junction, const geometry::ParameterPoint2& point) {
    const FaceData& data = faces[face];
    const std::size_t root = findJunction(junction);
    const NativeTrimOccurrenceSource* bestOccurrence = nullptr;
    double bestParameter = 0.0;
    double bestDistance = 0.0;
    for (const NativeTrimOccurrenceSource& source : data.trims.sources) {
        if (!source.edge.isValid() || source.vertex.has_value()) continue;
        const geometry::NativeTrimOccurrence& coedge = trimOccurrence(data, source.index);
        const Edge& edge = edgeRecord(source.edge);
        std::vector<double> candidates;
        if (findJunction(vertexJunction(vertexAtCurveStart(edge))) == root) candidates.push_back(coedge.lower);
        if (findJunction(vertexJunction(vertexAtCurveEnd(edge))) == root) candidates.push_back(coedge.upper);
        if (auto events = edgeContactJunctions.find(source.edge); events != edgeContactJunctions.end())
            for (const EdgeEvent& event : events->second)
                if (findJunction(event.junction) == root) candidates.push_back(event.parameter);
        for (const double t : candidates) {
            const geometry::ParameterPoint2 p = coedge.curve.evaluate(t).point;
            const double distance = std::hypot(p.u - point.u, p.v - point.v);
            if (bestOccurrence != nullptr && !(distance < bestDistance)) continue;
            bestOccurrence = &source;
            bestParameter = t;
            bestDistance = distance;
        }
    }
    if (bestOccurrence != nullptr && bestDistance <= std::max(1024.0 * data.parameterTolerance, 1e-7))
        return occurrenceJunctionIdentity(data, *bestOccurrence, bestParameter, junction);
    return junctionIdentity(data, junction);
}

namespace {

// Where a carried piece lies against the target face: its midpoint, then,
// while the classifier finds the point ambiguous and retries are allowed,
// four further points of the piece. Still unresolved: the classifier's
// failure.
bool contactPieceInside(Engine& engine, std::size_t target, const geometry::ParametricCurve& carried,
                        const Engine::EdgePiece& piece, bool retry) {
    geometry::TrimPointClassification c =
        engine.classifyFacePoint(target, carried.evaluate(safeMidpoint(piece.lower, piece.upper)).point);
    for (const double t : {0.25, 0.75, 0.375, 0.625}) {
        if (!retry || c.location != geometry::TrimLocation::unresolved || c.code != "trim_point_ambiguous") break;
        c = engine.classifyFacePoint(target, carried.evaluate(exactLerp(piece.lower, piece.upper, t)).point);
    }
    if (c.location == geometry::TrimLocation::unresolved) throw Failure(c.code, c.message);
    return c.location == geometry::TrimLocation::inside;
}

// Appends the p-curve record and the interior-cut fragment of one piece.
void cutContactPiece(Engine& engine, std::size_t target, const Engine::EdgePiece& piece,
                     geometry::ParametricCurve curve, std::uint64_t startNode, std::uint64_t endNode, bool sense,
                     const PCurveId& pcurve) {
    FaceData& face = engine.faces[target];
    engine.storage.pCurves.push_back(PCurve{pcurve, piece.edge, face.surface, 0, curve, std::nullopt});
    NativeFaceArrangementFragment fragment{arrangedIdentity(piece.edge, pcurve),
                                           sense,
                                           startNode,
                                           endNode,
                                           std::move(curve),
                                           piece.lower,
                                           piece.upper,
                                           sense,
                                           false};
    face.fragments.push_back(std::move(fragment));
}

}  // namespace

void Engine::addPlanarContactFragments() {
    const bool retry = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformAmbiguousFragmentRetry);
    // Once a face may lie in several planar contacts, two of them can bring
    // one piece (two coplanar tool faces sharing an edge, in sheet mode as
    // well): it is cut in once.
    const bool dedupe = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformSharedContactFaces);
    const bool nodesAtPoints = dedupe && !sheetMode;
    const bool polesSkipped = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPoleOccurrencesSkipped);
    // The node of a fragment end at `junction` without looking at the
    // point: the first split event of the face's own edges at that junction.
    auto planarJunctionNode = [&](std::size_t target, std::size_t junction) {
        const FaceData& data = faces[target];
        const std::size_t root = findJunction(junction);
        for (const NativeTrimOccurrenceSource& source : data.trims.sources) {
            auto events = edgeSplitJunctions.find(source.edge);
            if (events == edgeSplitJunctions.end()) continue;
            for (const EdgeEvent& event : events->second)
                if (findJunction(event.junction) == root)
                    return occurrenceJunctionIdentity(data, source, event.parameter, junction);
        }
        return junctionIdentity(data, junction);
    };
    for (std::size_t c = 0; c < planarContacts.size(); ++c) {
        const PlanarContact contact = planarContacts[c];
        for (const auto& [source, target] :
             {std::pair{contact.faceB, contact.faceA}, std::pair{contact.faceA, contact.faceB}}) {
            const geometry::PlanarSurface* from = facePlane(source);
            const geometry::PlanarSurface* to = facePlane(target);
            if (from == nullptr || to == nullptr) continue;
            const std::vector<NativeTrimOccurrenceSource> occurrences = faces[source].trims.sources;
            for (const NativeTrimOccurrenceSource& occurrence : occurrences) {
                if (polesSkipped && occurrence.vertex.has_value() && !occurrence.edge.isValid()) continue;
                const geometry::NativeTrimOccurrence& coedge = trimOccurrence(faces[source], occurrence.index);
                const std::vector<EdgePiece> pieces =
                    publishedContactPiecesOf(*this, occurrence.edge, "Contact partner edge was not published");
                const geometry::ParametricCurve carried = transferPlanarPCurve(coedge.curve, *from, *to);
                for (const EdgePiece& piece : pieces) {
                    throwIfStopped();
                    geometry::ParametricCurve restricted = restrictedContactPieceCurve(
                        carried, piece, faces[target], "Contact trim restriction exceeds its UV budget");
                    if (contact.sharedEdges.contains(occurrence.edge)) continue;
                    if (stretchCovers(target, occurrence.edge, piece)) continue;
                    if (!contactPieceInside(*this, target, carried, piece, retry)) continue;
                    std::uint64_t lowNode = 0;
                    std::uint64_t highNode = 0;
                    if (dedupe && !contactFragmentDedupe[target].insert(piece.edge).second) continue;
                    if (nodesAtPoints) {
                        lowNode = fragmentNode(target, piece.startJunction, carried.evaluate(piece.lower).point);
                        highNode = fragmentNode(target, piece.endJunction, carried.evaluate(piece.upper).point);
                    } else {
                        lowNode = planarJunctionNode(target, piece.startJunction);
                        highNode = planarJunctionNode(target, piece.endJunction);
                    }
                    const bool sense = coedge.sameSense;
                    const PCurveId pcurve = identities.next<geometry::PCurveIdTag>();
                    cutContactPiece(*this, target, piece, std::move(restricted), sense ? lowNode : highNode,
                                    sense ? highNode : lowNode, sense, pcurve);
                }
            }
        }
    }
}

void Engine::addRoundContactFragments() {
    const bool retry = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformAmbiguousFragmentRetry);
    for (std::size_t c = 0; c < roundContacts.size(); ++c) {
        const RoundContact contact = roundContacts[c];
        struct RoundSide {
            std::size_t source;
            std::size_t target;
            bool forward;
        };
        for (const RoundSide side :
             {RoundSide{contact.faceA, contact.faceB, true}, RoundSide{contact.faceB, contact.faceA, false}}) {
            const auto [uLo, uHi] = trimURange(faces[side.target]);
            std::set<EdgeId> seen;
            const std::vector<NativeTrimOccurrenceSource> occurrences = faces[side.source].trims.sources;
            for (const NativeTrimOccurrenceSource& occurrence : occurrences) {
                if (!occurrence.edge.isValid() || occurrence.vertex.has_value()) continue;
                if (!seen.insert(occurrence.edge).second) continue;
                const geometry::NativeTrimOccurrence& coedge = trimOccurrence(faces[side.source], occurrence.index);
                const std::vector<EdgePiece> pieces =
                    publishedContactPiecesOf(*this, occurrence.edge, "Contact partner edge was not published");
                ParameterMap map{side.forward, contact.uScale, contact.uOffset, 0.0, contact.vScale, contact.vOffset};
                const geometry::ParametricCurve unturned = map.mapCurve(coedge.curve);
                for (const EdgePiece& piece : pieces) {
                    throwIfStopped();
                    if (stretchCovers(side.target, occurrence.edge, piece)) continue;
                    const double m = safeMidpoint(piece.lower, piece.upper);
                    map.turns = std::round((safeMidpoint(uLo, uHi) - unturned.evaluate(m).point.u) / geometry::twoPi);
                    const geometry::ParametricCurve carried = map.mapCurve(coedge.curve);
                    if (!contactPieceInside(*this, side.target, carried, piece, retry)) continue;
                    if (piece.shared)
                        throw Failure("union_shared_edge", "A shared edge piece lies inside a contact face");
                    if (!contactFragmentDedupe[side.target].insert(piece.edge).second) continue;
                    geometry::ParametricCurve restricted = restrictedContactPieceCurve(
                        carried, piece, faces[side.target], "Contact trim restriction exceeds its UV budget");
                    const std::uint64_t lowNode =
                        fragmentNode(side.target, piece.startJunction, carried.evaluate(piece.lower).point);
                    const std::uint64_t highNode =
                        fragmentNode(side.target, piece.endJunction, carried.evaluate(piece.upper).point);
                    const PCurveId pcurve = identities.next<geometry::PCurveIdTag>();
                    cutContactPiece(*this, side.target, piece, std::move(restricted), lowNode, highNode, true, pcurve);
                }
            }
        }
    }
}

void Engine::addSplineContactFragments() {
    for (std::size_t c = 0; c < splineContacts.size(); ++c) {
        const SplineContact contact = splineContacts[c];
        for (const auto& [source, target] :
             {std::pair{contact.faceA, contact.faceB}, std::pair{contact.faceB, contact.faceA}}) {
            std::set<EdgeId> seen;
            const std::vector<NativeTrimOccurrenceSource> occurrences = faces[source].trims.sources;
            for (const NativeTrimOccurrenceSource& occurrence : occurrences) {
                if (!occurrence.edge.isValid() || occurrence.vertex.has_value()) continue;
                if (!seen.insert(occurrence.edge).second) continue;
                const geometry::NativeTrimOccurrence& coedge = trimOccurrence(faces[source], occurrence.index);
                const std::vector<EdgePiece> pieces =
                    publishedContactPiecesOf(*this, occurrence.edge, "Contact partner edge was not published");
                for (const EdgePiece& piece : pieces) {
                    throwIfStopped();
                    if (stretchCovers(target, occurrence.edge, piece)) continue;
                    if (!contactPieceInside(*this, target, coedge.curve, piece, true)) continue;
                    if (piece.shared)
                        throw Failure("union_shared_edge", "A shared edge piece lies inside a contact face");
                    if (!contactFragmentDedupe[target].insert(piece.edge).second) continue;
                    geometry::ParametricCurve restricted = restrictedContactPieceCurve(
                        coedge.curve, piece, faces[target], "Contact trim restriction exceeds its UV budget");
                    const std::uint64_t lowNode =
                        fragmentNode(target, piece.startJunction, coedge.curve.evaluate(piece.lower).point);
                    const std::uint64_t highNode =
                        fragmentNode(target, piece.endJunction, coedge.curve.evaluate(piece.upper).point);
                    const PCurveId pcurve = identities.next<geometry::PCurveIdTag>();
                    cutContactPiece(*this, target, piece, std::move(restricted), lowNode, highNode, true, pcurve);
                }
            }
        }
    }
}

void Engine::addEmbeddedEdgeFragments() {
    const bool sharedRanges = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEmbeddedStretchRanges);
    const std::map<std::size_t, std::set<EdgeId>> embedded = embeddedEdges;
    for (const auto& [face, edges] : embedded) {
        const geometry::PlanarSurface* plane = facePlane(face);
        for (const EdgeId& edge : edges) {
            std::optional<geometry::ParametricCurve> lifted;
            if (plane != nullptr) lifted = planarPCurve(edgeCurve(edgeRecord(edge)), *plane);
            if (!lifted || !edgePieces.contains(edge))
                throw Failure(contactRegionIdentityCode, "Embedded edge was not published");
            const bool classify = crossingEmbeddedEdges.contains({face, edge});
            const std::vector<EdgePiece> pieces = edgePieces.at(edge);
            for (const EdgePiece& piece : pieces) {
                throwIfStopped();
                geometry::ParametricCurve restricted = restrictedContactPieceCurve(
                    *lifted, piece, faces[face], "Embedded edge restriction exceeds its UV budget");
                if (classify) {
                    if (sharedRanges && piece.shared) {
                        const double x = safeMidpoint(piece.lower, piece.upper);
                        bool onStretch = false;
                        for (const auto& [low, high] : stretchRangesOnEdge(face, edge))
                            onStretch = onStretch || (low < x && x < high);
                        if (onStretch) continue;
                    }
                    std::optional<bool> inside;
                    for (const double t : {0.5, 0.25, 0.75}) {
                        const geometry::TrimPointClassification c =
                            classifyFacePoint(face, lifted->evaluate(exactLerp(piece.lower, piece.upper, t)).point);
                        if (c.location == geometry::TrimLocation::unresolved) throw Failure(c.code, c.message);
                        const bool sample = c.location == geometry::TrimLocation::inside;
                        if (inside && *inside != sample)
                            throw Failure(contactRegionIdentityCode, "An embedded edge piece crosses its face's trims");
                        inside = sample;
                    }
                    if (!*inside) continue;
                }
                const PCurveId pcurve = identities.next<geometry::PCurveIdTag>();
                std::uint64_t lowNode = 0;
                std::uint64_t highNode = 0;
                // The record is published before its nodes are drawn.
                FaceData& data = faces[face];
                storage.pCurves.push_back(PCurve{pcurve, piece.edge, data.surface, 0, restricted, std::nullopt});
                if (classify || sharedRanges) {
                    lowNode = fragmentNode(face, piece.startJunction, lifted->evaluate(piece.lower).point);
                    highNode = fragmentNode(face, piece.endJunction, lifted->evaluate(piece.upper).point);
                } else {
                    lowNode = junctionIdentity(data, piece.startJunction);
                    highNode = junctionIdentity(data, piece.endJunction);
                }
                NativeFaceArrangementFragment fragment{arrangedIdentity(piece.edge, pcurve),
                                                       true,
                                                       lowNode,
                                                       highNode,
                                                       std::move(restricted),
                                                       piece.lower,
                                                       piece.upper,
                                                       true,
                                                       false};
                faces[face].fragments.push_back(std::move(fragment));
            }
        }
    }
}

}  // namespace morvi::topology::freeform_detail
