#pragma once

// Cutting a body with a surface body (the tool): a split divides a solid
// into the material on either side of the tool, each side closed with the
// piece of the tool inside the solid; a trim cuts a surface body and keeps
// one side of it open. Both run the freeform engine in its sheet form.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "topology/boolean/solid_union_operand.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology {

class Brep;

// Side A is where the tool's face normals point. `both` is a split's only.
enum class SheetKeep : std::uint32_t { both = 0, sideA = 1, sideB = 2 };

struct SurfaceOperationResult {
    // Null on failure.
    std::shared_ptr<const Brep> brep;
    // Every result face and the target face it lies on (a split's caps name
    // the tool face they came from).
    std::vector<ResultFaceSource> faceOrigins;
    std::string code;
    std::string message;
};

// Never throws for a failure of the operation: every failure is a result
// without B-rep. `pinned` evaluates in a fixed kernel context (the same
// result whatever the caller's geometry revision), rewords the coincidence
// and open-cut failures for the user and, with `finish`, tidies the edges of
// a split result.
[[nodiscard]] SurfaceOperationResult cutBySurface(bool split, const SolidUnionOperand& body,
                                                  const SolidUnionOperand& tool, SheetKeep keep,
                                                  std::uint64_t idNamespace, BrepValidationPolicy policy,
                                                  std::function<bool()> cancel, bool pinned, bool finish);

[[nodiscard]] SurfaceOperationResult splitBodyBySurface(const SolidUnionOperand& body, const SolidUnionOperand& tool,
                                                        SheetKeep keep, std::uint64_t idNamespace,
                                                        BrepValidationPolicy policy, std::function<bool()> cancel,
                                                        bool pinned, bool finish);

[[nodiscard]] SurfaceOperationResult trimSurfaceBySurface(const SolidUnionOperand& body, const SolidUnionOperand& tool,
                                                          SheetKeep keep, std::uint64_t idNamespace,
                                                          BrepValidationPolicy policy, std::function<bool()> cancel,
                                                          bool pinned);

// The coincidence failures of the cut and an open cut, in the user's words;
// any other result unchanged.
[[nodiscard]] SurfaceOperationResult explainSheetFailure(bool split, SurfaceOperationResult result);

// The split's B-rep with its spline edges joined, its plane intersection
// edges refitted exactly and its straight edges joined; the face origins,
// code and message stay. A failed pass gives its failure, without B-rep.
[[nodiscard]] SurfaceOperationResult finishSplitResult(SurfaceOperationResult result, BrepValidationPolicy policy,
                                                       std::function<bool()> cancel);

}  // namespace morvi::topology
