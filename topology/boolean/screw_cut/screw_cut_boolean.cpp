#include "topology/boolean/screw_cut/screw_cut_boolean.h"

#include <exception>
#include <utility>

#include "geometry/kernel/cancel_latch.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/boolean_provenance.h"
#include "topology/boolean/screw_cut/screw_cut_engine.h"
#include "topology/brep/brep.h"

namespace morvi::topology {

namespace {

using screw_cut_detail::Cancelled;
using screw_cut_detail::Engine;

bool admitsScrewCutOperand(const SolidUnionOperand& operand) {
    return operand.brep != nullptr && operand.brep->findBody(operand.body) != nullptr &&
           operand.placement.entries() == geometry::Transform3::identity().entries();
}

// Whole-turn cylinder faces of the operand's body, shell by shell.
std::vector<const Face*> screwCutCandidateFaces(const SolidUnionOperand& operand) {
    std::vector<const Face*> candidates;
    const Brep& brep = *operand.brep;
    for (const ShellId& shellId : brep.findBody(operand.body)->shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& faceId : shell->faces) {
            const Face* face = brep.findFace(faceId);
            const geometry::AnalyticSurface* surface = face != nullptr ? brep.findSurface(face->surface) : nullptr;
            const auto* cylinder =
                surface != nullptr ? std::get_if<geometry::CylindricalSurface>(&surface->value()) : nullptr;
            if (cylinder != nullptr && !(cylinder->domain().u.width() < geometry::twoPi - 1e-9))
                candidates.push_back(face);
        }
    }
    return candidates;
}

SolidUnionResult threadOneCylinder(SolidBooleanOperation operation, const SolidUnionOperand& cylinder,
                                   const SolidUnionOperand& tool, const Face& face, std::uint64_t resultNamespace,
                                   const BrepValidationPolicy& policy, const std::function<bool()>& cancel) {
    Engine engine(operation, cylinder, tool, resultNamespace, policy, cancel);
    engine.analyse(face);
    engine.buildEndArcs();
    engine.buildMeetingEdges();
    engine.buildFormEnds();
    engine.buildCylinderBands();
    for (int end = 0; end < 2; ++end) {
        screw_cut_detail::EndCircle& circle = engine.ends[static_cast<std::size_t>(end)];
        if (circle.reached) {
            engine.runOut(end);
            continue;
        }
        for (const screw_cut_detail::EndArc& arc : circle.arcs) circle.keptArcs.emplace_back(arc.edge, true);
    }
    engine.buildPlanFaces();
    engine.copyOtherFaces();
    return engine.finish();
}

}  // namespace

std::optional<SolidUnionResult> screwCutBoolean(SolidBooleanOperation operation,
                                                std::span<const SolidUnionOperand> operands,
                                                std::uint64_t resultNamespace, BrepValidationPolicy policy,
                                                std::function<bool()> cancel) {
    if (operands.size() != 2 ||
        (operation != SolidBooleanOperation::unite && operation != SolidBooleanOperation::subtract))
        return std::nullopt;
    for (const SolidUnionOperand& operand : operands)
        if (!admitsScrewCutOperand(operand)) return std::nullopt;

    // Once either callback has answered true the thread is abandoned: a
    // cancelled validation is not a refusal that the next candidate might
    // overcome.
    geometry::CancelLatch callerCancel(std::move(cancel));
    geometry::CancelLatch policyCancel(policy.cancel);
    if (policy.cancel) policy.cancel = policyCancel.callback();
    const std::function<bool()> poll = callerCancel.callback();
    auto cancelled = [&] { return callerCancel() || policyCancel.isSet(); };

    const std::size_t candidates = operation == SolidBooleanOperation::subtract ? 1 : 2;
    for (std::size_t c = 0; c < candidates; ++c) {
        const SolidUnionOperand& cylinder = operands[c];
        const SolidUnionOperand& tool = operands[1 - c];
        for (const Face* face : screwCutCandidateFaces(cylinder)) {
            if (cancelled()) return std::nullopt;
            try {
                SolidUnionResult result =
                    threadOneCylinder(operation, cylinder, tool, *face, resultNamespace, policy, poll);
                result.operandSources = collectOperandSources(operands);
                return result;
            } catch (const Cancelled&) {
                return std::nullopt;
            } catch (const std::exception&) {
                if (cancelled()) return std::nullopt;
            }
        }
    }
    return std::nullopt;
}

}  // namespace morvi::topology
