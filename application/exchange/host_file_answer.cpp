#include "application/exchange/host_file_answer.h"

#include <utility>

#include "document/dispatch/document.h"
#include "document/state/document_state.h"

namespace morvi::application {

HostFileResult hostFileFailure(const document::Document& document, HostFileStatus status, std::string code,
                               std::string message, std::uint32_t phase) {
    HostFileResult result;
    result.status = status;
    result.revision = document.headState()->revisionId;
    result.messages.push_back({std::move(code), std::move(message), "", phase});
    return result;
}

}  // namespace morvi::application
