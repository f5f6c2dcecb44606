#pragma once

// The materials the system ships (read-only, with nominal typical values)
// and the palette of named appearance colours.

#include <string>
#include <vector>

#include "document/materials/material.h"

namespace morvi::document {

// A built-in record: strengths given in MPa, the modulus in GPa (stored in
// Pa); a NaN input leaves its value absent. Source "Nominal typical value",
// finish satin, glow off, built in. Not validated.
[[nodiscard]] Material makeBuiltInMaterial(std::string id, std::string name, std::string group, std::string designation,
                                           double density, double yieldStrengthMpa, double tensileStrengthMpa,
                                           double youngsModulusGpa, double poissonRatio, MaterialColour colour,
                                           double opacity);

// The 56 built-in materials in table order: metals, plastics, elastomers,
// woods, composites, ceramics and glass. Built once; the same on every call.
[[nodiscard]] const std::vector<Material>& builtInMaterials();

struct NamedColour {
    std::string name;
    MaterialColour colour;

    friend bool operator==(const NamedColour&, const NamedColour&) = default;
};

// The 16 named colours in palette order; names are matched exactly.
[[nodiscard]] const std::vector<NamedColour>& namedColours();

}  // namespace morvi::document
