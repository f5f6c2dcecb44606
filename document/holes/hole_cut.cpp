#include "document/holes/hole_cut.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>

#include "document/holes/hole_callout.h"
#include "document/holes/hole_tool_body.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/transform3.h"
#include "topology/boolean/finishing/collinear_edge_consolidation.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/bounds/native_body_bounds.h"
#include "topology/brep/brep.h"
#include "topology/classification/solid_classification.h"
#include "topology/features/coded_error.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr std::uint32_t kHoleRevision = 20;
constexpr std::size_t kProbesPerPoint = 9;

struct Refusal {
    std::string code;
    std::string message;
    HolePointIndex point;
};

void refuse(HoleCutResult& out, std::string code, std::string message, HolePointIndex point = {}) {
    out.result = SolidUnionResult();
    out.code = std::move(code);
    out.message = std::move(message);
    out.failedPoint = point;
}

void refuseCancelled(HoleCutResult& out) { refuse(out, "hole_cancelled", "The hole evaluation was cancelled."); }

BrepValidationPolicy policyOf(const geometry::GeometryTolerance& tolerance, const std::function<bool()>& cancel) {
    BrepValidationPolicy policy;
    policy.tolerance = tolerance;
    policy.cancel = cancel;
    return policy;
}

double outerDiameter(const document::HoleCallout& hole) {
    if (hole.type == document::HoleKind::counterbore) return hole.counterboreDiameter;
    if (hole.type == document::HoleKind::countersink) return hole.countersinkDiameter;
    return hole.boreDiameter;
}

// A point just inside the bore's mouth and eight round a ring between the
// bore and the outer rim: if the material is there at all, one of them sees
// it, even where the placement point itself lies on the boundary.
std::vector<Point3> materialProbes(const std::vector<Point3>& points, const Vector3& d,
                                   const document::HoleCallout& hole, const geometry::Transform3& toBody) {
    const bool through = hole.extent == document::HoleExtent::throughAll;
    const double probeDepth = std::min({hole.boreDiameter, through ? 1.0 : hole.depth, 1.0}) * 0.25;
    const double ring = (outerDiameter(hole) + hole.boreDiameter) * 0.25;
    const Vector3 radial = holeRadialDirection(d);
    const Vector3 second = geometry::cross(d, radial);
    std::vector<Point3> probes;
    probes.reserve(points.size() * kProbesPerPoint);
    for (const Point3& p : points) {
        const Point3 centre = p + d * probeDepth;
        probes.push_back(toBody.applyToPoint(centre));
        for (int k = 0; k < 8; ++k) {
            const double angle = k * 2.0 * std::numbers::pi / 8.0;
            probes.push_back(
                toBody.applyToPoint(centre + (radial * std::cos(angle) + second * std::sin(angle)) * ring));
        }
    }
    return probes;
}

std::optional<Refusal> pointWithoutMaterial(const SolidUnionOperand& target, const std::vector<Point3>& points,
                                            const Vector3& d, const document::HoleCallout& hole,
                                            const geometry::GeometryTolerance& tolerance,
                                            const std::function<bool()>& cancel) {
    const std::vector<Point3> probes = materialProbes(points, d, hole, target.placement.inverse());
    SolidClassificationLimits limits;
    limits.maxFaces = 256;
    limits.rayWorkBudget = 200000;
    limits.maxRayCharts = 512;
    limits.trimWorkBudget = 200000;
    const std::vector<NativeSolidClassification> found =
        classifyNativeBodyPoints(*target.brep, target.body, probes, policyOf(tolerance, cancel), limits, cancel);
    for (std::size_t i = 0; i < points.size(); ++i) {
        const bool allOutside =
            std::all_of(found.begin() + i * kProbesPerPoint, found.begin() + (i + 1) * kProbesPerPoint,
                        [](const NativeSolidClassification& c) { return c.location == SolidPointLocation::outside; });
        if (allOutside)
            return Refusal{
                "hole_no_material", "The hole at point " + std::to_string(i + 1) + " removes no material.", {i, true}};
    }
    return std::nullopt;
}

// A hole through all reaches past the far side of the material by a hundredth
// of its extent, and at least a millimetre.
double throughDepth(const SolidUnionOperand& target, const Point3& p, const Vector3& d,
                    const std::function<bool()>& cancel) {
    bool loose = false;
    const geometry::ParameterDomain extent = boundNativeBodyMaterialExtent(
        *target.brep, target.body, p, geometry::Direction3(d), target.placement, 200000, cancel, &loose);
    return std::max(extent.upper, 0.0) + std::max((extent.upper - extent.lower) * 0.01, 1.0);
}

SolidUnionLimits limitsFor(std::size_t operands) {
    SolidUnionLimits limits;
    limits.maxOperands = std::max<std::uint64_t>(32, operands);
    limits.maxFaces = 256;
    limits.maxPlanes = 256;
    limits.maxCells = 20000;
    limits.maxWork = 4000000;
    return limits;
}

SolidUnionCanonicalization holeCanonicalization() {
    SolidUnionCanonicalization c;
    c.mergeCoplanarFaces = true;
    c.mergeCollinearEdges = true;
    c.mergeCylindricalFaces = true;
    c.cylindricalOptions = {true, true, true, true};
    c.revisionInForce = true;
    c.revision = kHoleRevision;
    return c;
}

void failedBoolean(HoleCutResult& out, const SolidUnionResult& result) {
    refuse(out, result.code.empty() ? std::string("boolean_failed") : result.code, result.message);
}

void cutWithinRevision(HoleCutResult& out, const SolidUnionOperand& target, const std::vector<Point3>& points,
                       const Vector3& axis, const document::HoleCallout& hole,
                       const geometry::GeometryTolerance& tolerance, std::uint64_t resultNamespace,
                       const std::function<bool()>& cancel, std::span<const std::uint64_t> toolNamespaces) {
    if (points.empty()) return refuse(out, "hole_no_points", "The placement sketch has no point to place a hole at.");
    if (target.brep == nullptr) return refuse(out, "cut_target_required", "select exactly one target body");
    if (const std::optional<document::HoleProblem> problem = document::resolveHoleSize(hole))
        return refuse(out, problem->code, problem->message);
    const Vector3 d = geometry::Direction3(-axis).vector();
    if (const std::optional<Refusal> refusal = pointWithoutMaterial(target, points, d, hole, tolerance, cancel))
        return refuse(out, refusal->code, refusal->message, refusal->point);

    const bool through = hole.extent == document::HoleExtent::throughAll;
    std::vector<SolidUnionOperand> operands{target};
    operands.reserve(points.size() + 1);
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (cancel && cancel()) return refuseCancelled(out);
        const double depth = through ? throughDepth(target, points[i], d, cancel) : 0.0;
        const std::uint64_t toolNamespace = i < toolNamespaces.size() ? toolNamespaces[i] : resultNamespace + i + 1;
        std::shared_ptr<const Brep> tool;
        try {
            tool = holeToolBody(hole, points[i], d, depth, tolerance, toolNamespace);
        } catch (const std::invalid_argument& error) {
            auto [code, message] = splitCodedText(error.what());
            return refuse(out, std::move(code), std::move(message), {i, true});
        }
        operands.push_back({holeToolOperandId(resultNamespace, i), tool, tool->storage.bodies.front().id,
                            geometry::Transform3::identity()});
    }

    SolidUnionResult result =
        evaluateSolidBoolean(SolidBooleanOperation::subtract, operands, resultNamespace, policyOf(tolerance, cancel),
                             limitsFor(operands.size()), cancel, holeCanonicalization());
    if (!result.settled()) return failedBoolean(out, result);
    const bool unchanged = result.code == "boolean_unchanged";
    if (result.brep != nullptr && !result.definitive) {
        result = consolidateCollinearEdges(std::move(result), policyOf(tolerance, cancel), limitsFor(0), cancel);
        if (!result.settled()) return failedBoolean(out, result);
    }
    if (result.definitive || result.brep->storage.bodies.empty())
        return refuse(out, "cut_empty", "The holes remove the whole target.");
    if (result.brep->storage.bodies.size() > 1)
        return refuse(out, "cut_disconnected", "The holes cut the target into several pieces.");
    if (unchanged || result.code == "boolean_unchanged")
        return refuse(out, "hole_no_material", "The holes remove no material.");
    out.result = std::move(result);
    out.code.clear();
    out.message.clear();
    out.failedPoint = {};
}

}  // namespace

IdentityWords holeToolOperandId(std::uint64_t resultNamespace, std::uint64_t index) noexcept {
    return {resultNamespace, index + 1};
}

void cutHoles(HoleCutResult& out, const SolidUnionOperand& target, const std::vector<Point3>& points,
              const Vector3& axis, const document::HoleCallout& hole, const geometry::GeometryTolerance& tolerance,
              std::uint64_t resultNamespace, const std::function<bool()>& cancel,
              std::span<const std::uint64_t> toolNamespaces) {
    const GeometryRevisionScope revision(kHoleRevision);
    try {
        cutWithinRevision(out, target, points, axis, hole, tolerance, resultNamespace, cancel, toolNamespaces);
    } catch (const std::exception& error) {
        // The kernel's services stop a cancelled run by throwing; anything
        // else they throw is their coded refusal.
        if (cancel && cancel()) return refuseCancelled(out);
        auto [code, message] = splitCodedText(error.what());
        refuse(out, std::move(code), std::move(message));
    }
}

}  // namespace morvi::topology
