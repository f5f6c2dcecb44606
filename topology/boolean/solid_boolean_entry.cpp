#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/cancel_latch.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/boolean_drivers.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {

namespace boolean_detail {

bool isFinalCode(std::string_view code) {
    static const std::set<std::string_view, std::less<>> finalCodes{"union_cancelled",   "union_budget",
                                                                    "union_operand",     "boolean_revision",
                                                                    "boolean_operation", "boolean_no_material_removed"};
    return finalCodes.contains(code);
}

}  // namespace boolean_detail

namespace {

using boolean_detail::evaluateSolidBooleanAttempts;
using boolean_detail::evaluateSolidBooleanOnce;
using geometry::CancelLatch;

// The arguments of one Boolean as every driver passes them on.
struct BooleanRequest {
    SolidBooleanOperation operation;
    std::span<const SolidUnionOperand> operands;
    std::uint64_t idNamespace;
    const BrepValidationPolicy& policy;
    SolidUnionLimits limits;
    std::function<bool()> cancel;
    SolidUnionCanonicalization canonicalization;

    [[nodiscard]] bool cancelled() const { return cancel && cancel(); }
    [[nodiscard]] SolidUnionResult attempts() const {
        return evaluateSolidBooleanAttempts(operation, operands, idNamespace, policy, limits, cancel, canonicalization);
    }
};

bool repeatedIdentity(std::span<const SolidUnionOperand> operands) {
    std::vector<IdentityWords> identities;
    for (const SolidUnionOperand& operand : operands) identities.push_back(operand.identity);
    std::sort(identities.begin(), identities.end());
    return std::adjacent_find(identities.begin(), identities.end()) != identities.end();
}

// The faces of every operand's body, scaling the work budget of a Boolean.
std::uint64_t operandFaceCount(std::span<const SolidUnionOperand> operands) {
    std::uint64_t faces = 0;
    for (const SolidUnionOperand& operand : operands) {
        const Body* body = operand.brep != nullptr ? operand.brep->findBody(operand.body) : nullptr;
        if (body == nullptr) continue;
        for (const ShellId& shellId : body->shells) {
            if (const Shell* shell = operand.brep->findShell(shellId)) faces += shell->faces.size();
        }
    }
    return faces;
}

void scaleLimits(SolidUnionLimits& limits, std::span<const SolidUnionOperand> operands) {
    limits.maxFaces = std::max<std::uint64_t>(limits.maxFaces, 2048);
    const std::uint64_t faces = operandFaceCount(operands);
    const std::uint64_t n = operands.size();
    const std::uint64_t byCount = std::min<std::uint64_t>(std::max<std::uint64_t>(n, 2), 33) - 1;
    const std::uint64_t bySize = std::min<std::uint64_t>((faces + 63) / 64, 32);
    const std::uint64_t factor = std::max(byCount, bySize);
    limits.maxWork = limits.maxWork > UINT64_MAX / factor ? UINT64_MAX : limits.maxWork * factor;
}

bool isEllipse(const geometry::AnalyticCurve& curve) {
    if (std::holds_alternative<geometry::EllipticalCurve>(curve.value())) return true;
    const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value());
    return trimmed != nullptr && std::holds_alternative<geometry::EllipticalCurve>(trimmed->basis());
}

// An elliptical edge on a plane without a p-curve there: the second run
// builds parameter-space ellipses for such edges.
bool hasUnpairedEllipticalPlanarEdge(const SolidUnionOperand& operand) {
    const Brep* brep = operand.brep.get();
    const Body* body = brep != nullptr ? brep->findBody(operand.body) : nullptr;
    if (body == nullptr) return false;
    std::optional<std::set<std::pair<EdgeId, SurfaceId>>> paired;
    for (const ShellId& shellId : body->shells) {
        const Shell* shell = brep->findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& faceId : shell->faces) {
            const Face* face = brep->findFace(faceId);
            const geometry::AnalyticSurface* surface = face != nullptr ? brep->findSurface(face->surface) : nullptr;
            if (surface == nullptr || surface->kind() != geometry::SurfaceKind::planar) continue;
            for (const FaceBoundId& boundId : face->bounds) {
                const FaceBound* bound = brep->findFaceBound(boundId);
                const Loop* loop = bound != nullptr ? brep->findLoop(bound->loop) : nullptr;
                if (loop == nullptr) continue;
                for (const EdgeUseId& useId : loop->edgeUses) {
                    const EdgeUse* use = brep->findEdgeUse(useId);
                    const Edge* edge = use != nullptr ? brep->findEdge(use->edge) : nullptr;
                    const geometry::AnalyticCurve* curve = edge != nullptr ? brep->findCurve(edge->curve) : nullptr;
                    if (curve == nullptr || !isEllipse(*curve)) continue;
                    if (!paired) {
                        paired.emplace();
                        for (const PCurve& pcurve : brep->storage.pCurves)
                            paired->insert({pcurve.edge, pcurve.surface});
                    }
                    if (!paired->contains({edge->id, face->surface})) return true;
                }
            }
        }
    }
    return false;
}

SolidUnionResult retryUnresolvedJunction(const BooleanRequest& request, SolidUnionResult result) {
    if (result.settled() || result.code != "union_junction_unresolved" || request.cancelled() ||
        !geometry::geometryRevisionAtLeast(geometry::kRevisionJunctionRetry) || kernelContext().junctionRetry)
        return result;
    const KernelFlagScope retry(&KernelContext::junctionRetry, true);
    SolidUnionResult repeated = request.attempts();
    return repeated.settled() ? std::move(repeated) : std::move(result);
}

SolidUnionResult evaluateWithFallbacks(const BooleanRequest& request) {
    SolidUnionResult result = request.attempts();
    if (result.settled() || boolean_detail::isFinalCode(result.code) || request.cancelled() ||
        kernelContext().ellipticalSecondRun)
        return retryUnresolvedJunction(request, std::move(result));
    const bool elliptical =
        std::any_of(request.operands.begin(), request.operands.end(),
                    [](const SolidUnionOperand& operand) { return hasUnpairedEllipticalPlanarEdge(operand); });
    if (!elliptical) return retryUnresolvedJunction(request, std::move(result));
    const KernelFlagScope secondRun(&KernelContext::ellipticalSecondRun, true);
    return retryUnresolvedJunction(request, request.attempts());
}

bool planarContactFirstApplies(const BooleanRequest& request) {
    const SolidUnionCanonicalization& c = request.canonicalization;
    if (request.operation == SolidBooleanOperation::intersect ||
        c.revision >= geometry::kRevisionPlanarContactFirstEnds)
        return false;
    const BooleanEngines& engines = booleanEngines();
    if (!engines.planarContactRimApplies) return false;
    const GeometryRevisionScope revision(c.revisionInForce ? c.revision : 0);
    if (!engines.planarContactRimApplies(request.operation, request.operands, request.idNamespace, request.policy,
                                         request.limits))
        return false;
    return !engines.prismaticOperandsQualify || !engines.prismaticOperandsQualify(request.operands);
}

SolidUnionResult evaluateBoolean(const BooleanRequest& request) {
    const SolidUnionCanonicalization& c = request.canonicalization;
    KernelContext& context = kernelContext();
    if (c.revisionInForce && c.revision >= geometry::kRevisionSharedBooleanBudget && context.sharedBudget == nullptr) {
        SolidUnionLimits limits = request.limits;
        if (c.revision >= geometry::kRevisionScaledBooleanBudget) scaleLimits(limits, request.operands);
        SharedBooleanBudget budget;
        budget.total = limits.maxWork;
        context.sharedBudget = &budget;
        struct Unhook {
            ~Unhook() { kernelContext().sharedBudget = nullptr; }
        } unhook;
        const std::function<bool()>& callerCancel = request.cancel;
        SolidUnionResult result = evaluateSolidBoolean(
            request.operation, request.operands, request.idNamespace, request.policy, limits,
            [&budget, &callerCancel] { return budget.exhausted.load() || (callerCancel && callerCancel()); }, c);
        if (budget.exhausted.load() && !request.cancelled())
            return failedSolidUnion(unionBudgetCode, "Solid Boolean work budget exceeded across its attempts");
        return result;
    }
    if (planarContactFirstApplies(request) && !request.cancelled()) {
        SolidUnionResult first = evaluateSolidBooleanOnce(request.operation, request.operands, request.idNamespace,
                                                          request.policy, request.limits, request.cancel, c, true);
        if (first.settled()) return first;
    }
    return evaluateWithFallbacks(request);
}

}  // namespace

SolidUnionResult evaluateSolidBoolean(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                                      std::uint64_t idNamespace, BrepValidationPolicy policy, SolidUnionLimits limits,
                                      std::function<bool()> cancel, SolidUnionCanonicalization canonicalization) {
    // Both callbacks are latched for the whole Boolean: once either has
    // answered true, every later failure, exception or not, is the
    // cancellation.
    CancelLatch callerCancel(cancel);
    CancelLatch policyCancel(policy.cancel);
    if (policy.cancel) policy.cancel = policyCancel.callback();
    auto cancelled = [&] { return callerCancel.isSet() || policyCancel.isSet(); };
    try {
        if (repeatedIdentity(operands)) return failedSolidUnion("union_operand", "Repeated union operand identity");
        const BooleanRequest request{operation,       operands,
                                     idNamespace,     policy,
                                     limits,          cancel ? callerCancel.callback() : std::function<bool()>{},
                                     canonicalization};
        SolidUnionResult result = evaluateBoolean(request);
        if (!result.settled() && cancelled()) return cancelledSolidUnion();
        return result;
    } catch (const std::exception& error) {
        if (cancelled()) return cancelledSolidUnion();
        return failedSolidUnion("union_invalid", error.what());
    } catch (...) {
        if (cancelled()) return cancelledSolidUnion();
        return failedSolidUnion("union_invalid", "Solid Boolean failed");
    }
}

SolidUnionResult uniteSolids(std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                             BrepValidationPolicy policy, SolidUnionLimits limits, std::function<bool()> cancel,
                             SolidUnionCanonicalization canonicalization) {
    return evaluateSolidBoolean(SolidBooleanOperation::unite, operands, idNamespace, std::move(policy), limits,
                                std::move(cancel), canonicalization);
}

}  // namespace morvi::topology
