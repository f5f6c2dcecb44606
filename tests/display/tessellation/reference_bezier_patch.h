#pragma once
// The reference library's copy of a bicubic Bezier patch (one span of a
// B-spline surface with 4 x 4 poles), for checks against its evaluations.

#if MORVI_TEST_WITH_OCCT
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>

#include "geometry/surfaces/bspline_surface.h"

namespace morvi::display::testing {

inline Handle(Geom_BSplineSurface) referenceBezierPatch(const geometry::BSplineSurface& patch) {
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const geometry::Point3& p = patch.controlNet()[i][j];
            poles.SetValue(i + 1, j + 1, gp_Pnt(p.x(), p.y(), p.z()));
        }
    }
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    TColStd_Array1OfInteger multiplicities(1, 2);
    multiplicities.SetValue(1, 4);
    multiplicities.SetValue(2, 4);
    return new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, 3, 3);
}

}  // namespace morvi::display::testing
#endif
