#pragma once

// The engines and services the solid Boolean chooses among, as slots. The
// planar polyhedral engine is built in; every other engine fills its slot in
// builtInBooleanEngines() (boolean_engines.cpp) when it exists. An empty slot
// answers the way that hands the Boolean on to the next engine, so the engine
// order never changes when an engine is added.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

using BooleanCancel = std::function<bool()>;

// An engine of the operation's own: the operands (base first for a
// subtraction), the result's identity namespace, policy, limits, cancel.
using BooleanEngine =
    std::function<SolidUnionResult(SolidBooleanOperation, std::span<const SolidUnionOperand>, std::uint64_t,
                                   BrepValidationPolicy, SolidUnionLimits, BooleanCancel)>;
// The planar contact pocket (a subtraction) and union, which know their
// operation; the union's flag is set on the planar-contact-first path.
using PlanarContactPocket = std::function<SolidUnionResult(std::span<const SolidUnionOperand>, std::uint64_t,
                                                           BrepValidationPolicy, SolidUnionLimits, BooleanCancel)>;
using PlanarContactUnion = std::function<SolidUnionResult(std::span<const SolidUnionOperand>, std::uint64_t,
                                                          BrepValidationPolicy, SolidUnionLimits, BooleanCancel, bool)>;

// A translation to compose after one operand's placement.
struct OperandTranslation {
    std::size_t operand = 0;
    geometry::Vector3 translation{0, 0, 0};
};

// An operand's axis of rotational symmetry in placed coordinates.
struct OperandAxis {
    geometry::Point3 origin{0, 0, 0};
    geometry::Vector3 direction{0, 0, 1};
};

// An operand with the seams of its closed faces turned, and the mapping that
// makes a result name the entities of the operand before turning.
struct TurnedOperand {
    SolidUnionOperand operand;
    std::function<void(SolidUnionResult&)> restoreProvenance;
};

// A finishing pass: takes the result and returns the one that replaces it.
using FinishingPass =
    std::function<SolidUnionResult(SolidUnionResult, BrepValidationPolicy, SolidUnionLimits, BooleanCancel)>;

struct BooleanEngines {
    // Exact prismatic and screw-cut Booleans.
    BooleanEngine prismatic;
    std::function<bool(std::span<const SolidUnionOperand>)> prismaticOperandsQualify;
    // Asks the Boolean's cancel callback between the turns of the thread.
    std::function<std::optional<SolidUnionResult>(SolidBooleanOperation, std::span<const SolidUnionOperand>,
                                                  std::uint64_t, BrepValidationPolicy, BooleanCancel)>
        screwCut;

    // Planar contact, separated shells, freeform.
    PlanarContactPocket planarContactPocket;
    PlanarContactUnion planarContactUnion;
    std::function<bool(SolidBooleanOperation, std::span<const SolidUnionOperand>, std::uint64_t, BrepValidationPolicy,
                       SolidUnionLimits)>
        planarContactRimApplies;
    std::function<std::vector<OperandTranslation>(std::span<const SolidUnionOperand>, const BrepValidationPolicy&)>
        snapNearPlanarContacts;
    BooleanEngine separatedShell;
    BooleanEngine freeform;

    // Retries with an operand turned about its symmetry axis or its seams turned.
    std::function<std::optional<OperandAxis>(const SolidUnionOperand&)> operandSymmetryAxis;
    std::function<bool(const SolidUnionOperand&, const geometry::Transform3&, std::span<const SolidUnionOperand>,
                       std::size_t, double)>
        seamsNearSplineKnotLines;
    std::function<geometry::Transform3(const geometry::Point3&, const geometry::Vector3&, double)> rotationAboutAxis;
    std::function<std::optional<TurnedOperand>(const SolidUnionOperand&, double, std::uint64_t, BrepValidationPolicy)>
        turnSeams;

    // Finishing passes, in the order they run.
    std::function<SolidUnionResult(SolidUnionResult, BrepValidationPolicy, SolidUnionLimits, BooleanCancel, bool, bool)>
        consolidateCoplanarFaces;
    std::function<SolidUnionResult(SolidUnionResult, BrepValidationPolicy, SolidUnionLimits, BooleanCancel,
                                   std::array<bool, 4>, bool)>
        consolidateCylindricalFaces;
    FinishingPass consolidateSplineBandFaces;
    FinishingPass consolidateCollinearEdgesBasic;
    FinishingPass consolidateCollinearEdgesSecondMode;
    std::function<SolidUnionResult(SolidUnionResult, BrepValidationPolicy&, BooleanCancel, bool)>
        postProcessResultEdges;
    FinishingPass postProcessResultFaces;
};

// The engines the kernel has; an engine that lands fills its slot here.
[[nodiscard]] const BooleanEngines& builtInBooleanEngines();

// The engines the calling thread's Booleans use: the built-in ones unless a
// BooleanEnginesScope is in force on the thread.
[[nodiscard]] const BooleanEngines& booleanEngines();

// Puts other engines in force on the calling thread for the scope's lifetime
// (the way to run the drivers with engines that do not exist yet).
class BooleanEnginesScope {
public:
    explicit BooleanEnginesScope(BooleanEngines engines);
    ~BooleanEnginesScope();
    BooleanEnginesScope(const BooleanEnginesScope&) = delete;
    BooleanEnginesScope& operator=(const BooleanEnginesScope&) = delete;

private:
    BooleanEngines engines_;
    const BooleanEngines* previous_;
};

}  // namespace morvi::topology
