// The region selection of the freeform engine, one region per parallel item.
// The parallel answers are taken only when every item answered cleanly and
// their work fits the budget; otherwise one call over all regions on the
// calling thread decides, so the answer never depends on the thread count.

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "geometry/kernel/evaluation_progress.h"
#include "topology/arrangement/face_region_selection.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/item_work_context.h"
#include "topology/boolean/freeform/parallel_items.h"

namespace morvi::topology::freeform_detail {

namespace {

constexpr const char* facesSelected = "boolean_faces_selected";

}  // namespace

BooleanFaceSelection Engine::selectRegionsConcurrently(std::span<const NativeBooleanFaceRegion> regions,
                                                       const SolidClassificationLimits& limits) {
    enterProgressStage(4, regions.size());
    const std::function<bool()> stop = [this] { return stopRequested(); };
    auto select = [&](std::span<const NativeBooleanFaceRegion> some, const PreparedSolidMap* prepared) {
        return selectNativeBooleanFaceRegions(operation, operands, some, policy, limits, stop, prepared);
    };
    if (regions.size() <= 1) return select(regions, nullptr);

    PreparedSolidMap prepared;
    for (const SolidUnionOperand& operand : operands) {
        const bool foreignRegion = std::any_of(regions.begin(), regions.end(), [&](const NativeBooleanFaceRegion& r) {
            return !(r.operand == operand.identity);
        });
        if (!foreignRegion || prepared.count(operand.identity) != 0) continue;
        prepared.emplace(operand.identity,
                         PreparedNativeSolid(operand.brep, operand.body, policy, limits, stop, true, false));
    }

    const std::size_t n = regions.size();
    std::vector<BooleanFaceSelection> slots(n);
    const std::vector<ItemOutcome> outcomes = parallelFor(
        n, remainingWork(), cancel,
        [&](std::size_t k) {
            slots[k] = select(regions.subspan(k, 1), &prepared);
            if (progress != nullptr) progress->completed.fetch_add(1);
        },
        nullptr);

    std::map<std::uint64_t, std::size_t> keyOrder;
    std::uint64_t total = 0;
    bool accepted = true;
    for (std::size_t k = 0; k < n && accepted; ++k) {
        const ItemOutcome& outcome = outcomes[k];
        accepted = !outcome.failure && !outcome.cancelled && !outcome.budgetExceeded &&
                   slots[k].code == facesSelected && keyOrder.emplace(regions[k].key, k).second;
        if (accepted) total += outcome.workUsed;
    }
    const std::uint64_t overhead = static_cast<std::uint64_t>(operands.size() + 1) * (n - 1);
    if (!accepted || total < overhead || total - overhead > remainingWork()) return select(regions, &prepared);
    if (ItemWorkContext* item = currentItemWorkContext()) {
        item->workUsed += total - overhead;
    } else {
        workUsed.fetch_add(total - overhead);
    }

    BooleanFaceSelection merged;
    merged.code = slots.front().code;
    merged.message = slots.front().message;
    for (const auto& [key, k] : keyOrder)
        merged.regions.insert(merged.regions.end(), slots[k].regions.begin(), slots[k].regions.end());
    return merged;
}

}  // namespace morvi::topology::freeform_detail
