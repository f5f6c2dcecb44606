#pragma once

// The run state and the records the steps of the planar polyhedral Boolean
// hand each other: placed planar faces, plane equations and the oriented
// boundary cells of the result.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "geometry/kernel/coded_failure.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/point3.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
struct SharedBooleanBudget;
}

namespace morvi::topology::polyhedral {

// Every refusal and limit of the engine. The engine's codes begin with
// "union_" also for subtractions and intersections.
class Failure : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

// One engine run: its limits, its cancel callback, its work counter and the
// tolerance every "within tolerance" test uses.
class PlanarUnionContext {
public:
    PlanarUnionContext(const SolidUnionLimits& limits, std::function<bool()> cancel, double linearTolerance);
    PlanarUnionContext(const PlanarUnionContext&) = delete;
    PlanarUnionContext& operator=(const PlanarUnionContext&) = delete;
    // Hands the units not yet reported to the Boolean's shared budget.
    ~PlanarUnionContext();

    // Adds n units; over `maxWork` throws ("union_budget", "Solid union
    // exceeded its work budget"), else a cancel answers ("union_cancelled",
    // "Solid union cancelled").
    void charge(std::uint64_t n);

    [[nodiscard]] const SolidUnionLimits& limits() const noexcept { return limits_; }
    [[nodiscard]] std::uint64_t work() const noexcept { return budget_.used(); }
    // The policy's linear tolerance times 0.01.
    [[nodiscard]] double tolerance() const noexcept { return tolerance_; }
    // The policy's linear tolerance itself (covering margin, probing step).
    [[nodiscard]] double linearTolerance() const noexcept { return linear_; }

    // Set by the membership test when a probe lies in the base and a tool.
    bool materialRemoved = false;

private:
    void reportToSharedBudget() noexcept;

    SolidUnionLimits limits_;
    geometry::WorkBudget budget_;
    double tolerance_;
    double linear_;
    SharedBooleanBudget* shared_;
    std::uint64_t unreported_ = 0;
};

// The plane {x : n . x = d} with a unit normal.
struct PlaneEquation {
    double nx = 0.0;
    double ny = 0.0;
    double nz = 0.0;
    double d = 0.0;

    [[nodiscard]] geometry::Vector3 normal() const { return geometry::Vector3(nx, ny, nz); }
    [[nodiscard]] double signedDistance(const geometry::Point3& x) const noexcept {
        return nx * x.x() + ny * x.y() + nz * x.z() - d;
    }
};

// One face of one operand in the Boolean's space.
struct PlanarFace {
    geometry::Vector3 normal;
    double offset = 0.0;
    // The outer loop first, then the holes in the order of the face's bounds.
    std::vector<std::vector<geometry::Point3>> loops;
    IdentityWords operand;
    FaceId face;
    // The in-plane axes every point-in-loop test of the face uses:
    // perpendicularDirection(normal) and normal x that.
    geometry::Vector3 u{1, 0, 0};
    geometry::Vector3 w{0, 1, 0};
};

struct FaceSource {
    IdentityWords operand;
    FaceId face;

    friend bool operator==(const FaceSource&, const FaceSource&) = default;
    friend auto operator<=>(const FaceSource&, const FaceSource&) = default;
};

// A convex piece of the result's boundary, counter-clockwise about its
// normal, which points from the result's material to empty space.
struct BoundaryCell {
    std::vector<geometry::Point3> points;
    geometry::Vector3 normal;
    double offset = 0.0;
    std::vector<FaceSource> sources;
};

}  // namespace morvi::topology::polyhedral
