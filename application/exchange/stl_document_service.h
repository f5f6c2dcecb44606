#pragma once
// The STL export a workspace offers the host's file front end: progress and
// cancellation forwarded both ways, the exchange command run on the
// document, and the answer as a host file result.

#include <cstdint>

#include "application/command_source.h"
#include "application/exchange/host_file.h"

namespace morvi::document {
class Document;
}

namespace morvi::application {

struct StlExportOptions;

// Every exchange command the document services build lies in this
// namespace; the exports use value 1.
inline constexpr std::uint64_t kExchangeCommandNamespace = 0x6200000000000002ULL;

// Never throws for the work itself: a failure of any kind is an answer.
[[nodiscard]] HostFileResult exportStlForHost(document::Document& document, const StlExportOptions& options,
                                              CommandSource source, const HostFileCancellation* cancellation,
                                              HostFileProgressObserver* progress);

// Whether Export STL has anything to write (the shown solid bodies).
[[nodiscard]] bool hasExportableBodies(const document::Document& document);

}  // namespace morvi::application
