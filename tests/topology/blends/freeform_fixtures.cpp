#include "tests/topology/blends/freeform_fixtures.h"

#include <cmath>
#include <numbers>
#include <string>

#include "geometry/curves/bspline_curve.h"
#include "geometry/primitives/direction3.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "topology/blends/blend_directions.h"

namespace morvi::topology::testing {

namespace {

using geometry::Point3;
using geometry::Vector3;

struct CommaDecimals : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    std::string do_grouping() const override { return "\3"; }
};

double signOf(double x) { return x < 0 ? -1.0 : 1.0; }

std::vector<double> evenParameters(double lo, double hi, int count) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) values.push_back(lo + (hi - lo) * i / (count - 1));
    return values;
}

void fillSides(BlendedEdge& blend, const Vector3& outward0, const Vector3& inward0, const Vector3& outward1,
               const Vector3& inward1) {
    const edge_blend_detail::Guide start = blend.guide.evaluate(0);
    blend.setup.sides[0] = blendSideOf(blend.face0.get(), start.point, outward0, inward0, start.derivative);
    blend.setup.sides[1] = blendSideOf(blend.face1.get(), start.point, outward1, inward1, start.derivative);
}

}  // namespace

CommaLocale::CommaLocale() : saved_(std::locale::global(std::locale(std::locale::classic(), new CommaDecimals))) {}

CommaLocale::~CommaLocale() { std::locale::global(saved_); }

edge_blend_detail::BlendSide blendSideOf(const geometry::AnalyticSurface* surface, const Point3& edgePoint,
                                         const Vector3& outward, const Vector3& inward, const Vector3& tangent) {
    const Vector3 normal = edge_blend_detail::surfaceNormalNear(surface, edgePoint)->vector();
    const double sense = signOf(geometry::dot(normal, outward));
    const double side = signOf(geometry::dot(inward, geometry::cross(normal * sense, tangent)));
    return {surface, sense, side, nullptr};
}

BlendedEdge blockEdge(bool round, double size, double length) {
    BlendedEdge blend;
    blend.face0 = std::make_unique<geometry::AnalyticSurface>(planeThrough({0, 0, 0}, {0, 1, 0}));
    blend.face1 = std::make_unique<geometry::AnalyticSurface>(planeThrough({0, 0, 0}, {1, 0, 0}));
    blend.edge = std::make_unique<geometry::AnalyticCurve>(lineThrough({0, 0, 0}, {0, 0, 1}, 0, length));
    blend.guide = edge_blend_detail::guideThrough({{0, 0, 0}, {0, 0, length}}, {0, 0, 1}, {0, 0, 1});
    blend.setup.round = round;
    blend.setup.size = size;
    fillSides(blend, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0});
    return blend;
}

BlendedEdge discRim(bool round, double size) {
    BlendedEdge blend;
    blend.face0 = std::make_unique<geometry::AnalyticSurface>(planeThrough({0, 0, 0}, {0, 0, 1}));
    blend.face1 = std::make_unique<geometry::AnalyticSurface>(cylinderOf(10));
    blend.edge = std::make_unique<geometry::AnalyticCurve>(circleOf(worldFrame(), 10, 0, std::numbers::pi / 2));
    blend.guide = edge_blend_detail::guideAlongCurve(*blend.edge, evenParameters(0, std::numbers::pi / 2, 33));
    blend.setup.round = round;
    blend.setup.size = size;
    fillSides(blend, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, 0, -1});
    return blend;
}

BlendedEdge sweptSplineEdge(bool round, double size, int spans) {
    // The edge: a cubic B-spline with gently wandering x and y, the same
    // shape whatever the span count.
    std::vector<Point3> poles;
    const int poleCount = spans + 3;
    for (int j = 0; j < poleCount; ++j) {
        const double z = -1.0 + 12.0 * j / (poleCount - 1);
        poles.emplace_back(0.3 * std::sin(0.5 * z), 0.25 * std::cos(0.4 * z), z);
    }
    std::vector<double> knots = evenParameters(0, 1, spans + 1);
    std::vector<std::uint32_t> multiplicities(knots.size(), 1);
    multiplicities.front() = multiplicities.back() = 4;
    const geometry::BSplineCurve edge(geometry::CurveId(7, 40), 3, poles, knots, multiplicities, false, false);

    // Each face is the edge swept along a parabola leaving it: a tensor
    // product of the parabola's poles and the edge's.
    constexpr double bend = 0.02;
    auto sweep = [&](std::uint64_t id, const std::vector<Vector3>& profile) {
        geometry::ControlNet net;
        for (const Vector3& offset : profile) {
            std::vector<Point3> row;
            for (const Point3& pole : poles) row.push_back(pole + offset);
            net.push_back(std::move(row));
        }
        return geometry::BSplineSurface(geometry::SurfaceId(7, id), 2, 3, std::move(net), {0, 1}, {3, 3}, knots,
                                        multiplicities, false, false, false, false);
    };
    BlendedEdge blend;
    blend.face0 = std::make_unique<geometry::AnalyticSurface>(
        sweep(41, {{-10, 100 * bend, 0}, {-5, 0, 0}, {0, 0, 0}}));
    blend.face1 = std::make_unique<geometry::AnalyticSurface>(
        sweep(42, {{100 * bend, -10, 0}, {0, -5, 0}, {0, 0, 0}}));
    blend.edge = std::make_unique<geometry::AnalyticCurve>(edge);

    // The faces reach a little past the blended stretch, so that no section
    // runs off their domain.
    std::vector<double> parameters = evenParameters(1.0 / 12, 11.0 / 12, 2 * spans + 1);
    blend.guide = edge_blend_detail::guideAlongCurve(*blend.edge, parameters);
    blend.setup.round = round;
    blend.setup.size = size;
    fillSides(blend, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0});
    return blend;
}

}  // namespace morvi::topology::testing
