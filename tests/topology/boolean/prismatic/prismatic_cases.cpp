#include "tests/topology/boolean/prismatic/prismatic_cases.h"

#include <cmath>
#include <numbers>

namespace morvi::topology::testing {

namespace {

using geometry::Point3;

CurvedOperand prism(Profile outline, double z0, double z1, std::vector<Profile> holes = {}) {
    return CurvedOperand{std::move(outline), std::move(holes), z0, z1, false};
}

CurvedOperand roundTool(XY centre, double radius, double z0, double z1) {
    return prism(circleProfile(centre, radius, true), z0, z1);
}

// The four quarter points of a circle (seam at angle 0).
std::vector<XY> quarterPoints(XY centre, double radius) {
    return {{centre.x + radius, centre.y},
            {centre.x, centre.y + radius},
            {centre.x - radius, centre.y},
            {centre.x, centre.y - radius}};
}

void append(std::vector<Point3>& to, const std::vector<Point3>& more) { to.insert(to.end(), more.begin(), more.end()); }

CurvedCase slot() {
    CurvedCase c{"slot of arcs and lines",
                 SolidBooleanOperation::subtract,
                 {prism(rectangleProfile(0, 0, 10, 6), 0, 2), prism(slotProfile({3, 3}, {7, 3}, 1.0), -1, 3)},
                 2.0 * (60.0 - (8.0 + std::numbers::pi)),
                 atHeights({{0, 0}, {10, 0}, {10, 6}, {0, 6}, {3, 2}, {7, 2}, {8, 3}, {7, 4}, {3, 4}, {2, 3}}, 0, 2)};
    return c;
}

CurvedCase lens() {
    // Two discs of radius 2 whose centres are 2 apart.
    return {"lens of two cylinders",
            SolidBooleanOperation::intersect,
            {roundTool({0, 0}, 2.0, 0, 1), roundTool({2, 0}, 2.0, -1, 2)},
            8.0 * std::numbers::pi / 3.0 - 2.0 * std::sqrt(3.0),
            atHeights({{1, std::sqrt(3.0)}, {1, -std::sqrt(3.0)}, {2, 0}, {0, 0}}, 0, 1)};
}

CurvedCase halfDisc() {
    // The circle passes through two corners of the box.
    return {"box and a disc through two of its corners",
            SolidBooleanOperation::unite,
            {prism(rectangleProfile(0, 0, 4, 2), 0, 1), roundTool({4, 1}, 1.0, 0, 1)},
            8.0 + std::numbers::pi / 2.0,
            atHeights({{0, 0}, {4, 0}, {5, 1}, {4, 2}, {0, 2}}, 0, 1)};
}

CurvedCase coincidentEdges() {
    // A half disc standing on a line that overlaps the box's top edge.
    const Profile d{lineCurve({1, 2}, {3, 2}), arcCurve({2, 2}, 1.0, 0.0, std::numbers::pi)};
    Profile closed = d;
    closed[1].end = closed[0].start;
    return {"coincident edges",
            SolidBooleanOperation::unite,
            {prism(rectangleProfile(0, 0, 2, 2), 0, 1), prism(closed, 0, 1)},
            4.0 + std::numbers::pi / 2.0,
            atHeights({{0, 0}, {2, 0}, {2, 2}, {3, 2}, {2, 3}, {1, 2}, {0, 2}}, 0, 1)};
}

// The region under the arch y = x - x^2 / 2, as a quadratic B-spline.
Profile archProfile() { return {lineCurve({0, 0}, {2, 0}), splineCurve(2, {{2, 0}, {1, 1}, {0, 0}}, {0, 1}, {3, 3})}; }

CurvedCase archCut(SolidBooleanOperation operation) {
    // The line y = 1/4 meets the arch at 1 -+ s; the cap above it has area 2 s^3 / 3.
    const double c = 0.25;
    const double s = std::sqrt(1.0 - 2.0 * c);
    const double cap = 2.0 * s * s * s / 3.0;
    CurvedCase result{
        "", operation, {prism(archProfile(), 0, 1), prism(rectangleProfile(-1, c, 3, 2), -1, 2)}, 0.0, {}};
    if (operation == SolidBooleanOperation::intersect) {
        result.name = "spline arch intersected with a box";
        result.volume = cap;
        result.vertices = atHeights({{1 - s, c}, {1 + s, c}}, 0, 1);
    } else {
        result.name = "spline arch minus a box";
        result.volume = 2.0 / 3.0 - cap;
        result.vertices = atHeights({{0, 0}, {2, 0}, {1 + s, c}, {1 - s, c}}, 0, 1);
    }
    return result;
}

CurvedCase rationalQuarterDisc() {
    // The quarter disc of radius 2 right of x = 1.
    const Profile quarter{lineCurve({0, 0}, {2, 0}),
                          splineCurve(2, {{2, 0}, {2, 2}, {0, 2}}, {0, 1}, {3, 3}, {1.0, std::sqrt(0.5), 1.0}),
                          lineCurve({0, 2}, {0, 0})};
    return {"rational quarter disc intersected with a box",
            SolidBooleanOperation::intersect,
            {prism(quarter, 0, 1), prism(rectangleProfile(1, -1, 3, 3), -1, 2)},
            2.0 * std::numbers::pi / 3.0 - std::sqrt(3.0) / 2.0,
            atHeights({{1, 0}, {2, 0}, {1, std::sqrt(3.0)}}, 0, 1)};
}

CurvedCase cavity() {
    CurvedCase c{"closed cavity",
                 SolidBooleanOperation::subtract,
                 {prism(rectangleProfile(0, 0, 4, 4), 0, 4), roundTool({2, 2}, 1.0, 1, 3)},
                 64.0 - 2.0 * std::numbers::pi,
                 atHeights({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0, 4)};
    // The box's sides are cut at the cavity's levels too.
    append(c.vertices, atHeights({{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 1, 3));
    append(c.vertices, atHeights(quarterPoints({2, 2}, 1.0), 1, 3));
    return c;
}

CurvedCase ring() {
    CurvedCase c{"ring",
                 SolidBooleanOperation::subtract,
                 {roundTool({0, 0}, 2.0, 0, 1), roundTool({0, 0}, 1.0, -1, 2)},
                 3.0 * std::numbers::pi,
                 atHeights(quarterPoints({0, 0}, 2.0), 0, 1)};
    append(c.vertices, atHeights(quarterPoints({0, 0}, 1.0), 0, 1));
    return c;
}

CurvedCase tangentToOneLine() {
    // The box's edge y = 2 touches the circle 5e-5 from one of its quarter
    // points, and the cylinder stands above the box: the short pieces force
    // both retries, and in whole-circle mode the circle is met only there.
    CurvedOperand cylinder = roundTool({0, 0}, 2.0, 2, 3);
    cylinder.outline = circleProfile({0, 0}, 2.0, true, 2.5e-5);
    cylinder.band = true;
    CurvedCase c{"circle tangent to one line",
                 SolidBooleanOperation::unite,
                 {prism(rectangleProfile(-5, 2, 5, 6), 0, 1), cylinder},
                 40.0 + 4.0 * std::numbers::pi,
                 atHeights({{-5, 2}, {5, 2}, {5, 6}, {-5, 6}, {0, 2}}, 0, 1)};
    append(c.vertices, atHeights({{0, 2}, {0, -2}}, 2, 3));
    c.bodies = 2;
    return c;
}

CurvedCase insideTangent() {
    // The disc touches both long sides of the box from inside.
    return {"disc tangent inside a box",
            SolidBooleanOperation::unite,
            {prism(rectangleProfile(-1, -2, 1, 2), 0, 1), roundTool({0, 0}, 1.0, 0, 1)},
            8.0,
            atHeights({{-1, -2}, {1, -2}, {1, 2}, {-1, 2}, {1, 0}, {-1, 0}}, 0, 1)};
}

}  // namespace

std::vector<Point3> atHeights(const std::vector<XY>& points, double z0, double z1) {
    std::vector<Point3> out;
    for (const double z : {z0, z1}) {
        for (const XY& p : points) out.emplace_back(p.x, p.y, z);
    }
    return out;
}

CurvedCase plateWithHoles(std::size_t count) {
    const std::size_t columns = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(count))));
    const std::size_t rows = (count + columns - 1) / columns;
    const double radius = 0.5;
    const double width = 2.0 * static_cast<double>(columns);
    const double depth = 2.0 * static_cast<double>(rows);
    CurvedCase c{"plate with " + std::to_string(count) + " holes",
                 SolidBooleanOperation::subtract,
                 {prism(rectangleProfile(0, 0, width, depth), 0, 1)},
                 width * depth - static_cast<double>(count) * std::numbers::pi * radius * radius,
                 atHeights({{0, 0}, {width, 0}, {width, depth}, {0, depth}}, 0, 1)};
    for (std::size_t k = 0; k < count; ++k) {
        const XY centre{1.0 + 2.0 * static_cast<double>(k % columns), 1.0 + 2.0 * static_cast<double>(k / columns)};
        c.operands.push_back(roundTool(centre, radius, -1, 2));
        append(c.vertices, atHeights(quarterPoints(centre, radius), 0, 1));
    }
    c.limits.maxOperands = std::max<std::uint64_t>(32, count + 1);
    return c;
}

std::vector<CurvedCase> curvedBooleanCases() {
    return {plateWithHoles(1),
            plateWithHoles(10),
            plateWithHoles(100),
            slot(),
            lens(),
            halfDisc(),
            coincidentEdges(),
            archCut(SolidBooleanOperation::intersect),
            archCut(SolidBooleanOperation::subtract),
            rationalQuarterDisc(),
            cavity(),
            ring(),
            tangentToOneLine(),
            insideTangent()};
}

PlanarSolid makeCurvedOperand(std::uint64_t idNamespace, const CurvedOperand& operand) {
    if (operand.band) {
        const ProfileCurve& first = operand.outline.front();
        return makeBandCylinder(idNamespace, first.centre, first.radius, operand.z0, operand.z1, first.startAngle);
    }
    return makeCurvedPrism(idNamespace, operand.outline, operand.z0, operand.z1, operand.holes);
}

std::vector<SolidUnionOperand> curvedOperands(const std::vector<CurvedOperand>& operands) {
    std::vector<SolidUnionOperand> list;
    for (std::size_t k = 0; k < operands.size(); ++k)
        list.push_back(operandOf(makeCurvedOperand(100 + k, operands[k]), k + 1));
    return list;
}

}  // namespace morvi::topology::testing
