#pragma once

// Test support only, no tests here: the tests that use it make the assertions.
// The random primitives of random_pair_cases.h built in the geometry
// reference library, placed as ours are; only where the library is usable.

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <TopoDS_Shape.hxx>

#include "tests/topology/boolean/random_pair_cases.h"

namespace morvi::topology::testing {

[[nodiscard]] TopoDS_Shape referencePrimitive(const RandomPrimitive& primitive);
// The volume by the library's adaptive integration to a relative error of
// 1e-9 (its fixed rule is off by up to 2e-5 on cylinder-cylinder cuts).
[[nodiscard]] double preciseReferenceVolume(const TopoDS_Shape& shape);
// BRepCheck's verdict.
[[nodiscard]] bool referenceShapeValid(const TopoDS_Shape& shape);

}  // namespace morvi::topology::testing

#endif
