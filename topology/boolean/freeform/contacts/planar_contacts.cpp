// Entry and planar contacts: faces of two operands lying in one plane. No
// surface intersection finds a curve between them, so the pairs are settled
// here before any face pair is intersected: flush entry contacts and
// coincident faces are taken out of the later work, and overlapping
// coplanar faces become planar contacts whose boundary crossings are
// junctions on both faces' edges.

#include <algorithm>
#include <cmath>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/planar_contact/coplanar_entry_contact.h"
#include "topology/boolean/planar_contact/planar_contact_graph.h"
#include "topology/boolean/planar_contact/plane_curve_transfer.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

// 2^-45: two planes closer than this times the model scale are one plane.
constexpr double contactExactPlaneRatio = 2.842170943040401e-14;

geometry::Vector3 contactOrientedNormal(const geometry::PlanarSurface& plane, bool outward) {
    const geometry::Vector3 n = plane.placement().axis().vector();
    return outward ? n : n * -1.0;
}

// The loop of `edge` in the face: the first loop holding the trim
// occurrence of one of the edge's native edge occurrences.
const geometry::NativeTrimLoop* planarContactLoopOfEdge(const FaceData& face, const EdgeId& edge) {
    for (const NativeTrimOccurrenceSource& source : face.trims.sources) {
        if (!(source.edge == edge)) continue;
        for (const geometry::NativeTrimLoop& loop : face.trims.loops)
            for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences)
                if (occurrence.index == source.index) return &loop;
    }
    return nullptr;
}

geometry::ParameterPoint2 planarContactCoordinates(const geometry::PlanarSurface& plane,
                                                   const geometry::Point3& point) {
    const geometry::Vector3 d = point - plane.placement().origin();
    return geometry::ParameterPoint2(dot(d, plane.placement().xDirection()), dot(d, plane.placement().yDirection()));
}

}  // namespace

void Engine::prepareEntryContacts() {
    if (operation != SolidBooleanOperation::unite) return;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (std::size_t j = 0; j < faces.size(); ++j) {
            if (faces[i].operand == faces[j].operand) continue;
            if (entryContactDroppedFaces.contains(i) || entryContactDroppedFaces.contains(j)) continue;
            throwIfStopped();
            if (facePlane(i) == nullptr || facePlane(j) == nullptr) continue;
            if (!coplanarEntryContact(*mergedBrep, faces[i].face, faces[j].face, policy, limits, stopCallback()))
                continue;
            entryContactDroppedFaces.insert(j);
            entryContactFaces.insert(i);
            for (std::size_t k = 0; k < faces.size(); ++k) {
                if (faces[k].operand != faces[j].operand) continue;
                contactPairs.insert({std::min(i, k), std::max(i, k)});
            }
        }
    }
}

void Engine::prepareCoincidentPlanarFaces() {
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformCoincidentPlanarFaces) ||
        operation != SolidBooleanOperation::unite || sheetMode || operands.size() < 3)
        return;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        for (std::size_t j = i + 1; j < faces.size(); ++j) {
            if (faces[i].operand == faces[j].operand) continue;
            if (entryContactDroppedFaces.contains(i) || entryContactDroppedFaces.contains(j)) continue;
            throwIfStopped();
            const geometry::PlanarSurface* pi = facePlane(i);
            const geometry::PlanarSurface* pj = facePlane(j);
            if (pi == nullptr || pj == nullptr) continue;
            const geometry::Vector3 ni = pi->placement().axis().vector();
            if (std::fabs(dot(ni, pj->placement().origin() - pi->placement().origin())) > tolerance * 0.25) continue;
            const geometry::Vector3 facing =
                contactOrientedNormal(*pi, faces[i].outwardNormal) + contactOrientedNormal(*pj, faces[j].outwardNormal);
            if (facing.length() > policy.tolerance.angular) continue;
            if (faces[i].trims.sources.size() != faces[j].trims.sources.size()) continue;
            if (!edgesOnPartnerEdges(i, j) || !edgesOnPartnerEdges(j, i)) continue;
            entryContactDroppedFaces.insert(i);
            entryContactDroppedFaces.insert(j);
        }
    }
}

bool Engine::edgesOnPartnerEdges(std::size_t a, std::size_t b) {
    for (const NativeTrimOccurrenceSource& source : faces[a].trims.sources) {
        if (!source.edge.isValid()) return false;
        const Edge& edge = edgeRecord(source.edge);
        const geometry::AnalyticCurve& curve = edgeCurve(edge);
        const geometry::ParameterDomain domain = curve.domain();
        for (const double t : {domain.lower, safeMidpoint(domain.lower, domain.upper), domain.upper}) {
            throwIfStopped();
            const geometry::Point3 p = curve.pointAt(t);
            const bool onPartner = std::any_of(faces[b].trims.sources.begin(), faces[b].trims.sources.end(),
                                               [&](const NativeTrimOccurrenceSource& other) {
                                                   return other.edge.isValid() &&
                                                          edgeDistance(edgeRecord(other.edge), p) <= tolerance * 0.25;
                                               });
            if (!onPartner) return false;
        }
    }
    return true;
}

void Engine::preparePlanarContacts() {
    if (operands.size() != 2 &&
        !geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformMultiOperandPlanarContacts))
        return;
    const bool candidatesKnown = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformContactCandidates);
    const bool sharedFaces = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformSharedContactFaces);
    for (std::size_t ac = 0; ac < faces.size(); ++ac) {
        for (std::size_t ad = ac + 1; ad < faces.size(); ++ad) {
            throwIfStopped();
            if (faces[ac].operand == faces[ad].operand) continue;
            if (entryContactDroppedFaces.contains(ac) || entryContactDroppedFaces.contains(ad)) continue;
            if (contactPairs.contains({ac, ad})) continue;
            const geometry::PlanarSurface* planeA = facePlane(ac);
            const geometry::PlanarSurface* planeB = facePlane(ad);
            if (planeA == nullptr || planeB == nullptr) continue;
            const geometry::Vector3 nA = planeA->placement().axis().vector();
            const geometry::Vector3 nB = planeB->placement().axis().vector();
            if (std::fabs(dot(nA, nB)) < 1.0 - policy.tolerance.angular) continue;
            if (std::fabs(dot(nA, planeB->placement().origin() - planeA->placement().origin())) > tolerance) continue;
            // Planes admitted as parallel may still be tilted by far more than
            // the angular tolerance; their material sides are then neither
            // alike nor opposed, and only surface intersection can settle
            // the pair.
            const geometry::Vector3 gA = contactOrientedNormal(*planeA, faces[ac].outwardNormal);
            const geometry::Vector3 gB = contactOrientedNormal(*planeB, faces[ad].outwardNormal);
            const bool sameOrientation = (gA - gB).length() <= policy.tolerance.angular;
            if (!sameOrientation && (gA + gB).length() > policy.tolerance.angular) continue;

            std::map<EdgeId, std::vector<std::pair<double, double>>> known;
            if (sharedFaces && !sheetMode) known = freeEdgeIntervals(ac, ad);
            PlanarContactKnown knownRanges;
            for (const auto& [edge, intervals] : known) {
                std::vector<geometry::ParameterDomain>& ranges = knownRanges.knownRanges[edge];
                for (const auto& [low, high] : intervals) ranges.push_back({low, high});
            }
            const PlanarContactGraph graph =
                buildPlanarContactGraph(*brep, faces[ac].face, *brep, faces[ad].face, policy, limits, stopCallback(),
                                        sharedFaces, &knownRanges);
            if (graph.code != "planar_contact_graph_ready") {
                if (graph.code == "union_cancelled" || graph.code == "union_budget") {
                    throwIfServiceStopped();
                    throw Failure(graph.code, graph.message);
                }
                continue;
            }

            const geometry::PlanarSurface* mergedA = nullptr;
            const geometry::PlanarSurface* mergedB = nullptr;
            if (const Face* face = mergedBrep->findFace(faces[ac].face))
                if (const geometry::AnalyticSurface* s = mergedBrep->findSurface(face->surface))
                    mergedA = std::get_if<geometry::PlanarSurface>(&s->value());
            if (const Face* face = mergedBrep->findFace(faces[ad].face))
                if (const geometry::AnalyticSurface* s = mergedBrep->findSurface(face->surface))
                    mergedB = std::get_if<geometry::PlanarSurface>(&s->value());
            if (mergedA == nullptr || mergedB == nullptr) continue;

            if (!sheetMode) {
                const bool acFirst = leadsContactPair(ac, ad);
                for (const PlanarContactSharedCircle& pair : graph.sharedCircles) {
                    if (acFirst) {
                        coincidentEdges(pair.edgeA, pair.edgeB);
                    } else {
                        coincidentEdges(pair.edgeB, pair.edgeA);
                    }
                }
            }

            const bool offset =
                graph.approximateCoplanar ||
                std::fabs(
                    dot(mergedA->placement().axis(), mergedB->placement().origin() - mergedA->placement().origin())) >
                    std::max((mergedA->placement().origin() - geometry::Point3(0, 0, 0)).length(), 1.0) *
                        contactExactPlaneRatio;

            // Whether the pair is a contact (true), a separated pair, or neither.
            enum class PlanarPairKind { contact, separated, none };
            auto decide = [&]() {
                if (!graph.junctions.empty()) return PlanarPairKind::contact;
                const bool candidatesEmpty = candidatesKnown && graph.crossings.empty();
                for (const PlanarContactSharedCircle& pair : graph.sharedCircles) {
                    const geometry::NativeTrimLoop* loopA = planarContactLoopOfEdge(faces[ac], pair.edgeA);
                    const geometry::NativeTrimLoop* loopB = planarContactLoopOfEdge(faces[ad], pair.edgeB);
                    if (loopA != nullptr && loopB != nullptr && loopA->inner == loopB->inner)
                        return PlanarPairKind::contact;
                }
                if (sharedFaces && !sheetMode && sharedEdgeLinkOverlap(ac, ad)) return PlanarPairKind::contact;
                if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformKnownRangeContact) && !sheetMode &&
                    knownRangeInside(known, ad))
                    return PlanarPairKind::contact;
                if (!candidatesEmpty) return PlanarPairKind::none;
                if (containedPlanarContact(ad, ac, geometry::TrimLocation::inside) ||
                    containedPlanarContact(ac, ad, geometry::TrimLocation::inside))
                    return PlanarPairKind::contact;
                if (containedPlanarContact(ac, ad, geometry::TrimLocation::outside) &&
                    containedPlanarContact(ad, ac, geometry::TrimLocation::outside))
                    return PlanarPairKind::separated;
                if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformLoopInsideContact) &&
                    (loopInsidePlanarFace(ac, ad) || loopInsidePlanarFace(ad, ac)))
                    return PlanarPairKind::contact;
                return PlanarPairKind::none;
            };
            const PlanarPairKind kind = decide();
            if (kind == PlanarPairKind::separated) separatedPlanarPairs.push_back({ac, ad, offset});
            if (kind != PlanarPairKind::contact) continue;

            if (!sharedFaces) {
                const bool owned =
                    std::any_of(planarContacts.begin(), planarContacts.end(), [&](const PlanarContact& c) {
                        return c.faceA == ac || c.faceB == ac || c.faceA == ad || c.faceB == ad;
                    });
                if (owned)
                    throw Failure("planar_contact_region_ownership", "Contact face has multiple crossing partners");
            }
            const bool polesSkipped =
                geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformPoleOccurrencesSkipped);
            for (const std::size_t face : {ac, ad}) {
                std::set<EdgeId> seen;
                for (const NativeTrimOccurrenceSource& source : faces[face].trims.sources) {
                    if (polesSkipped && source.vertex.has_value() && !source.edge.isValid()) continue;
                    if (!source.edge.isValid() || !seen.insert(source.edge).second)
                        throw Failure("planar_contact_region_identity",
                                      "Planar contact needs unique native edge occurrences");
                }
            }

            for (const PlanarContactJunction& crossing : graph.junctions) {
                throwIfStopped();
                const std::size_t n = junctions.size();
                junctions.push_back(Junction{n, crossing.point, VertexId(), true});
                edgeContactJunctions[crossing.edgeA].push_back({crossing.parameterA, n});
                edgeContactJunctions[crossing.edgeB].push_back({crossing.parameterB, n});
                edgeSplitJunctions[crossing.edgeA].push_back({crossing.parameterA, n});
                edgeSplitJunctions[crossing.edgeB].push_back({crossing.parameterB, n});
            }
            PlanarContact contact{ac, ad, offset, sameOrientation, {}};
            for (const PlanarContactSharedCircle& pair : graph.sharedCircles) {
                contact.sharedEdges.insert(pair.edgeA);
                contact.sharedEdges.insert(pair.edgeB);
            }
            planarContacts.push_back(std::move(contact));
            contactPairs.insert({ac, ad});
        }
    }
}

namespace {

// Where the midpoint of each loop's first occurrence of planar face a lies
// against planar face b, loop by loop, until `stop` says enough: none when a
// loop has no occurrence. Answers whether `stop` ended the walk.
template <class Stop>
std::optional<bool> walkPlanarContactLoopPoints(Engine& engine, std::size_t a, std::size_t b, Stop stop) {
    const geometry::PlanarSurface* planeA = engine.facePlane(a);
    const geometry::PlanarSurface* planeB = engine.facePlane(b);
    if (planeA == nullptr || planeB == nullptr) return std::nullopt;
    for (const geometry::NativeTrimLoop& loop : engine.faces[a].trims.loops) {
        engine.throwIfStopped();
        if (loop.occurrences.empty()) return std::nullopt;
        const geometry::NativeTrimOccurrence& first = loop.occurrences.front();
        const geometry::ParametricCurve carried = transferPlanarPCurve(first.curve, *planeA, *planeB);
        const geometry::ParameterPoint2 point = carried.evaluate(safeMidpoint(first.lower, first.upper)).point;
        if (stop(engine.classifyFacePoint(b, point).location)) return true;
    }
    return false;
}

}  // namespace

bool Engine::containedPlanarContact(std::size_t a, std::size_t b, geometry::TrimLocation location) {
    if (faces[a].trims.loops.empty()) return false;
    const std::optional<bool> stopped =
        walkPlanarContactLoopPoints(*this, a, b, [&](geometry::TrimLocation found) { return found != location; });
    return stopped == std::optional(false);
}

bool Engine::loopInsidePlanarFace(std::size_t a, std::size_t b) {
    const std::optional<bool> stopped = walkPlanarContactLoopPoints(
        *this, a, b, [](geometry::TrimLocation found) { return found == geometry::TrimLocation::inside; });
    return stopped == std::optional(true);
}

bool Engine::knownRangeInside(const std::map<EdgeId, std::vector<std::pair<double, double>>>& known, std::size_t face) {
    const geometry::PlanarSurface* plane = facePlane(face);
    if (plane == nullptr) return false;
    for (const auto& [edge, intervals] : known) {
        for (const auto& [low, high] : intervals) {
            throwIfStopped();
            const geometry::Point3 p = edgeCurve(edgeRecord(edge)).pointAt(safeMidpoint(low, high));
            if (classifyFacePoint(face, planarContactCoordinates(*plane, p)).location == geometry::TrimLocation::inside)
                return true;
        }
    }
    return false;
}

}  // namespace morvi::topology::freeform_detail
