#include "topology/validation/brep_validation_report.h"

#include <array>

namespace morvi::topology {

namespace {

struct CatalogueRow {
    std::uint16_t number;
    std::string_view key;
};

// Indexed by code value. The numbers follow the keys' alphabetical order,
// not the enumeration order.
constexpr std::array<CatalogueRow, brepDiagnosticCodeCount> catalogueRows{{
    {5030, "kernel.brep_invalid_tolerance"},
    {5031, "kernel.brep_limit_exceeded"},
    {5027, "kernel.brep_invalid_identity"},
    {5022, "kernel.brep_duplicate_identity"},
    {5035, "kernel.brep_missing_reference"},
    {5045, "kernel.brep_wrong_entity_type"},
    {5038, "kernel.brep_non_finite_geometry"},
    {5028, "kernel.brep_invalid_parameter_domain"},
    {5019, "kernel.brep_degenerate_geometry"},
    {5018, "kernel.brep_curve_endpoint_mismatch"},
    {5021, "kernel.brep_duplicate_edge_use"},
    {5032, "kernel.brep_loop_discontinuity"},
    {5033, "kernel.brep_loop_not_closed"},
    {5034, "kernel.brep_missing_outer_bound"},
    {5036, "kernel.brep_multiple_outer_bounds"},
    {5026, "kernel.brep_invalid_face_bound"},
    {5017, "kernel.brep_bound_orientation"},
    {5042, "kernel.brep_self_intersecting_bound"},
    {5025, "kernel.brep_inner_bound_outside_outer"},
    {5039, "kernel.brep_non_manifold_edge"},
    {5020, "kernel.brep_disconnected_shell"},
    {5040, "kernel.brep_open_shell"},
    {5024, "kernel.brep_inconsistent_shell_orientation"},
    {5029, "kernel.brep_invalid_shell_role"},
    {5044, "kernel.brep_void_outside_outer"},
    {5046, "kernel.brep_zero_volume"},
    {5037, "kernel.brep_negative_volume"},
    {5043, "kernel.brep_surface_containment"},
    {5023, "kernel.brep_inconsistent_face_geometry"},
    {5041, "kernel.brep_pcurve_disagreement"},
}};

}  // namespace

std::uint16_t brepDiagnosticCatalogueNumber(BrepDiagnosticCode code) noexcept {
    const auto value = static_cast<std::size_t>(code);
    return value < catalogueRows.size() ? catalogueRows[value].number : 0;
}

std::string_view brepDiagnosticCatalogueKey(BrepDiagnosticCode code) noexcept {
    const auto value = static_cast<std::size_t>(code);
    return value < catalogueRows.size() ? catalogueRows[value].key : std::string_view{};
}

void BrepValidationReport::addDiagnostic(std::uint16_t stageNumber, std::uint16_t code, const BrepEntityRef& primary,
                                         const BrepEntityRef& secondary, std::string detail) {
    diagnostics.push_back(BrepDiagnostic{stageNumber, code, primary, secondary, std::move(detail)});
}

}  // namespace morvi::topology
