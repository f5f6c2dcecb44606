#include "topology/boolean/freeform/freeform_passes.h"

#include <utility>
#include <vector>

#include "topology/boolean/freeform/face_pair_records.h"
#include "topology/boolean/freeform/freeform_engine.h"

namespace morvi::topology::freeform_detail {

namespace {

thread_local const FreeformPasses* passesOverride = nullptr;

FreeformPasses makeFreeformPasses() {
    FreeformPasses passes;
    // Each pass of the engine is assigned to its slot here as it lands.
    passes.prepareEntryContacts = [](Engine& engine) { engine.prepareEntryContacts(); };
    passes.prepareCoplanarOpposedFaces = [](Engine& engine) { engine.prepareCoincidentPlanarFaces(); };
    passes.preparePlanarContacts = [](Engine& engine) { engine.preparePlanarContacts(); };
    passes.prepareRoundContacts = [](Engine& engine) { engine.prepareRoundContacts(); };
    passes.prepareSplineContacts = [](Engine& engine) { engine.prepareSplineContacts(); };
    passes.prepareEdgeContacts = [](Engine& engine) { engine.prepareEdgeContacts(); };
    passes.run = [](Engine& engine) {
        engine.run([&engine](const PairIntersection& pair) { engine.addSharedCuts(pair); });
    };
    passes.nodeMultipleOperandCuts = [](Engine& engine) { engine.nodeMultipleOperandCuts(); };
    passes.assemble = [](Engine& engine, SolidUnionResult& result) { result = engine.assemble(); };
    return passes;
}

}  // namespace

bool FreeformPasses::complete() const {
    return prepareEntryContacts && prepareCoplanarOpposedFaces && preparePlanarContacts && prepareRoundContacts &&
           prepareSplineContacts && prepareEdgeContacts && run && nodeMultipleOperandCuts && assemble;
}

const FreeformPasses& builtInFreeformPasses() {
    static const FreeformPasses passes = makeFreeformPasses();
    return passes;
}

const FreeformPasses& freeformPasses() { return passesOverride != nullptr ? *passesOverride : builtInFreeformPasses(); }

FreeformPassesScope::FreeformPassesScope(FreeformPasses passes)
    : passes_(std::move(passes)), previous_(passesOverride) {
    passesOverride = &passes_;
}

FreeformPassesScope::~FreeformPassesScope() { passesOverride = previous_; }

}  // namespace morvi::topology::freeform_detail
