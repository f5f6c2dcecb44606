#include "document/dispatch/preview_evaluation_services.h"

#include <mutex>
#include <utility>

namespace morvi::document {
namespace {

struct PreviewServicesSlot {
    std::mutex mutex;
    std::shared_ptr<const PreviewEvaluationServices> services = std::make_shared<PreviewEvaluationServices>();
};

PreviewServicesSlot& previewServicesSlot() {
    static PreviewServicesSlot slot;
    return slot;
}

}  // namespace

void setPreviewEvaluationServices(PreviewEvaluationServices services) {
    auto replacement = std::make_shared<const PreviewEvaluationServices>(std::move(services));
    PreviewServicesSlot& slot = previewServicesSlot();
    std::lock_guard lock(slot.mutex);
    slot.services = std::move(replacement);
}

std::shared_ptr<const PreviewEvaluationServices> previewEvaluationServices() {
    PreviewServicesSlot& slot = previewServicesSlot();
    std::lock_guard lock(slot.mutex);
    return slot.services;
}

}  // namespace morvi::document
