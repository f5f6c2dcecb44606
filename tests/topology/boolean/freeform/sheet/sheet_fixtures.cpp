#include "tests/topology/boolean/freeform/sheet/sheet_fixtures.h"

#include <algorithm>
#include <array>
#include <utility>

#include "geometry/pcurves/parameter_line.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/brep_measures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"
#include "topology/copy/native_body_copy.h"

#if defined(MORVI_TEST_WITH_OCCT)
#include <BRepAlgoAPI_Splitter.hxx>
#include <BRepBuilderAPI_MakeFace.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <TopExp_Explorer.hxx>
#include <TopTools_ListOfShape.hxx>
#include <TopoDS_Face.hxx>
#include <gp_Pln.hxx>

#include "tests/topology/boolean/reference_prisms.h"
#endif

namespace morvi::topology::testing {

using geometry::Point3;

SolidUnionOperand splineSheetOperand(std::uint64_t identity, const SplineSheetLayout& layout) {
    BrepBuilder builder(identity + 60, {}, standardBrepLimits());
    std::vector<std::vector<Point3>> net(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net[static_cast<std::size_t>(i)].emplace_back(layout.x0 + layout.size * i / 2.0,
                                                          layout.y0 + layout.size * j / 2.0,
                                                          layout.z + (i == 1 && j == 1 ? layout.rise : 0.0));
    const SurfaceId surface = builder.addBSplineSurface(2, 2, std::move(net), {0.0, 1.0}, {3, 3}, {0.0, 1.0}, {3, 3},
                                                        false, false, false, false);
    // Counter-clockwise in (u, v): the face runs with the surface.
    const std::array<std::pair<double, double>, 4> corners{{{0, 0}, {1, 0}, {1, 1}, {0, 1}}};
    std::array<VertexId, 4> vertices;
    std::array<Point3, 4> points{Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 0, 0)};
    for (std::size_t k = 0; k < 4; ++k) {
        points[k] =
            Point3(layout.x0 + layout.size * corners[k].first, layout.y0 + layout.size * corners[k].second, layout.z);
        vertices[k] = builder.addVertex(points[k]);
    }
    std::vector<EdgeUseId> uses;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t next = (k + 1) % 4;
        const geometry::Vector3 chord = points[next] - points[k];
        const double length = chord.length();
        const EdgeId edge = builder.addEdge(builder.addLine(points[k], geometry::Direction3(chord), {0.0, length}),
                                            vertices[k], vertices[next]);
        const geometry::ParameterPoint2 origin(corners[k].first, corners[k].second);
        builder.addPCurve(edge, surface,
                          geometry::ParameterLine(origin,
                                                  {(corners[next].first - corners[k].first) / length,
                                                   (corners[next].second - corners[k].second) / length},
                                                  {0.0, length}));
        uses.push_back(builder.addEdgeUse(edge, true));
    }
    const FaceId face = builder.addFace(
        surface, {builder.addFaceBound(builder.addLoop(std::move(uses)), FaceBoundRole::outer, true)}, true);
    const BodyId body = builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    return SolidUnionOperand{{1, identity}, publishedOrThrow(builder), body, geometry::Transform3::identity()};
}

SolidUnionOperand blocksOperand(std::uint64_t identity, const std::vector<BlockCorners>& blocks, bool cavity) {
    BrepBuilder builder(identity + 60, {}, standardBrepLimits());
    std::vector<ShellId> shells;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const BlockCorners& c = blocks[k];
        const PlanarSolid block = makeBlock(identity + 70 + k, c.x0, c.y0, c.z0, c.x1, c.y1, c.z1);
        const NativeBodyCopy copy =
            appendNativeBody(builder, operandOf(block, identity + 80 + k), cavity && k > 0, 1000000, {});
        shells.insert(shells.end(), copy.shells.begin(), copy.shells.end());
    }
    const BodyId body = builder.addBody(shells, true);
    std::shared_ptr<const Brep> brep =
        cavity ? publishedOrThrow(builder) : makeBrep(BrepStorage(builder.brep().storage));
    return SolidUnionOperand{{1, identity}, std::move(brep), body, geometry::Transform3::identity()};
}

SolidUnionOperand squaresOperand(std::uint64_t identity, const std::vector<SquareAt>& squares) {
    BrepBuilder builder(identity + 60, {}, standardBrepLimits());
    std::vector<ShellId> shells;
    for (std::size_t k = 0; k < squares.size(); ++k) {
        const SquareSheet square = makeSquareSheet(identity + 70 + k, squares[k].side);
        const NativeBodyCopy copy = appendNativeBody(
            builder,
            freeformOperand(square.brep, square.body, identity + 80 + k, translation(squares[k].x0, squares[k].y0, 0)),
            false, 1000000, {});
        shells.insert(shells.end(), copy.shells.begin(), copy.shells.end());
    }
    const BodyId body = builder.addBody(shells, false);
    return SolidUnionOperand{{1, identity}, publishedOrThrow(builder), body, geometry::Transform3::identity()};
}

std::vector<double> bodyVolumes(const Brep& brep) {
    std::vector<double> volumes;
    for (const Body& body : brep.storage.bodies) {
        // The body alone: its faces' tables are the whole B-rep's, only the
        // face list is cut down.
        BrepStorage storage = brep.storage;
        std::vector<FaceId> faces;
        for (const ShellId& shellId : body.shells)
            for (const FaceId& face : brep.findShell(shellId)->faces) faces.push_back(face);
        std::erase_if(storage.faces,
                      [&](const Face& face) { return std::find(faces.begin(), faces.end(), face.id) == faces.end(); });
        volumes.push_back(trimmedRegionVolume(*makeBrep(std::move(storage))));
    }
    return volumes;
}

#if defined(MORVI_TEST_WITH_OCCT)

std::vector<double> referenceSplitVolumes(bool spline, const SplineSheetLayout& layout) {
    PrismShape block;
    block.outline = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    block.z0 = 0;
    block.z1 = 2;
    TopoDS_Shape tool;
    if (spline) {
        TColgp_Array2OfPnt poles(1, 3, 1, 3);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                poles.SetValue(i + 1, j + 1,
                               gp_Pnt(layout.x0 + layout.size * i / 2.0, layout.y0 + layout.size * j / 2.0,
                                      layout.z + (i == 1 && j == 1 ? layout.rise : 0.0)));
        TColStd_Array1OfReal knots(1, 2);
        knots.SetValue(1, 0.0);
        knots.SetValue(2, 1.0);
        TColStd_Array1OfInteger multiplicities(1, 2);
        multiplicities.SetValue(1, 3);
        multiplicities.SetValue(2, 3);
        Handle(Geom_BSplineSurface) surface =
            new Geom_BSplineSurface(poles, knots, knots, multiplicities, multiplicities, 2, 2);
        tool = BRepBuilderAPI_MakeFace(surface, 1e-7).Face();
    } else {
        tool = BRepBuilderAPI_MakeFace(gp_Pln(gp_Pnt(0, 0, layout.z), gp_Dir(0, 0, 1)), layout.x0,
                                       layout.x0 + layout.size, layout.y0, layout.y0 + layout.size)
                   .Face();
    }
    TopTools_ListOfShape arguments;
    arguments.Append(referencePrism(block));
    TopTools_ListOfShape tools;
    tools.Append(tool);
    BRepAlgoAPI_Splitter splitter;
    splitter.SetArguments(arguments);
    splitter.SetTools(tools);
    splitter.Build();
    std::vector<double> volumes;
    if (!splitter.IsDone()) return volumes;
    for (TopExp_Explorer solids(splitter.Shape(), TopAbs_SOLID); solids.More(); solids.Next())
        volumes.push_back(volumeOf(solids.Current()));
    std::sort(volumes.begin(), volumes.end());
    return volumes;
}

#else

std::vector<double> referenceSplitVolumes(bool, const SplineSheetLayout&) { return {}; }

#endif

}  // namespace morvi::topology::testing
