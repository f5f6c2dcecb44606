#include "topology/validation/brep_validation_stages.h"

#include "topology/validation/kernel_stages.h"

namespace morvi::topology {

namespace {

constexpr const BrepValidationStageTable& kernelStages = kernelValidationStageTable;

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
