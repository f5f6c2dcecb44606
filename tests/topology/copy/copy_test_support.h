#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <memory>

#include "geometry/primitives/parameter_point2.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/copy/native_body_copy.h"

namespace morvi::topology::testing {

// A copy budget that no test body comes near.
inline constexpr std::size_t plentyOfBudget = 200'000'000;

// The parameter-space walk of every loop of a face: each use follows its
// p-curve on the face's surface (the k-th use of an edge in the loop takes
// occurrence k) in the use's direction, and must start where the previous
// use ended. A copy that hands a seam's two uses each other's p-curves
// breaks this walk.
void expectClosedParameterLoops(const Brep& brep, const FaceId& face, double tolerance = 1e-9);

// Per use of the face's first loop, in loop order, the start of the p-curve
// it takes (occurrence k for the k-th use of an edge).
std::vector<geometry::ParameterPoint2> usePCurveStarts(const Brep& brep, const FaceId& face);

// Every loop of the B-rep joins up: each use ends at the vertex where the
// next one starts, cyclically.
void expectLoopsJoin(const Brep& brep);

// Copies into a fresh builder, adds the body and builds it. A copy whose
// source is valid is built through the kernel's validation; copies made to
// probe topology alone (moved vertices, rejoined seams of sketch geometry)
// are published as they are.
enum class CopyPublication { validated, unchecked };
struct BuiltCopy {
    NativeBodyCopy copy;
    std::shared_ptr<const Brep> brep;
    BodyId body;
};
BuiltCopy buildCopy(const std::function<NativeBodyCopy(BrepBuilder&)>& copy, bool solid = true,
                    CopyPublication publication = CopyPublication::validated);

SolidUnionOperand operandOf(const std::shared_ptr<const Brep>& brep, const BodyId& body,
                            const geometry::Transform3& placement = geometry::Transform3::identity());

}  // namespace morvi::topology::testing
