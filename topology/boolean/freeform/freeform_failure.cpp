#include "topology/boolean/freeform/freeform_failure.h"

#include <utility>

#include "topology/boolean/union_status_codes.h"

namespace morvi::topology::freeform_detail {

Failure::Failure(std::string code, const std::string& message) : CodedFailure(std::move(code), message) {}

Failure::Failure(const Failure& other) = default;
Failure& Failure::operator=(const Failure& other) = default;
Failure::~Failure() = default;

void throwStopFailure(bool exhausted) {
    if (exhausted) throw Failure(unionBudgetCode, freeformBudgetMessage);
    throw Failure(unionCancelledCode, freeformCancelledMessage);
}

}  // namespace morvi::topology::freeform_detail
