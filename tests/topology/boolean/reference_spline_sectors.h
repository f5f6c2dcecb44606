#pragma once

// The spline sectors of the freeform fixtures built in the geometry
// reference library, for the spline Boolean test and the benchmark; only
// where the library is usable.

#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include <Geom_BSplineSurface.hxx>
#include <TopoDS_Shape.hxx>
#include <vector>

#include "geometry/primitives/transform3.h"

namespace morvi::geometry {
class BSplineSurface;
}

namespace morvi::topology {
class Brep;
}

namespace morvi::topology::testing {

// The reference library's copy of a spline surface, rational with the weight
// net `weights` when it is given.
[[nodiscard]] Handle(Geom_BSplineSurface)
    referenceSplineSurface(const geometry::BSplineSurface& spline,
                           const std::vector<std::vector<double>>* weights = nullptr);

// The solid of a sector B-rep (planes bounded by straight edges and whole
// rational spline patches), placed by `placement`.
[[nodiscard]] TopoDS_Shape referenceSplineSector(const Brep& brep, const geometry::Transform3& placement);

}  // namespace morvi::topology::testing

#endif
