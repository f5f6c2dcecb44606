#pragma once
// The answer of a document service that ends without output: its status,
// the head revision and the one message that says why.

#include <cstdint>
#include <string>

#include "application/exchange/host_file.h"

namespace morvi::document {
class Document;
}

namespace morvi::application {

[[nodiscard]] HostFileResult hostFileFailure(const document::Document& document, HostFileStatus status,
                                             std::string code, std::string message, std::uint32_t phase);

}  // namespace morvi::application
