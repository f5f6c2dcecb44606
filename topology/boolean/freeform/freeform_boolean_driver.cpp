#include "topology/boolean/freeform/freeform_boolean_driver.h"

#include <exception>
#include <memory>
#include <utility>

#include "geometry/kernel/evaluation_progress.h"
#include "topology/boolean/boolean_drivers.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure_result.h"
#include "topology/boolean/freeform/freeform_passes.h"

namespace morvi::topology {

namespace {

using freeform_detail::Engine;
using freeform_detail::FreeformPasses;

void runFreeformPasses(const FreeformPasses& passes, Engine& engine, std::span<const SolidUnionOperand> operands,
                       SolidUnionResult& result) {
    engine.prepare(operands);
    passes.prepareEntryContacts(engine);
    passes.prepareCoplanarOpposedFaces(engine);
    passes.preparePlanarContacts(engine);
    passes.prepareRoundContacts(engine);
    passes.prepareSplineContacts(engine);
    passes.prepareEdgeContacts(engine);
    passes.run(engine);
    passes.nodeMultipleOperandCuts(engine);
    passes.assemble(engine, result);
}

}  // namespace

SolidUnionResult evaluateFreeformBoolean(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                                         std::uint64_t idNamespace, BrepValidationPolicy policy,
                                         SolidUnionLimits limits, std::function<bool()> cancel) {
    const FreeformPasses& passes = freeform_detail::freeformPasses();
    if (!passes.complete()) return boolean_detail::curvedOperandsUnsupported();
    std::unique_ptr<Engine> engine;
    try {
        engine = std::make_unique<Engine>(operation, std::move(policy), limits, std::move(cancel), idNamespace);
    } catch (const std::exception& error) {
        return freeform_detail::failedFreeformEvaluation(nullptr, error);
    }
    markEvaluationStage(1, 0);
    SolidUnionResult result;
    try {
        runFreeformPasses(passes, *engine, operands, result);
    } catch (const std::exception& error) {
        result = freeform_detail::failedFreeformEvaluation(engine.get(), error);
    }
    engine.reset();
    return result;
}

}  // namespace morvi::topology
