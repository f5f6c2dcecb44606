#include "document/sketch/intersection/intersection_budget.h"

#include <stdexcept>

namespace morvi::document {

void spendIntersectionWork(std::uint64_t& budget) {
    if (budget == 0) throw std::invalid_argument("intersection_resource_limit");
    --budget;
}

}  // namespace morvi::document
