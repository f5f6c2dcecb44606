#pragma once

// The passes of the freeform engine after its preparation, as slots the
// driver runs in a fixed order. A pass lands by filling its slot in
// makeFreeformPasses() (freeform_passes.cpp). Until every slot is filled the
// engine cannot finish a Boolean, and the driver answers the way an absent
// engine does, so that the solid Boolean's engine order never changes.

#include <functional>

#include "topology/boolean/solid_union_result.h"

namespace morvi::topology::freeform_detail {

class Engine;

struct FreeformPasses {
    using Pass = std::function<void(Engine&)>;

    // Contact stages, in the order they run.
    Pass prepareEntryContacts;
    Pass prepareCoplanarOpposedFaces;
    Pass preparePlanarContacts;
    Pass prepareRoundContacts;
    Pass prepareSplineContacts;
    Pass prepareEdgeContacts;
    // The cuts of every face pair, the noding of multiple-operand cuts, and
    // the assembly that writes the result.
    Pass run;
    Pass nodeMultipleOperandCuts;
    std::function<void(Engine&, SolidUnionResult&)> assemble;

    // Every slot is filled: the engine can finish a Boolean.
    [[nodiscard]] bool complete() const;
};

// The passes the kernel has.
[[nodiscard]] const FreeformPasses& builtInFreeformPasses();

// The passes the calling thread's freeform Booleans run: the built-in ones
// unless a FreeformPassesScope is in force on the thread.
[[nodiscard]] const FreeformPasses& freeformPasses();

// Puts other passes in force on the calling thread for the scope's lifetime.
class FreeformPassesScope {
public:
    explicit FreeformPassesScope(FreeformPasses passes);
    ~FreeformPassesScope();
    FreeformPassesScope(const FreeformPassesScope&) = delete;
    FreeformPassesScope& operator=(const FreeformPassesScope&) = delete;

private:
    FreeformPasses passes_;
    const FreeformPasses* previous_;
};

}  // namespace morvi::topology::freeform_detail
