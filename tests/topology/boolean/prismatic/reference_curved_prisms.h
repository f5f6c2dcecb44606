#pragma once

// The curved Boolean cases' prisms built in the geometry reference library,
// for the comparison test and the benchmark; only where the library is
// usable.

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <TopoDS_Shape.hxx>
#include <vector>

#include "geometry/primitives/point3.h"
#include "tests/topology/boolean/prismatic/prismatic_cases.h"

namespace morvi::topology::testing {

// The prism sewn from exact faces (planes, cylinders, spline extrusions);
// a band cylinder is built like its circle profile.
[[nodiscard]] TopoDS_Shape referenceCurvedPrism(const CurvedOperand& operand);
[[nodiscard]] std::vector<TopoDS_Shape> referenceCurvedPrisms(const std::vector<CurvedOperand>& operands);
// The positions of the shape's vertices.
[[nodiscard]] std::vector<geometry::Point3> referenceVertices(const TopoDS_Shape& shape);

}  // namespace morvi::topology::testing

#endif
