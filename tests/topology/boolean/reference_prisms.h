#pragma once

// The Boolean case prisms built in the geometry reference library, for the
// comparison test and the benchmark; only where the library is usable.

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <TopoDS_Shape.hxx>
#include <vector>

#include "tests/topology/boolean/boolean_cases.h"

class BRepBuilderAPI_Sewing;

namespace morvi::topology::testing {

// The first shell a performed sewing made, as a solid oriented to enclose
// its material; a null shape when it made none.
[[nodiscard]] TopoDS_Shape sewnSolid(const BRepBuilderAPI_Sewing& sewing);

// The prism sewn from its faces (the primitive makers need headers the
// installed library lacks), placed as its shape says.
[[nodiscard]] TopoDS_Shape referencePrism(const PrismShape& prismShape);
[[nodiscard]] double volumeOf(const TopoDS_Shape& shape);
[[nodiscard]] std::vector<TopoDS_Shape> referencePrisms(const std::vector<PrismShape>& prismShapes);
// The first shape fused with, cut by or intersected with the others; a null
// shape when the library fails.
[[nodiscard]] TopoDS_Shape referenceBoolean(SolidBooleanOperation operation, const std::vector<TopoDS_Shape>& shapes);

}  // namespace morvi::topology::testing

#endif
