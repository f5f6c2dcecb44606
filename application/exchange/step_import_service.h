#pragma once
// The STEP import a workspace offers the host's file front end: the import
// runs as an exchange command, its feature is proved drawable in an open
// transaction, and only then committed. Every failure and cancellation
// withdraws it, so the document is left as it was.

#include <cstdint>
#include <string>

#include "application/command_source.h"
#include "application/exchange/host_file.h"
#include "application/exchange/step_document_service.h"

namespace morvi::document {
class Document;
}

namespace morvi::application {

// The namespace of the identities an import gives its entities.
inline constexpr std::uint64_t kStepImportCandidateNamespace = 0x6200000000000003ULL;
// Display triangles an import may show while it is verified.
inline constexpr std::uint64_t kPreviewTriangleLimit = 1'000'000;

// Never throws: an exception of the work withdraws the import and fails it
// "ap242_import_failed" with its text.
[[nodiscard]] VerificationExchangeResult importStepControlled(document::Document& document, std::string source,
                                                              std::string sourceName, CommandSource commandSource,
                                                              const HostFileCancellation* cancellation,
                                                              HostFileProgressObserver* progress,
                                                              std::uint64_t previewTriangleLimit = kPreviewTriangleLimit);

// The host's answer; both strings are left empty.
[[nodiscard]] HostFileResult importStepForHost(document::Document& document, std::string& source,
                                               std::string& sourceName, CommandSource commandSource,
                                               const HostFileCancellation* cancellation,
                                               HostFileProgressObserver* progress);

}  // namespace morvi::application
