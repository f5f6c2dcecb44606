#include "topology/classification/solid_classification.h"

#include <map>
#include <set>
#include <stdexcept>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/kernel/work_budget.h"
#include "topology/brep/brep.h"
#include "topology/classification/prepared_solid_state.h"
#include "topology/classification/shell_only_body.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

namespace {

constexpr const char* shellInvalidCode = "shell_classification_invalid";

NativeSolidClassification unresolved(std::string code, std::string message) {
    return {SolidPointLocation::unresolved, std::move(code), std::move(message)};
}

// The B-rep is only borrowed for the duration of one call.
std::shared_ptr<const Brep> borrowed(const Brep& brep) {
    return std::shared_ptr<const Brep>(std::shared_ptr<const Brep>(), &brep);
}

[[noreturn]] void stopShellSteps(geometry::WorkStop stop) {
    if (stop == geometry::WorkStop::cancelled)
        throw ClassificationFailure(unionCancelledCode, "Native shell classification cancelled");
    throw ClassificationFailure(unionBudgetCode, "Native shell preparation budget exceeded");
}

// The closed-shell checks count steps against the trim work budget and see a
// cancellation once for the rest of the call.
constexpr geometry::WorkBudgetRules shellStepRules{.latchCancel = true, .onStop = stopShellSteps};

void checkShellEdgeUses(const Brep& brep, const Shell& shell, const SolidClassificationLimits& limits,
                        geometry::WorkBudget& steps) {
    if (shell.faces.empty() || shell.faces.size() > limits.effectiveMaxFaces())
        throw ClassificationFailure(shellInvalidCode, "Missing shell or shell face budget exceeded");
    std::set<FaceId> seen;
    std::map<EdgeId, std::uint64_t> uses;
    for (const FaceId& faceId : shell.faces) {
        steps.charge();
        const Face* face = brep.findFace(faceId);
        if (face == nullptr || !seen.insert(faceId).second)
            throw ClassificationFailure(shellInvalidCode, "Missing or repeated closed-shell face");
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            const Loop* loop = bound == nullptr ? nullptr : brep.findLoop(bound->loop);
            if (loop == nullptr) throw ClassificationFailure(shellInvalidCode, "Missing shell face boundary");
            for (const EdgeUseId& useId : loop->edgeUses) {
                steps.charge();
                const EdgeUse* use = brep.findEdgeUse(useId);
                const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
                if (edge == nullptr) throw ClassificationFailure(shellInvalidCode, "Missing shell edge use");
                ++uses[edge->id];
            }
        }
    }
    for (const auto& [edge, count] : uses) {
        if (count != 2)
            throw ClassificationFailure("shell_classification_open",
                                        "Shell parity requires exactly two uses of every edge");
    }
}

}  // namespace

std::uint64_t SolidClassificationLimits::effectiveMaxFaces() const noexcept {
    if (maxFaces < 2048 && geometry::geometryRevisionAtLeast(geometry::kRevisionLargerClassificationFaceBudget))
        return 2048;
    return maxFaces;
}

PreparedNativeSolid::PreparedNativeSolid(std::shared_ptr<const Brep> brep, const BodyId& body,
                                         const BrepValidationPolicy& policy, const SolidClassificationLimits& limits,
                                         SolidCancel cancel, bool requireSolid, bool skipValidation) {
    auto state = std::make_shared<Prepared>();
    state->brep = std::move(brep);
    state->cancel = std::move(cancel);
    const SolidCancel sticky = [raw = state.get()] { return raw->stickyCancel(); };
    try {
        if (!state->brep)
            throw ClassificationFailure(solidClassificationInvalidCode, "Point classification requires a native solid");
        prepareNativeSolid(*state, body, policy, limits, sticky, requireSolid, skipValidation);
    } catch (const ClassificationFailure& failure) {
        state->failureCode = failure.code;
        state->failureMessage = failure.what();
    } catch (const std::exception& error) {
        state->failureCode = solidClassificationInvalidCode;
        state->failureMessage = error.what();
    }
    if (!state->failureCode.empty()) state->faces.clear();
    state_ = std::move(state);
}

const std::string& PreparedNativeSolid::failureCode() const noexcept { return state_->failureCode; }

const std::string& PreparedNativeSolid::failureMessage() const noexcept { return state_->failureMessage; }

SolidCancel PreparedNativeSolid::stickyCancel() const {
    return [state = state_] { return state->stickyCancel(); };
}

NativeSolidClassification PreparedNativeSolid::classify(const geometry::Point3& point,
                                                        const SolidCancel& cancel) const {
    if (!state_->failureCode.empty()) return unresolved(state_->failureCode, state_->failureMessage);
    static const SolidCancel never = [] { return false; };
    try {
        return castSolidRays(*state_, point, cancel ? cancel : never);
    } catch (const ClassificationFailure& failure) {
        return unresolved(failure.code, failure.what());
    } catch (const std::exception& error) {
        return unresolved(solidClassificationInvalidCode, error.what());
    }
}

std::vector<NativeSolidClassification> classifyNativeBodyPoints(const Brep& brep, const BodyId& body,
                                                                std::span<const geometry::Point3> points,
                                                                const BrepValidationPolicy& policy,
                                                                const SolidClassificationLimits& limits,
                                                                SolidCancel cancel) {
    const PreparedNativeSolid prepared(borrowed(brep), body, policy, limits, std::move(cancel), true, false);
    const SolidCancel sticky = prepared.stickyCancel();
    std::vector<NativeSolidClassification> results;
    results.reserve(points.size());
    for (const geometry::Point3& point : points) results.push_back(prepared.classify(point, sticky));
    return results;
}

NativeSolidClassification classifyNativeBodyPoint(const Brep& brep, const BodyId& body, const geometry::Point3& point,
                                                  const BrepValidationPolicy& policy,
                                                  const SolidClassificationLimits& limits, SolidCancel cancel) {
    return classifyNativeBodyPoints(brep, body, std::span(&point, 1), policy, limits, std::move(cancel)).front();
}

NativeSolidClassification classifyNativeClosedShellPoint(const Brep& brep, const ShellId& shellId,
                                                         const geometry::Point3& point,
                                                         const BrepValidationPolicy& policy,
                                                         const SolidClassificationLimits& limits, SolidCancel cancel) {
    auto steps = std::make_shared<geometry::WorkBudget>(limits.trimWorkBudget, std::move(cancel), shellStepRules);
    try {
        steps->charge();
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr)
            throw ClassificationFailure(shellInvalidCode, "Missing shell or shell face budget exceeded");
        checkShellEdgeUses(brep, *shell, limits, *steps);

        steps->charge();
        // Built directly rather than through an edit builder, which would
        // refuse a B-rep whose identities mix namespaces.
        const ShellOnlyBody shellOnly = buildShellOnlyBody(brep, *shell, policy);
        const BrepBuildResult& built = shellOnly.built;

        steps->charge();
        if (!built.brep) {
            const std::string detail = built.report.diagnostics.empty()
                                           ? std::string("Closed shell failed native geometry/topology validation")
                                           : built.report.diagnostics.front().detail;
            throw ClassificationFailure(shellInvalidCode, detail);
        }
        const PreparedNativeSolid prepared(
            built.brep, shellOnly.body, policy, limits, [steps] { return steps->cancelled(); }, false, true);
        return prepared.classify(point, prepared.stickyCancel());
    } catch (const ClassificationFailure& failure) {
        return unresolved(failure.code, failure.what());
    } catch (const std::exception& error) {
        return unresolved(shellInvalidCode, error.what());
    }
}

}  // namespace morvi::topology
