#include "topology/boolean/surface_cut.h"

#include <exception>
#include <memory>
#include <utility>

#include "geometry/kernel/evaluation_progress.h"
#include "geometry/kernel/kernel_context.h"
#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/boolean/finishing/planar_edge_refit.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_passes.h"
#include "topology/boolean/union_status_codes.h"
#include "topology/brep/brep.h"

namespace morvi::topology {

namespace {

using freeform_detail::Engine;

// Split and trim keep the behaviour they had when they were made, whatever
// revision the caller evaluates under.
constexpr std::uint32_t kSheetOperationRevision = 18;

SurfaceOperationResult failedSurfaceOperation(std::string code, std::string message) {
    SurfaceOperationResult result;
    result.code = std::move(code);
    result.message = std::move(message);
    return result;
}

const Body* sheetOperandBody(const SolidUnionOperand& operand) {
    return operand.brep ? operand.brep->findBody(operand.body) : nullptr;
}

// A failure of an engine step, with the engine's own stop winning over
// whatever code the throwing step chose.
SurfaceOperationResult failedSheetEvaluation(const Engine& engine, const std::exception& error) {
    const auto* failure = dynamic_cast<const freeform_detail::Failure*>(&error);
    std::string code = failure != nullptr ? failure->code : std::string("sheet_invalid");
    if (engine.cancelled.load()) code = unionCancelledCode;
    if (engine.budgetExceeded.load()) code = unionBudgetCode;
    return failedSurfaceOperation(std::move(code), error.what());
}

SurfaceOperationResult runSheetEngine(bool split, const SolidUnionOperand& body, const SolidUnionOperand& tool,
                                      SheetKeep keep, std::uint64_t idNamespace, BrepValidationPolicy policy,
                                      std::function<bool()> cancel) {
    const Body* toolBody = sheetOperandBody(tool);
    if (toolBody == nullptr || toolBody->solid)
        return failedSurfaceOperation("not_a_surface", "the tool must be a surface body");
    const Body* targetBody = sheetOperandBody(body);
    if (targetBody == nullptr || targetBody->solid != split)
        return split ? failedSurfaceOperation("not_a_solid", "Split divides solid bodies")
                     : failedSurfaceOperation("not_a_surface", "Trim cuts a surface body");

    std::unique_ptr<Engine> engine;
    std::vector<SolidUnionOperand> operands;
    try {
        engine = std::make_unique<Engine>(SolidBooleanOperation::subtract, std::move(policy), SolidUnionLimits{},
                                          std::move(cancel), idNamespace);
        engine->sheetMode = true;
        markEvaluationStage(1, 0);
        operands = {body, tool};
    } catch (const std::exception& error) {
        return failedSurfaceOperation("sheet_invalid", error.what());
    }
    try {
        // The passes in force on the thread, as the Boolean's driver runs
        // them; the sheet form runs no contact stage beyond these two.
        const freeform_detail::FreeformPasses& passes = freeform_detail::freeformPasses();
        engine->prepare(operands);
        passes.prepareEntryContacts(*engine);
        passes.preparePlanarContacts(*engine);
        passes.run(*engine);
        passes.nodeMultipleOperandCuts(*engine);
        return engine->assembleSheet(split, keep);
    } catch (const std::exception& error) {
        return failedSheetEvaluation(*engine, error);
    }
}

}  // namespace

SurfaceOperationResult cutBySurface(bool split, const SolidUnionOperand& body, const SolidUnionOperand& tool,
                                    SheetKeep keep, std::uint64_t idNamespace, BrepValidationPolicy policy,
                                    std::function<bool()> cancel, bool pinned, bool finish) {
    if (!pinned) return runSheetEngine(split, body, tool, keep, idNamespace, std::move(policy), std::move(cancel));
    const GeometryRevisionScope pinnedRevision(kSheetOperationRevision);
    SurfaceOperationResult result =
        explainSheetFailure(split, runSheetEngine(split, body, tool, keep, idNamespace, policy, cancel));
    if (split && finish && result.brep) result = finishSplitResult(std::move(result), policy, cancel);
    return result;
}

SurfaceOperationResult splitBodyBySurface(const SolidUnionOperand& body, const SolidUnionOperand& tool, SheetKeep keep,
                                          std::uint64_t idNamespace, BrepValidationPolicy policy,
                                          std::function<bool()> cancel, bool pinned, bool finish) {
    return cutBySurface(true, body, tool, keep, idNamespace, std::move(policy), std::move(cancel), pinned, finish);
}

SurfaceOperationResult trimSurfaceBySurface(const SolidUnionOperand& body, const SolidUnionOperand& tool,
                                            SheetKeep keep, std::uint64_t idNamespace, BrepValidationPolicy policy,
                                            std::function<bool()> cancel, bool pinned) {
    return cutBySurface(false, body, tool, keep, idNamespace, std::move(policy), std::move(cancel), pinned, false);
}

SurfaceOperationResult explainSheetFailure(bool split, SurfaceOperationResult result) {
    const std::string target = split ? "body" : "surface";
    const std::string& code = result.code;
    if (code == "trim_unresolved" || code == "union_intersection_cover" || code == "union_trim_event_order" ||
        code == "union_junction_unresolved") {
        result.message = "the tool meets the " + target +
                         " exactly at a corner or along an edge, where the cut cannot be resolved; move the tool off "
                         "them (" +
                         code + ": " + result.message + ")";
        result.code = "sheet_coincidence_unsupported";
    } else if (code == "face_arrangement_open") {
        result.message = "the tool ends inside the " + target + "; extend it across (" + result.message + ")";
        result.code = "sheet_open_cut";
    }
    return result;
}

SurfaceOperationResult finishSplitResult(SurfaceOperationResult result, BrepValidationPolicy policy,
                                         std::function<bool()> cancel) {
    SolidUnionResult r;
    r.brep = result.brep;
    r.faceSources = result.faceOrigins;
    const SolidUnionLimits limits{};
    r = consolidateSplineEdges(std::move(r), policy, limits, cancel);
    if (r.settled()) r = refitPlanarIntersectionEdges(std::move(r), policy, cancel, true);
    if (r.settled()) r = consolidateCollinearLineEdges(std::move(r), policy, limits, cancel);
    if (r.settled()) {
        result.brep = r.brep;
        return result;
    }
    return failedSurfaceOperation(std::move(r.code), std::move(r.message));
}

}  // namespace morvi::topology
