#pragma once

// Failed solid Booleans captured as files that can be studied and evaluated
// again elsewhere: a short text header, then everything the evaluation took
// (arguments, kernel context, operand B-reps in the native encoding). Files
// go to one folder set at start-up; identical failures share one file, and
// the folder keeps only the newest files within a count and a size.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/primitives/geometry_tolerance.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

struct BooleanReproduction {
    std::uint32_t operation = 0;
    std::vector<SolidUnionOperand> operands;
    std::uint64_t idNamespace = 0;
    geometry::GeometryTolerance tolerance;
    std::optional<double> importedUncertainty;
    bool pcurveChordAllowance = false;
    SolidUnionLimits limits;
    std::array<std::uint8_t, 8> canonicalizationFlags{1, 1, 0, 1, 1, 1, 1, 1};
    std::uint32_t canonicalizationRevision = 1;
    bool contextRevisionActive = true;
    std::uint32_t contextRevision = 1;
    // 15a, 15b, 15c, 16a, 16b, 16c, 18, intersection, elliptical second run.
    std::array<std::uint8_t, 9> contextFlags{1, 0, 1, 1, 1, 1, 1, 0, 0};
    std::string code;
    std::string message;
    std::string detail;
    std::vector<ResultFaceSource> failureFaces;
};

// How much the folder keeps: the newest names within both bounds.
struct BooleanReproductionCaps {
    std::uint64_t maxFiles = 40;
    std::uint64_t maxBytes = 256ULL * 1024 * 1024;
};

// The folder files go to; an empty path turns recording off.
void setBooleanReproductionFolder(std::filesystem::path folder);
[[nodiscard]] std::filesystem::path booleanReproductionFolder();
void setBooleanReproductionCaps(BooleanReproductionCaps caps);

// Records a failed Boolean; nothing for a settled result, a cancellation, an
// unset folder or any error on the way. Returns the file that holds it.
std::optional<std::filesystem::path> recordBooleanReproduction(
    SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
    const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
    const SolidUnionCanonicalization& canonicalization, const SolidUnionResult& result, const std::string& message);

// The file's bytes. Throws std::invalid_argument "A Boolean operand has no
// B-rep", and the encoder's errors.
[[nodiscard]] std::vector<std::uint8_t> formatBooleanReproduction(const BooleanReproduction& record);
// Writes the record unless a file with the same content exists, then prunes.
std::optional<std::filesystem::path> writeBooleanReproduction(const BooleanReproduction& record);

// A file's bytes as a record, the operands sharing B-reps as they did.
// Throws std::runtime_error "Malformed Boolean reproduction" and the
// decoder's errors.
[[nodiscard]] BooleanReproduction readBooleanReproduction(std::span<const std::uint8_t> bytes);

// The current UTC time as "YYYYMMDD-hhmmss".
[[nodiscard]] std::string reproductionTimestamp();

}  // namespace morvi::topology
