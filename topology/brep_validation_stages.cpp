#include "topology/brep_validation_stages.h"

namespace morvi::topology {

namespace {

// Each stage is entered here as its checks land; until then its slot is
// empty and the runner passes over it.
constexpr BrepValidationStageTable kernelStages{};

thread_local const BrepValidationStageTable* overrideStages = nullptr;

}  // namespace

const BrepValidationStageTable& kernelBrepValidationStages() noexcept { return kernelStages; }

const BrepValidationStageTable& activeBrepValidationStages() noexcept {
    return overrideStages != nullptr ? *overrideStages : kernelStages;
}

ScopedBrepValidationStages::ScopedBrepValidationStages(const BrepValidationStageTable& stages) noexcept
    : previous_(overrideStages) {
    overrideStages = &stages;
}

ScopedBrepValidationStages::~ScopedBrepValidationStages() { overrideStages = previous_; }

}  // namespace morvi::topology
