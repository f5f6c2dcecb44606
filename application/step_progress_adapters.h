#pragma once

#include <cstdint>

#include "step/part21/part21_observers.h"

namespace morvi::application {

class DocumentProcessingObserver;

// Forwards the Part 21 reader's byte progress as stage 0 of a STEP import;
// the observer's answer cancels or continues the reading.
class ParserProgressAdapter final : public step::Part21ParseObserver {
public:
    explicit ParserProgressAdapter(DocumentProcessingObserver* observer) : observer_(observer) {}
    bool progress(std::uint64_t done, std::uint64_t total) override;

private:
    DocumentProcessingObserver* observer_;
};

// Forwards the Part 21 writer's item progress as stage 6 of an export.
class WriterProgressAdapter final : public step::Part21WriteObserver {
public:
    explicit WriterProgressAdapter(DocumentProcessingObserver* observer) : observer_(observer) {}
    bool progress(std::uint64_t done, std::uint64_t total) override;

private:
    DocumentProcessingObserver* observer_;
};

}  // namespace morvi::application
