// The reference library's side of the STEP comparisons (see
// reference_step_files.h): a fixture of the tests and the benchmark, no tests
// itself. Compiled only where the reference library is usable
// (tests/CMakeLists.txt).
#if MORVI_TEST_WITH_OCCT
#include "tests/step/support/reference_step_files.h"

#include <BRepBuilderAPI_MakeFace.hxx>
#include <BRepBuilderAPI_MakePolygon.hxx>
#include <BRepBuilderAPI_NurbsConvert.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepPrimAPI_MakePrism.hxx>
#include <TopoDS_Face.hxx>
#include <cmath>
#include <gp_Pnt.hxx>
#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCone.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <BRep_Builder.hxx>
#include <GProp_GProps.hxx>
#include <IFSelect_ReturnStatus.hxx>
#include <Interface_Static.hxx>
#include <STEPControl_Controller.hxx>
#include <STEPControl_Reader.hxx>
#include <STEPControl_Writer.hxx>
#include <StepBasic_Product.hxx>
#include <StepData_StepModel.hxx>
#include <TCollection_HAsciiString.hxx>
#include <ShapeAnalysis_Edge.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>
#include <TopoDS_Compound.hxx>
#include <gp_Trsf.hxx>
#include <gp_Vec.hxx>
#include <algorithm>
#include <limits>

namespace morvi::step::test {
namespace {

TopoDS_Shape makeReferenceSolid(ReferenceSolid solid) {
    switch (solid) {
        case ReferenceSolid::box:
            return BRepPrimAPI_MakeBox(10.0, 20.0, 30.0).Shape();
        case ReferenceSolid::cylinder:
            return BRepPrimAPI_MakeCylinder(5.0, 12.0).Shape();
        case ReferenceSolid::torus:
            return BRepPrimAPI_MakeTorus(20.0, 4.0).Shape();
        case ReferenceSolid::sphere:
            return BRepPrimAPI_MakeSphere(7.0).Shape();
        case ReferenceSolid::cone:
            return BRepPrimAPI_MakeCone(5.0, 2.0, 10.0).Shape();
        case ReferenceSolid::bsplineCylinder:
            return BRepBuilderAPI_NurbsConvert(BRepPrimAPI_MakeCylinder(5.0, 12.0).Shape()).Shape();
    }
    return TopoDS_Shape();
}

double shapeVolume(const TopoDS_Shape& shape) {
    GProp_GProps properties;
    BRepGProp::VolumeProperties(shape, properties);
    return properties.Mass();
}

}  // namespace

double writeReferenceSolids(ReferenceSolid solid, int count, const char* unit, const std::filesystem::path& path,
                            int surfaceCurveMode) {
    STEPControl_Controller::Init();
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.unit", unit);
    Interface_Static::SetIVal("write.surfacecurve.mode", surfaceCurveMode);
    const TopoDS_Shape one = makeReferenceSolid(solid);
    TopoDS_Shape shape = one;
    if (count > 1) {
        BRep_Builder builder;
        TopoDS_Compound compound;
        builder.MakeCompound(compound);
        for (int i = 0; i < count; ++i) {
            gp_Trsf shift;
            shift.SetTranslation(gp_Vec(60.0 * (i % 100), 60.0 * (i / 100), 0.0));
            builder.Add(compound, BRepBuilderAPI_Transform(one, shift, true).Shape());
        }
        shape = compound;
    }
    STEPControl_Writer writer;
    writer.Transfer(shape, STEPControl_AsIs);
    writer.Write(path.string().c_str());
    return shapeVolume(one);
}

double writeReferencePrism(int sides, const std::filesystem::path& path) {
    STEPControl_Controller::Init();
    Interface_Static::SetCVal("write.step.schema", "AP214IS");
    Interface_Static::SetCVal("write.step.unit", "MM");
    Interface_Static::SetIVal("write.surfacecurve.mode", 0);
    BRepBuilderAPI_MakePolygon polygon;
    for (int i = 0; i < sides; ++i) {
        const double angle = 2.0 * M_PI * i / sides;
        polygon.Add(gp_Pnt(100.0 * std::cos(angle), 100.0 * std::sin(angle), 0.0));
    }
    polygon.Close();
    const TopoDS_Face base = BRepBuilderAPI_MakeFace(polygon.Wire(), true).Face();
    const TopoDS_Shape prism = BRepPrimAPI_MakePrism(base, gp_Vec(0.0, 0.0, 10.0)).Shape();
    STEPControl_Writer writer;
    writer.Transfer(prism, STEPControl_AsIs);
    writer.Write(path.string().c_str());
    return shapeVolume(prism);
}

bool referenceReadsValid(const std::filesystem::path& path) {
    STEPControl_Reader reader;
    if (reader.ReadFile(path.string().c_str()) != IFSelect_RetDone) return false;
    if (reader.TransferRoots() == 0) return false;
    return BRepCheck_Analyzer(reader.OneShape()).IsValid();
}

double referenceSolidArea(ReferenceSolid solid) {
    GProp_GProps properties;
    BRepGProp::SurfaceProperties(makeReferenceSolid(solid), properties);
    return properties.Mass();
}

std::int64_t referenceEntityCount(const std::filesystem::path& path) {
    STEPControl_Reader reader;
    if (reader.ReadFile(path.string().c_str()) != IFSelect_RetDone) return -1;
    return reader.StepModel()->NbEntities();
}

double referenceVolume(const std::filesystem::path& path) {
    STEPControl_Reader reader;
    if (reader.ReadFile(path.string().c_str()) != IFSelect_RetDone) return std::numeric_limits<double>::quiet_NaN();
    if (reader.TransferRoots() == 0) return std::numeric_limits<double>::quiet_NaN();
    return shapeVolume(reader.OneShape());
}

ReferenceReading readReferenceShape(const std::filesystem::path& path) {
    ReferenceReading reading;
    STEPControl_Reader reader;
    if (reader.ReadFile(path.string().c_str()) != IFSelect_RetDone) return reading;
    if (reader.TransferRoots() == 0) return reading;
    const TopoDS_Shape shape = reader.OneShape();
    reading.transferred = !shape.IsNull();
    if (!reading.transferred) return reading;
    reading.valid = BRepCheck_Analyzer(shape).IsValid();
    reading.volume = shapeVolume(shape);
    GProp_GProps surface;
    BRepGProp::SurfaceProperties(shape, surface);
    reading.area = surface.Mass();
    for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) ++reading.faces;
    ShapeAnalysis_Edge edges;
    for (TopExp_Explorer faces(shape, TopAbs_FACE); faces.More(); faces.Next()) {
        const TopoDS_Face& face = TopoDS::Face(faces.Current());
        for (TopExp_Explorer edge(face, TopAbs_EDGE); edge.More(); edge.Next()) {
            Standard_Real deviation = 0.0;
            edges.CheckSameParameter(TopoDS::Edge(edge.Current()), face, deviation);
            reading.maxSameParameterDeviation = std::max(reading.maxSameParameterDeviation, deviation);
        }
    }
    return reading;
}

std::string referenceProductName(const std::filesystem::path& path) {
    STEPControl_Reader reader;
    if (reader.ReadFile(path.string().c_str()) != IFSelect_RetDone) return "";
    const Handle(StepData_StepModel) model = reader.StepModel();
    for (Standard_Integer i = 1; i <= model->NbEntities(); ++i) {
        const Handle(StepBasic_Product) product = Handle(StepBasic_Product)::DownCast(model->Value(i));
        if (!product.IsNull()) return product->Name()->ToCString();
    }
    return "";
}

}  // namespace morvi::step::test

#endif  // MORVI_TEST_WITH_OCCT
