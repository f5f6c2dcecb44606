// combineExportBodies: the entities the listed bodies reach, copied table by
// table into one new B-rep.

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "step/ap242/ap242_export.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::application {

namespace {

struct CombinedIdentities {
    std::set<topology::CurveId> curves;
    std::set<topology::SurfaceId> surfaces;
    std::set<topology::VertexId> vertices;
    std::set<topology::EdgeId> edges;
    std::set<topology::EdgeUseId> edgeUses;
    std::set<topology::LoopId> loops;
    std::set<topology::FaceBoundId> faceBounds;
    std::set<topology::FaceId> faces;
    std::set<topology::ShellId> shells;
    std::set<topology::BodyId> bodies;
};

// The walk from each listed body of `brep` down to its vertices; the first
// missing record ends it with its message.
std::optional<std::string> gatherCombinedIdentities(const topology::Brep& brep,
                                                    const std::vector<Ap242ExportBody>& list,
                                                    CombinedIdentities& ids) {
    for (const Ap242ExportBody& element : list) {
        if (element.brep != &brep) continue;
        const topology::Body* body = brep.findBody(element.body);
        if (body == nullptr) return "An exported body is missing from its B-rep";
        ids.bodies.insert(body->id);
        for (const auto& shellId : body->shells) {
            const topology::Shell* shell = brep.findShell(shellId);
            if (shell == nullptr) return "An exported shell is missing";
            ids.shells.insert(shell->id);
            for (const auto& faceId : shell->faces) {
                const topology::Face* face = brep.findFace(faceId);
                if (face == nullptr) return "An exported face is missing";
                ids.faces.insert(face->id);
                ids.surfaces.insert(face->surface);
                for (const auto& boundId : face->bounds) {
                    const topology::FaceBound* bound = brep.findFaceBound(boundId);
                    const topology::Loop* loop = bound == nullptr ? nullptr : brep.findLoop(bound->loop);
                    if (loop == nullptr) return "An exported face bound is missing";
                    ids.faceBounds.insert(bound->id);
                    ids.loops.insert(loop->id);
                    for (const auto& useId : loop->edgeUses) {
                        const topology::EdgeUse* use = brep.findEdgeUse(useId);
                        const topology::Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
                        if (edge == nullptr) return "An exported edge is missing";
                        ids.edgeUses.insert(use->id);
                        ids.edges.insert(edge->id);
                        ids.curves.insert(edge->curve);
                        ids.vertices.insert(edge->start);
                        ids.vertices.insert(edge->end);
                    }
                }
            }
        }
    }
    return std::nullopt;
}

template <class Record, class Id>
void appendTakenRecords(const std::vector<Record>& from, const std::set<Id>& taken, std::vector<Record>& to) {
    for (const Record& record : from)
        if (taken.count(record.id) != 0) to.push_back(record);
}

void appendTakenEntities(const topology::Brep& brep, const CombinedIdentities& ids, topology::BrepStorage& out) {
    const topology::BrepStorage& in = brep.storage;
    for (const auto& curve : in.curves)
        if (ids.curves.count(curve.id()) != 0) out.curves.push_back(curve);
    for (const auto& surface : in.surfaces)
        if (ids.surfaces.count(surface.id()) != 0) out.surfaces.push_back(surface);
    appendTakenRecords(in.vertices, ids.vertices, out.vertices);
    appendTakenRecords(in.edges, ids.edges, out.edges);
    appendTakenRecords(in.edgeUses, ids.edgeUses, out.edgeUses);
    for (const auto& pcurve : in.pCurves)
        if (ids.edges.count(pcurve.edge) != 0 && ids.surfaces.count(pcurve.surface) != 0)
            out.pCurves.push_back(pcurve);
    appendTakenRecords(in.loops, ids.loops, out.loops);
    appendTakenRecords(in.faceBounds, ids.faceBounds, out.faceBounds);
    appendTakenRecords(in.faces, ids.faces, out.faces);
    appendTakenRecords(in.shells, ids.shells, out.shells);
    appendTakenRecords(in.bodies, ids.bodies, out.bodies);
}

template <class Range, class IdOf>
bool identitiesDistinct(const Range& records, IdOf idOf) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ids;
    ids.reserve(records.size());
    for (const auto& record : records) {
        const auto id = idOf(record);
        ids.emplace_back(id.namespaceWord(), id.value());
    }
    std::sort(ids.begin(), ids.end());
    return std::adjacent_find(ids.begin(), ids.end()) == ids.end();
}

bool storageIdentitiesDistinct(const topology::BrepStorage& s) {
    const auto recordId = [](const auto& record) { return record.id; };
    const auto geometryId = [](const auto& geometry) { return geometry.id(); };
    return identitiesDistinct(s.curves, geometryId) && identitiesDistinct(s.surfaces, geometryId) &&
           identitiesDistinct(s.vertices, recordId) && identitiesDistinct(s.edges, recordId) &&
           identitiesDistinct(s.edgeUses, recordId) && identitiesDistinct(s.pCurves, recordId) &&
           identitiesDistinct(s.loops, recordId) && identitiesDistinct(s.faceBounds, recordId) &&
           identitiesDistinct(s.faces, recordId) && identitiesDistinct(s.shells, recordId) &&
           identitiesDistinct(s.bodies, recordId);
}

// Namespace words of a piece, old to new, and how every identity of it moves.
class NamespaceRemap {
public:
    explicit NamespaceRemap(std::map<std::uint64_t, std::uint64_t> words) : words_(std::move(words)) {}

    template <class Tag>
    [[nodiscard]] geometry::StableId<Tag> operator()(const geometry::StableId<Tag>& id) const {
        return geometry::StableId<Tag>(words_.at(id.namespaceWord()), id.value());
    }

    template <class Tag>
    void apply(geometry::StableId<Tag>& id) const {
        id = (*this)(id);
    }

    template <class Tag>
    void apply(std::vector<geometry::StableId<Tag>>& ids) const {
        for (auto& id : ids) apply(id);
    }

private:
    std::map<std::uint64_t, std::uint64_t> words_;
};

geometry::AnalyticCurve curveUnderIdentity(const geometry::AnalyticCurve& curve, const topology::CurveId& id) {
    return std::visit(
        [&id](const auto& held) -> geometry::AnalyticCurve {
            using Kind = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>)
                return geometry::BSplineCurve(id, held.degree(), held.controlPoints(), held.knotValues(),
                                              held.multiplicities(), held.closed(), held.periodic());
            else if constexpr (std::is_same_v<Kind, geometry::RationalBSplineCurve>)
                return geometry::RationalBSplineCurve(id, held.base().degree(), held.base().controlPoints(),
                                                      held.base().knotValues(), held.base().multiplicities(),
                                                      held.weights(), held.base().closed(), held.base().periodic());
            else if constexpr (std::is_same_v<Kind, geometry::TrimmedCurve>)
                return geometry::TrimmedCurve(id, held.basis(), held.trim(), held.sameSense());
            else
                return held.withId(id);
        },
        curve.value());
}

template <class Record>
void collectRecordNamespaces(const std::vector<Record>& records, std::set<std::uint64_t>& words) {
    for (const auto& record : records) words.insert(record.id.namespaceWord());
}

std::set<std::uint64_t> namespacesOf(const topology::BrepStorage& s) {
    std::set<std::uint64_t> words;
    for (const auto& curve : s.curves) words.insert(curve.id().namespaceWord());
    for (const auto& surface : s.surfaces) words.insert(surface.id().namespaceWord());
    collectRecordNamespaces(s.vertices, words);
    collectRecordNamespaces(s.edges, words);
    collectRecordNamespaces(s.edgeUses, words);
    collectRecordNamespaces(s.pCurves, words);
    collectRecordNamespaces(s.loops, words);
    collectRecordNamespaces(s.faceBounds, words);
    collectRecordNamespaces(s.faces, words);
    collectRecordNamespaces(s.shells, words);
    collectRecordNamespaces(s.bodies, words);
    return words;
}

// Every reference inside a piece names a record of the same piece or a
// namespace of it, so the piece moves as a whole.
void remapStorage(topology::BrepStorage& s, const NamespaceRemap& remap) {
    for (auto& curve : s.curves) curve = curveUnderIdentity(curve, remap(curve.id()));
    for (auto& surface : s.surfaces) surface = surface.withId(remap(surface.id()));
    for (auto& v : s.vertices) remap.apply(v.id);
    for (auto& e : s.edges) {
        remap.apply(e.id);
        remap.apply(e.curve);
        remap.apply(e.start);
        remap.apply(e.end);
    }
    for (auto& u : s.edgeUses) {
        remap.apply(u.id);
        remap.apply(u.edge);
    }
    for (auto& p : s.pCurves) {
        remap.apply(p.id);
        remap.apply(p.edge);
        remap.apply(p.surface);
    }
    for (auto& l : s.loops) {
        remap.apply(l.id);
        remap.apply(l.edgeUses);
    }
    for (auto& b : s.faceBounds) {
        remap.apply(b.id);
        remap.apply(b.loop);
    }
    for (auto& f : s.faces) {
        remap.apply(f.id);
        remap.apply(f.surface);
        remap.apply(f.bounds);
    }
    for (auto& sh : s.shells) {
        remap.apply(sh.id);
        remap.apply(sh.faces);
    }
    for (auto& b : s.bodies) {
        remap.apply(b.id);
        remap.apply(b.shells);
    }
}

template <class Record>
void appendRecords(std::vector<Record>& to, std::vector<Record>& from) {
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

void appendStorage(topology::BrepStorage& to, topology::BrepStorage& from) {
    appendRecords(to.curves, from.curves);
    appendRecords(to.surfaces, from.surfaces);
    appendRecords(to.vertices, from.vertices);
    appendRecords(to.edges, from.edges);
    appendRecords(to.edgeUses, from.edgeUses);
    appendRecords(to.pCurves, from.pCurves);
    appendRecords(to.loops, from.loops);
    appendRecords(to.faceBounds, from.faceBounds);
    appendRecords(to.faces, from.faces);
    appendRecords(to.shells, from.shells);
    appendRecords(to.bodies, from.bodies);
}

}  // namespace

CombinedExportBrep combineExportBodies(const std::vector<Ap242ExportBody>& bodies) {
    std::vector<const topology::Brep*> breps;
    for (const auto& element : bodies)
        if (std::find(breps.begin(), breps.end(), element.brep) == breps.end()) breps.push_back(element.brep);

    std::vector<topology::BrepStorage> pieces(breps.size());
    for (std::size_t i = 0; i < breps.size(); ++i) {
        CombinedIdentities ids;
        if (auto refusal = gatherCombinedIdentities(*breps[i], bodies, ids)) return {nullptr, std::move(*refusal)};
        appendTakenEntities(*breps[i], ids, pieces[i]);
    }
    topology::BrepStorage combined;
    for (auto piece : pieces) appendStorage(combined, piece);
    if (!storageIdentitiesDistinct(combined) && pieces.size() > 1) {
        // Imports share one namespace, so their bodies clash although they
        // are unrelated: move every later piece above all namespaces in use,
        // keeping values and the order of namespaces within the piece.
        std::uint64_t highest = 0;
        for (const auto& piece : pieces)
            for (const std::uint64_t word : namespacesOf(piece)) highest = std::max(highest, word);
        bool exhausted = false;
        for (std::size_t i = 1; i < pieces.size() && !exhausted; ++i) {
            std::map<std::uint64_t, std::uint64_t> words;
            for (const std::uint64_t word : namespacesOf(pieces[i])) {
                if (highest == UINT64_MAX) exhausted = true;
                words.emplace(word, ++highest);
            }
            if (!exhausted) remapStorage(pieces[i], NamespaceRemap(std::move(words)));
        }
        if (!exhausted) {
            combined = topology::BrepStorage();
            for (auto& piece : pieces) appendStorage(combined, piece);
        }
    }
    if (!storageIdentitiesDistinct(combined))
        return {nullptr, "Bodies whose B-reps share kernel identities cannot be exported together"};
    return {topology::makeBrep(std::move(combined)), {}};
}

}  // namespace morvi::application
