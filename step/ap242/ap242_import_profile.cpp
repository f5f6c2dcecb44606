#include "step/ap242/ap242_import_profile.h"

#include <array>
#include <stdexcept>
#include <string>

namespace morvi::application {
namespace {

constexpr std::string_view advancedRepresentation = "ADVANCED_BREP_SHAPE_REPRESENTATION";
constexpr std::string_view surfaceRepresentation = "MANIFOLD_SURFACE_SHAPE_REPRESENTATION";
constexpr std::string_view solidRecord = "MANIFOLD_SOLID_BREP";
constexpr std::string_view surfaceModel = "SHELL_BASED_SURFACE_MODEL";
constexpr std::string_view closedShell = "CLOSED_SHELL";
constexpr std::string_view openShell = "OPEN_SHELL";
constexpr std::string_view outerBound = "FACE_OUTER_BOUND";
constexpr std::string_view bound = "FACE_BOUND";
constexpr std::string_view edgeLoop = "EDGE_LOOP";

constexpr Ap242ImportProfile solidProfile(std::string_view identifier, std::string_view surface,
                                          std::string_view solid = solidRecord) {
    return {identifier, advancedRepresentation, solid, closedShell, outerBound, bound, edgeLoop, surface};
}

constexpr Ap242ImportProfile sheetProfile(std::string_view identifier, std::string_view surface) {
    return {identifier, surfaceRepresentation, surfaceModel, openShell, outerBound, bound, edgeLoop, surface};
}

constexpr std::array<Ap242ImportProfile, 19> knownProfiles{
    sheetProfile("MORVICAD_AP242_ED4_M9_SURFACE_CURVE_PCURVE_V1", "B_SPLINE_SURFACE_WITH_KNOTS"),
    solidProfile("MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_VOIDS_V1", "B_SPLINE_SURFACE_WITH_KNOTS", "BREP_WITH_VOIDS"),
    solidProfile("MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_SOLID_V1", "B_SPLINE_SURFACE_WITH_KNOTS"),
    solidProfile("MORVICAD_AP242_ED4_M8_BREP_WITH_VOIDS_V1", "PLANE", "BREP_WITH_VOIDS"),
    solidProfile("MORVICAD_AP242_ED4_M8_TOROIDAL_SOLID_V1", "TOROIDAL_SURFACE"),
    solidProfile("MORVICAD_AP242_ED4_M8_SPHERICAL_SOLID_V1", "SPHERICAL_SURFACE"),
    solidProfile("MORVICAD_AP242_ED4_M8_CONICAL_SOLID_V1", "CONICAL_SURFACE"),
    solidProfile("MORVICAD_AP242_ED4_M8_CYLINDRICAL_SOLID_V1", "CYLINDRICAL_SURFACE"),
    sheetProfile("MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_SURFACE_V1", "RATIONAL_B_SPLINE_SURFACE"),
    solidProfile("MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_SURFACE_SOLID_V1", "RATIONAL_B_SPLINE_SURFACE"),
    sheetProfile("MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_SURFACE_V1", "B_SPLINE_SURFACE_WITH_KNOTS"),
    solidProfile("MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_SURFACE_SOLID_V1", "B_SPLINE_SURFACE_WITH_KNOTS"),
    sheetProfile("MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_CURVE_V1", "PLANE"),
    solidProfile("MORVICAD_AP242_ED4_M9_RATIONAL_B_SPLINE_CURVE_SOLID_V1", "PLANE"),
    sheetProfile("MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_CURVE_V1", "PLANE"),
    solidProfile("MORVICAD_AP242_ED4_M9_NON_RATIONAL_B_SPLINE_CURVE_SOLID_V1", "PLANE"),
    sheetProfile("MORVICAD_AP242_ED4_M8_TRIMMED_PLANAR_SURFACE_V1", "PLANE"),
    solidProfile("MORVICAD_AP242_ED4_M8_ADVANCED_LINE_SOLID_V1", "PLANE"),
    {"MORVICAD_AP242_ED4_M6_FACETED_PLANAR_SOLID_V1", "FACETED_BREP_SHAPE_REPRESENTATION", "FACETED_BREP", closedShell,
     outerBound, bound, "POLY_LOOP", "PLANE"},
};

}  // namespace

std::span<const Ap242ImportProfile> ap242ImportProfiles() { return knownProfiles; }

const Ap242ImportProfile& ap242ImportProfile(std::string_view identifier) {
    for (const Ap242ImportProfile& profile : knownProfiles)
        if (profile.identifier == identifier) return profile;
    throw std::out_of_range("Unknown AP242 import profile " + std::string(identifier));
}

}  // namespace morvi::application
