#pragma once

// What passes into and out of an AP242 export: options, product and file
// data, the report with its one diagnostic, the codes and the profiles.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::step {
class Part21WriteObserver;
}

namespace morvi::application {

struct Ap242ExportMetadata {
    std::string productId = "MORVICAD_PART";
    std::string productName = "Imported planar solid";
    std::string fileName = "morvicad.step";
    std::string timeStamp = "1970-01-01T00:00:00";
    double uncertainty = 0.0;  // millimetres
    geometry::Transform3 representationPlacement = geometry::Transform3::identity();
    bool hasRepresentationPlacement = false;
    geometry::Transform3 bodyPlacement = geometry::Transform3::identity();
    bool hasBodyPlacement = false;
    bool placeSeams = false;
};

struct Ap242ExportOptions {
    topology::BrepValidationPolicy policy;
    Ap242ExportMetadata metadata;
    step::Part21WriteObserver* observer = nullptr;  // not owned
};

// The caller turns `cancelled` into its cancellation status and every other
// code into its export failure.
enum class Ap242ExportCode : std::uint32_t {
    cancelled = 0,
    bodyNotValidated = 1,
    validationFailed = 2,
    unusableSelection = 3,
    unsupportedShells = 4,
    outsideProfile = 5,
    incompleteTopology = 6,
    graphFailed = 7,
    verificationFailed = 8,
    serializationFailed = 9,
};

struct Ap242ExportDiagnostic {
    std::uint32_t code = 0;
    std::uint32_t level = 1;
    std::string message;
};

struct Ap242ExportReport {
    bool succeeded = false;
    std::string profile;
    std::vector<Ap242ExportDiagnostic> diagnostics;  // one on failure
};

struct PreparedAp242Export {
    std::optional<std::string> text;
    Ap242ExportReport report;
};

// Export profiles a report names.
inline constexpr std::string_view ap242FacetedPlanarExportProfile = "MORVICAD_AP242_ED4_M7_FACETED_PLANAR_EXPORT_V1";
inline constexpr std::string_view ap242AdvancedLineSolidProfile = "MORVICAD_AP242_ED4_M8_ADVANCED_LINE_SOLID_V1";

// Refusals of the entry carry the faceted export profile, those of the
// profile check and the writer the advanced line solid profile.
void ap242ExportFailure(Ap242ExportReport& report, std::uint32_t code, std::string message);
void ap242ProfileFailure(Ap242ExportReport& report, std::uint32_t code, std::string message);
void ap242TopologyFailure(PreparedAp242Export& prepared, std::string message);

}  // namespace morvi::application
