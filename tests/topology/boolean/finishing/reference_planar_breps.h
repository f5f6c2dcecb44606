#pragma once

// A B-rep bounded by planes with straight edges rebuilt in the geometry
// reference library, one polygon per loop through every vertex the loop
// passes (cut edges stay cut), for the edge-count comparison and benchmark.

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <TopoDS_Shape.hxx>
#include <cstddef>

namespace morvi::topology {
class Brep;
}

namespace morvi::topology::testing {

[[nodiscard]] TopoDS_Shape referencePlanarBrep(const Brep& brep);
// The library's edge unification (faces left alone); the number of edges
// of the unified shape.
[[nodiscard]] std::size_t unifiedEdgeCount(const TopoDS_Shape& shape);
[[nodiscard]] std::size_t edgeCount(const TopoDS_Shape& shape);

}  // namespace morvi::topology::testing

#endif
