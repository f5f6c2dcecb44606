// Helpers of the import tests (see ap242_solid_text.h), no tests themselves.

#include "tests/step/support/ap242_solid_text.h"

#include <array>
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
