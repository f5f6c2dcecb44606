#include "tests/topology/blends/reference_blend_shapes.h"

#ifdef MORVI_TEST_WITH_OCCT

#include <BRepAdaptor_Curve.hxx>
#include <TopExp_Explorer.hxx>
#include <TopoDS.hxx>

namespace morvi::topology::testing {

TopoDS_Edge referenceEdgeBetween(const TopoDS_Shape& shape, const gp_Pnt& a, const gp_Pnt& b) {
    for (TopExp_Explorer explorer(shape, TopAbs_EDGE); explorer.More(); explorer.Next()) {
        const TopoDS_Edge edge = TopoDS::Edge(explorer.Current());
        BRepAdaptor_Curve curve(edge);
        const gp_Pnt s = curve.Value(curve.FirstParameter());
        const gp_Pnt e = curve.Value(curve.LastParameter());
        if ((s.Distance(a) < 1e-9 && e.Distance(b) < 1e-9) || (s.Distance(b) < 1e-9 && e.Distance(a) < 1e-9))
            return edge;
    }
    return {};
}

}  // namespace morvi::topology::testing

#endif
