#include "step/ap242/ap242_export_records.h"

#include <utility>

namespace morvi::application {

namespace {

void fillExportFailure(Ap242ExportReport& report, std::string_view profile, std::uint32_t code, std::string message) {
    report.succeeded = false;
    report.profile = std::string(profile);
    report.diagnostics.clear();
    report.diagnostics.push_back(Ap242ExportDiagnostic{code, 1, std::move(message)});
}

}  // namespace

void ap242ExportFailure(Ap242ExportReport& report, std::uint32_t code, std::string message) {
    fillExportFailure(report, ap242FacetedPlanarExportProfile, code, std::move(message));
}

void ap242ProfileFailure(Ap242ExportReport& report, std::uint32_t code, std::string message) {
    fillExportFailure(report, ap242AdvancedLineSolidProfile, code, std::move(message));
}

void ap242TopologyFailure(PreparedAp242Export& prepared, std::string message) {
    prepared.text.reset();
    ap242ProfileFailure(prepared.report, static_cast<std::uint32_t>(Ap242ExportCode::incompleteTopology),
                        std::move(message));
}

}  // namespace morvi::application
