#include "step/ap242/ap242_geometry_only_profiles.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>
#include <string_view>

#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

using namespace std::string_view_literals;

constexpr std::array commonDeclaredRecords{"ADVANCED_BREP_SHAPE_REPRESENTATION"sv,
                                           "ADVANCED_FACE"sv,
                                           "APPLICATION_CONTEXT"sv,
                                           "APPLICATION_PROTOCOL_DEFINITION"sv,
                                           "AXIS2_PLACEMENT_3D"sv,
                                           "B_SPLINE_CURVE"sv,
                                           "B_SPLINE_CURVE_WITH_KNOTS"sv,
                                           "B_SPLINE_SURFACE"sv,
                                           "B_SPLINE_SURFACE_WITH_KNOTS"sv,
                                           "BOUNDED_CURVE"sv,
                                           "BOUNDED_SURFACE"sv,
                                           "CARTESIAN_POINT"sv,
                                           "CIRCLE"sv,
                                           "CLOSED_SHELL"sv,
                                           "CONICAL_SURFACE"sv,
                                           "CONVERSION_BASED_UNIT"sv,
                                           "CURVE"sv,
                                           "CYLINDRICAL_SURFACE"sv,
                                           "DEGENERATE_TOROIDAL_SURFACE"sv,
                                           "DIRECTION"sv,
                                           "EDGE_CURVE"sv,
                                           "EDGE_LOOP"sv,
                                           "ELLIPSE"sv,
                                           "FACE_BOUND"sv,
                                           "FACE_OUTER_BOUND"sv,
                                           "GEOMETRIC_REPRESENTATION_CONTEXT"sv,
                                           "GEOMETRIC_REPRESENTATION_ITEM"sv,
                                           "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT"sv,
                                           "GLOBAL_UNIT_ASSIGNED_CONTEXT"sv,
                                           "ITEM_DEFINED_TRANSFORMATION"sv,
                                           "LENGTH_MEASURE_WITH_UNIT"sv,
                                           "LENGTH_UNIT"sv,
                                           "LINE"sv,
                                           "MANIFOLD_SOLID_BREP"sv,
                                           "MEASURE_WITH_UNIT"sv,
                                           "NAMED_UNIT"sv,
                                           "PLACEMENT"sv,
                                           "PLANE"sv,
                                           "PLANE_ANGLE_MEASURE_WITH_UNIT"sv,
                                           "PLANE_ANGLE_UNIT"sv,
                                           "ORIENTED_EDGE"sv,
                                           "PRODUCT"sv,
                                           "PRODUCT_CONTEXT"sv,
                                           "PRODUCT_DEFINITION"sv,
                                           "PRODUCT_DEFINITION_CONTEXT"sv,
                                           "PRODUCT_DEFINITION_FORMATION"sv,
                                           "PRODUCT_DEFINITION_FORMATION_WITH_SPECIFIED_SOURCE"sv,
                                           "PRODUCT_DEFINITION_SHAPE"sv,
                                           "RATIONAL_B_SPLINE_CURVE"sv,
                                           "RATIONAL_B_SPLINE_SURFACE"sv,
                                           "REPRESENTATION_CONTEXT"sv,
                                           "REPRESENTATION_ITEM"sv,
                                           "REPRESENTATION_RELATIONSHIP"sv,
                                           "REPRESENTATION_RELATIONSHIP_WITH_TRANSFORMATION"sv,
                                           "SHAPE_DEFINITION_REPRESENTATION"sv,
                                           "SHAPE_REPRESENTATION"sv,
                                           "SHAPE_REPRESENTATION_RELATIONSHIP"sv,
                                           "SI_UNIT"sv,
                                           "SOLID_ANGLE_UNIT"sv,
                                           "SPHERICAL_SURFACE"sv,
                                           "SURFACE"sv,
                                           "TOROIDAL_SURFACE"sv,
                                           "TRIMMED_CURVE"sv,
                                           "UNCERTAINTY_MEASURE_WITH_UNIT"sv,
                                           "VECTOR"sv,
                                           "VERTEX_POINT"sv};
static_assert(commonDeclaredRecords.size() == 66);

constexpr std::array ap203DeclaredRecords{"DESIGN_CONTEXT"sv, "MECHANICAL_CONTEXT"sv};
constexpr std::array ap214DeclaredRecords{"DIMENSIONAL_EXPONENTS"sv, "PRODUCT_RELATED_PRODUCT_CATEGORY"sv};

constexpr std::array configurationControlRecords{"APPROVAL"sv,
                                                 "APPROVAL_DATE_TIME"sv,
                                                 "APPROVAL_PERSON_ORGANIZATION"sv,
                                                 "APPROVAL_ROLE"sv,
                                                 "APPROVAL_STATUS"sv,
                                                 "CALENDAR_DATE"sv,
                                                 "CC_DESIGN_APPROVAL"sv,
                                                 "CC_DESIGN_DATE_AND_TIME_ASSIGNMENT"sv,
                                                 "CC_DESIGN_PERSON_AND_ORGANIZATION_ASSIGNMENT"sv,
                                                 "CC_DESIGN_SECURITY_CLASSIFICATION"sv,
                                                 "COORDINATED_UNIVERSAL_TIME_OFFSET"sv,
                                                 "DATE_AND_TIME"sv,
                                                 "DATE_TIME_ROLE"sv,
                                                 "LOCAL_TIME"sv,
                                                 "ORGANIZATION"sv,
                                                 "PERSON"sv,
                                                 "PERSON_AND_ORGANIZATION"sv,
                                                 "PERSON_AND_ORGANIZATION_ROLE"sv,
                                                 "PRODUCT_CATEGORY"sv,
                                                 "PRODUCT_CATEGORY_RELATIONSHIP"sv,
                                                 "PRODUCT_RELATED_PRODUCT_CATEGORY"sv,
                                                 "SECURITY_CLASSIFICATION"sv,
                                                 "SECURITY_CLASSIFICATION_LEVEL"sv};
static_assert(configurationControlRecords.size() == 23);

constexpr std::array ap203PresentationRecords{"COLOUR_RGB"sv,
                                              "DRAUGHTING_PRE_DEFINED_COLOUR"sv,
                                              "FILL_AREA_STYLE"sv,
                                              "FILL_AREA_STYLE_COLOUR"sv,
                                              "PRESENTATION_LAYER_ASSIGNMENT"sv,
                                              "PRESENTATION_STYLE_ASSIGNMENT"sv,
                                              "STYLED_ITEM"sv,
                                              "SURFACE_SIDE_STYLE"sv,
                                              "SURFACE_STYLE_FILL_AREA"sv,
                                              "SURFACE_STYLE_USAGE"sv};
constexpr std::array ap214PresentationRecords{"COLOUR_RGB"sv,
                                              "DRAUGHTING_PRE_DEFINED_COLOUR"sv,
                                              "FILL_AREA_STYLE"sv,
                                              "FILL_AREA_STYLE_COLOUR"sv,
                                              "PRESENTATION_LAYER_ASSIGNMENT"sv,
                                              "PRESENTATION_STYLE_ASSIGNMENT"sv,
                                              "STYLED_ITEM"sv,
                                              "SURFACE_SIDE_STYLE"sv,
                                              "SURFACE_STYLE_FILL_AREA"sv,
                                              "SURFACE_STYLE_USAGE"sv,
                                              "MECHANICAL_DESIGN_GEOMETRIC_PRESENTATION_REPRESENTATION"sv};

constexpr std::array materialRecords{"MATERIAL_DESIGNATION"sv, "MATERIAL_PROPERTY"sv, "PROPERTY_DEFINITION"sv,
                                     "PROPERTY_DEFINITION_REPRESENTATION"sv, "DESCRIPTIVE_REPRESENTATION_ITEM"sv};
constexpr std::array pmiRecords{"ANNOTATION_OCCURRENCE"sv,
                                "ANGULAR_SIZE"sv,
                                "DATUM"sv,
                                "DATUM_FEATURE"sv,
                                "DIMENSIONAL_LOCATION"sv,
                                "DIMENSIONAL_SIZE"sv,
                                "GEOMETRIC_TOLERANCE"sv,
                                "MEASURE_REPRESENTATION_ITEM"sv,
                                "SHAPE_ASPECT"sv,
                                "SHAPE_ASPECT_RELATIONSHIP"sv};
constexpr std::array assemblyRecords{"CONTEXT_DEPENDENT_SHAPE_REPRESENTATION"sv, "NEXT_ASSEMBLY_USAGE_OCCURRENCE"sv,
                                     "PRODUCT_DEFINITION_RELATIONSHIP"sv, "PROMISSORY_USAGE_OCCURRENCE"sv,
                                     "SPECIFIED_HIGHER_USAGE_OCCURRENCE"sv};

struct GeometryOnlyProfile {
    std::string_view name;  // "AP203" or "AP214", the start of every message
    std::string_view protocolName;
    std::span<const std::string_view> extraDeclared;
    std::span<const std::string_view> configurationControl;  // empty for AP214
    std::span<const std::string_view> presentation;
    Ap242DiagnosticCode noticeCode;
};

const GeometryOnlyProfile ap203GeometryOnly{"AP203",
                                            "CONFIG_CONTROL_DESIGN",
                                            ap203DeclaredRecords,
                                            configurationControlRecords,
                                            ap203PresentationRecords,
                                            Ap242DiagnosticCode::ap203GeometryOnlyContentOmitted};
const GeometryOnlyProfile ap214GeometryOnly{
    "AP214", "AUTOMOTIVE_DESIGN",      ap214DeclaredRecords,
    {},      ap214PresentationRecords, Ap242DiagnosticCode::ap214GeometryOnlyContentOmitted};

bool listHolds(std::span<const std::string_view> names, std::string_view name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isAp203(const GeometryOnlyProfile& profile) { return &profile == &ap203GeometryOnly; }

bool wellFormedProtocolDefinition(const GeometryOnlyProfile& profile, const step::Part21EntityRecord& record) {
    const auto& parameters = record.parameters;
    if (parameters.size() != 4) return false;
    if (parameters[1].kind() != step::Part21ValueKind::string ||
        upperCaseAscii(parameters[1].text()) != profile.protocolName)
        return false;
    if (parameters[2].kind() != step::Part21ValueKind::integer) return false;
    if (isAp203(profile) && parameters[2].asInteger() != 1994) return false;
    return parameters[3].isReference();
}

struct RememberedRecord {
    const step::Part21Instance* instance = nullptr;
    std::string_view name;
};

std::vector<Ap242Diagnostic> checkGeometryOnlyProfile(const GeometryOnlyProfile& profile,
                                                      const step::Part21Graph& graph) {
    std::uint64_t protocolDefinitions = 0;
    std::uint64_t solids = 0;
    std::uint64_t closedShells = 0;
    std::uint64_t advancedRepresentations = 0;
    const step::Part21Instance* malformedProtocol = nullptr;
    RememberedRecord assembly;
    RememberedRecord undeclared;
    std::map<std::string_view, std::uint64_t> omitted;  // byte order of the family names

    for (const step::Part21DataSection& section : graph.dataSections) {
        for (const step::Part21Instance& instance : section.instances) {
            for (const step::Part21EntityRecord& record : instance.records) {
                const std::string_view name = record.name;
                if (name == "MANIFOLD_SOLID_BREP") ++solids;
                if (name == "CLOSED_SHELL") ++closedShells;
                if (name == "ADVANCED_BREP_SHAPE_REPRESENTATION") ++advancedRepresentations;
                if (name == "APPLICATION_PROTOCOL_DEFINITION") {
                    ++protocolDefinitions;
                    if (!wellFormedProtocolDefinition(profile, record)) malformedProtocol = &instance;
                }
                if (listHolds(commonDeclaredRecords, name) || listHolds(profile.extraDeclared, name)) continue;
                if (listHolds(profile.configurationControl, name)) {
                    ++omitted["configuration control"];
                } else if (listHolds(profile.presentation, name)) {
                    ++omitted["presentation/style/colour"];
                } else if (listHolds(materialRecords, name)) {
                    ++omitted["material/property"];
                } else if (listHolds(pmiRecords, name)) {
                    ++omitted["PMI"];
                } else if (listHolds(assemblyRecords, name)) {
                    if (assembly.instance == nullptr) assembly = {&instance, name};
                } else if (undeclared.instance == nullptr) {
                    undeclared = {&instance, name};
                }
            }
        }
    }

    const std::string prefix(profile.name);
    if (isAp203(profile) && (protocolDefinitions != 1 || malformedProtocol != nullptr)) {
        return {makeProfileDiagnostic(
            Ap242DiagnosticCode::malformedProductEnvelope, 1,
            protocolDefinitions != 1
                ? "AP203 profile requires exactly one APPLICATION_PROTOCOL_DEFINITION for config_control_design"
                : "AP203 APPLICATION_PROTOCOL_DEFINITION layout, protocol name, or year is malformed",
            malformedProtocol)};
    }
    if (!isAp203(profile) && (protocolDefinitions == 0 || malformedProtocol != nullptr)) {
        return {makeProfileDiagnostic(
            Ap242DiagnosticCode::malformedProductEnvelope, 1,
            protocolDefinitions == 0 ? "AP214 profile requires APPLICATION_PROTOCOL_DEFINITION for automotive_design"
                                     : "AP214 APPLICATION_PROTOCOL_DEFINITION layout or protocol name is malformed",
            malformedProtocol)};
    }
    if (solids != 1 || closedShells != 1 || advancedRepresentations != 1)
        return {makeProfileDiagnostic(
            Ap242DiagnosticCode::unsupportedRepresentation, 1,
            prefix + " profile requires exactly one advanced representation, one solid, and one closed shell",
            nullptr)};
    if (assembly.instance != nullptr)
        return {makeProfileDiagnostic(
            Ap242DiagnosticCode::unsupportedEntity, 1,
            prefix + " single-part profile rejects assembly record " + std::string(assembly.name), assembly.instance)};
    if (undeclared.instance != nullptr)
        return {makeProfileDiagnostic(
            Ap242DiagnosticCode::unsupportedEntity, 1,
            prefix + " basic-solid profile does not declare entity record " + std::string(undeclared.name),
            undeclared.instance)};
    if (omitted.empty()) return {};
    std::string message = prefix + " geometry-only import omitted recognized non-geometric content: ";
    bool first = true;
    for (const auto& [family, count] : omitted) {
        if (!first) message += ", ";
        first = false;
        message += std::string(family) + " (" + std::to_string(count) + ")";
    }
    return {makeProfileDiagnostic(profile.noticeCode, 0, std::move(message), nullptr)};
}

}  // namespace

Ap242Diagnostic makeProfileDiagnostic(Ap242DiagnosticCode code, std::uint32_t severity, std::string message,
                                      const step::Part21Instance* instance) {
    Ap242Diagnostic diagnostic{code, severity, std::move(message), step::noPart21Position, 2, std::nullopt};
    if (instance != nullptr) {
        diagnostic.range = instance->range;
        diagnostic.instance = instance->id;
    }
    return diagnostic;
}

std::vector<Ap242Diagnostic> checkAp203GeometryOnlyProfile(const step::Part21Graph& graph) {
    return checkGeometryOnlyProfile(ap203GeometryOnly, graph);
}

std::vector<Ap242Diagnostic> checkAp214GeometryOnlyProfile(const step::Part21Graph& graph) {
    return checkGeometryOnlyProfile(ap214GeometryOnly, graph);
}

}  // namespace morvi::application
