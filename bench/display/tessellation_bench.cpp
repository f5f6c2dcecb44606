// Display tessellation of whole solids beside Open CASCADE's incremental
// mesher at the same deflection and angle (the triangle counts are reported
// as counters): a sphere, a torus, a box with its four vertical edges
// filleted, a 20 x 20-pole spline sheet and a plate with 500 round holes; the
// growth with the number of bodies in one B-rep, and ear clipping of concave
// polygons.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "display/tessellation/body_tessellation.h"
#include "display/triangulation/polygon_triangulation.h"
#include "geometry/pcurves/parametric_curve.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "tests/display/tessellation/wavy_sheet_fixture.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "topology/blends/evaluate_edge_blend.h"
#include "topology/boolean/solid_union_operand.h"

#ifdef MORVI_BENCH_WITH_OCCT
#include <BRepBuilderAPI_MakeEdge.hxx>
#include <BRepFilletAPI_MakeFillet.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_MakeWire.hxx>
#include <BRepMesh_IncrementalMesh.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRepTools.hxx>
#include <BRep_Tool.hxx>
#include <Poly_Triangulation.hxx>
#include <TopExp.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <gp_Circ.hxx>
#include <gp_Pln.hxx>

#include "tests/display/tessellation/reference_wavy_sheet.h"
#endif

namespace morvi::bench {
namespace {

using namespace topology;
using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;

constexpr double kTurn = 2.0 * std::numbers::pi;
constexpr double kQuarter = std::numbers::pi / 2.0;
const display::TessellationTolerances kTolerances{0.01, 0.3};

// Spheres of radius 5 along x, one body each, in one B-rep: a face bounded
// by its seam meridian used twice, with both p-curves.
std::shared_ptr<const Brep> sphereRow(int count) {
    BrepBuilder builder(77, {}, standardBrepLimits());
    const double r = 5.0;
    for (int k = 0; k < count; ++k) {
        const Point3 centre(12.0 * k, 0, 0);
        const AxisPlacement3 frame(centre, Direction3(0, 0, 1), Direction3(1, 0, 0));
        const VertexId south = builder.addVertex(Point3(12.0 * k, 0, -r));
        const VertexId north = builder.addVertex(Point3(12.0 * k, 0, r));
        const AxisPlacement3 meridian(centre, Direction3(0, -1, 0), Direction3(1, 0, 0));
        const EdgeId seam = builder.addEdge(builder.addCircle(meridian, r, {-kQuarter, kQuarter}), south, north);
        const SurfaceId sphere = builder.addSphere(frame, r, {{0.0, kTurn}, {-kQuarter, kQuarter}});
        builder.addPCurve(seam, sphere, ParameterLine(ParameterPoint2(kTurn, 0), {0, 1}, {-kQuarter, kQuarter}));
        builder.addPCurve(seam, sphere, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {-kQuarter, kQuarter}));
        const LoopId loop = builder.addLoop({builder.addEdgeUse(seam, true), builder.addEdgeUse(seam, false)});
        const FaceId face = builder.addFace(sphere, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
        builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, true);
    }
    return builder.build().brep;
}

std::shared_ptr<const Brep> torus(double major, double minor) {
    BrepBuilder builder(78, {}, standardBrepLimits());
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId corner = builder.addVertex(Point3(major + minor, 0, 0));
    const EdgeId equator = builder.addEdge(builder.addCircle(frame, major + minor, {0.0, kTurn}), corner, corner);
    const AxisPlacement3 tubeFrame(Point3(major, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const EdgeId tube = builder.addEdge(builder.addCircle(tubeFrame, minor, {0.0, kTurn}), corner, corner);
    const SurfaceId surface = builder.addTorus(frame, major, minor, {{0.0, kTurn}, {0.0, kTurn}});
    builder.addPCurve(equator, surface, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, kTurn}));
    builder.addPCurve(tube, surface, ParameterLine(ParameterPoint2(kTurn, 0), {0, 1}, {0.0, kTurn}));
    builder.addPCurve(equator, surface, ParameterLine(ParameterPoint2(0, kTurn), {1, 0}, {0.0, kTurn}));
    builder.addPCurve(tube, surface, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, kTurn}));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(equator, true), builder.addEdgeUse(tube, true),
                                         builder.addEdgeUse(equator, false), builder.addEdgeUse(tube, false)});
    const FaceId face = builder.addFace(surface, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, true);
    return builder.build().brep;
}

void tessellateOurs(benchmark::State& state, const Brep& brep) {
    std::size_t triangles = 0;
    for (auto _ : state) {
        const std::vector<display::DisplayMesh> meshes = display::tessellateBrep(brep, kTolerances, {});
        triangles = 0;
        for (const auto& mesh : meshes) triangles += mesh.triangles.size();
        benchmark::DoNotOptimize(meshes.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

// A 20 x 25 x 1 plate with a 20 x 25 grid of round holes of radius 0.3.
constexpr int kHoleColumns = 20;
constexpr int kHoleRows = 25;
constexpr double kHoleRadius = 0.3;

geometry::Point3 holeCentre(int column, int row) { return {column + 0.5, row + 0.5, 0.0}; }

std::shared_ptr<const Brep> holedPlate() {
    using namespace topology::testing;
    std::vector<Profile> holes;
    for (int column = 0; column < kHoleColumns; ++column) {
        for (int row = 0; row < kHoleRows; ++row) {
            const geometry::Point3 c = holeCentre(column, row);
            holes.push_back(circleProfile({c.x(), c.y()}, kHoleRadius, false));
        }
    }
    return makeCurvedPrism(79, rectangleProfile(0, 0, kHoleColumns, kHoleRows), 0.0, 1.0, holes).brep;
}

#ifdef MORVI_BENCH_WITH_OCCT
// The achieved deviation: the farthest triangle centroid from the surface.
double farthestCentroid(const std::vector<std::array<gp_Pnt, 3>>& triangles) {
    const Handle(Geom_BSplineSurface) surface = display::testing::referenceWavySheet();
    double farthest = 0.0;
    for (const auto& t : triangles) {
        const gp_Pnt centroid((t[0].XYZ() + t[1].XYZ() + t[2].XYZ()) / 3.0);
        GeomAPI_ProjectPointOnSurf projection(centroid, surface);
        if (projection.NbPoints() > 0) farthest = std::max(farthest, projection.LowerDistance());
    }
    return farthest;
}
#endif

void BM_SplineSheetOurs(benchmark::State& state) {
    const auto sheet = display::testing::wavySheet();
    tessellateOurs(state, *sheet);
#ifdef MORVI_BENCH_WITH_OCCT
    std::vector<std::array<gp_Pnt, 3>> triangles;
    for (const display::DisplayMesh& mesh : display::tessellateBrep(*sheet, kTolerances, {})) {
        for (const display::DisplayTriangle& t : mesh.triangles) {
            std::array<gp_Pnt, 3> corners;
            const std::uint32_t ids[3] = {t.a, t.b, t.c};
            for (int k = 0; k < 3; ++k) {
                const Point3& p = mesh.vertices[ids[k]].position;
                corners[k] = gp_Pnt(p.x(), p.y(), p.z());
            }
            triangles.push_back(corners);
        }
    }
    state.counters["deviation"] = farthestCentroid(triangles);
#endif
}
BENCHMARK(BM_SplineSheetOurs)->Unit(benchmark::kMillisecond);

// A 20 mm cube with its four vertical edges rounded to radius 4.
constexpr double kBoxSide = 20.0;
constexpr double kBoxFillet = 4.0;

std::shared_ptr<const Brep> filletedBox() {
    namespace fixtures = topology::testing;
    const fixtures::BoxFixture box = fixtures::makeBox(81, kBoxSide, kBoxSide, kBoxSide);
    topology::EdgeBlendRequest request;
    request.kind = topology::EdgeBlendKind::Fillet;
    request.size = kBoxFillet;
    for (const topology::Edge& edge : box.brep->storage.edges) {
        const Point3 a = box.brep->findVertex(edge.start)->position;
        const Point3 b = box.brep->findVertex(edge.end)->position;
        if (std::abs(a.x() - b.x()) < 1e-9 && std::abs(a.y() - b.y()) < 1e-9) request.edges.push_back(edge.id);
    }
    topology::setEdgeBlendVersionSwitches(request, 15);
    topology::SolidUnionOperand operand;
    operand.identity = topology::IdentityWords{81, 1};
    operand.brep = box.brep;
    operand.body = box.body;
    return topology::evaluateEdgeBlend(operand, request, 900, {}, {}).brep;
}

void BM_FilletedBoxOurs(benchmark::State& state) {
    const auto box = filletedBox();
    if (box == nullptr) {
        state.SkipWithError("the box's fillets did not build");
        return;
    }
    tessellateOurs(state, *box);
}
BENCHMARK(BM_FilletedBoxOurs)->Unit(benchmark::kMicrosecond);

void BM_SphereOurs(benchmark::State& state) { tessellateOurs(state, *sphereRow(1)); }
BENCHMARK(BM_SphereOurs)->Unit(benchmark::kMicrosecond);

void BM_TorusOurs(benchmark::State& state) { tessellateOurs(state, *torus(6.0, 2.0)); }
BENCHMARK(BM_TorusOurs)->Unit(benchmark::kMicrosecond);

void BM_HoledPlateOurs(benchmark::State& state) { tessellateOurs(state, *holedPlate()); }
BENCHMARK(BM_HoledPlateOurs)->Unit(benchmark::kMillisecond);

// Time per body should stay flat as bodies are added to one B-rep.
void BM_SpheresPerBrep(benchmark::State& state) {
    const auto brep = sphereRow(static_cast<int>(state.range(0)));
    tessellateOurs(state, *brep);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SpheresPerBrep)->RangeMultiplier(4)->Range(1, 64)->Complexity()->Unit(benchmark::kMillisecond);

#ifdef MORVI_BENCH_WITH_OCCT
void meshReference(benchmark::State& state, const TopoDS_Shape& shape) {
    std::size_t triangles = 0;
    for (auto _ : state) {
        BRepTools::Clean(shape);
        BRepMesh_IncrementalMesh mesher(shape, kTolerances.chord, false, kTolerances.normalAngle);
        triangles = 0;
        for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
            TopLoc_Location location;
            const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(TopoDS::Face(faces.Current()), location);
            if (!mesh.IsNull()) triangles += static_cast<std::size_t>(mesh->NbTriangles());
        }
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}

void BM_SphereReference(benchmark::State& state) { meshReference(state, BRepPrimAPI_MakeSphere(5.0).Shape()); }
BENCHMARK(BM_SphereReference)->Unit(benchmark::kMicrosecond);

void BM_TorusReference(benchmark::State& state) { meshReference(state, BRepPrimAPI_MakeTorus(6.0, 2.0).Shape()); }
BENCHMARK(BM_TorusReference)->Unit(benchmark::kMicrosecond);

TopoDS_Shape referenceHoledPlate() {
    BRepBuilderAPI_MakePolygon outline(gp_Pnt(0, 0, 0), gp_Pnt(kHoleColumns, 0, 0), gp_Pnt(kHoleColumns, kHoleRows, 0),
                                       gp_Pnt(0, kHoleRows, 0), true);
    BRepBuilderAPI_MakeFace face(gp_Pln(gp::XOY()), outline.Wire());
    for (int column = 0; column < kHoleColumns; ++column) {
        for (int row = 0; row < kHoleRows; ++row) {
            const geometry::Point3 c = holeCentre(column, row);
            const gp_Circ circle(gp_Ax2(gp_Pnt(c.x(), c.y(), 0), gp_Dir(0, 0, -1)), kHoleRadius);
            face.Add(BRepBuilderAPI_MakeWire(BRepBuilderAPI_MakeEdge(circle).Edge()).Wire());
        }
    }
    return BRepPrimAPI_MakePrism(face.Face(), gp_Vec(0, 0, 1)).Shape();
}

void BM_SplineSheetReference(benchmark::State& state) {
    const TopoDS_Face sheet = BRepBuilderAPI_MakeFace(display::testing::referenceWavySheet(), 1e-7).Face();
    meshReference(state, sheet);
    TopLoc_Location location;
    const Handle(Poly_Triangulation) mesh = BRep_Tool::Triangulation(sheet, location);
    std::vector<std::array<gp_Pnt, 3>> triangles;
    for (int k = 1; !mesh.IsNull() && k <= mesh->NbTriangles(); ++k) {
        int a = 0, b = 0, c = 0;
        mesh->Triangle(k).Get(a, b, c);
        triangles.push_back({mesh->Node(a), mesh->Node(b), mesh->Node(c)});
    }
    state.counters["deviation"] = farthestCentroid(triangles);
}
BENCHMARK(BM_SplineSheetReference)->Unit(benchmark::kMillisecond);

TopoDS_Shape referenceFilletedBox() {
    const TopoDS_Shape box = BRepPrimAPI_MakeBox(kBoxSide, kBoxSide, kBoxSide).Shape();
    BRepFilletAPI_MakeFillet fillet(box);
    for (TopExp_Explorer edges(box, TopAbs_EDGE); edges.More(); edges.Next()) {
        const TopoDS_Edge& edge = TopoDS::Edge(edges.Current());
        TopoDS_Vertex first, last;
        TopExp::Vertices(edge, first, last);
        const gp_Pnt a = BRep_Tool::Pnt(first), b = BRep_Tool::Pnt(last);
        if (std::abs(a.X() - b.X()) < 1e-9 && std::abs(a.Y() - b.Y()) < 1e-9) fillet.Add(kBoxFillet, edge);
    }
    return fillet.Shape();
}

void BM_FilletedBoxReference(benchmark::State& state) { meshReference(state, referenceFilletedBox()); }
BENCHMARK(BM_FilletedBoxReference)->Unit(benchmark::kMicrosecond);

void BM_HoledPlateReference(benchmark::State& state) { meshReference(state, referenceHoledPlate()); }
BENCHMARK(BM_HoledPlateReference)->Unit(benchmark::kMillisecond);
#endif

// A concave star: radii alternate between 1 and 0.5, so half the vertices
// are reflex.
std::vector<display::Point2> concaveStar(std::size_t n) {
    std::vector<display::Point2> star;
    std::mt19937_64 random(n);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    for (std::size_t k = 0; k < n; ++k) {
        const double angle = kTurn * static_cast<double>(k) / static_cast<double>(n);
        const double r = (k % 2 == 0 ? 1.0 : 0.5) + jitter(random);
        star.push_back({r * std::cos(angle), r * std::sin(angle)});
    }
    return star;
}

void BM_EarClipConcave(benchmark::State& state) {
    const auto star = concaveStar(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(display::earClipTriangles(star).data());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EarClipConcave)->RangeMultiplier(2)->Range(1024, 8192)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morvi::bench
