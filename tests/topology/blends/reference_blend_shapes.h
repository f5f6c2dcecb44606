#pragma once

// Test support only, no tests here: the tests that use it make the assertions.
// Lookups in the reference library's shapes that the blend comparisons
// share; only where that library is in the test build.

#ifdef MORVI_TEST_WITH_OCCT

#include <TopoDS_Edge.hxx>
#include <TopoDS_Shape.hxx>
#include <gp_Pnt.hxx>

namespace morvi::topology::testing {

// The shape's edge from a to b (either way round); a null edge when there
// is none.
[[nodiscard]] TopoDS_Edge referenceEdgeBetween(const TopoDS_Shape& shape, const gp_Pnt& a, const gp_Pnt& b);

}  // namespace morvi::topology::testing

#endif
