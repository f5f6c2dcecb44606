// Which retained shells bound a body and which bound a void inside another:
// every component becomes a shell of a throw-away B-rep, a point on each is
// classified against every other shell, and the containment depths decide.
// A shell at odd depth is a void of the shell that directly contains it.

#include <map>
#include <optional>
#include <stdexcept>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "topology/arrangement/arranged_loops.h"
#include "topology/boolean/freeform/assembly/assembly_steps.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/classification/solid_classification.h"

namespace morvi::topology::freeform_detail {

namespace {

[[noreturn]] void failShellNesting(const char* message) { throw Failure("union_shell_nesting", message); }

}  // namespace

void nestRetainedShells(Engine& engine, const Engine::Arrangement& arrangement,
                        std::vector<RetainedFaceRegion>& retained, const std::vector<RetainedComponent>& components,
                        const SolidClassificationLimits& limits) {
    BrepStorage probe = engine.storage;
    std::vector<ShellId> shells;
    std::vector<geometry::Point3> samples;
    std::map<EdgeId, std::uint64_t> edgeOrdinals;
    std::map<PCurveId, std::uint64_t> pcurveOrdinals;
    for (const RetainedComponent& component : components) {
        engine.throwIfStopped();
        std::vector<FaceId> shellFaces;
        for (std::size_t i : component.regions) {
            const RetainedFaceRegion& region = retained[i];
            std::vector<FaceBoundId> bounds;
            for (const FaceArrangementLoop& boundary : region.bounds) {
                std::vector<EdgeUseId> uses;
                for (const FaceArrangementLoopEdge& trim : boundary.edges) {
                    const EdgeUseId use = engine.identities.next<geometry::EdgeUseIdTag>();
                    const EdgeId edge = arrangedEdge(trim);
                    probe.edgeUses.push_back(EdgeUse{use, edge, trim.direction, std::nullopt});
                    uses.push_back(use);
                    pcurveOrdinals[arrangedPCurve(trim)] = edgeOrdinals[edge]++;
                }
                const LoopId loop = engine.identities.next<geometry::LoopIdTag>();
                probe.loops.push_back(Loop{loop, std::move(uses), std::nullopt});
                const FaceBoundId bound = engine.identities.next<geometry::FaceBoundIdTag>();
                probe.faceBounds.push_back(FaceBound{bound, loop, static_cast<FaceBoundRole>(boundary.role),
                                                     boundary.orientation, std::nullopt});
                bounds.push_back(bound);
            }
            const FaceId face = engine.identities.next<geometry::FaceIdTag>();
            probe.faces.push_back(Face{face, region.surface, std::move(bounds), region.sense, std::nullopt});
            shellFaces.push_back(face);
        }
        const ShellId shell = engine.identities.next<geometry::ShellIdTag>();
        probe.shells.push_back(Shell{shell, std::move(shellFaces), ShellRole::outer, true, std::nullopt});
        shells.push_back(shell);

        const RetainedFaceRegion& first = retained[component.regions.front()];
        const geometry::AnalyticSurface* surface = arrangement.brep->findSurface(first.surface);
        if (surface == nullptr) throw std::out_of_range("Missing retained region surface");
        const geometry::ParameterPoint2 witness = arrangement.regions.at(first.key - 1).witness;
        samples.push_back(geometry::surfacePointAt(*surface, witness.u, witness.v));
    }
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionProbePCurveOrders)) {
        for (PCurve& pcurve : probe.pCurves) {
            const auto found = pcurveOrdinals.find(pcurve.id);
            if (found != pcurveOrdinals.end()) pcurve.occurrence = found->second;
        }
    }
    const std::shared_ptr<const Brep> probeBrep = makeBrep(std::move(probe));

    const std::size_t n = components.size();
    std::vector<std::vector<bool>> inside(n, std::vector<bool>(n, false));
    std::vector<std::uint64_t> depth(n, 0);
    for (std::size_t j = 0; j < n; ++j) {
        for (std::size_t k = 0; k < n; ++k) {
            if (j == k) continue;
            engine.throwIfStopped();
            const NativeSolidClassification c = classifyNativeClosedShellPoint(
                *probeBrep, shells[k], samples[j], engine.policy, limits, engine.stopCallback());
            if (!c.isResolved()) throw Failure(c.code, c.message);
            inside[j][k] = c.location == SolidPointLocation::inside;
            depth[j] += inside[j][k] ? 1 : 0;
        }
    }

    for (std::size_t j = 0; j < n; ++j) {
        std::optional<std::size_t> container;
        for (std::size_t k = 0; k < n; ++k) {
            if (!inside[j][k]) continue;
            if (inside[k][j]) failShellNesting("Retained shells have contradictory containment");
            for (std::size_t l = 0; l < n; ++l)
                if (l != k && inside[j][l] && !inside[k][l] && !inside[l][k])
                    failShellNesting("Retained shell containers are not nested");
            if (!container || depth[*container] < depth[k]) container = k;
        }
        if (container && depth[*container] + 1 != depth[j])
            failShellNesting("Retained shell containment is not transitive");
        const bool isVoid = depth[j] % 2 == 1;
        if (isVoid && !container) failShellNesting("Void boundary has no enclosing shell");
        const std::size_t owner = isVoid ? *container : j;
        for (std::size_t i : components[j].regions) {
            retained[i].owner = components[owner].root + 1;
            retained[i].shellRole = isVoid ? 1 : 0;
        }
    }
}

}  // namespace morvi::topology::freeform_detail
