#pragma once
// The reference library's copy of the wavy sheet's surface. Include only
// where Open CASCADE is available.

#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/display/tessellation/wavy_sheet_fixture.h"

namespace morvi::display::testing {

inline Handle(Geom_BSplineSurface) referenceWavySheet() {
    TColgp_Array2OfPnt poles(1, kWavySheetPoles, 1, kWavySheetPoles);
    for (int i = 0; i < kWavySheetPoles; ++i) {
        for (int j = 0; j < kWavySheetPoles; ++j) {
            const geometry::Point3 p = wavySheetPole(i, j);
            poles.SetValue(i + 1, j + 1, gp_Pnt(p.x(), p.y(), p.z()));
        }
    }
    const std::vector<double> values = wavySheetKnots();
    const std::vector<std::uint32_t> counts = wavySheetMultiplicities();
    TColStd_Array1OfReal knots(1, static_cast<int>(values.size()));
    TColStd_Array1OfInteger multiplicities(1, static_cast<int>(values.size()));
    for (std::size_t k = 0; k < values.size(); ++k) {
        knots.SetValue(static_cast<int>(k) + 1, values[k]);
        multiplicities.SetValue(static_cast<int>(k) + 1, static_cast<int>(counts[k]));
    }
    return new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, kWavySheetDegree,
                                   kWavySheetDegree);
}

}  // namespace morvi::display::testing
