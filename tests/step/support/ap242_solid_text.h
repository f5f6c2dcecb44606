#pragma once
// Test support only, no tests here: the tests that use it make the assertions.
// Whole AP242 files of small solids written as text: the base product of
// ap242_files.h with its length and angle units chosen, and shells of
// axis-aligned boxes bounded by planes and lines (optionally with p-curves,
// or as faceted poly loops). Coordinates are written in the file's unit, so
// every unit variant describes the same solid in millimetres.

#include <array>
#include <cstdint>
#include <string>

namespace morvi::step::test {

enum class FixtureLengthUnit { millimetre, metre, inch };

[[nodiscard]] double millimetresPer(FixtureLengthUnit unit);

// The base product's file with the representation's solid item #30 and
// everything it needs given as `solidData` (which defines #30 and its
// shells), in the given units.
[[nodiscard]] std::string ap242SolidFile(const std::string& solidData, FixtureLengthUnit unit, bool degrees = false);

struct BoxShellOptions {
    std::array<double, 3> corner{0, 0, 0};  // millimetres
    std::array<double, 3> size{10, 20, 30};
    bool pcurves = false;  // edges as SURFACE_CURVEs with one line p-curve per face
    bool faceted = false;  // FACE_SURFACEs bounded by POLY_LOOPs
    FixtureLengthUnit unit = FixtureLengthUnit::millimetre;
};

// DATA lines of one CLOSED_SHELL `shellId` of an axis-aligned box with
// outward faces; new instances are numbered from `nextId`, which is advanced.
[[nodiscard]] std::string boxShellData(std::uint64_t shellId, const BoxShellOptions& options, std::uint64_t& nextId);

}  // namespace morvi::step::test

namespace morvi::step::test {

// DATA lines of a cone frustum as the solid #30 over the shell #31: radius
// 2 mm at z = 0 growing to 5 mm at z = 10, one seam line at angle 0, two
// planar discs. The three edges carry p-curves on the cone only (degree-1
// B-splines in the cone's (angle, height) parameters, the seam twice); the
// written parameters follow the file's units.
[[nodiscard]] std::string coneFrustumData(FixtureLengthUnit unit, bool degrees);

}  // namespace morvi::step::test
