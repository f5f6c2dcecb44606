#pragma once
// One message of an exchange command, and the answer of a command.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "document/dispatch/document_command.h"
#include "document/records/document_ids.h"

namespace morvi::application {

struct ExchangeMessage {
    std::uint32_t severity = 0;  // 0 information, 1 warning, 2 error
    std::string code;
    std::string text;

    friend bool operator==(const ExchangeMessage&, const ExchangeMessage&) = default;
};

struct DocumentExchangeResult {
    bool accepted = false;
    // 1 applied in an open transaction, 3 committed, 5 rejected, 6 failed.
    std::uint32_t status = 5;
    document::RevisionId revision;  // the head's when the result was made
    document::ExecutionId transaction;
    std::optional<std::string> output;  // a successful export's whole file
    std::vector<ExchangeMessage> messages;
};

}  // namespace morvi::application
