#include "topology/arrangement/face_region_selection.h"

#include <cmath>
#include <optional>
#include <stdexcept>

#include "geometry/kernel/cancel_latch.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/arrangement/face_arrangement_work.h"
#include "topology/brep/brep.h"
#include "topology/trims/face_trim_resolution.h"
#include "topology/trims/face_trim_retry.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::TrimLocation;

struct SelectionFailure : geometry::CodedFailure {
    using CodedFailure::CodedFailure;
};

[[noreturn]] void failSelection(std::string code, const std::string& message) {
    throw SelectionFailure(std::move(code), message);
}

struct Verdict {
    bool keep = true;
    bool inTarget = false;
    NativeSolidClassification last;
    bool failed = false;
};

bool isRigid(const geometry::Transform3& placement) {
    const geometry::Vector3 images[3] = {placement.applyToVector({1, 0, 0}), placement.applyToVector({0, 1, 0}),
                                         placement.applyToVector({0, 0, 1})};
    for (const geometry::Vector3& image : images)
        if (!(std::fabs(image.length() - 1.0) <= 1e-9)) return false;
    for (int i = 0; i < 3; ++i)
        if (!(std::fabs(geometry::dot(images[i], images[(i + 1) % 3])) <= 1e-9)) return false;
    return placement.determinant() > 0.0;
}

Point3 surfacePoint(const geometry::AnalyticSurface& surface, const ParameterPoint2& p) {
    return std::visit([&](const auto& kind) { return kind.evaluate(p.u, p.v).point; }, surface.value());
}

class Selection {
public:
    Selection(SolidBooleanOperation operation, std::span<const SolidUnionOperand> operands,
              std::span<const NativeBooleanFaceRegion> regions, BrepValidationPolicy policy,
              SolidClassificationLimits limits, std::function<bool()> cancel, const PreparedSolidMap* prepared)
        : operation_(operation),
          operandList_(operands),
          regionList_(regions),
          policy_(std::move(policy)),
          limits_(limits),
          cancel_(std::move(cancel)),
          prepared_(prepared) {
        trimLimits_.workBudget = limits_.trimWorkBudget;
        trimLimits_.eventBudget = 4096;
        trimLimits_.subdivisionBudget = 20000;
        trimLimits_.maxSubdivisionDepth = 80;
    }

    std::vector<SelectedFaceRegion> run() {
        const auto op = static_cast<std::uint32_t>(operation_);
        if (op > 2) failSelection("boolean_operation", "Unknown native face-selection operation");
        if (operandList_.empty() || regionList_.size() > limits_.maxFaces)
            failSelection("boolean_region_input", "Missing operands or face-region budget exceeded");
        policy_.tolerance.validate();
        enterOperands();
        enterRegions();
        std::vector<SelectedFaceRegion> kept;
        for (const auto& [key, region] : regions_) {
            poll();
            if (const std::optional<bool> reversed = select(*region)) kept.push_back({key, *reversed});
        }
        poll();
        return kept;
    }

private:
    bool latched() { return cancel_(); }

    void poll() {
        if (latched()) failSelection("union_cancelled", "Native face selection cancelled");
    }

    std::function<bool()> latchCallback() { return cancel_.callback(); }

    void enterOperands() {
        for (const SolidUnionOperand& operand : operandList_) {
            poll();
            const bool valid = operand.identity.namespaceWord != 0 && operand.identity.value != 0;
            if (!valid || !operand.brep || operand.brep->findBody(operand.body) == nullptr ||
                operands_.count(operand.identity) != 0)
                failSelection("boolean_region_input", "Invalid or repeated native Boolean operand");
            if (!isRigid(operand.placement))
                failSelection("union_placement", "Native face selection requires rigid operand placements");
            operands_.emplace(operand.identity, &operand);
        }
    }

    void enterRegions() {
        for (const NativeBooleanFaceRegion& region : regionList_) {
            if (region.key == 0 || !region.brep || operands_.count(region.operand) == 0 ||
                !regions_.emplace(region.key, &region).second)
                failSelection("boolean_region_input", "Invalid or repeated prepared face-region identity");
        }
    }

    const PreparedNativeSolid& preparedSolid(const IdentityWords& id) {
        if (prepared_ != nullptr) {
            const auto found = prepared_->find(id);
            if (found != prepared_->end()) return found->second;
        }
        auto cached = cache_.find(id);
        if (cached != cache_.end()) return cached->second;
        const SolidUnionOperand& operand = *operands_.at(id);
        return cache_
            .emplace(id,
                     PreparedNativeSolid(operand.brep, operand.body, policy_, limits_, latchCallback(), true, false))
            .first->second;
    }

    Verdict classify(const NativeBooleanFaceRegion& region, const Point3& witness) {
        Verdict verdict;
        const IdentityWords& first = operandList_.front().identity;
        verdict.inTarget = region.operand == first;
        for (const auto& [id, operand] : operands_) {
            if (id == region.operand) continue;
            const PreparedNativeSolid& solid = preparedSolid(id);
            const Point3 local = operand->placement.inverse().applyToPoint(witness);
            verdict.last = solid.classify(local, latchCallback());
            const bool stopped = latched();
            if (stopped || !verdict.last.isResolved()) {
                verdict.failed = true;
                return verdict;
            }
            const bool inside = verdict.last.location == SolidPointLocation::inside;
            if (operation_ == SolidBooleanOperation::intersect) {
                verdict.keep = verdict.keep && inside;
            } else if (operation_ == SolidBooleanOperation::subtract && id == first) {
                verdict.inTarget = inside;
            } else if (inside) {
                verdict.keep = false;
            }
        }
        return verdict;
    }

    // Other points of the face when the witness sits on another operand's
    // boundary: a grid over the trims' box, inside points only, at most eight.
    void retryWithSamples(const NativeBooleanFaceRegion& region, const geometry::AnalyticSurface& surface,
                          Verdict& verdict) {
        const NativeFaceTrims strict = resolveNativeFaceTrims(*region.brep, region.face, 20000, latchCallback(),
                                                              limits_.trimWorkBudget, 7.8125e-8, 0.0, 0.0);
        const NativeFaceTrims trims = retryNativeFaceTrims(strict, *region.brep, region.face, region.tolerance, 1e-5,
                                                           20000, latchCallback(), limits_.trimWorkBudget, 7.8125e-8);
        if (trims.ready()) {
            std::optional<geometry::SurfaceParameterDomain> box;
            for (const geometry::NativeTrimLoop& loop : trims.loops) {
                for (const geometry::NativeTrimOccurrence& o : loop.occurrences) {
                    const geometry::SurfaceParameterDomain b = geometry::parameterBounds(o.curve, {o.lower, o.upper});
                    if (!box) {
                        box = b;
                        continue;
                    }
                    box->u = {std::min(box->u.lower, b.u.lower), std::max(box->u.upper, b.u.upper)};
                    box->v = {std::min(box->v.lower, b.v.lower), std::max(box->v.upper, b.v.upper)};
                }
            }
            int classified = 0;
            for (int n : {3, 7, 15}) {
                for (int j = 0; j < n && verdict.failed && classified < 8 && box; ++j) {
                    for (int k = 0; k < n && verdict.failed && classified < 8; ++k) {
                        poll();
                        const ParameterPoint2 sample(interpolate(box->u.lower, box->u.upper, (j + 0.5) / n),
                                                     interpolate(box->v.lower, box->v.upper, (k + 0.5) / n));
                        const geometry::TrimPointClassification where = geometry::classifyTrimPoint(
                            trims.loops, sample, region.tolerance, trimLimits_, latchCallback());
                        if (where.location != TrimLocation::inside) continue;
                        ++classified;
                        Verdict again = classify(region, surfacePoint(surface, sample));
                        poll();
                        if (!again.failed) verdict = again;
                    }
                }
            }
        }
        poll();
    }

    // The kept region's reversal flag, or nothing when it is dropped.
    std::optional<bool> select(const NativeBooleanFaceRegion& region) {
        const geometry::TrimPointClassification onFace = classifyNativeFacePoint(
            *region.brep, region.face, region.witness, region.tolerance, trimLimits_, latchCallback());
        poll();
        if (onFace.location != TrimLocation::inside) {
            std::string message = "Prepared face-region witness is not a resolved trim interior";
            if (!onFace.code.empty()) message += ": " + onFace.code + ": " + onFace.message;
            failSelection("boolean_region_witness", std::move(message));
        }
        const Face* face = region.brep->findFace(region.face);
        const geometry::AnalyticSurface* surface = face != nullptr ? region.brep->findSurface(face->surface) : nullptr;
        if (surface == nullptr)
            failSelection("boolean_region_input", "Prepared face region has no native supporting surface");

        Verdict verdict = classify(region, surfacePoint(*surface, region.witness));
        poll();
        if (verdict.failed && geometry::geometryRevisionAtLeast(geometry::kRevisionRegionSampleRetry))
            retryWithSamples(region, *surface, verdict);
        if (verdict.failed) failSelection(verdict.last.code, verdict.last.message);

        const bool subtract = operation_ == SolidBooleanOperation::subtract;
        if (!verdict.keep || (subtract && !verdict.inTarget)) return std::nullopt;
        return subtract && !(region.operand == operandList_.front().identity);
    }

    SolidBooleanOperation operation_;
    std::span<const SolidUnionOperand> operandList_;
    std::span<const NativeBooleanFaceRegion> regionList_;
    BrepValidationPolicy policy_;
    SolidClassificationLimits limits_;
    geometry::CancelLatch cancel_;
    const PreparedSolidMap* prepared_;
    geometry::TrimLimits trimLimits_;
    std::map<IdentityWords, const SolidUnionOperand*> operands_;
    std::map<std::uint64_t, const NativeBooleanFaceRegion*> regions_;
    PreparedSolidMap cache_;
};

}  // namespace

BooleanFaceSelection selectNativeBooleanFaceRegions(SolidBooleanOperation operation,
                                                    std::span<const SolidUnionOperand> operands,
                                                    std::span<const NativeBooleanFaceRegion> regions,
                                                    BrepValidationPolicy policy, SolidClassificationLimits limits,
                                                    std::function<bool()> cancel, const PreparedSolidMap* prepared) {
    BooleanFaceSelection result;
    try {
        result.regions =
            Selection(operation, operands, regions, std::move(policy), limits, std::move(cancel), prepared).run();
        result.code = "boolean_faces_selected";
        result.message = "Native prepared face regions classified for the Boolean operation";
    } catch (const SelectionFailure& failure) {
        result.regions.clear();
        result.code = failure.code;
        result.message = failure.what();
    } catch (const std::exception& error) {
        result.regions.clear();
        result.code = "boolean_region_invalid";
        result.message = error.what();
    }
    return result;
}

}  // namespace morvi::topology
