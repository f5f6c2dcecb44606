#include "step/ap242/ap242_schema_registry.h"

namespace morvi::application {
namespace {

constexpr std::string_view ap242SchemaName = "AP242_MANAGED_MODEL_BASED_3D_ENGINEERING_MIM_LF";

constexpr std::array<std::string_view, 3> ap242RepresentationTypes{
    "FACETED_BREP_SHAPE_REPRESENTATION", "ADVANCED_BREP_SHAPE_REPRESENTATION", "MANIFOLD_SURFACE_SHAPE_REPRESENTATION"};
constexpr std::array<std::string_view, 4> ap242SolidItemTypes{"FACETED_BREP", "MANIFOLD_SOLID_BREP", "BREP_WITH_VOIDS",
                                                              "SHELL_BASED_SURFACE_MODEL"};
constexpr std::array<std::string_view, 3> geometryOnlyRepresentationTypes{"ADVANCED_BREP_SHAPE_REPRESENTATION", "", ""};
constexpr std::array<std::string_view, 4> geometryOnlySolidItemTypes{"MANIFOLD_SOLID_BREP", "", "", ""};

}  // namespace

const Ap242SchemaRegistryEntry ap242Edition4Schema{"",
                                                   "2026-08-22",
                                                   "ISO 10303-242:2025 Edition 4",
                                                   "ISO/TS 10303-442 Edition 7",
                                                   ap242SchemaName,
                                                   "{ 1 0 10303 442 7 1 4 }",
                                                   "",
                                                   ""};
const Ap242SchemaRegistryEntry ap242Edition3Schema{"",
                                                   "2026-11-09",
                                                   "ISO 10303-242:2022 Edition 3",
                                                   "ISO/TS 10303-442 schema version 4 (STEPmod mim_lf.exp v1.152)",
                                                   ap242SchemaName,
                                                   "{ 1 0 10303 442 4 1 4 }",
                                                   "",
                                                   ""};
const Ap242SchemaRegistryEntry ap242Edition2Schema{
    "",
    "2026-11-09",
    "ISO 10303-242:2020 Edition 2",
    "ISO/TS 10303-442 schema version 3 (STEPmod mim_lf.exp v1.101, DIS2 long form)",
    ap242SchemaName,
    "{ 1 0 10303 442 3 1 4 }",
    "",
    ""};
const Ap242SchemaRegistryEntry ap242Edition1Schema{
    "",
    "2026-11-09",
    "ISO 10303-242:2014 Edition 1",
    "ISO/TS 10303-442 schema version 1 (STEPmod mim_lf.exp v1.36, IS long form)",
    ap242SchemaName,
    "{ 1 0 10303 442 1 1 4 }",
    "",
    ""};
const Ap203SchemaRegistryEntry ap203Schema{"",
                                           "2026-08-23",
                                           "ISO 10303-203:1994 with Amendment 1:2000",
                                           "CONFIG_CONTROL_DESIGN Edition 1",
                                           "CONFIG_CONTROL_DESIGN",
                                           "CONFIG_CONTROL_DESIGN",
                                           1994,
                                           ""};
const Ap214SchemaRegistryEntry ap214Edition2Schema{"",
                                                   "2026-08-23",
                                                   "ISO 10303-214:2003 Edition 2",
                                                   "AUTOMOTIVE_DESIGN Edition 2",
                                                   "AUTOMOTIVE_DESIGN",
                                                   "{ 1 0 10303 214 2 1 1 }",
                                                   ""};

const Ap242SemanticProfile ap242Edition4Profile{"MORVICAD_AP242_ED4_M4_ENVELOPE_UNITS_PLACEMENTS_V1", 4,
                                                ap242RepresentationTypes, ap242SolidItemTypes};
const Ap242SemanticProfile ap242Edition3Profile{"MORVICAD_AP242_ED3_M12_F07C_BASIC_SOLID_V1", 3,
                                                ap242RepresentationTypes, ap242SolidItemTypes};
const Ap242SemanticProfile ap242Edition2Profile{"MORVICAD_AP242_ED2_M12_F07C_BASIC_SOLID_V1", 2,
                                                ap242RepresentationTypes, ap242SolidItemTypes};
const Ap242SemanticProfile ap242Edition1Profile{"MORVICAD_AP242_ED1_M12_F07C_BASIC_SOLID_V1", 1,
                                                ap242RepresentationTypes, ap242SolidItemTypes};
const Ap242SemanticProfile ap214Edition1Profile{"MORVICAD_AP214_ED1_BASIC_SOLID_GEOMETRY_ONLY_V1", 1,
                                                geometryOnlyRepresentationTypes, geometryOnlySolidItemTypes};
const Ap242SemanticProfile ap214Edition2Profile{"MORVICAD_AP214_ED2_M12_F07A_BASIC_SOLID_GEOMETRY_ONLY_V1", 2,
                                                geometryOnlyRepresentationTypes, geometryOnlySolidItemTypes};
const Ap242SemanticProfile ap203Profile{"MORVICAD_AP203_ED1_M12_F07B_BASIC_SOLID_GEOMETRY_ONLY_V1", 1,
                                        geometryOnlyRepresentationTypes, geometryOnlySolidItemTypes};

std::span<const Ap242EarlierEdition> ap242EarlierEditions() {
    static const Ap242EarlierEdition editions[] = {
        {Ap242SchemaKind::ap242Edition3, &ap242Edition3Schema, &ap242Edition3Profile},
        {Ap242SchemaKind::ap242Edition2, &ap242Edition2Schema, &ap242Edition2Profile},
        {Ap242SchemaKind::ap242Edition1, &ap242Edition1Schema, &ap242Edition1Profile},
    };
    return editions;
}

const Ap242SemanticProfile& ap242ProfileFor(Ap242SchemaKind kind, std::uint32_t declaredEdition) {
    if (kind == Ap242SchemaKind::ap214) return declaredEdition == 1 ? ap214Edition1Profile : ap214Edition2Profile;
    if (kind == Ap242SchemaKind::ap203) return ap203Profile;
    for (const Ap242EarlierEdition& edition : ap242EarlierEditions())
        if (edition.kind == kind) return *edition.profile;
    return ap242Edition4Profile;
}

}  // namespace morvi::application
