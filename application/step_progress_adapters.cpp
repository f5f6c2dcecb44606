#include "application/step_progress_adapters.h"

#include "application/document_processing_observer.h"

namespace morvi::application {

bool ParserProgressAdapter::progress(std::uint64_t done, std::uint64_t total) {
    return observer_->progress(DocumentProcessingStage::part21Reading, done, total);
}

bool WriterProgressAdapter::progress(std::uint64_t done, std::uint64_t total) {
    return observer_->progress(DocumentProcessingStage::writing, done, total);
}

}  // namespace morvi::application
