#pragma once
// What the host's file front ends and the document services exchange:
// progress by phase, messages, the answer of an operation, and the host's
// cancellation and progress sinks.

#include <cstdint>
#include <string>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::application {

// Host phases the document services report in.
enum HostFilePhase : std::uint32_t {
    kHostPhaseParsing = 2,
    kHostPhaseStlExport = 6,
    kHostPhaseWriting = 8,
    kHostPhaseFinished = 13,
};

struct HostFileProgress {
    std::uint32_t phase = 0;
    std::uint64_t done = 0;
    std::uint64_t total = 0;  // 0 when there is no total

    friend bool operator==(const HostFileProgress&, const HostFileProgress&) = default;
};

struct HostFileMessage {
    std::string code;
    std::string message;
    std::string detail;
    std::uint32_t phase = 0;

    friend bool operator==(const HostFileMessage&, const HostFileMessage&) = default;
};

enum class HostFileStatus : std::uint32_t { done = 0, cancelled = 1, failed = 3 };

struct HostFileResult {
    HostFileStatus status = HostFileStatus::failed;
    document::RevisionId revision;  // the head's when the answer was made
    std::string output;
    std::vector<HostFileMessage> messages;
};

// Asked often while document work runs; true asks it to stop.
class HostFileCancellation {
public:
    virtual ~HostFileCancellation() = default;
    [[nodiscard]] virtual bool isCancelled() const = 0;
};

class HostFileProgressObserver {
public:
    virtual ~HostFileProgressObserver() = default;
    virtual void report(const HostFileProgress& progress) = 0;
};

}  // namespace morvi::application
