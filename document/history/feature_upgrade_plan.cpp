#include "document/history/feature_upgrade_plan.h"

#include <algorithm>

namespace morvi::document {

std::size_t FeatureUpgradePlan::upgradeCount() const noexcept {
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [](const FeatureUpgradeEntry& e) { return e.willUpgrade; }));
}

}  // namespace morvi::document
