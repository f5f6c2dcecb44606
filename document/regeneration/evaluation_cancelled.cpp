#include "document/regeneration/evaluation_cancelled.h"

#include "geometry/kernel/evaluation_cancellation.h"
#include "geometry/kernel/kernel_context.h"

namespace morvi::document {

bool evaluationCancelled() noexcept {
    const topology::EvaluationCancellation* request = topology::kernelContext().cancellation;
    return request != nullptr && request->cancelled();
}

}  // namespace morvi::document
