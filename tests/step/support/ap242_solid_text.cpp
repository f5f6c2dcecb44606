// Helpers of the import tests (see ap242_solid_text.h), no tests themselves.

#include "tests/step/support/ap242_solid_text.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "tests/step/support/ap242_files.h"

namespace morvi::step::test {
namespace {

std::string fixtureNumber(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", value);
    std::string text = buffer;
    if (text.find_first_of(".eE") == std::string::npos) text += ".";
    return text;
}

std::string ref(std::uint64_t id) { return "#" + std::to_string(id); }

// Corners of the unit box by bit: x is bit 0, y bit 1, z bit 2; faces as
// corners counter-clockwise about their outward normal, with that normal.
struct BoxFace {
    std::array<int, 4> corners;
    std::array<double, 3> normal;
};
constexpr std::array<BoxFace, 6> boxFaces{{
    {{0, 2, 3, 1}, {0, 0, -1}},
    {{4, 5, 7, 6}, {0, 0, 1}},
    {{0, 1, 5, 4}, {0, -1, 0}},
    {{2, 6, 7, 3}, {0, 1, 0}},
    {{0, 4, 6, 2}, {-1, 0, 0}},
    {{1, 3, 7, 5}, {1, 0, 0}},
}};

}  // namespace

double millimetresPer(FixtureLengthUnit unit) {
    switch (unit) {
    case FixtureLengthUnit::metre: return 1000.0;
    case FixtureLengthUnit::inch: return 25.4;
    default: return 1.0;
    }
}

std::string ap242SolidFile(const std::string& solidData, FixtureLengthUnit unit, bool degrees) {
    std::string data = baseProductData();
    data = replacedOnce(data, "#30=MANIFOLD_SOLID_BREP('',#31);\n", "");
    data = replacedOnce(data, "#31=CLOSED_SHELL('',());\n", "");
    if (unit == FixtureLengthUnit::metre)
        data = replacedOnce(data, "SI_UNIT(.MILLI.,.METRE.)", "SI_UNIT($,.METRE.)");
    if (unit == FixtureLengthUnit::inch) {
        data = replacedOnce(data, "#10=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));",
                            "#10=(CONVERSION_BASED_UNIT('INCH',#91)LENGTH_UNIT()NAMED_UNIT(#92));");
        data += "#90=(LENGTH_UNIT()NAMED_UNIT(*)SI_UNIT(.MILLI.,.METRE.));\n"
                "#91=LENGTH_MEASURE_WITH_UNIT(LENGTH_MEASURE(25.4),#90);\n"
                "#92=DIMENSIONAL_EXPONENTS(1.,0.,0.,0.,0.,0.,0.);\n";
    }
    if (degrees) {
        data = replacedOnce(data, "#11=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));",
                            "#11=(CONVERSION_BASED_UNIT('DEGREE',#94)NAMED_UNIT(#95)PLANE_ANGLE_UNIT());");
        data += "#93=(NAMED_UNIT(*)PLANE_ANGLE_UNIT()SI_UNIT($,.RADIAN.));\n"
                "#94=PLANE_ANGLE_MEASURE_WITH_UNIT(PLANE_ANGLE_MEASURE(0.017453292519943295),#93);\n"
                "#95=DIMENSIONAL_EXPONENTS(0.,0.,0.,0.,0.,0.,0.);\n";
    }
    return data + solidData;
}

std::string boxShellData(std::uint64_t shellId, const BoxShellOptions& options, std::uint64_t& nextId) {
    const double scale = 1.0 / millimetresPer(options.unit);
    std::string out;
    const auto add = [&](const std::string& body) {
        const std::uint64_t id = nextId++;
        out += ref(id) + "=" + body + ";\n";
        return id;
    };
    const auto point = [&](const std::array<double, 3>& p) {
        return add("CARTESIAN_POINT('',(" + fixtureNumber(p[0] * scale) + "," + fixtureNumber(p[1] * scale) + "," +
                   fixtureNumber(p[2] * scale) + "))");
    };
    const auto direction = [&](const std::array<double, 3>& d) {
        return add("DIRECTION('',(" + fixtureNumber(d[0]) + "," + fixtureNumber(d[1]) + "," + fixtureNumber(d[2]) +
                   "))");
    };
    std::array<std::array<double, 3>, 8> corners{};
    std::array<std::uint64_t, 8> cornerPoints{};
    std::array<std::uint64_t, 8> vertices{};
    for (int i = 0; i < 8; ++i) {
        for (int axis = 0; axis < 3; ++axis)
            corners[i][axis] = options.corner[axis] + (((i >> axis) & 1) != 0 ? options.size[axis] : 0.0);
        cornerPoints[i] = point(corners[i]);
        if (!options.faceted) vertices[i] = add("VERTEX_POINT(''," + ref(cornerPoints[i]) + ")");
    }

    // Planes first, so that p-curves can name them.
    std::array<std::uint64_t, 6> planes{};
    std::array<std::array<double, 3>, 6> planeX{};
    for (std::size_t f = 0; f < boxFaces.size(); ++f) {
        const BoxFace& face = boxFaces[f];
        const auto& a = corners[face.corners[0]];
        const auto& b = corners[face.corners[1]];
        std::array<double, 3> x{};
        for (int axis = 0; axis < 3; ++axis) x[axis] = b[axis] != a[axis] ? (b[axis] > a[axis] ? 1.0 : -1.0) : 0.0;
        planeX[f] = x;
        const std::uint64_t placement = add("AXIS2_PLACEMENT_3D(''," + ref(point(a)) + "," + ref(direction(face.normal)) +
                                            "," + ref(direction(x)) + ")");
        planes[f] = add("PLANE(''," + ref(placement) + ")");
    }

    std::map<std::pair<int, int>, std::uint64_t> edges;
    std::map<std::pair<int, int>, std::vector<std::size_t>> edgeFaces;
    for (std::size_t f = 0; f < boxFaces.size(); ++f)
        for (int k = 0; k < 4; ++k) {
            const int a = boxFaces[f].corners[k];
            const int b = boxFaces[f].corners[(k + 1) % 4];
            edgeFaces[{std::min(a, b), std::max(a, b)}].push_back(f);
        }
    std::uint64_t context2d = 0;
    if (options.pcurves)
        context2d = add("(GEOMETRIC_REPRESENTATION_CONTEXT(2)PARAMETRIC_REPRESENTATION_CONTEXT()"
                        "REPRESENTATION_CONTEXT('2D SPACE',''))");
    const auto planeCoordinates = [&](std::size_t f, const std::array<double, 3>& p) {
        const BoxFace& face = boxFaces[f];
        const auto& o = corners[face.corners[0]];
        const auto& x = planeX[f];
        const std::array<double, 3> y{face.normal[1] * x[2] - face.normal[2] * x[1],
                                      face.normal[2] * x[0] - face.normal[0] * x[2],
                                      face.normal[0] * x[1] - face.normal[1] * x[0]};
        double u = 0;
        double v = 0;
        for (int axis = 0; axis < 3; ++axis) {
            u += (p[axis] - o[axis]) * x[axis];
            v += (p[axis] - o[axis]) * y[axis];
        }
        return std::array<double, 2>{u * scale, v * scale};
    };
    if (!options.faceted) {
        for (const auto& [key, faces] : edgeFaces) {
            const auto& a = corners[key.first];
            const auto& b = corners[key.second];
            std::array<double, 3> d{};
            for (int axis = 0; axis < 3; ++axis) d[axis] = b[axis] > a[axis] ? 1.0 : 0.0;
            const std::uint64_t vector = add("VECTOR(''," + ref(direction(d)) + ",1.)");
            std::uint64_t geometry = add("LINE(''," + ref(cornerPoints[key.first]) + "," + ref(vector) + ")");
            if (options.pcurves) {
                std::string pcurves;
                for (const std::size_t f : faces) {
                    const auto pa = planeCoordinates(f, a);
                    const auto pb = planeCoordinates(f, b);
                    const std::uint64_t p0 = add("CARTESIAN_POINT('',(" + fixtureNumber(pa[0]) + "," + fixtureNumber(pa[1]) + "))");
                    const std::uint64_t p1 = add("CARTESIAN_POINT('',(" + fixtureNumber(pb[0]) + "," + fixtureNumber(pb[1]) + "))");
                    const std::uint64_t spline = add("B_SPLINE_CURVE_WITH_KNOTS('',1,(" + ref(p0) + "," + ref(p1) +
                                                     "),.POLYLINE_FORM.,.F.,.F.,(2,2),(0.,1.),.UNSPECIFIED.)");
                    const std::uint64_t representation =
                        add("DEFINITIONAL_REPRESENTATION('',(" + ref(spline) + ")," + ref(context2d) + ")");
                    const std::uint64_t pcurve = add("PCURVE(''," + ref(planes[f]) + "," + ref(representation) + ")");
                    pcurves += (pcurves.empty() ? "" : ",") + ref(pcurve);
                }
                geometry = add("SURFACE_CURVE(''," + ref(geometry) + ",(" + pcurves + "),.CURVE_3D.)");
            }
            edges[key] = add("EDGE_CURVE(''," + ref(vertices[key.first]) + "," + ref(vertices[key.second]) + "," +
                             ref(geometry) + ",.T.)");
        }
    }

    std::string faceList;
    for (std::size_t f = 0; f < boxFaces.size(); ++f) {
        const BoxFace& face = boxFaces[f];
        std::uint64_t loop = 0;
        if (options.faceted) {
            std::string members;
            for (const int c : face.corners) members += (members.empty() ? "" : ",") + ref(cornerPoints[c]);
            loop = add("POLY_LOOP('',(" + members + "))");
        } else {
            std::string members;
            for (int k = 0; k < 4; ++k) {
                const int a = face.corners[k];
                const int b = face.corners[(k + 1) % 4];
                const std::uint64_t oriented = add("ORIENTED_EDGE('',*,*," + ref(edges[{std::min(a, b), std::max(a, b)}]) +
                                                   (a < b ? ",.T.)" : ",.F.)"));
                members += (members.empty() ? "" : ",") + ref(oriented);
            }
            loop = add("EDGE_LOOP('',(" + members + "))");
        }
        const std::uint64_t bound = add("FACE_OUTER_BOUND(''," + ref(loop) + ",.T.)");
        const std::uint64_t faceId = add(std::string(options.faceted ? "FACE_SURFACE" : "ADVANCED_FACE") + "('',(" +
                                         ref(bound) + ")," + ref(planes[f]) + ",.T.)");
        faceList += (faceList.empty() ? "" : ",") + ref(faceId);
    }
    out += ref(shellId) + "=CLOSED_SHELL('',(" + faceList + "));\n";
    return out;
}

}  // namespace morvi::step::test

namespace morvi::step::test {

std::string coneFrustumData(FixtureLengthUnit unit, bool degrees) {
    const double l = 1.0 / millimetresPer(unit);
    const double turn = degrees ? 360.0 : 2.0 * 3.14159265358979323846;
    const double semiAngle = std::atan(0.3) * (degrees ? 180.0 / 3.14159265358979323846 : 1.0);
    const auto n = [](double value) { return fixtureNumber(value); };
    const auto pcurve = [&](int id, double u0, double v0, double u1, double v1) {
        const std::string i = std::to_string(id);
        return "#" + i + "=PCURVE('',#104,#" + std::to_string(id + 1) + ");\n#" + std::to_string(id + 1) +
               "=DEFINITIONAL_REPRESENTATION('',(#" + std::to_string(id + 2) + "),#109);\n#" +
               std::to_string(id + 2) + "=B_SPLINE_CURVE_WITH_KNOTS('',1,(#" + std::to_string(id + 3) + ",#" +
               std::to_string(id + 4) + "),.POLYLINE_FORM.,.F.,.F.,(2,2),(0.,1.),.UNSPECIFIED.);\n#" +
               std::to_string(id + 3) + "=CARTESIAN_POINT('',(" + n(u0) + "," + n(v0) + "));\n#" +
               std::to_string(id + 4) + "=CARTESIAN_POINT('',(" + n(u1) + "," + n(v1) + "));\n";
    };
    const double h = 10.0 * l;
    return "#30=MANIFOLD_SOLID_BREP('',#31);\n"
           "#31=CLOSED_SHELL('',(#160,#161,#162));\n"
           "#100=CARTESIAN_POINT('',(0.,0.,0.));\n#101=DIRECTION('',(0.,0.,1.));\n#102=DIRECTION('',(1.,0.,0.));\n"
           "#103=AXIS2_PLACEMENT_3D('',#100,#101,#102);\n"
           "#104=CONICAL_SURFACE('',#103," + n(2.0 * l) + "," + n(semiAngle) + ");\n"
           "#105=CARTESIAN_POINT('',(0.,0.," + n(h) + "));\n#106=AXIS2_PLACEMENT_3D('',#105,#101,#102);\n"
           "#107=CIRCLE('',#103," + n(2.0 * l) + ");\n#108=CIRCLE('',#106," + n(5.0 * l) + ");\n"
           "#109=(GEOMETRIC_REPRESENTATION_CONTEXT(2)PARAMETRIC_REPRESENTATION_CONTEXT()"
           "REPRESENTATION_CONTEXT('2D SPACE',''));\n"
           "#110=CARTESIAN_POINT('',(" + n(2.0 * l) + ",0.,0.));\n#111=VERTEX_POINT('',#110);\n"
           "#112=CARTESIAN_POINT('',(" + n(5.0 * l) + ",0.," + n(h) + "));\n#113=VERTEX_POINT('',#112);\n"
           "#114=DIRECTION('',(3.,0.,10.));\n#115=VECTOR('',#114,1.);\n#116=LINE('',#110,#115);\n"
           "#117=SURFACE_CURVE('',#107,(#200),.CURVE_3D.);\n"
           "#118=SURFACE_CURVE('',#108,(#210),.CURVE_3D.);\n"
           "#119=SURFACE_CURVE('',#116,(#220,#230),.CURVE_3D.);\n" +
           pcurve(200, 0.0, 0.0, turn, 0.0) + pcurve(210, 0.0, h, turn, h) + pcurve(220, turn, 0.0, turn, h) +
           pcurve(230, 0.0, 0.0, 0.0, h) +
           "#120=EDGE_CURVE('',#111,#111,#117,.T.);\n#121=EDGE_CURVE('',#113,#113,#118,.T.);\n"
           "#122=EDGE_CURVE('',#111,#113,#119,.T.);\n"
           "#130=ORIENTED_EDGE('',*,*,#120,.T.);\n#131=ORIENTED_EDGE('',*,*,#122,.T.);\n"
           "#132=ORIENTED_EDGE('',*,*,#121,.F.);\n#133=ORIENTED_EDGE('',*,*,#122,.F.);\n"
           "#134=EDGE_LOOP('',(#130,#131,#132,#133));\n#135=FACE_OUTER_BOUND('',#134,.T.);\n"
           "#136=ORIENTED_EDGE('',*,*,#120,.F.);\n#137=EDGE_LOOP('',(#136));\n#138=FACE_OUTER_BOUND('',#137,.T.);\n"
           "#139=ORIENTED_EDGE('',*,*,#121,.T.);\n#140=EDGE_LOOP('',(#139));\n#141=FACE_OUTER_BOUND('',#140,.T.);\n"
           "#142=DIRECTION('',(0.,0.,-1.));\n#143=AXIS2_PLACEMENT_3D('',#100,#142,#102);\n#144=PLANE('',#143);\n"
           "#145=PLANE('',#106);\n"
           "#160=ADVANCED_FACE('',(#135),#104,.T.);\n#161=ADVANCED_FACE('',(#138),#144,.T.);\n"
           "#162=ADVANCED_FACE('',(#141),#145,.T.);\n";
}

}  // namespace morvi::step::test
