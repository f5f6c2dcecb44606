#include "topology/boolean/polyhedral/planar_polyhedral_boolean.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "topology/boolean/polyhedral/boundary_welding.h"
#include "topology/boolean/polyhedral/plane_arrangement.h"
#include "topology/boolean/polyhedral/result_assembly.h"

namespace morvi::topology {

namespace {

using polyhedral::Failure;

SolidUnionResult emptyResult(SolidBooleanOperation operation) {
    SolidUnionResult result;
    result.definitive = true;
    result.code = "boolean_empty";
    result.message = operation == SolidBooleanOperation::subtract ? "Subtraction removes the entire base solid"
                                                                  : "Intersection contains no material";
    return result;
}

void setReadyCode(SolidUnionResult& result, SolidBooleanOperation operation, bool materialRemoved) {
    switch (operation) {
        case SolidBooleanOperation::unite:
            result.code = "union_ready";
            result.message = "Validated native solid union";
            return;
        case SolidBooleanOperation::subtract:
            result.code = materialRemoved ? "subtraction_ready" : "boolean_unchanged";
            result.message = "Validated native solid subtraction";
            return;
        default:
            result.code = "intersection_ready";
            result.message = "Validated native solid intersection";
            return;
    }
}

}  // namespace

SolidUnionResult evaluatePlanarPolyhedralBoolean(SolidBooleanOperation operation,
                                                 std::span<const SolidUnionOperand> operands, std::uint64_t idNamespace,
                                                 const BrepValidationPolicy& policy, const SolidUnionLimits& limits,
                                                 std::function<bool()> cancel) {
    if (static_cast<std::uint32_t>(operation) > 2)
        throw Failure("boolean_operation", "Unknown solid Boolean operation");
    policy.tolerance.validate();
    polyhedral::PlanarUnionContext context(limits, std::move(cancel), policy.tolerance.linear);
    if (operands.empty() || operands.size() > limits.maxOperands)
        throw Failure("union_operand", "Invalid union operand count");

    std::vector<SolidUnionOperand> sorted(operands.begin(), operands.end());
    std::sort(sorted.begin(), sorted.end(),
              [](const SolidUnionOperand& a, const SolidUnionOperand& b) { return a.identity < b.identity; });

    std::vector<std::vector<polyhedral::PlanarFace>> faces;
    polyhedral::PlaneLists planes;
    std::uint64_t faceCount = 0;
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        if (i > 0 && sorted[i].identity == sorted[i - 1].identity)
            throw Failure("union_operand", "Repeated union operand identity");
        faces.push_back(polyhedral::extractPlanarFaces(sorted[i], context, policy));
        faceCount += faces.back().size();
        if (faceCount > limits.maxFaces) throw Failure("union_budget", "Union face budget exceeded");
        for (const polyhedral::PlanarFace& face : faces.back()) planes.addFace(context, face);
    }
    planes.sort();

    polyhedral::BooleanMembership membership(operation, faces, context, operands.front().identity);
    std::vector<polyhedral::BoundaryCell> cells;
    polyhedral::collectBoundaryCells(planes, faces, membership, context, cells);
    if (cells.empty()) {
        if (operation == SolidBooleanOperation::unite) throw Failure("union_empty", "Union has no closed boundary");
        return emptyResult(operation);
    }

    const polyhedral::WeldedBoundary welded = polyhedral::weldBoundaryCells(cells, context);
    polyhedral::AssembledResult assembled =
        polyhedral::assembleResultBrep(operation, cells, welded, idNamespace, policy, context);
    SolidUnionResult result;
    result.brep = std::move(assembled.brep);
    result.faceSources = std::move(assembled.faceSources);
    setReadyCode(result, operation, context.materialRemoved);
    return result;
}

}  // namespace morvi::topology
