#include "application/exchange/host_document_processing_observer.h"

#include <stdexcept>

#include "application/exchange/host_file.h"

namespace morvi::application {

HostDocumentProcessingObserver::HostDocumentProcessingObserver(const HostFileCancellation* cancellation,
                                                               HostFileProgressObserver* progress)
    : cancellation_(cancellation), progress_(progress) {
    if (cancellation_ == nullptr || progress_ == nullptr)
        throw std::invalid_argument("Host document processing needs a cancellation and a progress observer");
}

bool HostDocumentProcessingObserver::progress(DocumentProcessingStage stage, std::uint64_t done, std::uint64_t total) {
    const auto number = static_cast<std::uint32_t>(stage);
    const std::uint32_t phase = number >= 1 && number <= 6 ? number + 2 : kHostPhaseParsing;
    progress_->report({phase, done, total});
    return !cancellation_->isCancelled();
}

}  // namespace morvi::application
