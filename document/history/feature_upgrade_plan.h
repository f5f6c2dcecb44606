#pragma once

// The plan of a feature upgrade: which features an upgrade would move to the
// current version of their kind. The history's upgrade analysis fills it.

#include <cstddef>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

struct FeatureUpgradeEntry {
    FeatureId feature;
    bool willUpgrade = false;

    friend bool operator==(const FeatureUpgradeEntry&, const FeatureUpgradeEntry&) = default;
};

struct FeatureUpgradePlan {
    std::vector<FeatureUpgradeEntry> entries;

    [[nodiscard]] std::size_t upgradeCount() const noexcept;
};

}  // namespace morvi::document
