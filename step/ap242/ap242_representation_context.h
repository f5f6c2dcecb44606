#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "geometry/units/length_unit.h"

namespace morvi::application {

// A length unit the import accepts: millimetre, metre or inch.
struct Ap242LengthUnit {
    std::uint64_t unitId = 0;
    geometry::LengthUnit kind = geometry::LengthUnit::millimetres;
    double millimetresPerUnit = 1.0;
    std::string name;  // "MILLIMETRE", "METRE", or the conversion-based unit's own
};

enum class Ap242AngleUnitKind : std::uint32_t { radian = 0, degree = 1 };

inline constexpr double ap242RadiansPerDegree = 0.017453292519943295;

struct Ap242PlaneAngleUnit {
    std::uint64_t unitId = 0;
    Ap242AngleUnitKind kind = Ap242AngleUnitKind::radian;
    double radiansPerUnit = 1.0;
    std::string name;  // "RADIAN" or the conversion-based unit's own
};

// A resolved representation context: always three-dimensional, one length
// and one plane-angle unit, and the optional global uncertainty in
// millimetres (finite, not negative).
struct Ap242RepresentationContext {
    std::uint64_t contextId = 0;
    std::uint32_t dimension = 3;
    Ap242LengthUnit lengthUnit;
    Ap242PlaneAngleUnit angleUnit;
    std::optional<double> uncertainty;
    std::optional<std::uint64_t> uncertaintyMeasure;
};

struct Ap242MeasureWithUnit {
    double value = 0.0;  // finite
    std::uint64_t unit = 0;
};

}  // namespace morvi::application
