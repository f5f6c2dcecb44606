#pragma once

// Whether two solid bodies of a session are clear, touching or overlapping,
// within a time budget: the tessellated distance settles separated bodies,
// the exact intersection Boolean decides the rest, and surface points
// classified against the other body stand in when the Boolean gives no
// answer in time.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "document/measurement/measurement_reference.h"
#include "geometry/primitives/bounding_box3.h"
#include "topology/boolean/solid_union_operand.h"

namespace morvi::document {
class DocumentState;
}
namespace morvi::topology {
struct BrepValidationPolicy;
}

namespace morvi::measurement {

class MeasurementSession;

enum class InterferenceState : std::int32_t { clear = 0, touching = 1, overlapping = 2, unresolved = 3 };

struct InterferenceResult {
    InterferenceState state = InterferenceState::clear;
    double clearance = 0.0;
    double clearanceBound = 0.0;
    geometry::Point3 nearestA{0, 0, 0};
    geometry::Point3 nearestB{0, 0, 0};
    std::optional<double> overlapVolume;
    std::optional<double> overlapVolumeBound;
    std::optional<geometry::BoundingBox3> overlapBox;
    std::string note;
    bool judgedFromSurfacePoints = false;
    std::uint64_t pointsTried = 0;
    std::uint64_t pointsInside = 0;
};

// Seconds for the intersection Boolean and for the surface-point fallback
// (half for each direction).
struct InterferenceBudget {
    double booleanSeconds = 6.0;
    double samplingSeconds = 4.0;
};

struct SurfacePointCount {
    std::uint64_t tried = 0;
    std::uint64_t inside = 0;
    // Tried points the classifier could not work on at all (its preparation
    // or its budget failed), counted in `tried` as well.
    std::uint64_t unresolved = 0;
};

// Refuses non-finite budgets ("interference_budget_invalid").
[[nodiscard]] MeasurementResult<InterferenceResult> checkInterference(MeasurementSession& session,
                                                                      const document::BodyId& bodyA,
                                                                      const document::BodyId& bodyB,
                                                                      std::function<bool()> cancel,
                                                                      const InterferenceBudget* budget);

// A stop predicate: the caller's cancel first, then the steady clock against
// a deadline `seconds` from now.
[[nodiscard]] std::function<bool()> until(double seconds, std::function<bool()> cancel);

[[nodiscard]] std::optional<topology::SolidUnionOperand> solidOperandFor(const MeasurementSession& session,
                                                                         const document::BodyId& body);
[[nodiscard]] std::optional<topology::SolidUnionOperand> documentBodyOperand(const document::DocumentState& state,
                                                                             const document::BodyId& body);

[[nodiscard]] SurfacePointCount countSurfacePointsInside(const topology::SolidUnionOperand& operand,
                                                         const topology::SolidUnionOperand& other,
                                                         const geometry::BoundingBox3& otherBox, double margin,
                                                         const topology::BrepValidationPolicy& policy,
                                                         const std::function<bool()>& stop);

[[nodiscard]] const char* interferenceStateName(InterferenceState state) noexcept;

}  // namespace morvi::measurement
