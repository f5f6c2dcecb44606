// The same solids and points through Open CASCADE's solid classifier, loaded
// once per solid, with a count of answers that disagree with the exact one.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeSolid.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepBuilderAPI_Sewing.hxx>
#include <BRepClass3d_SolidClassifier.hxx>
#include <BRepLib.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_ConicalSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_SphericalSurface.hxx>
#include <Geom_ToroidalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Shell.hxx>
#include <TopoDS_Solid.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax3.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include "bench/classify/bench_solids.h"

namespace morvi::bench {
namespace {

// The reference library's primitive makers are not usable with the installed
// headers, so every solid is sewn from faces on its surfaces.
TopoDS_Shape sewnSolid(const std::vector<TopoDS_Face>& faces) {
    BRepBuilderAPI_Sewing sewing(1e-6);
    for (const TopoDS_Face& face : faces) sewing.Add(face);
    sewing.Perform();
    for (TopExp_Explorer shells(sewing.SewedShape(), TopAbs_SHELL); shells.More(); shells.Next()) {
        TopoDS_Solid solid = BRepBuilderAPI_MakeSolid(TopoDS::Shell(shells.Current())).Solid();
        BRepLib::OrientClosedSolid(solid);
        return solid;
    }
    return {};
}

TopoDS_Face disc(double height, double radius) {
    const gp_Ax2 frame(gp_Pnt(0, 0, height), gp::DZ(), gp::DX());
    const TopoDS_Wire rim = BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(gp_Circ(frame, radius)).Edge()).Wire();
    return BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(frame)), rim, true).Face();
}

TopoDS_Face rectangleFace(const gp_Pnt& origin, const gp_Dir& normal, const gp_Dir& x, double width, double height) {
    return BRepBuilderAPI_MakeFace(gp_Pln(gp_Ax3(origin, normal, x)), 0.0, width, 0.0, height).Face();
}

TopoDS_Shape lensShape() {
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j)
            poles.SetValue(i, j, gp_Pnt(i - 1, j - 1, ((i == 2 || i == 3) && (j == 2 || j == 3)) ? 2.0 : 0.0));
    }
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 4);
    mults.SetValue(2, 4);
    Handle(Geom_BSplineSurface) bump = new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
    return sewnSolid(
        {BRepBuilderAPI_MakeFace(bump, 1e-7).Face(), rectangleFace(gp::Origin(), gp::DZ(), gp::DX(), 3, 3)});
}

TopoDS_Shape referenceShape(SolidKind kind) {
    const gp_Ax3 z(gp::Origin(), gp::DZ(), gp::DX());
    const double twoPi = 2 * benchPi;
    switch (kind) {
        case SolidKind::box: {
            const gp_Pnt o(0, 0, 0);
            return sewnSolid(
                {rectangleFace(o, gp::DX(), gp::DY(), 3, 4), rectangleFace(gp_Pnt(2, 0, 0), gp::DX(), gp::DY(), 3, 4),
                 rectangleFace(o, gp::DY(), gp::DZ(), 4, 2), rectangleFace(gp_Pnt(0, 3, 0), gp::DY(), gp::DZ(), 4, 2),
                 rectangleFace(o, gp::DZ(), gp::DX(), 2, 3), rectangleFace(gp_Pnt(0, 0, 4), gp::DZ(), gp::DX(), 2, 3)});
        }
        case SolidKind::cylinder:
            return sewnSolid({BRepBuilderAPI_MakeFace(new Geom_CylindricalSurface(z, 2), 0, twoPi, 0, 5, 1e-7).Face(),
                              disc(0, 2), disc(5, 2)});
        case SolidKind::sphere:
            // Two hemispheres: a single closed face does not sew into a shell.
            return sewnSolid(
                {BRepBuilderAPI_MakeFace(new Geom_SphericalSurface(z, 3), 0, twoPi, -benchPi / 2, 0, 1e-7).Face(),
                 BRepBuilderAPI_MakeFace(new Geom_SphericalSurface(z, 3), 0, twoPi, 0, benchPi / 2, 1e-7).Face()});
        case SolidKind::torus:
            return sewnSolid(
                {BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(z, 3, 1), 0, benchPi, 0, twoPi, 1e-7).Face(),
                 BRepBuilderAPI_MakeFace(new Geom_ToroidalSurface(z, 3, 1), benchPi, twoPi, 0, twoPi, 1e-7).Face()});
        case SolidKind::cone:
            return sewnSolid(
                {BRepBuilderAPI_MakeFace(new Geom_ConicalSurface(z, coneAngle, 1), 0, twoPi, 0, 2, 1e-7).Face(),
                 disc(0, 1), disc(2 * std::cos(coneAngle), 1 + 2 * std::sin(coneAngle))});
        case SolidKind::splineLens:
            return lensShape();
    }
    return {};
}

void referenceClassifyPoints(benchmark::State& state, SolidKind kind) {
    const BenchSolid solid = makeBenchSolid(kind);
    const std::vector<geometry::Point3> points = benchPoints(solid, 256);
    const TopoDS_Shape shape = referenceShape(kind);
    if (shape.IsNull()) {
        state.SkipWithError("reference solid could not be built");
        return;
    }
    BRepClass3d_SolidClassifier classifier;
    classifier.Load(shape);
    std::size_t next = 0;
    std::int64_t wrong = 0;
    for (auto _ : state) {
        const geometry::Point3& p = points[next];
        classifier.Perform(gp_Pnt(p.x(), p.y(), p.z()), 1e-7);
        const TopAbs_State answer = classifier.State();
        benchmark::DoNotOptimize(answer);
        const bool inside = solid.clearance(p.x(), p.y(), p.z()) > 0;
        if (answer != (inside ? TopAbs_IN : TopAbs_OUT)) ++wrong;
        next = (next + 1) % points.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["wrong"] = static_cast<double>(wrong);
}

BENCHMARK_CAPTURE(referenceClassifyPoints, box, SolidKind::box);
BENCHMARK_CAPTURE(referenceClassifyPoints, cylinder, SolidKind::cylinder);
BENCHMARK_CAPTURE(referenceClassifyPoints, sphere, SolidKind::sphere);
BENCHMARK_CAPTURE(referenceClassifyPoints, torus, SolidKind::torus);
BENCHMARK_CAPTURE(referenceClassifyPoints, cone, SolidKind::cone);
BENCHMARK_CAPTURE(referenceClassifyPoints, splineLens, SolidKind::splineLens);

}  // namespace
}  // namespace morvi::bench

#endif  // MORVI_BENCH_WITH_OCCT
