#include "topology/boolean/prismatic/prismatic_boolean.h"

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/prismatic/boundary_selection.h"
#include "topology/boolean/prismatic/circular_trims.h"
#include "topology/boolean/prismatic/classification_rays.h"
#include "topology/boolean/prismatic/operand_analysis.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/prismatic_result_faces.h"
#include "topology/boolean/prismatic/result_welding.h"
#include "topology/boolean/prismatic/section_curve_view.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology {

namespace {

std::vector<SolidUnionOperand> sortedByIdentity(std::span<const SolidUnionOperand> operands) {
    std::vector<SolidUnionOperand> sorted(operands.begin(), operands.end());
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const SolidUnionOperand& a, const SolidUnionOperand& b) { return a.identity < b.identity; });
    return sorted;
}

// One run of the engine, failures thrown.
class PrismaticRun {
public:
    PrismaticRun(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                 std::uint64_t idNamespace, BrepValidationPolicy policy, SolidUnionLimits limits,
                 std::function<bool()> cancel)
        : operation_(operation),
          callerOperands_(operands),
          idNamespace_(idNamespace),
          engine_(std::move(policy), limits, std::move(cancel)) {}

    SolidUnionResult run() {
        if (callerOperands_.empty() || callerOperands_.size() > engine_.limits.maxOperands)
            throw prismatic::Error("union_operand", "Invalid curved Boolean operand count");
        operands_ = sortedByIdentity(callerOperands_);
        prismatic::chooseAxis(engine_, operands_);
        std::vector<double> levels;
        for (std::size_t i = 0; i < operands_.size(); ++i) {
            if (i > 0 && operands_[i].identity == operands_[i - 1].identity)
                throw prismatic::Error("union_operand", "Duplicate operand identity");
            bodies_.push_back(prismatic::analyseOperand(engine_, operands_[i], i));
            for (const prismatic::PrismaticCap& cap : bodies_.back().caps) levels.push_back(cap.depth);
        }
        std::sort(levels.begin(), levels.end());
        prismatic::mergeLevels(levels, engine_.tolerance);

        std::vector<prismatic::Arc> fragments = computeFragments();
        bool overlap = false;
        prismatic::RegionClassifier classifier(engine_, bodies_, operation_, operands_,
                                               callerOperands_.front().identity, overlap);
        BrepBuilder builder(idNamespace_, engine_.policy, prismatic::prismaticResultLimits());
        prismatic::PrismaticResultFaces faces(engine_, builder, bodies_, operands_);
        for (std::size_t k = 1; k < levels.size(); ++k)
            faces.addSideFaces(fragments, classifier, levels[k - 1], levels[k]);
        for (std::size_t d = 0; d < levels.size(); ++d) {
            const double z = levels[d];
            const double below = d > 0 ? 0.5 * (levels[d - 1] + z) : z - 1.0;
            const double above = d + 1 < levels.size() ? 0.5 * (z + levels[d + 1]) : z + 1.0;
            faces.addCapFaces(fragments, classifier, z, below, above);
        }
        if (faces.empty()) {
            if (operation_ == SolidBooleanOperation::unite)
                throw prismatic::Error("union_empty", "Curved union has no boundary");
            SolidUnionResult empty;
            empty.code = "boolean_empty";
            empty.definitive = true;
            return empty;
        }
        faces.addShellsAndBodies(operation_);
        BrepBuildResult built = builder.build();
        if (built.brep == nullptr) {
            throw prismatic::Error("union_validation", built.report.diagnostics.empty()
                                                           ? std::string("Curved solid validation failed")
                                                           : built.report.diagnostics.front().detail);
        }
        SolidUnionResult result;
        result.brep = std::move(built.brep);
        result.faceSources = faces.provenance();
        result.message = "Validated exact prismatic Boolean";
        result.code = operation_ == SolidBooleanOperation::subtract && !overlap ? "boolean_unchanged" : "boolean_ready";
        return result;
    }

private:
    // The fragments, recomputed with tangents merged when a near-tangent
    // meeting left fragments too short to classify, and with whole circles
    // when some still are; each recomputation is paid for once.
    std::vector<prismatic::Arc> computeFragments() {
        const std::uint64_t before = engine_.work();
        std::vector<prismatic::Arc> fragments = prismatic::fragments(engine_, bodies_);
        if (prismatic::needsTangentRetry(engine_, fragments)) {
            engine_.restoreWork(before);
            engine_.mergeTangents = true;
            fragments = prismatic::fragments(engine_, bodies_);
        }
        if (geometry::geometryRevisionAtLeast(geometry::kRevisionPrismaticWholeCircleRetry) &&
            prismatic::hasShortFragment(engine_, fragments)) {
            engine_.restoreWork(before);
            engine_.wholeCircles = true;
            fragments = prismatic::fragments(engine_, bodies_);
        }
        return fragments;
    }

    SolidBooleanOperation operation_;
    std::span<const SolidUnionOperand> callerOperands_;
    std::uint64_t idNamespace_;
    prismatic::Engine engine_;
    std::vector<SolidUnionOperand> operands_;
    std::vector<prismatic::PrismaticBody> bodies_;
};

}  // namespace

SolidUnionResult prismaticBoolean(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                                  std::uint64_t idNamespace, BrepValidationPolicy policy, SolidUnionLimits limits,
                                  std::function<bool()> cancel) {
    try {
        policy.tolerance.validate();
        PrismaticRun run(operation, operands, idNamespace, std::move(policy), limits, std::move(cancel));
        return run.run();
    } catch (const prismatic::Error& error) {
        return failedSolidUnion(error.code, error.what());
    } catch (const std::exception& error) {
        return failedSolidUnion("union_invalid", error.what());
    }
}

bool admitsPrismaticBoolean(std::span<const SolidUnionOperand> operands) {
    prismatic::Engine engine({}, {}, {});
    const std::vector<SolidUnionOperand> sorted = sortedByIdentity(operands);
    try {
        prismatic::chooseAxis(engine, sorted);
        for (const SolidUnionOperand& operand : sorted) {
            if (operand.brep == nullptr) return false;
            const Brep& brep = *operand.brep;
            const Body* body = brep.findBody(operand.body);
            if (body == nullptr) return false;
            std::size_t caps = 0;
            for (const ShellId& shellId : body->shells) {
                const Shell* shell = brep.findShell(shellId);
                if (shell == nullptr) continue;
                for (const FaceId& faceId : shell->faces) {
                    const Face* face = brep.findFace(faceId);
                    if (face == nullptr || !prismatic::capDepth(engine, operand, *face).cap) continue;
                    ++caps;
                    for (const FaceBoundId& boundId : face->bounds) {
                        const FaceBound* bound = brep.findFaceBound(boundId);
                        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
                        if (loop == nullptr) continue;
                        for (const EdgeUseId& useId : loop->edgeUses) {
                            const EdgeUse* use = brep.findEdgeUse(useId);
                            const Edge* edge = use != nullptr ? brep.findEdge(use->edge) : nullptr;
                            (void)prismatic::sectionCurveView(edge != nullptr ? brep.findCurve(edge->curve) : nullptr);
                        }
                    }
                }
            }
            if (caps < 2) return false;
        }
    } catch (const prismatic::Error&) {
        return false;
    }
    return true;
}

}  // namespace morvi::topology
