#pragma once

// The front door of the AP242 export: bodies in, a report and (only on
// success) the exchange-structure text out.

#include <memory>
#include <string>
#include <vector>

#include "step/ap242/ap242_export_records.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::application {

struct Ap242ExportBody {
    const topology::Brep* brep = nullptr;  // not owned
    topology::BodyId body;
};

struct CombinedExportBrep {
    std::shared_ptr<const topology::Brep> brep;  // null on failure
    std::string message;
};

// Writes `text` only when the report says succeeded; never throws.
Ap242ExportReport& exportAp242Bodies(Ap242ExportReport& report, const std::vector<Ap242ExportBody>& bodies,
                                     std::string& text, const Ap242ExportOptions& options);

// The entities the listed bodies reach, copied into one new B-rep, the
// B-reps in order of first appearance. B-reps whose identities clash (two
// imports share one namespace) are combined with the later ones' namespaces
// moved above every namespace in use.
[[nodiscard]] CombinedExportBrep combineExportBodies(const std::vector<Ap242ExportBody>& bodies);

Ap242ExportReport& exportAp242Brep(Ap242ExportReport& report, const topology::Brep& brep,
                                   const Ap242ExportMetadata& metadata, std::string& text,
                                   const Ap242ExportOptions& options);

}  // namespace morvi::application
