#pragma once

#include <cstdint>

namespace morvi::application {

// The stage a document operation reports progress for.
enum class DocumentProcessingStage : std::uint32_t {
    part21Reading = 0,
    semanticResolution = 1,
    brepConstruction = 2,
    brepValidation = 3,
    publication = 4,
    displayVerification = 5,
    writing = 6,
};

// Told how far a long document operation has come; answering false asks it
// to stop.
class DocumentProcessingObserver {
public:
    virtual ~DocumentProcessingObserver() = default;
    virtual bool progress(DocumentProcessingStage stage, std::uint64_t done, std::uint64_t total) = 0;
};

}  // namespace morvi::application
