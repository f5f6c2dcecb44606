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

namespace {

using namespace topology;
using geometry::ParameterLine;
using geometry::ParameterPoint2;

struct SheetBuilder {
    BrepBuilder& builder;
    // -1 mirrors the sheet in x, onto the other side of its straight edge.
    double mirror = 1.0;

    Point3 pole(int i, int j) const {
        const Point3 p = wavySheetPole(i, j);
        return {mirror * p.x(), p.y(), p.z()};
    }

    CurveId side(auto pole) const {
        std::vector<Point3> poles;
        for (int k = 0; k < kWavySheetPoles; ++k) poles.push_back(pole(k));
        return builder.addBSplineCurve(kWavySheetDegree, poles, wavySheetKnots(), wavySheetMultiplicities(), false,
                                       false);
    }

    SurfaceId surface() const {
        std::vector<std::vector<Point3>> net(kWavySheetPoles);
        for (int i = 0; i < kWavySheetPoles; ++i) {
            for (int j = 0; j < kWavySheetPoles; ++j) net[i].push_back(pole(i, j));
        }
        return builder.addBSplineSurface(kWavySheetDegree, kWavySheetDegree, net, wavySheetKnots(),
                                         wavySheetMultiplicities(), wavySheetKnots(), wavySheetMultiplicities(), false,
                                         false, false, false);
    }

    // The face over the whole parameter square; the straight side u = 0
    // is `straight`, running from `v00` to `v01`. A mirrored sheet faces
    // against its surface so that both sheets face +z.
    FaceId face(EdgeId straight, VertexId v00, VertexId v01) const {
        const SurfaceId s = surface();
        const int last = kWavySheetPoles - 1;
        const VertexId v10 = builder.addVertex(pole(last, 0));
        const VertexId v11 = builder.addVertex(pole(last, last));
        const EdgeId low = builder.addEdge(side([&](int k) { return pole(k, 0); }), v00, v10);
        const EdgeId right = builder.addEdge(side([&](int k) { return pole(last, k); }), v10, v11);
        const EdgeId high = builder.addEdge(side([&](int k) { return pole(k, last); }), v01, v11);
        builder.addPCurve(low, s, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, 1.0}));
        builder.addPCurve(right, s, ParameterLine(ParameterPoint2(1, 0), {0, 1}, {0.0, 1.0}));
        builder.addPCurve(high, s, ParameterLine(ParameterPoint2(0, 1), {1, 0}, {0.0, 1.0}));
        builder.addPCurve(straight, s, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, 1.0}));
        const bool upward = mirror > 0.0;
        const std::vector<EdgeUseId> uses =
            upward ? std::vector<EdgeUseId>{builder.addEdgeUse(low, true), builder.addEdgeUse(right, true),
                                            builder.addEdgeUse(high, false), builder.addEdgeUse(straight, false)}
                   : std::vector<EdgeUseId>{builder.addEdgeUse(straight, true), builder.addEdgeUse(high, true),
                                            builder.addEdgeUse(right, false), builder.addEdgeUse(low, false)};
        const LoopId loop = builder.addLoop(uses);
        return builder.addFace(s, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, upward);
    }
};

std::shared_ptr<const topology::Brep> sheets(bool pair) {
    BrepBuilder builder(80, {}, standardBrepLimits());
    const SheetBuilder sheet{builder};
    const int last = kWavySheetPoles - 1;
    const VertexId v00 = builder.addVertex(wavySheetPole(0, 0));
    const VertexId v01 = builder.addVertex(wavySheetPole(0, last));
    const EdgeId straight = builder.addEdge(sheet.side([](int k) { return wavySheetPole(0, k); }), v00, v01);
    std::vector<FaceId> faces{sheet.face(straight, v00, v01)};
    if (pair) faces.push_back(SheetBuilder{builder, -1.0}.face(straight, v00, v01));
    builder.addBody({builder.addShell(faces, std::nullopt, ShellRole::outer, true)}, false);
    return builder.build().brep;
}

}  // namespace

std::shared_ptr<const topology::Brep> wavySheet() { return sheets(false); }
std::shared_ptr<const topology::Brep> wavySheetPair() { return sheets(true); }

}  // namespace morvi::display::testing
