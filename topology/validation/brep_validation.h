#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "geometry/kernel/kernel_context_snapshot.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {

class Brep;
struct SharedBooleanBudget;

// The last passing validation of a Brep with the policy and kernel context
// it was made under. Immutable once stored.
struct BrepValidationMemoEntry {
    double linear = 0.0;
    double angular = 0.0;
    double fine = 0.0;
    double sewing = 0.0;
    bool policyOption = false;
    std::uint8_t contextEnabled = 0;
    std::int32_t contextRevision = 0;
    std::array<std::uint8_t, 12> contextFlags{};
    BrepValidationReport report;
};

// The tables of per-face and per-curve results that the face-bound and final
// stages replay between related candidates validated under one tolerance.
enum class BrepValidationCacheSlot : std::uint8_t {
    faceBoundResults = 0,
    finalFaceResults = 1,
    pCurveResults = 2,
    containmentAnswers = 3,
    edgeSamplePoints = 4,
    pCurveSamplePoints = 5,
};

inline constexpr std::size_t brepValidationCacheSlotCount = 6;

// The stages own the types of their tables: a stage asks for its slot's table
// by type and gets a new empty one (8 buckets, maximum load 1.0) after every
// reset. Asking for one slot with two types is a programming error.
class BrepValidationCacheState {
public:
    bool filled = false;
    double linear = 0.0;
    double angular = 0.0;

    template <class Table>
    Table& table(BrepValidationCacheSlot slot) {
        Holder& holder = holders_[static_cast<std::size_t>(slot)];
        if (!holder.table) {
            auto created = std::make_shared<Table>(8);
            created->max_load_factor(1.0f);
            holder.type = &typeid(Table);
            holder.table = created;
            return *created;
        }
        if (*holder.type != typeid(Table)) throwSlotTypeMismatch();
        return *static_cast<Table*>(holder.table.get());
    }

    [[nodiscard]] bool hasTable(BrepValidationCacheSlot slot) const noexcept {
        return holders_[static_cast<std::size_t>(slot)].table != nullptr;
    }

    // Drops every table; the next request of a slot starts a new empty one.
    void resetTables() noexcept;

private:
    struct Holder {
        const std::type_info* type = nullptr;
        std::shared_ptr<void> table;
    };
    [[noreturn]] static void throwSlotTypeMismatch();

    std::array<Holder, brepValidationCacheSlotCount> holders_;
};

// A caller-owned cache for validating many related candidates; one thread at
// a time.
class BrepValidationCache {
public:
    BrepValidationCache();
    [[nodiscard]] BrepValidationCacheState& state() noexcept { return *state_; }
    [[nodiscard]] const BrepValidationCacheState& state() const noexcept { return *state_; }

private:
    std::unique_ptr<BrepValidationCacheState> state_;
};

[[nodiscard]] BrepValidationReport validateBrep(const Brep& brep, const BrepValidationPolicy& policy);
[[nodiscard]] BrepValidationReport validateBrepWithCache(const Brep& brep, const BrepValidationPolicy& policy,
                                                         BrepValidationCache& cache);
[[nodiscard]] BrepValidationReport validateBrepMemoised(const Brep& brep, const BrepValidationPolicy& policy,
                                                        BrepValidationCacheState* cache);
[[nodiscard]] BrepValidationReport runBrepValidationStages(const Brep& brep, const BrepValidationPolicy& policy,
                                                           BrepValidationCacheState* cache);

}  // namespace morvi::topology
