#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "topology/boolean/boolean_drivers.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/brep/brep.h"

namespace morvi::topology::boolean_detail {

namespace {

// The same three angles serve the rotation pre-pass, the rotation retries and
// the seam-turning retries.
constexpr std::array<double, 3> retryAngles{0.37, 1.13, 2.41};

// Keeps the new entities of a turned operand apart from the result's.
constexpr std::uint64_t seamTurningNamespaceMask = 0x5ea3;

bool holdsItsBody(const SolidUnionOperand& operand) {
    return operand.brep != nullptr && operand.brep->findBody(operand.body) != nullptr;
}

class Attempts {
public:
    Attempts(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
             BrepValidationPolicy policy, SolidUnionLimits limits, std::function<bool()> cancel,
             SolidUnionCanonicalization canonicalization)
        : operation_(operation),
          operands_(operands),
          idNamespace_(idNamespace),
          policy_(std::move(policy)),
          limits_(limits),
          cancel_(std::move(cancel)),
          canonicalization_(canonicalization),
          engines_(booleanEngines()) {}

    SolidUnionResult run() {
        if (const std::optional<SolidUnionResult> screwCut = screwCutFirst()) return *screwCut;
        std::optional<std::pair<std::size_t, double>> prePassed;
        if (std::optional<SolidUnionResult> rotated = rotationPrePass(prePassed)) return std::move(*rotated);

        SolidUnionResult first = evaluate(operands_);
        if (first.settled() || isFinalCode(first.code) || cancelled()) return first;
        const bool stopTurning = first.code == "solid_point_unresolved" &&
                                 first.message == "The point lies on a face of the solid" &&
                                 revisionAtLeast(geometry::kRevisionSharedBooleanBudget);
        if (!stopTurning) {
            if (std::optional<SolidUnionResult> rotated = rotationRetries(prePassed)) return std::move(*rotated);
            if (cancelled()) return first;
            if (std::optional<SolidUnionResult> turned = seamTurningRetries()) return std::move(*turned);
            if (cancelled()) return first;
        }
        if (operation_ != SolidBooleanOperation::intersect && !cancelled()) {
            SolidUnionResult contact = evaluate(operands_, true);
            if (contact.settled() || contact.code == "boolean_no_material_removed") return contact;
        }
        return first;
    }

private:
    [[nodiscard]] bool cancelled() const { return cancel_ && cancel_(); }
    // The canonicalization's revision, when it is in force.
    [[nodiscard]] bool revisionAtLeast(std::uint32_t first) const {
        return canonicalization_.revisionInForce && canonicalization_.revision >= first;
    }

    SolidUnionResult evaluate(std::span<const SolidUnionOperand> operands, bool planarContactFirst = false) const {
        return evaluateSolidBooleanOnce(operation_, operands, idNamespace_, policy_, limits_, cancel_,
                                        canonicalization_, planarContactFirst);
    }

    std::vector<SolidUnionOperand> withPlacement(std::size_t index, const geometry::Transform3& placement) const {
        std::vector<SolidUnionOperand> copy(operands_.begin(), operands_.end());
        copy[index].placement = placement;
        return copy;
    }

    std::optional<OperandAxis> symmetryAxis(const SolidUnionOperand& operand) const {
        if (!engines_.operandSymmetryAxis || !engines_.rotationAboutAxis || !holdsItsBody(operand)) return std::nullopt;
        return engines_.operandSymmetryAxis(operand);
    }

    geometry::Transform3 rotated(const OperandAxis& axis, double angle, const SolidUnionOperand& operand) const {
        return engines_.rotationAboutAxis(axis.origin, axis.direction, angle) * operand.placement;
    }

    std::optional<SolidUnionResult> screwCutFirst() {
        if (!revisionAtLeast(geometry::kRevisionScrewCutFirst) || !engines_.screwCut || cancelled())
            return std::nullopt;
        const GeometryRevisionScope revision(canonicalization_.revision);
        std::optional<SolidUnionResult> threaded =
            engines_.screwCut(operation_, operands_, idNamespace_, policy_, cancel_);
        // A thread abandoned by a cancel ends the Boolean there.
        if (!threaded && cancelled()) return cancelledSolidUnion();
        return threaded;
    }

    std::optional<SolidUnionResult> rotationPrePass(std::optional<std::pair<std::size_t, double>>& prePassed) {
        if (!revisionAtLeast(geometry::kRevisionScrewCutFirst) || !engines_.seamsNearSplineKnotLines)
            return std::nullopt;
        const double linear = policy_.tolerance.linear;
        for (std::size_t k = 0; k < operands_.size() && !prePassed; ++k) {
            const SolidUnionOperand& operand = operands_[k];
            const std::optional<OperandAxis> axis = symmetryAxis(operand);
            if (!axis || !engines_.seamsNearSplineKnotLines(operand, operand.placement, operands_, k, linear)) continue;
            for (const double angle : retryAngles) {
                const geometry::Transform3 placement = rotated(*axis, angle, operand);
                if (engines_.seamsNearSplineKnotLines(operand, placement, operands_, k, linear)) continue;
                SolidUnionResult result = evaluate(withPlacement(k, placement));
                if (result.settled() || isFinalCode(result.code) || cancelled()) return result;
                prePassed = std::pair{k, angle};
                break;
            }
        }
        return std::nullopt;
    }

    std::optional<SolidUnionResult> rotationRetries(const std::optional<std::pair<std::size_t, double>>& prePassed) {
        for (std::size_t j = 0; j < operands_.size(); ++j) {
            const std::optional<OperandAxis> axis = symmetryAxis(operands_[j]);
            if (!axis) continue;
            for (const double angle : retryAngles) {
                if (cancelled()) return std::nullopt;
                if (prePassed && prePassed->first == j && prePassed->second == angle) continue;
                SolidUnionResult result = evaluate(withPlacement(j, rotated(*axis, angle, operands_[j])));
                if (result.settled()) return result;
            }
        }
        return std::nullopt;
    }

    std::optional<SolidUnionResult> seamTurningRetries() {
        if (!revisionAtLeast(geometry::kRevisionSeamTurningRetries) || !engines_.turnSeams) return std::nullopt;
        for (std::size_t i = 0; i < operands_.size(); ++i) {
            if (!holdsItsBody(operands_[i]) || symmetryAxis(operands_[i])) continue;
            for (const double angle : retryAngles) {
                if (cancelled()) return std::nullopt;
                std::optional<TurnedOperand> turned =
                    engines_.turnSeams(operands_[i], angle, idNamespace_ ^ seamTurningNamespaceMask, policy_);
                if (!turned) continue;
                std::vector<SolidUnionOperand> copy(operands_.begin(), operands_.end());
                copy[i] = turned->operand;
                SolidUnionResult result = evaluate(copy);
                if (!result.settled()) continue;
                if (turned->restoreProvenance) turned->restoreProvenance(result);
                return result;
            }
        }
        return std::nullopt;
    }

    SolidBooleanOperation operation_;
    std::span<const SolidUnionOperand> operands_;
    std::uint64_t idNamespace_;
    BrepValidationPolicy policy_;
    SolidUnionLimits limits_;
    std::function<bool()> cancel_;
    SolidUnionCanonicalization canonicalization_;
    const BooleanEngines& engines_;
};

}  // namespace

SolidUnionResult evaluateSolidBooleanAttempts(SolidBooleanOperation operation,
                                              std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                              BrepValidationPolicy policy, SolidUnionLimits limits,
                                              std::function<bool()> cancel,
                                              SolidUnionCanonicalization canonicalization) {
    Attempts attempts(operation, operands, idNamespace, std::move(policy), limits, std::move(cancel), canonicalization);
    return attempts.run();
}

}  // namespace morvi::topology::boolean_detail
