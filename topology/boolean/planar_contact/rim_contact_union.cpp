#include <cmath>
#include <map>
#include <set>
#include <utility>

#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/planar_contact/contact_clearance.h"
#include "topology/boolean/planar_contact/footprint_containment.h"
#include "topology/boolean/planar_contact/hole_matching.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/boolean/planar_contact/rim_chain_splicing.h"
#include "topology/boolean/planar_contact/rim_contact_engines.h"
#include "topology/brep/brep.h"

namespace morvi::topology::planar_contact_detail {

namespace {

using geometry::Vector3;

constexpr const char* rimUnionRefusal = "No certified rim contact";

// One tool standing on the base.
struct RimContact {
    std::uint64_t toolBody = 0;
    FaceId targetFace;
    FaceId toolFace;
    std::vector<HoleMatch> holeMatches;
};

std::optional<RimContact> findRimContact(Bounds& bounds, const Brep& placed, const Shell& baseShell,
                                         std::size_t toolBody, std::set<FaceBoundId>& matched) {
    const Shell& toolShell = firstShellOf(placed, toolBody);
    for (const FaceId& baseId : baseShell.faces) {
        const Face& w = faceOf(placed, baseId);
        for (const FaceId& toolId : toolShell.faces) {
            chargeWork(bounds, 1);
            if (toolShell.role != ShellRole::outer) break;
            const Face& x = faceOf(placed, toolId);
            const geometry::PlanarSurface* planeW = planeOf(placed, w);
            const geometry::PlanarSurface* planeX = planeOf(placed, x);
            if (planeW == nullptr || planeX == nullptr) continue;
            const Vector3 nW = outwardNormal(*planeW, w, baseShell);
            const Vector3 nX = outwardNormal(*planeX, x, toolShell);
            if ((nW + nX).length() > 1e-12) continue;
            const geometry::AxisPlacement3& frame = planeW->placement();
            if (std::abs(dot(nW, planeX->placement().origin() - frame.origin())) > bounds.coplanarTolerance) continue;
            std::set<FaceBoundId> pairMatched;
            std::optional<std::vector<HoleMatch>> holes = pairInnerBounds(bounds, placed, x, w, matched, pairMatched);
            if (!holes) continue;
            if (placed.storage.bodies.size() == 2 && holes->empty()) continue;
            if (!footprintContained(bounds, placed, w, x, nW, false, &pairMatched)) continue;
            if (!unionContactClear(bounds, placed, baseShell, toolShell, x, frame.origin(), nW, frame.xDirection(),
                                   frame.yDirection()))
                continue;
            matched.insert(pairMatched.begin(), pairMatched.end());
            return RimContact{toolBody, w.id, x.id, std::move(*holes)};
        }
    }
    return std::nullopt;
}

// Every other body stands on base `base`, and the tools stand apart.
std::optional<std::vector<RimContact>> contactsOnBase(Bounds& bounds, const Brep& placed, std::size_t base) {
    const Shell& baseShell = firstShellOf(placed, base);
    if (baseShell.role != ShellRole::outer) return std::nullopt;
    std::set<FaceBoundId> matched;
    std::vector<std::uint64_t> tools;
    std::vector<RimContact> contacts;
    for (std::size_t body = 0; body < placed.storage.bodies.size(); ++body) {
        if (body == base) continue;
        std::optional<RimContact> contact = findRimContact(bounds, placed, baseShell, body, matched);
        if (!contact) return std::nullopt;
        tools.push_back(body);
        contacts.push_back(std::move(*contact));
    }
    if (!toolBoxesSeparated(bounds, placed, tools)) return std::nullopt;
    return contacts;
}

// Sews one tool onto the base: the base face gets the foot's outline as a
// hole, and along each rim segment the wall on one side is re-linked
// through the other side's rim edges. False when a rim wall use is missing.
bool sewRimContact(Bounds& bounds, BrepStorage& storage, const Brep& placed, const Shell& baseShell,
                   const RimContact& contact) {
    chargeWork(bounds, 1);
    const Shell& toolShell = firstShellOf(placed, contact.toolBody);
    const Face& x = faceOf(placed, contact.toolFace);
    const FaceBound* footOutline = outerBound(bounds, placed, x);
    if (footOutline == nullptr) return false;
    FaceBound hole = *footOutline;
    hole.role = FaceBoundRole::inner;
    if (toolShell.outward != baseShell.outward) {
        invertShellFaces(storage, toolShell);
        hole.orientation = !hole.orientation;
    }
    storageFaceBoundOf(storage, hole.id) = hole;
    storageFaceOf(storage, contact.targetFace).bounds.push_back(hole.id);

    std::map<VertexId, VertexId> vertexMap;
    for (const HoleMatch& match : contact.holeMatches) {
        std::erase(storageFaceOf(storage, contact.targetFace).bounds, match.targetBound);
        vertexMap.insert(match.vertexMap.begin(), match.vertexMap.end());
        for (const RimSegment& segment : match.segments) {
            chargeWork(bounds, 1);
            const bool toolSideSingle = segment.toolSide.size() == 1;
            const EdgeId edge =
                edgeUseOf(placed, toolSideSingle ? segment.toolSide.front() : segment.targetSide.front()).edge;
            const std::optional<EdgeUseId> wallUse = toolSideSingle
                                                         ? otherUseOfEdge(placed, toolShell, contact.toolFace, edge)
                                                         : otherUseOfEdge(placed, baseShell, contact.targetFace, edge);
            if (!wallUse) return false;
            spliceRimChain(storage, placed, {*wallUse}, toolSideSingle ? segment.targetSide : segment.toolSide,
                           bounds.contactTolerance, Vector3(0, 0, 0));
        }
    }
    for (Edge& edge : storage.edges) {
        if (const auto found = vertexMap.find(edge.start); found != vertexMap.end()) edge.start = found->second;
        if (const auto found = vertexMap.find(edge.end); found != vertexMap.end()) edge.end = found->second;
    }
    std::erase_if(storage.faces, [&](const Face& face) { return face.id == contact.toolFace; });
    return true;
}

SolidUnionResult runRimContactUnion(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                    const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                                    std::function<bool()> cancel) {
    const SolidUnionResult refused = failedSolidUnion("union_contact_unresolved", rimUnionRefusal);
    Bounds bounds(limits, std::move(cancel));
    bounds.curvedSupport = true;
    bounds.refinedCylinderHeights = true;
    chargeWork(bounds, 1);
    const std::optional<PlacedOperands> placed = placeOperands(bounds, operands, idNamespace, policy, limits);
    if (!placed) return refused;
    const Brep& brep = *placed->brep;
    for (std::size_t base = 0; base < brep.storage.bodies.size(); ++base) {
        const std::optional<std::vector<RimContact>> contacts = contactsOnBase(bounds, brep, base);
        if (!contacts) continue;
        const Shell& baseShell = firstShellOf(brep, base);
        BrepStorage storage = editableTablesOf(brep);
        for (const RimContact& contact : *contacts)
            if (!sewRimContact(bounds, storage, brep, baseShell, contact)) return refused;
        std::shared_ptr<const Brep> result = assembleSingleShellBrep(bounds, std::move(storage), brep, base, policy);
        if (result == nullptr) return refused;
        std::vector<ResultFaceSource> sources = placed->faceSources;
        for (const RimContact& contact : *contacts)
            std::erase_if(sources, [&](const ResultFaceSource& s) { return s.resultFace == contact.toolFace; });
        return readyResult(std::move(result), std::move(sources), "union_ready",
                           "Native planar rim contact union ready");
    }
    return refused;
}

}  // namespace

SolidUnionResult rimContactUnion(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                 BrepValidationPolicy policy, SolidUnionLimits limits, std::function<bool()> cancel) {
    return guardedRimRun(rimUnionRefusal,
                         [&] { return runRimContactUnion(operands, idNamespace, policy, limits, std::move(cancel)); });
}

}  // namespace morvi::topology::planar_contact_detail
