#pragma once

// Reading a document: a query kind and the result alternative of the same
// index. The first five kinds are here; the rest join with their owners.

#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "document/dispatch/document_command.h"
#include "document/dispatch/document_display.h"
#include "document/features/feature_record.h"
#include "document/state/document_state_fwd.h"

namespace morvi::document {

struct HeadStateQuery {};
struct DisplayQuery {};
struct FeatureQuery {
    FeatureId feature;
};
struct FeatureDependantsQuery {
    FeatureId feature;
};
struct ActiveTransactionQuery {};

using DocumentQuery = std::variant<HeadStateQuery, DisplayQuery, FeatureQuery, FeatureDependantsQuery, ActiveTransactionQuery>;

struct ActiveTransactionInfo {
    ExecutionId transaction;
    std::shared_ptr<const DocumentState> workingState;
    DocumentDisplay display;
};

using DocumentQueryResult =
    std::variant<std::shared_ptr<const DocumentState>, DocumentDisplay, std::optional<FeatureRecord>,
                 std::optional<std::vector<FeatureId>>, std::optional<ActiveTransactionInfo>>;

inline constexpr std::size_t kActiveTransactionQueryKind = 4;

}  // namespace morvi::document
