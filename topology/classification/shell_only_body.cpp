#include "topology/classification/shell_only_body.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace {

BrepLimits shellBodyLimits() {
    return BrepLimits{1000000, 1000000, 1000000, 2000000,  4000000, 4000000, 1000000, 1000000,
                      1000000, 100000,  100000,  16000000, 4000000, 8000000, 4000000};
}

template <class Table, class Visit>
void visitIdentities(const Table& table, Visit& visit) {
    for (const auto& record : table) {
        if constexpr (requires { record.id(); }) {
            visit(record.id());
        } else {
            visit(record.id);
        }
    }
}

template <class Visit>
void visitAllIdentities(const BrepStorage& s, Visit&& visit) {
    visitIdentities(s.curves, visit);
    visitIdentities(s.surfaces, visit);
    visitIdentities(s.vertices, visit);
    visitIdentities(s.edges, visit);
    visitIdentities(s.edgeUses, visit);
    visitIdentities(s.pCurves, visit);
    visitIdentities(s.loops, visit);
    visitIdentities(s.faceBounds, visit);
    visitIdentities(s.faces, visit);
    visitIdentities(s.shells, visit);
    visitIdentities(s.bodies, visit);
}

// The shell's namespace (or, for a shell without one, the first namespace of
// the tables, as an edit would continue) and one past the largest value used
// in it, so the body collides with no record whichever namespaces they mix.
// A single-namespace B-rep gets exactly the identity an edit would give.
BodyId newBodyIdentity(const BrepStorage& tables, const ShellId& shell) {
    std::uint64_t idNamespace = shell.namespaceWord();
    if (idNamespace == 0) {
        visitAllIdentities(tables, [&](const auto& id) {
            if (idNamespace == 0) idNamespace = id.namespaceWord();
        });
    }
    if (idNamespace == 0) throw std::invalid_argument("Cannot edit an empty B-rep");
    std::uint64_t largest = 0;
    visitAllIdentities(tables, [&](const auto& id) {
        const bool sameSequence = id.namespaceWord() == idNamespace || id.namespaceWord() == 0;
        if (sameSequence && id.value() > largest) largest = id.value();
    });
    if (largest == std::numeric_limits<std::uint64_t>::max()) throw std::overflow_error("B-rep ID sequence exhausted");
    return BodyId(idNamespace, largest + 1);
}

bool exceedsLimits(const BrepStorage& s, const BrepLimits& l) {
    return s.curves.size() > l.maxCurves || s.surfaces.size() > l.maxSurfaces || s.vertices.size() > l.maxVertices ||
           s.edges.size() > l.maxEdges || s.edgeUses.size() > l.maxEdgeUses || s.pCurves.size() > l.maxPCurves ||
           s.loops.size() > l.maxLoops || s.faceBounds.size() > l.maxFaceBounds || s.faces.size() > l.maxFaces ||
           s.shells.size() > l.maxShells || s.bodies.size() > l.maxBodies || referenceCount(s) > l.maxReferences;
}

ShellOnlyBody refused(const BodyId& body, std::string reason) {
    ShellOnlyBody result;
    result.body = body;
    result.built.report.diagnostics.push_back(
        BrepDiagnostic{1, static_cast<std::uint16_t>(BrepDiagnosticCode::limitExceeded), {}, {}, std::move(reason)});
    return result;
}

}  // namespace

ShellOnlyBody buildShellOnlyBody(const Brep& brep, const Shell& shell, const BrepValidationPolicy& policy) {
    BrepStorage tables = brep.storage;
    tables.shells = {shell};
    tables.bodies.clear();
    const BodyId body = newBodyIdentity(tables, shell.id);

    const BrepLimits limits = shellBodyLimits();
    // The body's one shell reference must fit beside what the copy holds.
    if (referenceCount(tables) >= limits.maxReferences) return refused({}, "B-rep reference limit exceeded");
    tables.bodies.push_back(Body{body, {shell.id}, false, std::nullopt});
    if (exceedsLimits(tables, limits)) return refused(body, "B-rep candidate exceeds its configured limits");

    ShellOnlyBody result;
    result.body = body;
    std::shared_ptr<const Brep> candidate = makeBrep(std::move(tables));
    result.built.report = validateBrep(*candidate, policy);
    if (result.built.report.valid) result.built.brep = std::move(candidate);
    return result;
}

}  // namespace morvi::topology
