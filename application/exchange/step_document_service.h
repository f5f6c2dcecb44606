#pragma once
// The STEP export a workspace offers the host's file front end, and whether
// it has anything to write.

#include <string>
#include <vector>

#include "application/command_source.h"
#include "application/exchange/host_file.h"

namespace morvi::document {
class Document;
}

namespace morvi::application {

// The answer of a verified import and of the STEP export body.
struct VerificationExchangeResult {
    bool succeeded = false;
    std::string output;
    std::string code;  // empty on success
    std::string message;
    std::uint32_t phase = kHostPhaseFinished;
    std::vector<HostFileMessage> messages;
};

// Every shown body of the head state, whole file in `output`. Never throws:
// a failure of any kind is an answer.
[[nodiscard]] VerificationExchangeResult exportStepBody(document::Document& document, CommandSource source,
                                                        const HostFileCancellation* cancellation,
                                                        HostFileProgressObserver* progress);

[[nodiscard]] HostFileResult exportStepForHost(document::Document& document, CommandSource source,
                                               const HostFileCancellation* cancellation,
                                               HostFileProgressObserver* progress);

// Whether the head display lists a body (Export STEP is offered then).
[[nodiscard]] bool hasDisplayBodies(const document::Document& document);

}  // namespace morvi::application
