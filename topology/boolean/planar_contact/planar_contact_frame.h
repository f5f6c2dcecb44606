#pragma once

// The frame every planar contact engine and service shares: the run state
// with its budget and tolerances, the engines' failure, the placement of the
// operands into one B-rep, and the storage edits that close a contact result.
// A run is single-threaded and owns its `Bounds` from start to finish.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "geometry/kernel/coded_failure.h"
#include "geometry/kernel/work_budget.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/vector3.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::geometry {
class AnalyticCurve;
class CircularCurve;
class PlanarSurface;
}  // namespace morvi::geometry

namespace morvi::topology::planar_contact_detail {

// What every planar contact step throws; the pocket and the union turn it
// into a result, the rim engines and services into their own refusal.
class Failure : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

// The state of one planar contact run.
class Bounds {
public:
    // The reason starts as "No coplanar opposed face pair".
    Bounds(const SolidUnionLimits& limits, std::function<bool()> cancel);
    Bounds(const Bounds&) = delete;
    Bounds& operator=(const Bounds&) = delete;
    // Hands the run's units to the Boolean's shared budget, when there is one.
    ~Bounds();

    [[nodiscard]] std::uint64_t workUsed() const noexcept { return work.used(); }

    SolidUnionLimits limits;
    // Refuses a charge that does not fit without counting it, then asks the
    // cancel callback: a charge that exactly reaches the limit passes.
    geometry::WorkBudget work;
    // 2^-45 times the placed model's scale; 0 until the operands are placed.
    double coplanarTolerance = 0.0;
    // max(linear tolerance, 8 coplanarTolerance); 0 until placed.
    double contactTolerance = 0.0;
    // Conical, spherical and toroidal faces take part in the contact steps.
    bool curvedSupport = false;
    // The union clearance refines a cylinder's top by its exact boundary.
    bool refinedCylinderHeights = false;
    // What a final "union_contact_unresolved" reports: the stage reached.
    std::string reason;
};

// Charges `units` (0 polls cancellation only). Throws ("union_budget",
// "Planar contact work budget exceeded") or ("union_cancelled", "Planar
// contact cancelled").
void chargeWork(Bounds& bounds, std::uint64_t units);

// The cancel callback a body copy gets: charges one unit and answers false,
// so a stop during the copy surfaces as `Failure`.
[[nodiscard]] std::function<bool()> bodyCopyCallback(Bounds& bounds);

// The limits of every B-rep the planar contact engines build.
[[nodiscard]] BrepLimits planarContactBrepLimits() noexcept;

struct PlacedOperands {
    std::shared_ptr<const Brep> brep;
    // One record per copied face.
    std::vector<ResultFaceSource> faceSources;
    // Sorted by identity: body k of the B-rep belongs to operand k.
    std::vector<SolidUnionOperand> operands;
};

// Why a placement gave no B-rep.
enum class PlacementRefusal : std::uint8_t { none, repeatedIdentity, notSingleShell, buildFailed };

struct Placement {
    std::optional<PlacedOperands> placed;
    PlacementRefusal refusal = PlacementRefusal::none;
};

// Copies the operands, sorted by identity, into one new B-rep and sets the
// bounds' tolerances. Operands with a repeated identity are refused: which of
// them would be the base is otherwise undefined. An operand with more faces
// than limits.maxFaces throws ("union_budget", faceBudgetMessage).
[[nodiscard]] Placement placeSortedOperands(Bounds& bounds, std::span<const SolidUnionOperand> operands,
                                            std::uint64_t idNamespace, const BrepValidationPolicy& policy,
                                            const char* faceBudgetMessage);

// Two operands share an identity.
[[nodiscard]] bool hasRepeatedOperandIdentity(std::span<const SolidUnionOperand> operands);

// The placement the rim stages and the rim test use: empty for fewer than two
// or more than limits.maxOperands operands, and for every refusal above.
[[nodiscard]] std::optional<PlacedOperands> placeOperands(Bounds& bounds, std::span<const SolidUnionOperand> operands,
                                                          std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                          SolidUnionLimits limits);

// Toggles the sense of every face of the shell and the orientation of each of
// their bounds, in the storage.
void invertShellFaces(BrepStorage& storage, const Shell& shell);

// Drops every curve, surface, vertex, edge, edge use, p-curve, loop and face
// bound that no face reaches.
void pruneUnreferencedEntities(BrepStorage& storage);

// Closes edited tables (with empty shell and body tables) into a one-shell,
// one-body B-rep named after body `bodyIndex` of `placed`, holding every face
// of the tables; not validated.
[[nodiscard]] std::shared_ptr<const Brep> closeSingleShellBrep(Bounds& bounds, BrepStorage&& storage,
                                                               const Brep& placed, std::size_t bodyIndex);
// The same, validated: null when it does not validate.
[[nodiscard]] std::shared_ptr<const Brep> assembleSingleShellBrep(Bounds& bounds, BrepStorage&& storage,
                                                                  const Brep& placed, std::size_t bodyIndex,
                                                                  const BrepValidationPolicy& policy);

// A copy of the placed B-rep's tables without its shells and bodies: what a
// contact result is edited in.
[[nodiscard]] BrepStorage editableTablesOf(const Brep& placed);
// The storage record of `id`; the failure ("union_contact_unresolved",
// "Contact boundary record is missing") when there is none.
[[nodiscard]] Face& storageFaceOf(BrepStorage& storage, const FaceId& id);
[[nodiscard]] FaceBound& storageFaceBoundOf(BrepStorage& storage, const FaceBoundId& id);
[[nodiscard]] Edge& storageEdgeOf(BrepStorage& storage, const EdgeId& id);

// Runs a rim engine: a stop for budget or cancellation keeps its code and
// message; every other exception becomes the engine's one refusal.
[[nodiscard]] SolidUnionResult guardedRimRun(const char* refusal, const std::function<SolidUnionResult()>& run);
// A result that ends the planar contact search: a B-rep, a definitive
// answer, or a stop for budget or cancellation.
[[nodiscard]] bool contactResultIsFinal(const SolidUnionResult& result);

// ---- Conventions every planar contact step shares.

// The face's plane, or null when its surface is not a plane.
[[nodiscard]] const geometry::PlanarSurface* planeOf(const Brep& brep, const Face& face);
// The plane's axis turned out of the shell.
[[nodiscard]] geometry::Vector3 outwardNormal(const geometry::PlanarSurface& plane, const Face& face,
                                              const Shell& shell);
// The first shell of body `index` of a placed B-rep.
[[nodiscard]] const Shell& firstShellOf(const Brep& placed, std::size_t index);
// The record of `id`, or the failure ("union_contact_unresolved", "Contact
// boundary record is missing") for a reference that does not resolve.
[[nodiscard]] const Face& faceOf(const Brep& brep, const FaceId& id);
[[nodiscard]] const FaceBound& faceBoundOf(const Brep& brep, const FaceBoundId& id);
[[nodiscard]] const Loop& loopOf(const Brep& brep, const LoopId& id);
[[nodiscard]] const EdgeUse& edgeUseOf(const Brep& brep, const EdgeUseId& id);
[[nodiscard]] const Edge& edgeOf(const Brep& brep, const EdgeId& id);
[[nodiscard]] const geometry::Point3& positionOf(const Brep& brep, const VertexId& id);
[[nodiscard]] const geometry::AnalyticCurve& curveOf(const Brep& brep, const CurveId& id);
// The vertex an edge use starts at.
[[nodiscard]] const VertexId& useStartVertex(const Edge& edge, const EdgeUse& use) noexcept;
// The unit vector along v; throws "Direction must have non-zero magnitude"
// for a vector no longer than 1e-15.
[[nodiscard]] geometry::Vector3 unitVector(const geometry::Vector3& v);

// A curve read as a circle: a circle itself (sense true) or a trimmed curve
// on a circle (the trimmed curve's sense), with the parameter range it covers.
struct CircleView {
    const geometry::CircularCurve* circle = nullptr;
    geometry::ParameterDomain domain;
    bool sense = true;
};
[[nodiscard]] std::optional<CircleView> circleViewOf(const geometry::AnalyticCurve& curve);

// The outcome of a final step of a pocket or union run that produced a B-rep.
[[nodiscard]] SolidUnionResult readyResult(std::shared_ptr<const Brep> brep, std::vector<ResultFaceSource> sources,
                                           const char* code, const char* message);
// "<prefix>; <detail>; ..." over a validation report's diagnostics.
[[nodiscard]] std::string withDiagnostics(std::string prefix, const BrepValidationReport& report);

}  // namespace morvi::topology::planar_contact_detail
