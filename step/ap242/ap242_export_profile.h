#pragma once

// Between the export entry and the writer: which variant of the B-rep is
// written, the profile preconditions, reachability and canonical order.

#include "step/ap242/ap242_export_records.h"

namespace morvi::step {
class Part21WriteObserver;
}
namespace morvi::topology {
class Brep;
}

namespace morvi::application {

struct Ap242ExportContext;

// Never throws; a seam step that gives up exports the given B-rep.
[[nodiscard]] PreparedAp242Export prepareAp242Export(const topology::Brep& brep, const Ap242ExportOptions& options,
                                                     const Ap242ExportMetadata& metadata,
                                                     step::Part21WriteObserver* observer);

// Checks the built context in a fixed order, orders it and writes it.
void checkAp242ExportProfile(Ap242ExportContext& context, PreparedAp242Export& prepared);

}  // namespace morvi::application
