#include "topology/validation/skeleton_checks.h"

#include <algorithm>
#include <deque>
#include <map>
#include <set>
#include <string>

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/kernel_stages.h"
#include "topology/validation/validation_support.h"

namespace morvi::topology {

namespace {

using Kind = BrepEntityKind;

BrepEntityRef refOf(Kind kind, std::uint64_t ns, std::uint64_t value) { return BrepEntityRef{kind, {ns, value}}; }

void checkEntityIdentity(std::map<IdentityWords, BrepEntityRef>& seen, BrepValidationReport& report,
                         const BrepEntityRef& entity) {
    if (entity.id.first == 0 || entity.id.second == 0) {
        report.addDiagnostic(1, codeNumber(BrepDiagnosticCode::invalidIdentity), entity, {},
                             "B-rep entity identity is invalid");
        return;
    }
    const auto [place, inserted] = seen.emplace(IdentityWords{entity.id.first, entity.id.second}, entity);
    if (!inserted)
        report.addDiagnostic(1, codeNumber(BrepDiagnosticCode::duplicateIdentity), entity, place->second,
                             "B-rep entity identity is duplicated");
}

template <class Tag, class Lookup>
void checkEntityReference(const Brep& brep, BrepValidationReport& report, const BrepEntityRef& holder, Kind expected,
                          const geometry::StableId<Tag>& id, const char* label, Lookup lookup) {
    if (id.namespaceWord() == 0 || id.value() == 0) {
        report.addDiagnostic(1, codeNumber(BrepDiagnosticCode::missingReference), holder, makeEntityRef(expected, id),
                             std::string(label) + " reference is invalid");
        return;
    }
    if (lookup(id) != nullptr) return;
    const BrepEntityRef found = locateEntity(brep, id.namespaceWord(), id.value());
    if (found.kind != Kind::none) {
        report.addDiagnostic(1, codeNumber(BrepDiagnosticCode::wrongEntityType), holder, found,
                             std::string(label) + " reference has the wrong entity type");
        return;
    }
    report.addDiagnostic(1, codeNumber(BrepDiagnosticCode::missingReference), holder, makeEntityRef(expected, id),
                         std::string(label) + " reference is missing or stale");
}

}  // namespace

BrepEntityRef locateEntity(const Brep& brep, std::uint64_t ns, std::uint64_t value) {
    const BrepStorage& s = brep.storage;
    auto matches = [&](const auto& id) { return id.namespaceWord() == ns && id.value() == value; };
    for (const auto& c : s.curves)
        if (matches(c.id())) return refOf(Kind::curve, ns, value);
    for (const auto& c : s.surfaces)
        if (matches(c.id())) return refOf(Kind::surface, ns, value);
    // Stop at the first table that holds the id rather than scanning them all.
    auto holds = [&](const auto& table) {
        return std::any_of(table.begin(), table.end(), [&](const auto& record) { return matches(record.id); });
    };
    if (holds(s.vertices)) return refOf(Kind::vertex, ns, value);
    if (holds(s.edges)) return refOf(Kind::edge, ns, value);
    if (holds(s.edgeUses)) return refOf(Kind::edgeUse, ns, value);
    if (holds(s.pCurves)) return refOf(Kind::pCurve, ns, value);
    if (holds(s.loops)) return refOf(Kind::loop, ns, value);
    if (holds(s.faceBounds)) return refOf(Kind::faceBound, ns, value);
    if (holds(s.faces)) return refOf(Kind::face, ns, value);
    if (holds(s.shells)) return refOf(Kind::shell, ns, value);
    if (holds(s.bodies)) return refOf(Kind::body, ns, value);
    return {};
}

bool checkEntities(const Brep& brep, BrepValidationReport& report) {
    const BrepStorage& s = brep.storage;
    if (s.bodies.empty())
        report.addDiagnostic(1, codeNumber(BrepDiagnosticCode::missingReference), {}, {},
                             "B-rep candidate contains no body");

    std::map<IdentityWords, BrepEntityRef> seen;
    for (const auto& c : s.curves) checkEntityIdentity(seen, report, makeEntityRef(Kind::curve, c.id()));
    for (const auto& c : s.surfaces) checkEntityIdentity(seen, report, makeEntityRef(Kind::surface, c.id()));
    auto identities = [&](const auto& table, Kind kind) {
        for (const auto& record : table) checkEntityIdentity(seen, report, makeEntityRef(kind, record.id));
    };
    identities(s.vertices, Kind::vertex);
    identities(s.edges, Kind::edge);
    identities(s.edgeUses, Kind::edgeUse);
    identities(s.pCurves, Kind::pCurve);
    identities(s.loops, Kind::loop);
    identities(s.faceBounds, Kind::faceBound);
    identities(s.faces, Kind::face);
    identities(s.shells, Kind::shell);
    identities(s.bodies, Kind::body);

    auto curve = [&](const CurveId& id) { return brep.findCurve(id); };
    auto surface = [&](const SurfaceId& id) { return brep.findSurface(id); };
    auto vertex = [&](const VertexId& id) { return brep.findVertex(id); };
    auto edge = [&](const EdgeId& id) { return brep.findEdge(id); };
    auto edgeUse = [&](const EdgeUseId& id) { return brep.findEdgeUse(id); };
    auto loop = [&](const LoopId& id) { return brep.findLoop(id); };
    auto faceBound = [&](const FaceBoundId& id) { return brep.findFaceBound(id); };
    auto face = [&](const FaceId& id) { return brep.findFace(id); };
    auto shell = [&](const ShellId& id) { return brep.findShell(id); };

    for (const Edge& e : s.edges) {
        const BrepEntityRef holder = makeEntityRef(Kind::edge, e.id);
        checkEntityReference(brep, report, holder, Kind::curve, e.curve, "Curve", curve);
        checkEntityReference(brep, report, holder, Kind::vertex, e.start, "Start vertex", vertex);
        checkEntityReference(brep, report, holder, Kind::vertex, e.end, "End vertex", vertex);
    }
    for (const EdgeUse& u : s.edgeUses)
        checkEntityReference(brep, report, makeEntityRef(Kind::edgeUse, u.id), Kind::edge, u.edge, "Edge", edge);
    for (const PCurve& p : s.pCurves) {
        const BrepEntityRef holder = makeEntityRef(Kind::pCurve, p.id);
        checkEntityReference(brep, report, holder, Kind::edge, p.edge, "Edge", edge);
        checkEntityReference(brep, report, holder, Kind::surface, p.surface, "Surface", surface);
    }
    for (const Loop& l : s.loops)
        for (const EdgeUseId& id : l.edgeUses)
            checkEntityReference(brep, report, makeEntityRef(Kind::loop, l.id), Kind::edgeUse, id, "Edge use", edgeUse);
    for (const FaceBound& b : s.faceBounds)
        checkEntityReference(brep, report, makeEntityRef(Kind::faceBound, b.id), Kind::loop, b.loop, "Loop", loop);
    for (const Face& f : s.faces) {
        const BrepEntityRef holder = makeEntityRef(Kind::face, f.id);
        checkEntityReference(brep, report, holder, Kind::surface, f.surface, "Surface", surface);
        for (const FaceBoundId& id : f.bounds)
            checkEntityReference(brep, report, holder, Kind::faceBound, id, "Face bound", faceBound);
    }
    for (const Shell& sh : s.shells)
        for (const FaceId& id : sh.faces)
            checkEntityReference(brep, report, makeEntityRef(Kind::shell, sh.id), Kind::face, id, "Face", face);
    for (const Body& b : s.bodies)
        for (const ShellId& id : b.shells)
            checkEntityReference(brep, report, makeEntityRef(Kind::body, b.id), Kind::shell, id, "Shell", shell);
    return report.diagnostics.empty();
}

bool checkCurveVertexAgreement(const Brep& brep, BrepValidationReport& report) {
    for (const Edge& edge : brep.storage.edges) {
        const geometry::AnalyticCurve* curve = brep.findCurve(edge.curve);
        const Vertex* start = brep.findVertex(edge.start);
        const Vertex* end = brep.findVertex(edge.end);
        if (curve == nullptr || start == nullptr || end == nullptr) continue;
        const geometry::ParameterDomain domain = curve->domain();
        const double t0 = edge.sameSense ? domain.lower : domain.upper;
        const double t1 = edge.sameSense ? domain.upper : domain.lower;
        if ((curve->evaluate(t0).point - start->position).length() > report.tolerance)
            report.addDiagnostic(2, codeNumber(BrepDiagnosticCode::curveEndpointMismatch),
                                 makeEntityRef(Kind::edge, edge.id), makeEntityRef(Kind::vertex, edge.start),
                                 "Curve minimum endpoint does not agree with edge start vertex");
        if ((curve->evaluate(t1).point - end->position).length() > report.tolerance)
            report.addDiagnostic(2, codeNumber(BrepDiagnosticCode::curveEndpointMismatch),
                                 makeEntityRef(Kind::edge, edge.id), makeEntityRef(Kind::vertex, edge.end),
                                 "Curve maximum endpoint does not agree with edge end vertex");
    }
    return report.diagnostics.empty();
}

bool checkLoops(const Brep& brep, BrepValidationReport& report) {
    for (const Loop& loop : brep.storage.loops) {
        const BrepEntityRef loopRef = makeEntityRef(Kind::loop, loop.id);
        if (loop.edgeUses.empty()) {
            report.addDiagnostic(3, codeNumber(BrepDiagnosticCode::loopNotClosed), loopRef, {},
                                 "A loop requires at least one edge use");
            continue;
        }
        std::set<EdgeUseId> seen;
        for (const EdgeUseId& id : loop.edgeUses)
            if (!seen.insert(id).second)
                report.addDiagnostic(3, codeNumber(BrepDiagnosticCode::duplicateEdgeUse), loopRef,
                                     makeEntityRef(Kind::edgeUse, id), "Loop contains a duplicate edge use");
        auto pairOf = [&](const EdgeUseId& id) -> std::pair<VertexId, VertexId> {
            const EdgeUse* use = brep.findEdgeUse(id);
            return use == nullptr ? std::pair<VertexId, VertexId>{} : edgeUseVertexPair(brep, *use, false);
        };
        const std::size_t n = loop.edgeUses.size();
        for (std::size_t i = 0; i < n; ++i) {
            const EdgeUseId& next = loop.edgeUses[(i + 1) % n];
            if (pairOf(loop.edgeUses[i]).second == pairOf(next).first) continue;
            if (i + 1 == n)
                report.addDiagnostic(3, codeNumber(BrepDiagnosticCode::loopNotClosed), loopRef,
                                     makeEntityRef(Kind::edgeUse, next),
                                     "Loop final edge use does not close to its first");
            else
                report.addDiagnostic(3, codeNumber(BrepDiagnosticCode::loopDiscontinuity), loopRef,
                                     makeEntityRef(Kind::edgeUse, next), "Adjacent edge uses are discontinuous");
        }
    }
    return report.diagnostics.empty();
}

namespace {

// Calls visit(face, bound, use) for every edge use of every bound of every
// face the shell lists.
template <class Visit>
void forEachShellEdgeUse(const Brep& brep, const Shell& shell, Visit visit) {
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr) continue;
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            if (bound == nullptr) continue;
            const Loop* loop = brep.findLoop(bound->loop);
            if (loop == nullptr) continue;
            for (const EdgeUseId& useId : loop->edgeUses) {
                const EdgeUse* use = brep.findEdgeUse(useId);
                if (use != nullptr) visit(*face, *bound, *use);
            }
        }
    }
}

// Two uses run their edge the same way when their traversed vertex pairs
// agree; a closed edge starts and ends at one vertex, so there the pairs
// always agree and only the directions themselves can tell.
bool traverseAlike(const Brep& brep, const std::pair<const EdgeUse*, bool>& a,
                   const std::pair<const EdgeUse*, bool>& b) {
    const auto pairA = edgeUseVertexPair(brep, *a.first, a.second);
    const auto pairB = edgeUseVertexPair(brep, *b.first, b.second);
    if (pairA.first != pairA.second) return pairA == pairB;
    return (a.first->orientation != a.second) == (b.first->orientation != b.second);
}

}  // namespace

bool checkEdgeUses(const Brep& brep, BrepValidationReport& report) {
    for (const Shell& shell : brep.storage.shells) {
        std::map<EdgeId, std::uint64_t> counts;
        forEachShellEdgeUse(brep, shell,
                            [&](const Face&, const FaceBound&, const EdgeUse& use) { ++counts[use.edge]; });
        for (const auto& [edge, uses] : counts) {
            const std::uint32_t usage = uses == 1 ? 0 : uses == 2 ? 1 : 2;
            report.edgeUses.push_back(BrepEdgeUseCount{shell.id, edge, uses, usage});
            if (usage == 2)
                report.addDiagnostic(5, codeNumber(BrepDiagnosticCode::nonManifoldEdge),
                                     makeEntityRef(Kind::shell, shell.id), makeEntityRef(Kind::edge, edge),
                                     "Edge has more than two uses in a shell");
        }
    }
    return report.diagnostics.empty();
}

bool checkShells(const Brep& brep, BrepValidationReport& report) {
    std::set<ShellId> solidShells;
    for (const Body& body : brep.storage.bodies)
        if (body.solid) solidShells.insert(body.shells.begin(), body.shells.end());

    for (const Shell& shell : brep.storage.shells) {
        const BrepEntityRef shellRef = makeEntityRef(Kind::shell, shell.id);
        if (shell.faces.empty()) {
            report.addDiagnostic(6, codeNumber(BrepDiagnosticCode::disconnectedShell), shellRef, {},
                                 "Shell contains no faces");
            continue;
        }
        std::map<EdgeId, std::vector<FaceId>> edgeFaces;
        std::map<EdgeId, std::vector<std::pair<const EdgeUse*, bool>>> edgeUses;
        std::map<FaceId, std::set<FaceId>> neighbours;
        for (const FaceId& faceId : shell.faces) neighbours.try_emplace(faceId);
        forEachShellEdgeUse(brep, shell, [&](const Face& face, const FaceBound& bound, const EdgeUse& use) {
            edgeFaces[use.edge].push_back(face.id);
            edgeUses[use.edge].emplace_back(&use, !bound.orientation);
        });
        for (const auto& [edge, faces] : edgeFaces) {
            if (faces.size() == 2) {
                neighbours[faces[0]].insert(faces[1]);
                neighbours[faces[1]].insert(faces[0]);
                const auto& uses = edgeUses[edge];
                if (uses.size() == 2 && traverseAlike(brep, uses[0], uses[1]))
                    report.addDiagnostic(6, codeNumber(BrepDiagnosticCode::inconsistentShellOrientation), shellRef,
                                         makeEntityRef(Kind::edge, edge),
                                         "Adjacent shell faces traverse their shared edge in the same direction");
            } else if (faces.size() == 1 && solidShells.contains(shell.id)) {
                report.addDiagnostic(6, codeNumber(BrepDiagnosticCode::openShell), shellRef,
                                     makeEntityRef(Kind::edge, edge), "Shell has a boundary edge");
            }
        }
        std::set<FaceId> visited;
        std::deque<FaceId> queue{shell.faces.front()};
        while (!queue.empty()) {
            const FaceId face = queue.front();
            queue.pop_front();
            if (!visited.insert(face).second) continue;
            for (const FaceId& next : neighbours[face]) queue.push_back(next);
        }
        const std::set<FaceId> listed(shell.faces.begin(), shell.faces.end());
        if (visited.size() != listed.size())
            report.addDiagnostic(6, codeNumber(BrepDiagnosticCode::disconnectedShell), shellRef, {},
                                 "Shell face graph is disconnected");
    }
    return report.diagnostics.empty();
}

bool checkEntitiesStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy&,
                        BrepValidationCacheState*) {
    return checkEntities(brep, report);
}
bool checkCurveVertexAgreementStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy&,
                                    BrepValidationCacheState*) {
    return checkCurveVertexAgreement(brep, report);
}
bool checkLoopsStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy&,
                     BrepValidationCacheState*) {
    return checkLoops(brep, report);
}
bool checkEdgeUsesStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy&,
                        BrepValidationCacheState*) {
    return checkEdgeUses(brep, report);
}
bool checkShellsStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy&,
                      BrepValidationCacheState*) {
    return checkShells(brep, report);
}

}  // namespace morvi::topology
