#pragma once

// The thread cases' shafts and tools built in the geometry reference library
// from the same geometry (the tool's faces from the same B-spline nets), for
// the comparison test and the benchmark; only where the library is usable.

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <TopoDS_Shape.hxx>

#include "tests/topology/boolean/screw_cut/thread_fixtures.h"

namespace morvi::topology::testing {

[[nodiscard]] TopoDS_Shape referenceShaft(const ShaftLayout& layout);
[[nodiscard]] TopoDS_Shape referenceThreadTool(const ThreadToolLayout& layout);
// The library's Boolean of the case's shaft and tool; a null shape when it
// fails or gives no valid solid.
[[nodiscard]] TopoDS_Shape referenceThreadedShaft(const ThreadCase& c);
// The same for shapes already built.
[[nodiscard]] TopoDS_Shape referenceThreadBoolean(SolidBooleanOperation operation, const TopoDS_Shape& shaft,
                                                  const TopoDS_Shape& tool);
// The volume by adaptive integration to the relative error given.
[[nodiscard]] double referenceVolume(const TopoDS_Shape& shape, double relativeError = 1e-10);
[[nodiscard]] BrepCounts referenceCounts(const TopoDS_Shape& shape);

}  // namespace morvi::topology::testing

#endif
