// The same faces and points through Open CASCADE's face classifier, and the
// agreement of both classifiers where the certified answer is inside or
// outside.

#ifdef MORVI_BENCH_WITH_OCCT

#include <benchmark/benchmark.h>

#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepClass_FaceClassifier.hxx>
#include <BRepLib.hxx>
#include <Geom2d_BSplineCurve.hxx>
#include <Geom2d_Circle.hxx>
#include <Geom2d_Line.hxx>
#include <Geom_BSplineSurface.hxx>
#include <Geom_CylindricalSurface.hxx>
#include <Geom_Plane.hxx>
#include <Geom_SphericalSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Edge.hxx>
#include <TopoDS_Face.hxx>
#include <TopoDS_Wire.hxx>
#include <gp_Ax2d.hxx>
#include <gp_Ax3.hxx>

#include "bench/trims/trim_bench_faces.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/trims/trim_point_classification.h"

namespace morvi::bench {
namespace {

Handle(Geom_Surface) referenceSurface(FaceKind kind) {
    switch (kind) {
        case FaceKind::plane:
            return new Geom_Plane(gp_Ax3());
        case FaceKind::cylinder:
            return new Geom_CylindricalSurface(gp_Ax3(), 2.0);
        case FaceKind::sphere:
            return new Geom_SphericalSurface(gp_Ax3(), 2.0);
        default:
            break;
    }
    TColgp_Array2OfPnt poles(1, 4, 1, 4);
    for (int i = 1; i <= 4; ++i) {
        for (int j = 1; j <= 4; ++j)
            poles.SetValue(i, j, gp_Pnt(i, j, ((i == 2 || i == 3) && (j == 2 || j == 3)) ? 1.5 : 0.0));
    }
    TColStd_Array1OfReal knots(1, 2);
    knots.SetValue(1, 0.0);
    knots.SetValue(2, 1.0);
    TColStd_Array1OfInteger mults(1, 2);
    mults.SetValue(1, 4);
    mults.SetValue(2, 4);
    return new Geom_BSplineSurface(poles, knots, knots, mults, mults, 3, 3);
}

Handle(Geom2d_Curve) referenceCurve(const BenchPiece& piece) {
    if (const auto* line = std::get_if<geometry::ParameterLine>(&piece.curve.value())) {
        const gp_Dir2d direction(line->direction().u, line->direction().v);
        return new Geom2d_Line(gp_Pnt2d(line->origin().u, line->origin().v), direction);
    }
    if (const auto* circle = std::get_if<geometry::ParameterCircle>(&piece.curve.value())) {
        const double r = std::hypot(circle->xAxis().u, circle->xAxis().v);
        return new Geom2d_Circle(gp_Ax2d(gp_Pnt2d(circle->centre().u, circle->centre().v), gp_Dir2d(1, 0)), r);
    }
    const auto& spline = std::get<geometry::ParameterBSplineCurve>(piece.curve.value());
    TColgp_Array1OfPnt2d poles(1, static_cast<int>(spline.controlPoints().size()));
    for (std::size_t i = 0; i < spline.controlPoints().size(); ++i)
        poles.SetValue(static_cast<int>(i + 1), gp_Pnt2d(spline.controlPoints()[i].u, spline.controlPoints()[i].v));
    TColStd_Array1OfReal knots(1, static_cast<int>(spline.knotValues().size()));
    TColStd_Array1OfInteger mults(1, static_cast<int>(spline.knotValues().size()));
    for (std::size_t i = 0; i < spline.knotValues().size(); ++i) {
        knots.SetValue(static_cast<int>(i + 1), spline.knotValues()[i]);
        mults.SetValue(static_cast<int>(i + 1), static_cast<int>(spline.multiplicities()[i]));
    }
    return new Geom2d_BSplineCurve(poles, knots, mults, static_cast<int>(spline.degree()));
}

TopoDS_Wire referenceWire(const BenchLoop& loop, const Handle(Geom_Surface) & surface) {
    BRepBuilderAPI_MakeWire wire;
    for (const BenchPiece& piece : loop.pieces) {
        double first = piece.lower, last = piece.upper;
        if (std::holds_alternative<geometry::ParameterLine>(piece.curve.value())) {
            const auto& line = std::get<geometry::ParameterLine>(piece.curve.value());
            const double speed = std::hypot(line.direction().u, line.direction().v);
            first *= speed;
            last *= speed;
        }
        TopoDS_Edge edge = BRepBuilderAPI_MakeEdge(referenceCurve(piece), surface, first, last).Edge();
        if (!piece.sameSense) edge.Reverse();
        wire.Add(edge);
    }
    TopoDS_Wire result = wire.Wire();
    BRepLib::BuildCurves3d(result);
    return result;
}

TopoDS_Face referenceFace(const BenchFace& face) {
    const Handle(Geom_Surface) surface = referenceSurface(face.kind);
    BRepBuilderAPI_MakeFace maker(surface, referenceWire(face.loops.front(), surface), true);
    for (std::size_t i = 1; i < face.loops.size(); ++i) maker.Add(referenceWire(face.loops[i], surface));
    return maker.Face();
}

void classifyReference(benchmark::State& state) {
    const BenchFace face = benchFaces()[static_cast<std::size_t>(state.range(0))];
    const TopoDS_Face shape = referenceFace(face);
    const std::vector<geometry::ParameterPoint2> points = benchPoints(face);
    std::size_t inside = 0;
    for (auto _ : state) {
        inside = 0;
        for (const geometry::ParameterPoint2& p : points) {
            BRepClass_FaceClassifier classifier(shape, gp_Pnt2d(p.u, p.v), 1e-7);
            inside += classifier.State() == TopAbs_IN;
        }
        benchmark::DoNotOptimize(inside);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * points.size()));
    state.SetLabel(faceName(face.kind));
    state.counters["inside"] = static_cast<double>(inside);

    // Agreement wherever the certified classification answered.
    const std::vector<geometry::NativeTrimLoop> loops = nativeLoops(face);
    std::size_t agree = 0, certified = 0;
    for (const geometry::ParameterPoint2& p : points) {
        const geometry::TrimPointClassification native = geometry::classifyTrimPoint(loops, p, 1e-7, {}, {});
        if (native.location == geometry::TrimLocation::unresolved) continue;
        ++certified;
        BRepClass_FaceClassifier classifier(shape, gp_Pnt2d(p.u, p.v), 1e-7);
        const bool referenceInside = classifier.State() == TopAbs_IN;
        agree += referenceInside == (native.location == geometry::TrimLocation::inside);
    }
    state.counters["agreement"] = certified == 0 ? 0.0 : static_cast<double>(agree) / static_cast<double>(certified);
}
BENCHMARK(classifyReference)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench

#endif
