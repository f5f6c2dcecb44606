#include <exception>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/kernel/cancel_latch.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/boolean_drivers.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/boolean_provenance.h"
#include "topology/boolean/polyhedral/planar_polyhedral_boolean.h"
#include "topology/boolean/polyhedral/planar_union_context.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::boolean_detail {

namespace {

using geometry::CancelLatch;

constexpr const char* curvedSurfaceMessage =
    "Common union currently supports planar surfaces; this operand has a curved surface";

SolidUnionResult noPlanarContact() { return failedSolidUnion("union_contact_unresolved", "No curved planar contact"); }

// Everything the finishing passes see.
struct Finishing {
    SolidBooleanOperation operation;
    std::span<const SolidUnionOperand> operands;
    const SolidUnionCanonicalization& canonicalization;
    const BrepValidationPolicy& policy;
    const SolidUnionLimits& limits;
    CancelLatch& cancel;
};

SolidUnionResult finishResult(const Finishing& context, SolidUnionResult result) {
    if (!result.settled()) return result;
    try {
        resolveResultProvenance(result);
        result.operandSources = collectOperandSources(context.operands);
    } catch (const std::exception& error) {
        return failedSolidUnion("union_topology_evidence", error.what());
    }
    const BooleanEngines& engines = booleanEngines();
    const SolidUnionCanonicalization& c = context.canonicalization;
    const bool subtract = context.operation == SolidBooleanOperation::subtract;
    // A cosmetic pass that fails for any reason but cancellation or the budget
    // leaves the correct result it was given, with a note of the failure.
    auto keepOrReplace = [&](const char* name, SolidUnionResult before, SolidUnionResult after) {
        const bool stopped = after.code == unionCancelledCode || after.code == unionBudgetCode;
        if (after.settled() || stopped) return after;
        if (context.cancel.isSet()) return cancelledSolidUnion();
        before.skippedFinishing.push_back({name, after.code, after.message});
        return before;
    };
    // A pass that throws has failed like one that reports its failure.
    auto attempt = [](auto&& call) {
        try {
            return call();
        } catch (const std::exception& error) {
            return failedSolidUnion("union_invalid", error.what());
        }
    };
    auto run = [&](const char* name, bool wanted, const auto& pass, auto&&... options) {
        if (!wanted || !pass || !result.settled()) return;
        SolidUnionResult before = result;
        result = keepOrReplace(name, std::move(before), attempt([&] {
                                   return pass(std::move(result), context.policy, context.limits,
                                               context.cancel.callback(), options...);
                               }));
    };
    run("coplanar faces", c.mergeCoplanarFaces, engines.consolidateCoplanarFaces, subtract,
        geometry::geometryRevisionAtLeast(geometry::kRevisionCoplanarMergePastFirst));
    run("cylindrical faces", c.mergeCylindricalFaces, engines.consolidateCylindricalFaces, c.cylindricalOptions,
        subtract);
    run("spline band faces", geometry::geometryRevisionAtLeast(geometry::kRevisionSplineBandMerge),
        engines.consolidateSplineBandFaces);
    run("collinear edges", c.mergeCollinearEdges, engines.consolidateCollinearEdgesBasic);
    run("collinear edges, second mode", geometry::geometryRevisionAtLeast(geometry::kRevisionSecondCollinearMerge),
        engines.consolidateCollinearEdgesSecondMode);
    if (geometry::geometryRevisionAtLeast(geometry::kRevisionEdgePostPass) && engines.postProcessResultEdges &&
        result.settled()) {
        BrepValidationPolicy policy = context.policy;
        SolidUnionResult before = result;
        result = keepOrReplace("result edges", std::move(before), attempt([&] {
                                   return engines.postProcessResultEdges(std::move(result), policy,
                                                                         context.cancel.callback(), false);
                               }));
    }
    run("result faces", geometry::geometryRevisionAtLeast(geometry::kRevisionFacePostPass),
        engines.postProcessResultFaces);
    return result;
}

// Runs a slot's engine, or answers as an absent engine does.
template <class Slot, class... Args>
SolidUnionResult runEngine(const Slot& slot, SolidUnionResult (*absent)(), Args&&... args) {
    if (!slot) return absent();
    return slot(std::forward<Args>(args)...);
}

SolidUnionResult freeformOrAbsent(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                                  std::uint64_t idNamespace, const BrepValidationPolicy& policy,
                                  const SolidUnionLimits& limits, CancelLatch& cancel) {
    return runEngine(booleanEngines().freeform, &curvedOperandsUnsupported, operation, operands, idNamespace, policy,
                     limits, cancel.callback());
}

// Every face of every operand on a plane.
bool allPlanar(std::span<const SolidUnionOperand> operands) {
    for (const SolidUnionOperand& operand : operands) {
        const Brep& brep = *operand.brep;
        for (const ShellId& shellId : brep.findBody(operand.body)->shells) {
            const Shell* shell = brep.findShell(shellId);
            if (shell == nullptr) continue;
            for (const FaceId& faceId : shell->faces) {
                const Face* face = brep.findFace(faceId);
                const geometry::AnalyticSurface* surface = face != nullptr ? brep.findSurface(face->surface) : nullptr;
                if (surface == nullptr || surface->kind() != geometry::SurfaceKind::planar) return false;
            }
        }
    }
    return true;
}

class SingleEvaluation {
public:
    SingleEvaluation(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                     std::uint64_t idNamespace, BrepValidationPolicy policy, SolidUnionLimits limits,
                     std::function<bool()> cancel, SolidUnionCanonicalization canonicalization)
        : operation_(operation),
          operands_(operands),
          idNamespace_(idNamespace),
          policyCancel_(policy.cancel),
          policy_(std::move(policy)),
          limits_(limits),
          cancel_(std::move(cancel)),
          canonicalization_(canonicalization) {
        // Validation throws when the policy's own callback cancels; the latch
        // tells that apart from a failure.
        if (policy_.cancel) policy_.cancel = policyCancel_.callback();
    }

    SolidUnionResult run(bool planarContactFirst) {
        try {
            SolidUnionResult result = choose(planarContactFirst);
            if (!result.settled() && cancelled()) return cancelledSolidUnion();
            return result;
        } catch (const std::exception&) {
            if (cancelled()) return cancelledSolidUnion();
            throw;
        }
    }

private:
    [[nodiscard]] bool cancelled() const noexcept { return cancel_.isSet() || policyCancel_.isSet(); }
    [[nodiscard]] Finishing finishing() {
        return {operation_, operands_, canonicalization_, policy_, limits_, cancel_};
    }

    SolidUnionResult choose(bool planarContactFirst) {
        bool nonPlanar = false;
        for (const SolidUnionOperand& operand : operands_) {
            if (cancel_()) return cancelledSolidUnion();
            const Body* body = operand.brep != nullptr ? operand.brep->findBody(operand.body) : nullptr;
            if (body == nullptr || !validateBrep(*operand.brep, policy_).valid)
                return failedSolidUnion("union_operand", "Solid Boolean requires validated operands");
        }
        nonPlanar = !allPlanar(operands_);
        snapNearContacts();
        if (planarContactFirst) return planarContactPath(nonPlanar);
        return nonPlanar ? curvedPath() : planarPath();
    }

    void snapNearContacts() {
        const auto& snap = booleanEngines().snapNearPlanarContacts;
        if (!snap || operands_.size() < 2 || !geometry::geometryRevisionAtLeast(geometry::kRevisionNearContactSnapping))
            return;
        const std::vector<OperandTranslation> moves = snap(operands_, policy_);
        if (moves.empty()) return;
        snapped_.assign(operands_.begin(), operands_.end());
        for (const OperandTranslation& move : moves) {
            const geometry::Vector3& t = move.translation;
            const geometry::Transform3 shift =
                geometry::Transform3::fromMatrix({1, 0, 0, t.x(), 0, 1, 0, t.y(), 0, 0, 1, t.z(), 0, 0, 0, 1});
            snapped_.at(move.operand).placement = shift * snapped_.at(move.operand).placement;
        }
        operands_ = snapped_;
    }

    SolidUnionResult planarContactPath(bool nonPlanar) {
        const BooleanEngines& engines = booleanEngines();
        if (!nonPlanar || operation_ == SolidBooleanOperation::intersect) return noPlanarContact();
        if (operation_ == SolidBooleanOperation::subtract) {
            SolidUnionResult pocket = runEngine(engines.planarContactPocket, &noPlanarContact, operands_, idNamespace_,
                                                policy_, limits_, cancel_.callback());
            if (pocket.settled()) return finishResult(finishing(), std::move(pocket));
            if (pocket.code != "union_contact_unresolved") return pocket;
            const SolidUnionResult touching = runEngine(engines.planarContactUnion, &noPlanarContact, operands_,
                                                        idNamespace_, policy_, limits_, cancel_.callback(), true);
            if (!touching.settled()) return pocket;
            return failedSolidUnion("boolean_no_material_removed",
                                    "The tool only touches a face of the base and removes no material; reverse it "
                                    "to cut into the body");
        }
        return finishResult(finishing(), runEngine(engines.planarContactUnion, &noPlanarContact, operands_,
                                                   idNamespace_, policy_, limits_, cancel_.callback(), true));
    }

    SolidUnionResult planarPath() {
        try {
            SolidUnionResult result = evaluatePlanarPolyhedralBoolean(operation_, operands_, idNamespace_, policy_,
                                                                      limits_, cancel_.callback());
            if (result.definitive) return result;
            return finishResult(finishing(), std::move(result));
        } catch (const polyhedral::Failure& failure) {
            const bool handOver = failure.code == "union_ambiguous" || failure.code == "union_budget";
            if (handOver && booleanEngines().freeform &&
                geometry::geometryRevisionAtLeast(geometry::kRevisionPolyhedralHandOver) && !cancel_()) {
                return finishResult(finishing(),
                                    freeformOrAbsent(operation_, operands_, idNamespace_, policy_, limits_, cancel_));
            }
            return failedSolidUnion(failure.code, failure.what());
        } catch (const std::exception& error) {
            if (cancelled()) return cancelledSolidUnion();
            return failedSolidUnion("union_invalid", error.what());
        }
    }

    SolidUnionResult curvedPath() {
        const BooleanEngines& engines = booleanEngines();
        SolidUnionResult prismatic = runEngine(engines.prismatic, &curvedOperandsUnsupported, operation_, operands_,
                                               idNamespace_, policy_, limits_, cancel_.callback());
        if (cancel_()) return cancelledSolidUnion();
        if (prismatic.settled()) return finishResult(finishing(), std::move(prismatic));
        if (prismatic.code != "union_surface_unsupported" && prismatic.code != "union_trim_unsupported")
            return prismatic;
        if (operation_ == SolidBooleanOperation::unite) {
            SolidUnionResult contact = runEngine(engines.planarContactUnion, &noPlanarContact, operands_, idNamespace_,
                                                 policy_, limits_, cancel_.callback(), false);
            if (contact.settled()) return finishResult(finishing(), std::move(contact));
            if (contact.code != "union_contact_unresolved") return contact;
        }
        SolidUnionResult separated = runEngine(
            engines.separatedShell,
            +[] { return failedSolidUnion("union_arrangement_required", "The operands' boundaries may meet"); },
            operation_, operands_, idNamespace_, policy_, limits_, cancel_.callback());
        if (cancel_()) return cancelledSolidUnion();
        if (separated.settled()) return finishResult(finishing(), std::move(separated));
        if (separated.code != "union_arrangement_required" && separated.code != "union_shell_unsupported")
            return separated;
        return finishResult(finishing(),
                            freeformOrAbsent(operation_, operands_, idNamespace_, policy_, limits_, cancel_));
    }

    SolidBooleanOperation operation_;
    std::span<const SolidUnionOperand> operands_;
    std::vector<SolidUnionOperand> snapped_;
    std::uint64_t idNamespace_;
    CancelLatch policyCancel_;
    BrepValidationPolicy policy_;
    SolidUnionLimits limits_;
    CancelLatch cancel_;
    SolidUnionCanonicalization canonicalization_;
};

}  // namespace

SolidUnionResult curvedOperandsUnsupported() {
    return failedSolidUnion("union_surface_unsupported", curvedSurfaceMessage);
}

SolidUnionResult evaluateSolidBooleanOnce(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                                          std::uint64_t idNamespace, BrepValidationPolicy policy,
                                          SolidUnionLimits limits, std::function<bool()> cancel,
                                          SolidUnionCanonicalization canonicalization, bool planarContactFirst) {
    const GeometryRevisionScope revision(canonicalization.revisionInForce ? canonicalization.revision : 0);
    if (canonicalization.revision > geometry::kNewestGeometryRevision)
        return failedSolidUnion("boolean_revision", "Unsupported native Boolean geometry revision");
    if (static_cast<std::uint32_t>(operation) > 2)
        return failedSolidUnion("boolean_operation", "Unknown solid Boolean operation");
    if (operands.empty() || operands.size() > limits.maxOperands)
        return failedSolidUnion("union_operand", "Invalid union operand count");
    SingleEvaluation evaluation(operation, operands, idNamespace, std::move(policy), limits, std::move(cancel),
                                canonicalization);
    return evaluation.run(planarContactFirst);
}

}  // namespace morvi::topology::boolean_detail
