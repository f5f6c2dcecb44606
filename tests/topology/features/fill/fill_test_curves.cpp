#include "tests/topology/features/fill/fill_test_curves.h"

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/direction3.h"

namespace morvi::topology::fill_testing {

namespace {
std::uint64_t nextCurveValue = 1;
}  // namespace

geometry::AnalyticCurve lineBetween(const geometry::Point3& a, const geometry::Point3& b) {
    return geometry::StraightLineCurve(geometry::CurveId(1, nextCurveValue++), a, geometry::Direction3(b - a),
                                       {0.0, (b - a).length()});
}

geometry::AnalyticCurve arcAbout(const geometry::Point3& centre, double r, double from, double to) {
    const geometry::AxisPlacement3 frame(centre, geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));
    return geometry::CircularCurve(geometry::CurveId(1, nextCurveValue++), frame, r, {from, to});
}

geometry::AnalyticCurve cubicThrough(const std::vector<geometry::Point3>& controls) {
    return geometry::BSplineCurve(geometry::CurveId(1, nextCurveValue++), 3, controls, {0.0, 1.0}, {4, 4}, false,
                                  false);
}

std::vector<FillEdgeRef> edgesOf(const std::vector<geometry::AnalyticCurve>& curves) {
    std::vector<FillEdgeRef> edges;
    for (const auto& curve : curves) edges.push_back({&curve, true, geometry::Transform3::identity()});
    return edges;
}

std::vector<SplineRecord> polygonLoop(const std::vector<geometry::Point3>& points) {
    std::vector<SplineRecord> loop;
    for (std::size_t i = 0; i < points.size(); ++i) {
        SplineRecord piece;
        piece.degree = 1;
        piece.controlPoints = {points[i], points[(i + 1) % points.size()]};
        piece.knots = {0, 0, 1, 1};
        loop.push_back(piece);
    }
    return loop;
}

}  // namespace morvi::topology::fill_testing
