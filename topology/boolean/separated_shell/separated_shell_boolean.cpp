#include "topology/boolean/separated_shell/separated_shell_boolean.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/intersection/surface_pair_contact.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/arrangement/face_region_selection.h"
#include "topology/boolean/planar_contact/planar_contact_frame.h"
#include "topology/boolean/separated_shell/separated_face_preparation.h"
#include "topology/boolean/separated_shell/separated_shell_work.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/copy/native_body_copy.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {

namespace separated_shell_detail {

SeparatedShellWork::SeparatedShellWork(std::uint64_t workBudget, std::function<bool()> cancel)
    : budget(workBudget), cancel_(std::move(cancel)) {}

bool SeparatedShellWork::poll() {
    if (!cancelled && cancel_) cancelled = cancel_();
    if (used < budget) {
        ++used;
    } else {
        budgetExceeded = true;
    }
    return cancelled || budgetExceeded;
}

void SeparatedShellWork::throwStopped() const {
    if (budgetExceeded) throw Failure("union_budget", "Native Boolean work budget exceeded");
    throw Failure("union_cancelled", "Native Boolean cancelled");
}

void SeparatedShellWork::charge(std::uint64_t units) {
    if (poll()) throwStopped();
    chargeReported(units);
}

void SeparatedShellWork::chargeReported(std::uint64_t units) {
    if (remaining() >= units) {
        used += units;
        return;
    }
    budgetExceeded = true;
    throw Failure("union_budget", "Native Boolean work budget exceeded");
}

std::function<bool()> SeparatedShellWork::pollCallback() {
    return [this] { return poll(); };
}

}  // namespace separated_shell_detail

namespace {

using namespace separated_shell_detail;

struct SeparatedOperand {
    SolidUnionOperand operand;
    SolidUnionOperand placed;
    std::vector<SeparatedFace> faces;
};

bool identityBefore(const SolidUnionOperand& a, const SolidUnionOperand& b) { return a.identity < b.identity; }

// The copy names each new entity after the one it was made from.
void appendCopyProvenance(const NativeBodyCopy& copy, SolidUnionResult& result) {
    for (const NativeFaceCopy& face : copy.faces) result.faceSources.push_back({face.face, face.operand, face.source});
    for (const NativeEntityCopy& entity : copy.entities) {
        EntityProvenance record{resultEntityOf(entity.kind, entity.id), {}, true};
        for (const OperandEntitySource& source : entity.sources)
            record.sources.push_back({source.operand, resultEntityOf(source.kind, source.entity)});
        result.entityProvenance.push_back(std::move(record));
    }
}

std::string firstDiagnostic(const BrepValidationReport& report) {
    return report.diagnostics.empty() ? std::string() : report.diagnostics.front().detail;
}

const geometry::AnalyticSurface& surfaceOfFace(const SeparatedFace& face) {
    const Face* record = face.brep->findFace(face.face);
    const geometry::AnalyticSurface* surface = record != nullptr ? face.brep->findSurface(record->surface) : nullptr;
    if (surface == nullptr) throw Failure("union_operand", "Missing native face trims");
    return *surface;
}

class SeparatedShellRun {
public:
    SeparatedShellRun(SolidBooleanOperation operation, std::uint64_t idNamespace, BrepValidationPolicy policy,
                      SolidUnionLimits limits, std::function<bool()> cancel)
        : operation_(operation),
          idNamespace_(idNamespace),
          policy_(std::move(policy)),
          limits_(limits),
          work_(limits.maxWork, std::move(cancel)) {}

    SolidUnionResult run(std::span<const SolidUnionOperand> operands) {
        try {
            return evaluate(operands);
        } catch (const Failure& failure) {
            return failedSolidUnion(stopCode(failure.code), failure.what());
        } catch (const NativeBodyCopyError& failure) {
            return failedSolidUnion(stopCode(failure.code), failure.what());
        } catch (const std::exception& error) {
            return failedSolidUnion(stopCode("union_invalid"), error.what());
        }
    }

private:
    // A stop noticed by any service turns the failure that follows into it.
    [[nodiscard]] std::string stopCode(const std::string& code) const {
        if (work_.budgetExceeded) return "union_budget";
        if (work_.cancelled) return "union_cancelled";
        return code;
    }

    SolidUnionResult evaluate(std::span<const SolidUnionOperand> operands) {
        work_.charge(1);
        policy_.tolerance.validate();
        if (idNamespace_ == 0 || operands.empty() || operands.size() > limits_.maxOperands)
            throw Failure("union_operand", "Invalid native Boolean operands or result namespace");
        if (static_cast<std::uint32_t>(operation_) > 2) throw Failure("boolean_operation", "Unknown Boolean operation");
        const IdentityWords base = operands.front().identity;
        std::vector<SolidUnionOperand> sorted(operands.begin(), operands.end());
        std::stable_sort(sorted.begin(), sorted.end(), identityBefore);
        prepareOperands(sorted);
        proveSeparation();
        const std::map<std::uint64_t, bool> selected = selectRegions(base);
        return assemble(base, selected);
    }

    void prepareOperands(const std::vector<SolidUnionOperand>& sorted) {
        std::uint64_t faceCount = 0;
        const IdentityWords* previous = nullptr;
        for (const SolidUnionOperand& operand : sorted) {
            work_.charge(1);
            const bool validIdentity = operand.identity.namespaceWord != 0 && operand.identity.value != 0;
            if (!validIdentity || operand.brep == nullptr || (previous != nullptr && *previous == operand.identity))
                throw Failure("union_operand", "Missing or repeated native operand");
            previous = &operand.identity;
            const Body* body = operand.brep->findBody(operand.body);
            if (body == nullptr || !body->solid || !validateBrep(*operand.brep, policy_).valid)
                throw Failure("union_operand", "Native Boolean requires validated solid operands");
            const Shell* shell = body->shells.size() == 1 ? operand.brep->findShell(body->shells.front()) : nullptr;
            if (shell == nullptr || shell->role != ShellRole::outer || !shell->outward)
                throw Failure("union_shell_unsupported",
                              "Native separated-boundary fallback currently requires one outer shell per operand");
            SeparatedOperand prepared{operand, placeOperand(operand), {}};
            for (const Face& face : prepared.placed.brep->storage.faces) {
                prepared.faces.push_back(prepareSeparatedFace(prepared.placed.brep, face.id, operand.identity,
                                                              faceCount, policy_, limits_, work_));
                ++faceCount;
            }
            operands_.push_back(std::move(prepared));
        }
    }

    // The operand's body rebuilt under its placement: world coordinates, one
    // body, identity placement.
    SolidUnionOperand placeOperand(const SolidUnionOperand& operand) {
        BrepBuilder builder(idNamespace_, policy_, planar_contact_detail::planarContactBrepLimits());
        const NativeBodyCopy copy = appendNativeBody(builder, operand, false, work_.remaining(), work_.pollCallback());
        work_.chargeReported(copy.workUnits);
        const BodyId body = builder.addBody(copy.shells, true);
        BrepBuildResult built = builder.build();
        work_.charge(1);
        if (built.brep == nullptr) {
            std::string message = "Placed native operand failed validation";
            if (const std::string detail = firstDiagnostic(built.report); !detail.empty()) message += ": " + detail;
            throw Failure("union_validation", message);
        }
        return {operand.identity, std::move(built.brep), body, geometry::Transform3::identity()};
    }

    void proveSeparation() {
        for (std::size_t a = 0; a < operands_.size(); ++a) {
            for (std::size_t b = a + 1; b < operands_.size(); ++b) {
                for (const SeparatedFace& fa : operands_[a].faces) {
                    for (const SeparatedFace& fb : operands_[b].faces) proveFacesApart(fa, fb);
                }
            }
        }
    }

    void proveFacesApart(const SeparatedFace& fa, const SeparatedFace& fb) {
        if (work_.poll()) work_.throwStopped();
        work_.chargeReported(1);
        const geometry::SurfacePairLimits pairLimits{std::min<std::uint64_t>(work_.remaining(), 200000),
                                                     limits_.maxCells, 64, 0.25};
        const geometry::SurfacePairIntersection pair = geometry::intersectSurfacePair(
            surfaceOfFace(fa), fa.rectangle, surfaceOfFace(fb), fb.rectangle, pairLimits, work_.pollCallback());
        if (work_.poll()) work_.throwStopped();
        work_.chargeReported(pair.workUsed);
        if (pair.status == geometry::SurfacePairStatus::noContact) return;
        if (pair.status == geometry::SurfacePairStatus::budgetExceeded) throw Failure("union_budget", pair.message);
        throw Failure("union_arrangement_required",
                      "These native faces may intersect or touch; complete split-face reconstruction is still "
                      "required for this Combine");
    }

    // Ordinal to reverse flag of every face the operation keeps.
    std::map<std::uint64_t, bool> selectRegions(const IdentityWords& base) {
        std::vector<SolidUnionOperand> placed;
        for (const SeparatedOperand& operand : operands_) placed.push_back(operand.placed);
        std::stable_partition(placed.begin(), placed.end(),
                              [&](const SolidUnionOperand& operand) { return operand.identity == base; });
        std::vector<NativeBooleanFaceRegion> regions;
        for (const SeparatedOperand& operand : operands_) {
            for (const SeparatedFace& face : operand.faces)
                regions.push_back(
                    {face.ordinal, face.operand, face.brep, face.face, face.witness, face.parameterTolerance});
        }
        const std::uint64_t remaining = work_.remaining();
        const BooleanFaceSelection selection = selectNativeBooleanFaceRegions(
            operation_, placed, regions, policy_,
            SolidClassificationLimits{limits_.maxFaces, std::min<std::uint64_t>(remaining, 200000), 512, remaining},
            work_.pollCallback(), nullptr);
        work_.charge(1);
        if (!selection.ready()) throw Failure(selection.code, selection.message);
        std::map<std::uint64_t, bool> selected;
        for (const SelectedFaceRegion& region : selection.regions) selected.emplace(region.key, region.reversed);
        return selected;
    }

    SolidUnionResult assemble(const IdentityWords& base, const std::map<std::uint64_t, bool>& selected) {
        BrepBuilder builder(idNamespace_, policy_, planar_contact_detail::planarContactBrepLimits());
        SolidUnionResult result;
        result.provenanceResolved = true;
        std::vector<ShellId> subtractionShells;
        bool baseSurvives = false;
        for (const SeparatedOperand& operand : operands_) {
            if (work_.poll()) work_.throwStopped();
            work_.chargeReported(1);
            std::size_t count = 0;
            std::optional<bool> reverse;
            for (const SeparatedFace& face : operand.faces) {
                const auto found = selected.find(face.ordinal);
                if (found == selected.end()) continue;
                ++count;
                if (reverse && *reverse != found->second)
                    throw Failure("union_classification", "Inconsistent native shell orientation");
                reverse = found->second;
            }
            if (count == 0) continue;
            if (count != operand.faces.size())
                throw Failure("union_classification", "Separated connected shell has inconsistent face occupancy");
            const NativeBodyCopy copy =
                appendNativeBody(builder, operand.operand, *reverse, work_.remaining(), work_.pollCallback());
            if (work_.poll()) work_.throwStopped();
            work_.chargeReported(copy.workUnits);
            appendCopyProvenance(copy, result);
            if (operation_ == SolidBooleanOperation::subtract) {
                subtractionShells.insert(subtractionShells.end(), copy.shells.begin(), copy.shells.end());
                baseSurvives = baseSurvives || operand.operand.identity == base;
            } else {
                (void)builder.addBody(copy.shells, true);
            }
        }
        if (result.faceSources.empty()) {
            SolidUnionResult empty = failedSolidUnion("boolean_empty", "Native Boolean result is empty");
            empty.definitive = true;
            return empty;
        }
        if (operation_ == SolidBooleanOperation::subtract) {
            if (!baseSurvives) throw Failure("union_classification", "Retained void has no base shell");
            (void)builder.addBody(subtractionShells, true);
        }
        BrepBuildResult built = builder.build();
        work_.charge(1);
        if (built.brep == nullptr) {
            const std::string detail = firstDiagnostic(built.report);
            throw Failure("union_validation", detail.empty() ? "Native Boolean result failed validation" : detail);
        }
        result.brep = std::move(built.brep);
        result.code = operation_ == SolidBooleanOperation::unite      ? "union_ready"
                      : operation_ == SolidBooleanOperation::subtract ? "subtraction_ready"
                                                                      : "intersection_ready";
        result.message = "Validated native Boolean with provably separate boundaries";
        return result;
    }

    SolidBooleanOperation operation_;
    std::uint64_t idNamespace_;
    BrepValidationPolicy policy_;
    SolidUnionLimits limits_;
    SeparatedShellWork work_;
    std::vector<SeparatedOperand> operands_;
};

}  // namespace

SolidUnionResult separatedShellBoolean(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
                                       std::uint64_t idNamespace, BrepValidationPolicy policy, SolidUnionLimits limits,
                                       std::function<bool()> cancel) {
    SeparatedShellRun run(operation, idNamespace, std::move(policy), limits, std::move(cancel));
    return run.run(operands);
}

}  // namespace morvi::topology
