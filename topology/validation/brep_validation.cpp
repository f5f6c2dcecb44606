#include "topology/validation/brep_validation.h"

#include <stdexcept>

#include "geometry/kernel/kernel_context.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_stages.h"

namespace morvi::topology {

void BrepValidationCacheState::resetTables() noexcept {
    for (Holder& holder : holders_) {
        holder.table.reset();
        holder.type = nullptr;
    }
}

void BrepValidationCacheState::throwSlotTypeMismatch() {
    throw std::logic_error("Validation cache slot requested with another table type");
}

BrepValidationCache::BrepValidationCache() : state_(std::make_unique<BrepValidationCacheState>()) {}

BrepValidationReport validateBrep(const Brep& brep, const BrepValidationPolicy& policy) {
    return validateBrepMemoised(brep, policy, nullptr);
}

BrepValidationReport validateBrepWithCache(const Brep& brep, const BrepValidationPolicy& policy,
                                           BrepValidationCache& cache) {
    if (policy.importedUncertainty.has_value() || policy.pcurveChordAllowance)
        return validateBrepMemoised(brep, policy, nullptr);
    BrepValidationCacheState& state = cache.state();
    // Exact comparisons: a NaN tolerance never matches, so it never replays.
    if (!state.filled || !(state.linear == policy.tolerance.linear) || !(state.angular == policy.tolerance.angular)) {
        state.resetTables();
        state.filled = true;
        state.linear = policy.tolerance.linear;
        state.angular = policy.tolerance.angular;
    }
    return validateBrepMemoised(brep, policy, &state);
}

namespace {

bool memoMatches(const BrepValidationMemoEntry& entry, const BrepValidationPolicy& policy,
                 const KernelContextSnapshot& context) {
    const geometry::GeometryTolerance& t = policy.tolerance;
    return entry.contextEnabled == context.enabled() && entry.contextRevision == context.revision() &&
           entry.contextFlags == context.flagBytes() && entry.policyOption == policy.pcurveChordAllowance &&
           entry.linear == t.linear && entry.angular == t.angular && entry.fine == t.fine && entry.sewing == t.sewing;
}

}  // namespace

BrepValidationReport validateBrepMemoised(const Brep& brep, const BrepValidationPolicy& policy,
                                          BrepValidationCacheState* cache) {
    if (policy.importedUncertainty.has_value() || !brep.indexed()) return runBrepValidationStages(brep, policy, cache);

    const KernelContextSnapshot context = captureKernelContext();
    if (const auto entry = brep.memo(); entry && memoMatches(*entry, policy, context)) {
        policy.throwIfCancelled();
        return entry->report;
    }

    BrepValidationReport report = runBrepValidationStages(brep, policy, cache);
    if (!report.valid) return report;

    auto entry = std::make_shared<BrepValidationMemoEntry>();
    entry->linear = policy.tolerance.linear;
    entry->angular = policy.tolerance.angular;
    entry->fine = policy.tolerance.fine;
    entry->sewing = policy.tolerance.sewing;
    entry->policyOption = policy.pcurveChordAllowance;
    entry->contextEnabled = context.enabled();
    entry->contextRevision = context.revision();
    entry->contextFlags = context.flagBytes();
    entry->report = report;
    brep.replaceMemo(std::move(entry));
    return report;
}

BrepValidationReport runBrepValidationStages(const Brep& brep, const BrepValidationPolicy& policy,
                                             BrepValidationCacheState* cache) {
    BrepValidationReport report;
    try {
        policy.tolerance.validate();
    } catch (const std::exception& error) {
        report.addDiagnostic(1, static_cast<std::uint16_t>(BrepDiagnosticCode::invalidTolerance), {}, {}, error.what());
        return report;
    }

    report.tolerance = policy.tolerance.linear;
    if (policy.importedUncertainty.has_value() && *policy.importedUncertainty > policy.tolerance.linear)
        report.tolerance = *policy.importedUncertainty;

    const BrepValidationStageTable& stages = activeBrepValidationStages();
    for (std::size_t i = 0; i < stages.size(); ++i) {
        policy.throwIfCancelled();
        report.stage = static_cast<std::uint8_t>(i + 1);
        if (stages[i] == nullptr) continue;
        if (!stages[i](brep, report, policy, cache) || !report.diagnostics.empty()) return report;
    }
    report.valid = true;
    return report;
}

}  // namespace morvi::topology
