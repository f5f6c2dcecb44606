#include "document/materials/built_in_materials.h"

#include <limits>
#include <optional>

namespace morvi::document {

namespace {

constexpr double none = std::numeric_limits<double>::quiet_NaN();

std::optional<double> presentOrAbsent(double value) {
    if (value != value) return std::nullopt;  // NaN: no value
    return value;
}

struct BuiltInRow {
    const char* id;
    const char* name;
    const char* group;
    const char* designation;
    double density;  // kg/m3
    double yieldMpa;
    double tensileMpa;
    double modulusGpa;
    double poisson;
    MaterialColour colour;
    double opacity;
};

// clang-format off
const BuiltInRow builtInRows[] = {
        {"steel-s235", "Structural steel S235", "Metals", "EN 10025-2 S235JR", 7850, 235, 360, 210, 0.3, {0.55, 0.57, 0.60}, 1},
        {"steel-s355", "Structural steel S355", "Metals", "EN 10025-2 S355J2", 7850, 355, 470, 210, 0.3, {0.55, 0.57, 0.60}, 1},
        {"steel-c45", "Carbon steel C45", "Metals", "EN 10083-2 C45, normalised", 7850, 370, 630, 210, 0.29, {0.55, 0.57, 0.60}, 1},
        {"steel-42crmo4", "Alloy steel 42CrMo4", "Metals", "EN 10083-3 42CrMo4, quenched and tempered", 7850, 650, 900, 210, 0.29, {0.35, 0.37, 0.40}, 1},
        {"steel-d2", "Tool steel D2", "Metals", "AISI D2 (1.2379), hardened", 7700, 1500, 1800, 210, 0.29, {0.35, 0.37, 0.40}, 1},
        {"stainless-304", "Stainless steel 304", "Metals", "EN 1.4301 / AISI 304, annealed", 7900, 215, 505, 193, 0.29, {0.72, 0.74, 0.76}, 1},
        {"stainless-316l", "Stainless steel 316L", "Metals", "EN 1.4404 / AISI 316L, annealed", 8000, 170, 485, 193, 0.3, {0.72, 0.74, 0.76}, 1},
        {"stainless-17-4ph", "Stainless steel 17-4 PH", "Metals", "EN 1.4542, H1150", 7800, 725, 930, 197, 0.27, {0.72, 0.74, 0.76}, 1},
        {"cast-iron-grey", "Grey cast iron", "Metals", "EN-GJL-250", 7200, none, 250, 110, 0.26, {0.30, 0.30, 0.32}, 1},
        {"cast-iron-ductile", "Ductile cast iron", "Metals", "EN-GJS-500-7", 7100, 320, 500, 169, 0.275, {0.30, 0.30, 0.32}, 1},
        {"aluminium-6061", "Aluminium 6061-T6", "Metals", "EN AW-6061 T6", 2700, 276, 310, 68.9, 0.33, {0.80, 0.82, 0.85}, 1},
        {"aluminium-6082", "Aluminium 6082-T6", "Metals", "EN AW-6082 T6", 2700, 260, 310, 70, 0.33, {0.80, 0.82, 0.85}, 1},
        {"aluminium-7075", "Aluminium 7075-T6", "Metals", "EN AW-7075 T6", 2810, 503, 572, 71.7, 0.33, {0.80, 0.82, 0.85}, 1},
        {"aluminium-5083", "Aluminium 5083-H111", "Metals", "EN AW-5083 H111", 2660, 145, 290, 71, 0.33, {0.80, 0.82, 0.85}, 1},
        {"aluminium-2024", "Aluminium 2024-T3", "Metals", "EN AW-2024 T3", 2780, 345, 483, 73.1, 0.33, {0.80, 0.82, 0.85}, 1},
        {"aluminium-a356", "Cast aluminium A356-T6", "Metals", "A356.0 T6", 2680, 205, 262, 72.4, 0.33, {0.80, 0.82, 0.85}, 1},
        {"copper-cu-etp", "Copper Cu-ETP", "Metals", "CW004A, annealed", 8940, 69, 220, 117, 0.34, {0.85, 0.45, 0.25}, 1},
        {"brass-cw614n", "Free-cutting brass", "Metals", "CW614N (CZ121)", 8470, 250, 430, 97, 0.34, {0.85, 0.70, 0.30}, 1},
        {"bronze-cw451k", "Phosphor bronze", "Metals", "CW451K (PB102)", 8860, 400, 520, 110, 0.34, {0.72, 0.50, 0.25}, 1},
        {"titanium-grade2", "Titanium Grade 2", "Metals", "ASTM B348 Grade 2", 4510, 275, 345, 105, 0.37, {0.60, 0.60, 0.62}, 1},
        {"titanium-grade5", "Titanium Ti-6Al-4V", "Metals", "ASTM B348 Grade 5", 4430, 880, 950, 113.8, 0.342, {0.60, 0.60, 0.62}, 1},
        {"magnesium-az31b", "Magnesium AZ31B", "Metals", "ASTM B90 AZ31B-H24", 1770, 200, 260, 45, 0.35, {0.75, 0.75, 0.72}, 1},
        {"nickel-718", "Nickel alloy 718", "Metals", "Inconel 718, aged", 8190, 1035, 1240, 200, 0.29, {0.65, 0.66, 0.62}, 1},
        {"zinc-zamak3", "Zinc alloy Zamak 3", "Metals", "EN 12844 ZP3", 6600, 221, 283, 96, 0.27, {0.70, 0.72, 0.75}, 1},
        {"abs", "ABS", "Plastics", "Acrylonitrile butadiene styrene", 1040, 40, 44, 2.3, 0.35, {0.92, 0.90, 0.85}, 1},
        {"polycarbonate", "Polycarbonate", "Plastics", "PC", 1200, 62, 65, 2.4, 0.37, {0.85, 0.90, 0.95}, 0.5},
        {"nylon-pa6", "Nylon PA6", "Plastics", "PA6, dry as moulded", 1140, 70, 80, 2.8, 0.39, {0.95, 0.93, 0.85}, 1},
        {"nylon-pa66-gf30", "Nylon PA66 GF30", "Plastics", "PA66, 30% glass fibre, dry", 1370, none, 180, 10, 0.35, {0.12, 0.12, 0.13}, 1},
        {"acetal-pom", "Acetal POM", "Plastics", "POM homopolymer", 1420, 70, 70, 3.1, 0.35, {0.96, 0.96, 0.94}, 1},
        {"polypropylene", "Polypropylene", "Plastics", "PP homopolymer", 905, 32, 35, 1.5, 0.42, {0.92, 0.92, 0.90}, 1},
        {"hdpe", "HDPE", "Plastics", "High-density polyethylene", 955, 26, 32, 1, 0.46, {0.93, 0.93, 0.93}, 1},
        {"ldpe", "LDPE", "Plastics", "Low-density polyethylene", 920, 10, 12, 0.25, 0.45, {0.90, 0.92, 0.93}, 0.8},
        {"pvc-u", "PVC-U", "Plastics", "Unplasticised polyvinyl chloride", 1400, 50, 52, 3, 0.38, {0.55, 0.58, 0.62}, 1},
        {"acrylic-pmma", "Acrylic PMMA", "Plastics", "Polymethyl methacrylate", 1180, none, 70, 3.2, 0.37, {0.85, 0.92, 0.95}, 0.35},
        {"pet", "PET", "Plastics", "Polyethylene terephthalate", 1380, 55, 60, 2.8, 0.38, {0.80, 0.90, 0.90}, 0.5},
        {"ptfe", "PTFE", "Plastics", "Polytetrafluoroethylene", 2170, 10, 25, 0.5, 0.46, {0.97, 0.97, 0.97}, 1},
        {"peek", "PEEK", "Plastics", "Polyether ether ketone, unfilled", 1300, 100, 100, 3.6, 0.4, {0.80, 0.70, 0.50}, 1},
        {"pla", "PLA", "Plastics", "Polylactic acid, 3D printing filament", 1240, none, 60, 3.5, 0.36, {0.30, 0.60, 0.85}, 1},
        {"petg", "PETG", "Plastics", "Glycol-modified PET", 1270, 50, 53, 2, 0.38, {0.40, 0.75, 0.70}, 0.7},
        {"rubber-natural", "Natural rubber", "Elastomers", "NR, 60 Shore A", 930, none, 20, 0.005, 0.49, {0.12, 0.12, 0.13}, 1},
        {"rubber-epdm", "EPDM rubber", "Elastomers", "EPDM, 70 Shore A", 1150, none, 12, 0.006, 0.49, {0.12, 0.12, 0.13}, 1},
        {"rubber-nbr", "Nitrile rubber", "Elastomers", "NBR, 70 Shore A", 1250, none, 15, 0.006, 0.49, {0.12, 0.12, 0.13}, 1},
        {"rubber-silicone", "Silicone rubber", "Elastomers", "VMQ, 60 Shore A", 1150, none, 7, 0.003, 0.49, {0.80, 0.30, 0.25}, 1},
        {"polyurethane-elastomer", "Polyurethane elastomer", "Elastomers", "PU, 90 Shore A", 1200, none, 35, 0.03, 0.48, {0.90, 0.75, 0.30}, 1},
        {"wood-oak", "Oak", "Woods", "European oak, along the grain, 12% moisture", 700, none, 90, 11, none, {0.70, 0.52, 0.30}, 1},
        {"wood-pine", "Pine", "Woods", "Scots pine, along the grain, 12% moisture", 520, none, 80, 10, none, {0.85, 0.70, 0.45}, 1},
        {"wood-birch-plywood", "Birch plywood", "Woods", "BS EN 636 birch plywood", 680, none, 40, 8, none, {0.88, 0.78, 0.60}, 1},
        {"wood-mdf", "MDF", "Woods", "Medium-density fibreboard", 750, none, none, 3, none, {0.65, 0.52, 0.38}, 1},
        {"cfrp", "Carbon fibre composite", "Composites", "CFRP, quasi-isotropic laminate", 1550, none, 600, 50, 0.3, {0.12, 0.12, 0.13}, 1},
        {"gfrp", "Glass fibre composite", "Composites", "GFRP, woven E-glass and epoxy", 1900, none, 350, 22, 0.25, {0.85, 0.88, 0.80}, 1},
        {"fr4", "FR-4 laminate", "Composites", "FR-4 (G10) glass and epoxy", 1850, none, 310, 21, 0.2, {0.55, 0.70, 0.40}, 1},
        {"alumina", "Alumina", "Ceramics and glass", "Al2O3, 99.5%", 3890, none, 260, 370, 0.22, {0.95, 0.95, 0.93}, 1},
        {"silicon-carbide", "Silicon carbide", "Ceramics and glass", "Sintered SiC", 3100, none, 250, 410, 0.14, {0.25, 0.25, 0.28}, 1},
        {"glass-soda-lime", "Soda-lime glass", "Ceramics and glass", "Float glass", 2500, none, 45, 72, 0.22, {0.75, 0.90, 0.88}, 0.3},
        {"glass-borosilicate", "Borosilicate glass", "Ceramics and glass", "Borosilicate 3.3", 2230, none, 50, 64, 0.2, {0.85, 0.92, 0.95}, 0.3},
        {"concrete-c30", "Concrete C30/37", "Ceramics and glass", "EN 206 C30/37", 2400, none, 2.9, 33, 0.2, {0.70, 0.70, 0.68}, 1},
};
// clang-format on

}  // namespace

Material makeBuiltInMaterial(std::string id, std::string name, std::string group, std::string designation,
                             double density, double yieldStrengthMpa, double tensileStrengthMpa,
                             double youngsModulusGpa, double poissonRatio, MaterialColour colour, double opacity) {
    Material material;
    material.id = std::move(id);
    material.name = std::move(name);
    material.group = {std::move(group)};
    material.designation = std::move(designation);
    material.source = "Nominal typical value";
    material.density = presentOrAbsent(density);
    material.yieldStrength = presentOrAbsent(yieldStrengthMpa * 1'000'000.0);
    material.tensileStrength = presentOrAbsent(tensileStrengthMpa * 1'000'000.0);
    material.youngsModulus = presentOrAbsent(youngsModulusGpa * 1'000'000'000.0);
    material.poissonRatio = presentOrAbsent(poissonRatio);
    material.colour = colour;
    material.opacity = opacity;
    material.finish = MaterialFinish::satin;
    material.glow = MaterialGlow::off;
    material.builtIn = true;
    return material;
}

const std::vector<Material>& builtInMaterials() {
    static const std::vector<Material> materials = [] {
        std::vector<Material> table;
        table.reserve(std::size(builtInRows));
        for (const BuiltInRow& row : builtInRows) {
            table.push_back(makeBuiltInMaterial(row.id, row.name, row.group, row.designation, row.density, row.yieldMpa,
                                                row.tensileMpa, row.modulusGpa, row.poisson, row.colour, row.opacity));
        }
        return table;
    }();
    return materials;
}

const std::vector<NamedColour>& namedColours() {
    static const std::vector<NamedColour> palette = {
        {"Yellow", {0.96, 0.55, 0.10}},     {"Gold", {0.85, 0.68, 0.25}},   {"Orange", {0.95, 0.45, 0.10}},
        {"Red", {0.80, 0.15, 0.12}},        {"Pink", {0.92, 0.55, 0.70}},   {"Purple", {0.50, 0.30, 0.70}},
        {"Blue", {0.20, 0.40, 0.85}},       {"Cyan", {0.20, 0.75, 0.80}},   {"Green", {0.25, 0.65, 0.30}},
        {"Brown", {0.50, 0.33, 0.18}},      {"Copper", {0.85, 0.45, 0.25}}, {"White", {0.95, 0.95, 0.93}},
        {"Light grey", {0.78, 0.79, 0.80}}, {"Grey", {0.55, 0.57, 0.60}},   {"Dark grey", {0.30, 0.31, 0.33}},
        {"Black", {0.12, 0.12, 0.13}},
    };
    return palette;
}

}  // namespace morvi::document
