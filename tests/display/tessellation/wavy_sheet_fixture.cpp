#include "tests/display/tessellation/wavy_sheet_fixture.h"

#include <cmath>
#include <optional>

#include "geometry/pcurves/parameter_line.h"
#include "geometry/primitives/parameter_point2.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::display::testing {

using geometry::Point3;

Point3 wavySheetPole(int i, int j) {
    return {static_cast<double>(i), static_cast<double>(j), 1.5 * std::sin(0.5 * i) * std::cos(0.4 * j)};
}

std::vector<double> wavySheetKnots() {
    std::vector<double> values;
    const int spans = kWavySheetPoles - kWavySheetDegree;
    for (int k = 0; k <= spans; ++k) values.push_back(static_cast<double>(k) / spans);
    return values;
}

std::vector<std::uint32_t> wavySheetMultiplicities() {
    std::vector<std::uint32_t> multiplicities(kWavySheetPoles - kWavySheetDegree + 1, 1);
    multiplicities.front() = multiplicities.back() = kWavySheetDegree + 1;
    return multiplicities;
}

std::shared_ptr<const topology::Brep> wavySheet() {
    using namespace topology;
    using geometry::ParameterLine;
    using geometry::ParameterPoint2;
    BrepBuilder builder(80, {}, standardBrepLimits());
    std::vector<std::vector<Point3>> net(kWavySheetPoles);
    for (int i = 0; i < kWavySheetPoles; ++i) {
        for (int j = 0; j < kWavySheetPoles; ++j) net[i].push_back(wavySheetPole(i, j));
    }
    const SurfaceId surface = builder.addBSplineSurface(kWavySheetDegree, kWavySheetDegree, net, wavySheetKnots(),
                                                        wavySheetMultiplicities(), wavySheetKnots(),
                                                        wavySheetMultiplicities(), false, false, false, false);
    const auto side = [&](auto pole) {
        std::vector<Point3> poles;
        for (int k = 0; k < kWavySheetPoles; ++k) poles.push_back(pole(k));
        return builder.addBSplineCurve(kWavySheetDegree, poles, wavySheetKnots(), wavySheetMultiplicities(), false,
                                       false);
    };
    const int last = kWavySheetPoles - 1;
    const VertexId v00 = builder.addVertex(wavySheetPole(0, 0));
    const VertexId v10 = builder.addVertex(wavySheetPole(last, 0));
    const VertexId v11 = builder.addVertex(wavySheetPole(last, last));
    const VertexId v01 = builder.addVertex(wavySheetPole(0, last));
    const EdgeId low = builder.addEdge(side([](int k) { return wavySheetPole(k, 0); }), v00, v10);
    const EdgeId right = builder.addEdge(side([&](int k) { return wavySheetPole(last, k); }), v10, v11);
    const EdgeId high = builder.addEdge(side([&](int k) { return wavySheetPole(k, last); }), v01, v11);
    const EdgeId left = builder.addEdge(side([](int k) { return wavySheetPole(0, k); }), v00, v01);
    builder.addPCurve(low, surface, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, 1.0}));
    builder.addPCurve(right, surface, ParameterLine(ParameterPoint2(1, 0), {0, 1}, {0.0, 1.0}));
    builder.addPCurve(high, surface, ParameterLine(ParameterPoint2(0, 1), {1, 0}, {0.0, 1.0}));
    builder.addPCurve(left, surface, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, 1.0}));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(low, true), builder.addEdgeUse(right, true),
                                         builder.addEdgeUse(high, false), builder.addEdgeUse(left, false)});
    const FaceId face = builder.addFace(surface, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    return builder.build().brep;
}

}  // namespace morvi::display::testing
