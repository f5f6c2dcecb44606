#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "step/part21/part21_position.h"

namespace morvi::application {

// Each code has its catalogue record "exchange.ap242_..." (value 22 has three:
// geometry construction, canonicalisation and validation). Value 7 is not
// used by the import.
enum class Ap242DiagnosticCode : std::uint32_t {
    missingSchemaDeclaration = 0,
    malformedSchemaDeclaration = 1,
    ambiguousSchemaDeclaration = 2,
    unsupportedSchema = 3,
    missingProductEnvelope = 4,
    malformedProductEnvelope = 5,
    ambiguousProductEnvelope = 6,
    malformedRepresentation = 8,
    unsupportedRepresentation = 9,
    unsupportedEntity = 10,
    wrongEntityType = 11,
    missingContext = 12,
    malformedContext = 13,
    ambiguousContext = 14,
    missingLengthUnit = 15,
    missingAngleUnit = 16,
    malformedUnit = 17,
    conflictingUnit = 18,
    ambiguousUnit = 19,
    malformedUncertainty = 20,
    conflictingUncertainty = 21,
    malformedGeometry = 22,
    invalidDirection = 23,
    invalidPlacement = 24,
    malformedRelationship = 25,
    ambiguousRelationship = 26,
    malformedTransformation = 27,
    nonReversibleTransformation = 28,
    inconsistentPlacementChain = 29,
    // Notices (severity 0) of the geometry-only profiles.
    ap214GeometryOnlyContentOmitted = 30,
    ap203GeometryOnlyContentOmitted = 31,
};

// Laid out like step::StepDiagnostic. Severity 1 refuses the import; 0 is a
// notice that does not.
struct Ap242Diagnostic {
    Ap242DiagnosticCode code = Ap242DiagnosticCode::missingSchemaDeclaration;
    std::uint32_t severity = 1;
    std::string message;
    step::Part21Range range;
    std::uint32_t section = 2;  // 1 HEADER (FILE_SCHEMA findings), 2 DATA
    std::optional<std::uint64_t> instance;
};

}  // namespace morvi::application
