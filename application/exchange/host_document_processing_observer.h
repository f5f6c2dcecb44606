#pragma once
// Document processing progress turned into host phases, and the host's
// cancellation turned into the answer that stops the work.

#include <cstdint>

#include "application/document_processing_observer.h"

namespace morvi::application {

class HostFileCancellation;
class HostFileProgressObserver;

class HostDocumentProcessingObserver final : public DocumentProcessingObserver {
public:
    // Both are required; throws std::invalid_argument when either is null.
    HostDocumentProcessingObserver(const HostFileCancellation* cancellation, HostFileProgressObserver* progress);

    // Stage s of 1 to 6 reports phase s + 2; stage 0 and anything else
    // phase 2 (parsing).
    bool progress(DocumentProcessingStage stage, std::uint64_t done, std::uint64_t total) override;

private:
    const HostFileCancellation* cancellation_;
    HostFileProgressObserver* progress_;
};

}  // namespace morvi::application
