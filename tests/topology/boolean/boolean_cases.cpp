#include "tests/topology/boolean/boolean_cases.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>

namespace morvi::topology::testing {

namespace {

constexpr double pi = std::numbers::pi;

std::vector<BooleanCase> eachOperation(const std::string& name, std::vector<PrismShape> operands, double unite,
                                       double subtract, double intersect, SolidUnionLimits limits = {}) {
    return {{name + " unite", SolidBooleanOperation::unite, operands, unite, false, limits},
            {name + " subtract", SolidBooleanOperation::subtract, operands, subtract, subtract == 0.0, limits},
            {name + " intersect", SolidBooleanOperation::intersect, operands, intersect, intersect == 0.0, limits}};
}

// Two regular n-gons of circumradius r about one centre, one turned by pi/n,
// overlap in a regular 2n-gon whose apothem is the n-gon's.
double turnedPolygonOverlap(std::size_t n, double r) {
    const double apothem = r * std::cos(pi / static_cast<double>(n));
    return 2.0 * static_cast<double>(n) * apothem * apothem * std::tan(pi / (2.0 * static_cast<double>(n)));
}

std::vector<PrismShape> thirtyTwoBoxes() {
    std::vector<PrismShape> boxes;
    for (int i = 0; i < 32; ++i) {
        const double x = (i % 8) * 0.75;
        const double y = (i / 8) * 0.75;
        const double height = 1.0 + 0.125 * (i % 5);
        boxes.push_back(box(x, y, 0.0, x + 1.0, y + 1.0, height));
    }
    return boxes;
}

}  // namespace

PrismShape box(double x0, double y0, double z0, double x1, double y1, double z1) {
    return {{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, z0, z1, {}};
}

double boxUnionVolume(const std::vector<PrismShape>& boxes) {
    std::set<double> xs, ys, zs;
    for (const PrismShape& b : boxes) {
        xs.insert({b.outline[0].x + b.dx, b.outline[2].x + b.dx});
        ys.insert({b.outline[0].y + b.dy, b.outline[2].y + b.dy});
        zs.insert({b.z0 + b.dz, b.z1 + b.dz});
    }
    const std::vector<double> x(xs.begin(), xs.end()), y(ys.begin(), ys.end()), z(zs.begin(), zs.end());
    double volume = 0.0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        for (std::size_t j = 0; j + 1 < y.size(); ++j) {
            for (std::size_t k = 0; k + 1 < z.size(); ++k) {
                const double cx = 0.5 * (x[i] + x[i + 1]), cy = 0.5 * (y[j] + y[j + 1]), cz = 0.5 * (z[k] + z[k + 1]);
                const bool covered = std::any_of(boxes.begin(), boxes.end(), [&](const PrismShape& b) {
                    return cx > b.outline[0].x + b.dx && cx < b.outline[2].x + b.dx && cy > b.outline[0].y + b.dy &&
                           cy < b.outline[2].y + b.dy && cz > b.z0 + b.dz && cz < b.z1 + b.dz;
                });
                if (covered) volume += (x[i + 1] - x[i]) * (y[j + 1] - y[j]) * (z[k + 1] - z[k]);
            }
        }
    }
    return volume;
}

std::vector<BooleanCase> planarBooleanCases() {
    std::vector<BooleanCase> cases;
    auto add = [&](std::vector<BooleanCase> more) { cases.insert(cases.end(), more.begin(), more.end()); };

    add(eachOperation("overlapping boxes", {box(0, 0, 0, 2, 2, 2), box(1, 1, 1, 3, 3, 3)}, 15, 7, 1));
    add(eachOperation("nested boxes", {box(0, 0, 0, 4, 4, 4), box(1, 1, 1, 2, 3, 2)}, 64, 62, 2));
    add(eachOperation("disjoint boxes", {box(0, 0, 0, 1, 1, 1), box(3, 0, 0, 5, 2, 1)}, 5, 1, 0));
    add(eachOperation("boxes touching on a face", {box(0, 0, 0, 2, 2, 2), box(2, 0.5, 0.5, 3, 1.5, 1.5)}, 9, 8, 0));
    add(eachOperation("equal boxes face to face", {box(0, 0, 0, 1, 1, 1), box(1, 0, 0, 2, 1, 1)}, 2, 1, 0));
    // The tool is the base's cavity: subtracting the big box from the small one removes everything.
    cases.push_back({"tool containing the base",
                     SolidBooleanOperation::subtract,
                     {box(1, 1, 1, 2, 2, 2), box(0, 0, 0, 4, 4, 4)},
                     0,
                     true});

    for (const std::size_t n : {std::size_t{8}, std::size_t{24}}) {
        const double area = polygonArea(regularPolygon(n, 2.0));
        const double overlap = turnedPolygonOverlap(n, 2.0);
        PrismShape turned{regularPolygon(n, 2.0), 0, 2, {}};
        turned.turn = pi / static_cast<double>(n);
        turned.dz = 1.0;
        SolidUnionLimits limits;
        limits.maxWork = n > 8 ? 200'000'000 : limits.maxWork;
        add(eachOperation(std::to_string(n) + "-gon prisms", {{regularPolygon(n, 2.0), 0, 2, {}}, turned},
                          4 * area - overlap, 2 * area - overlap, overlap, limits));
    }

    const std::vector<XY> lShape{{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 3}, {0, 3}};
    cases.push_back({"L-shape minus a slot",
                     SolidBooleanOperation::subtract,
                     {{lShape, 0, 2, {}}, box(2, -1, 1, 3, 2, 3)},
                     12 - 1});
    const PrismShape plate{{{0, 0}, {4, 0}, {4, 4}, {0, 4}}, 0, 1, {squareHole(0.5, 2, 2)}};
    add(eachOperation("plate with a hole and a box", {plate, box(1, 1, 0.5, 3, 3, 2)}, 16 - 1 + 4 * 1.5 - 3 * 0.5,
                      15 - 3 * 0.5, 3 * 0.5));

    const std::vector<PrismShape> boxes = thirtyTwoBoxes();
    cases.push_back({"union of 32 boxes", SolidBooleanOperation::unite, boxes, boxUnionVolume(boxes)});
    return cases;
}

std::vector<SolidUnionOperand> operandsOf(const std::vector<PrismShape>& prismShapes) {
    std::vector<SolidUnionOperand> operands;
    for (std::size_t i = 0; i < prismShapes.size(); ++i) {
        const PrismShape& prismShape = prismShapes[i];
        const PlanarSolid solid =
            makePrism(100 + i, prismShape.outline, prismShape.z0, prismShape.z1, prismShape.holes);
        operands.push_back(operandOf(
            solid, i + 1, translation(prismShape.dx, prismShape.dy, prismShape.dz) * rotationZ(prismShape.turn)));
    }
    return operands;
}

}  // namespace morvi::topology::testing
