#if defined(MORVI_TEST_WITH_OCCT) || defined(MORVI_BENCH_WITH_OCCT)

#include "tests/topology/boolean/reference_primitives.h"

#include <BRepBuilderAPI_Transform.hxx>
#include <BRepCheck_Analyzer.hxx>
#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>
#include <BRepPrimAPI_MakeBox.hxx>
#include <BRepPrimAPI_MakeCylinder.hxx>
#include <BRepPrimAPI_MakeSphere.hxx>
#include <BRepPrimAPI_MakeTorus.hxx>
#include <gp_Trsf.hxx>

#include "tests/topology/boolean/boolean_cases.h"
#include "tests/topology/boolean/reference_prisms.h"

namespace morvi::topology::testing {

TopoDS_Shape referencePrimitive(const RandomPrimitive& primitive) {
    const std::vector<double>& s = primitive.size;
    TopoDS_Shape shape;
    switch (primitive.kind) {
        case RandomPrimitive::Kind::box:
            shape = BRepPrimAPI_MakeBox(gp_Pnt(-s[0] / 2, -s[1] / 2, -s[2] / 2), gp_Pnt(s[0] / 2, s[1] / 2, s[2] / 2))
                        .Shape();
            break;
        case RandomPrimitive::Kind::convexPrism:
        case RandomPrimitive::Kind::starPrism: {
            PrismShape prism;
            prism.outline = primitive.outline;
            prism.z0 = -s[0] / 2;
            prism.z1 = s[0] / 2;
            shape = referencePrism(prism);
            break;
        }
        case RandomPrimitive::Kind::cylinder:
            shape = BRepPrimAPI_MakeCylinder(s[0], s[1]).Shape();
            break;
        case RandomPrimitive::Kind::sphere:
            shape = BRepPrimAPI_MakeSphere(s[0]).Shape();
            break;
        case RandomPrimitive::Kind::torus:
            shape = BRepPrimAPI_MakeTorus(s[0], s[1]).Shape();
            break;
    }
    const geometry::Transform3& t = primitive.placement;
    gp_Trsf placement;
    placement.SetValues(t.at(0, 0), t.at(0, 1), t.at(0, 2), t.at(0, 3), t.at(1, 0), t.at(1, 1), t.at(1, 2), t.at(1, 3),
                        t.at(2, 0), t.at(2, 1), t.at(2, 2), t.at(2, 3));
    return BRepBuilderAPI_Transform(shape, placement, true).Shape();
}

double preciseReferenceVolume(const TopoDS_Shape& shape) {
    GProp_GProps properties;
    BRepGProp::VolumeProperties(shape, properties, 1e-9);
    return properties.Mass();
}

bool referenceShapeValid(const TopoDS_Shape& shape) {
    return !shape.IsNull() && BRepCheck_Analyzer(shape).IsValid() == Standard_True;
}

}  // namespace morvi::topology::testing

#endif
