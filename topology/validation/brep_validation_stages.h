#pragma once

#include <array>
#include <cstdint>

namespace morvi::topology {

class Brep;
struct BrepValidationPolicy;
struct BrepValidationReport;
class BrepValidationCacheState;

// One validation stage: adds its findings to the report and returns true when
// the report holds no diagnostic afterwards. The cache state may be null.
using BrepValidationStage = bool (*)(const Brep&, BrepValidationReport&, const BrepValidationPolicy&,
                                     BrepValidationCacheState*);

// Stages 1 to 8 in order; an empty slot is a stage with nothing to check.
using BrepValidationStageTable = std::array<BrepValidationStage, 8>;

// The kernel's own stages.
[[nodiscard]] const BrepValidationStageTable& kernelBrepValidationStages() noexcept;

// The table the runner uses on this thread: the kernel's, unless a scope has
// put another in place.
[[nodiscard]] const BrepValidationStageTable& activeBrepValidationStages() noexcept;

// Runs the calling thread's validations with another stage table for the
// scope's lifetime (tools and tests that probe the runner itself).
class ScopedBrepValidationStages {
public:
    explicit ScopedBrepValidationStages(const BrepValidationStageTable& stages) noexcept;
    ~ScopedBrepValidationStages();
    ScopedBrepValidationStages(const ScopedBrepValidationStages&) = delete;
    ScopedBrepValidationStages& operator=(const ScopedBrepValidationStages&) = delete;

private:
    const BrepValidationStageTable* previous_;
};

}  // namespace morvi::topology
