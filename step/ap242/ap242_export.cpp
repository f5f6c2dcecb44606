#include "step/ap242/ap242_export.h"

#include <algorithm>
#include <exception>
#include <set>
#include <utility>

#include "step/ap242/ap242_export_profile.h"
#include "topology/brep/brep.h"

namespace morvi::application {

namespace {

constexpr std::uint32_t entryCode(Ap242ExportCode code) { return static_cast<std::uint32_t>(code); }

// Whether the list names exactly the bodies of its first element's B-rep.
bool namesWholeBrep(const std::vector<Ap242ExportBody>& bodies) {
    const topology::Brep* brep = bodies.front().brep;
    if (std::any_of(bodies.begin(), bodies.end(), [brep](const Ap242ExportBody& b) { return b.brep != brep; }))
        return false;
    const auto& table = brep->storage.bodies;
    if (bodies.size() != table.size()) return false;
    std::set<topology::BodyId> named;
    for (const auto& element : bodies) named.insert(element.body);
    return std::all_of(table.begin(), table.end(), [&named](const topology::Body& b) { return named.count(b.id) != 0; });
}

}  // namespace

Ap242ExportReport& exportAp242Brep(Ap242ExportReport& report, const topology::Brep& brep,
                                   const Ap242ExportMetadata& metadata, std::string& text,
                                   const Ap242ExportOptions& options) {
    PreparedAp242Export prepared = prepareAp242Export(brep, options, metadata, options.observer);
    report = std::move(prepared.report);
    if (prepared.text && report.succeeded && report.diagnostics.empty()) text = std::move(*prepared.text);
    return report;
}

Ap242ExportReport& exportAp242Bodies(Ap242ExportReport& report, const std::vector<Ap242ExportBody>& bodies,
                                     std::string& text, const Ap242ExportOptions& options) {
    if (bodies.empty()) {
        ap242ExportFailure(report, entryCode(Ap242ExportCode::unusableSelection), "Export requires at least one body");
        return report;
    }
    if (std::any_of(bodies.begin(), bodies.end(), [](const Ap242ExportBody& b) { return b.brep == nullptr; })) {
        ap242ExportFailure(report, entryCode(Ap242ExportCode::bodyNotValidated),
                           "An exported body has no validated B-rep");
        return report;
    }
    if (namesWholeBrep(bodies)) return exportAp242Brep(report, *bodies.front().brep, options.metadata, text, options);
    CombinedExportBrep combined;
    try {
        combined = combineExportBodies(bodies);
    } catch (const std::exception& error) {
        ap242ExportFailure(report, entryCode(Ap242ExportCode::graphFailed), error.what());
        return report;
    }
    if (!combined.brep) {
        ap242ExportFailure(report, entryCode(Ap242ExportCode::unusableSelection), std::move(combined.message));
        return report;
    }
    return exportAp242Brep(report, *combined.brep, options.metadata, text, options);
}

}  // namespace morvi::application
