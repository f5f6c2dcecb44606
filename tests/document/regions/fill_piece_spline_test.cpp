#include "document/regions/fill_piece_spline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "document/regions/region_curve_geometry.h"
#include "document/regions/sketch_regions.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/profile_sketches.h"

namespace morvi::document {
namespace fill_piece_spline_test {

using geometry::ParameterPoint2;
using std::numbers::pi;
using testing::curveId;
using topology::SplineRecord;
constexpr double kTolerance = 1e-6;

SketchRegionPiece pieceOf(std::uint64_t id) {
    SketchRegionPiece piece;
    piece.entity = curveId(id);
    return piece;
}

std::size_t multiplicity(const SplineRecord& record, double knot) {
    std::size_t count = 0;
    for (const double k : record.knots) count += k == knot ? 1 : 0;
    return count;
}

// The record's point at a fraction of its knot range, on the sketch plane
// (the tests' sketches lie on z = 0 with the sketch's own axes).
ParameterPoint2 recordPointAt(const SplineRecord& record, double fraction) {
    const double t = std::lerp(record.knots.front(), record.knots.back(), fraction);
    const geometry::Point3 p = topology::evaluateSplineRecord(record, t).point;
    EXPECT_NEAR(p.z(), 0.0, 1e-12);
    return {p.x(), p.y()};
}

TEST(FillPieceSpline, StretchOverTheSeamOfAClosedSplineIsOneRecord) {
    const SketchEntity closed = testing::splineCurve(1, {{0, 0}, {4, -1}, {5, 3}, {2, 5}, {-1, 3}, {0, 0}});
    const SketchFeature sketch = testing::planarSketch({closed});
    const SketchRegionCurve curve = makeSketchRegionCurve(sketch.entities[0], kTolerance);
    ASSERT_TRUE(curve.closed);
    const SplineRecord record = fillPieceSpline(sketch, pieceOf(1), 0.6, 1.2);
    ASSERT_EQ(record.degree, 3u);
    EXPECT_EQ(record.knots.size(), record.controlPoints.size() + record.degree + 1);

    // The joint at the seam keeps multiplicity three: some interior knot
    // occurs exactly degree times.
    bool joint = false;
    for (std::size_t i = record.degree + 1; i + record.degree + 1 < record.knots.size(); ++i)
        joint = joint || multiplicity(record, record.knots[i]) == record.degree;
    EXPECT_TRUE(joint);

    const ParameterPoint2 start = recordPointAt(record, 0.0);
    const ParameterPoint2 end = recordPointAt(record, 1.0);
    EXPECT_NEAR(start.u, curvePointAt(curve, 0.6).u, 1e-12);
    EXPECT_NEAR(start.v, curvePointAt(curve, 0.6).v, 1e-12);
    EXPECT_NEAR(end.u, curvePointAt(curve, 0.2).u, 1e-12);
    EXPECT_NEAR(end.v, curvePointAt(curve, 0.2).v, 1e-12);
    for (int i = 0; i <= 40; ++i) {
        const ParameterPoint2 p = recordPointAt(record, i / 40.0);
        EXPECT_LT(closestCurvePoint(curve, p).distance, 1e-9);
    }
}

TEST(FillPieceSpline, CircleStretchesJoinTheirQuarterPieces) {
    const SketchFeature sketch = testing::planarSketch({testing::circleCurve(1, 1, -2, 3)});
    const SplineRecord record = fillPieceSpline(sketch, pieceOf(1), 0.7, 1.3);
    ASSERT_EQ(record.degree, 2u);
    ASSERT_EQ(record.weights.size(), record.controlPoints.size());
    for (int i = 0; i <= 60; ++i) {
        const ParameterPoint2 p = recordPointAt(record, i / 60.0);
        EXPECT_NEAR(std::hypot(p.u - 1, p.v + 2), 3.0, 1e-12);
    }
    const ParameterPoint2 start = recordPointAt(record, 0.0);
    const ParameterPoint2 end = recordPointAt(record, 1.0);
    EXPECT_NEAR(start.u, 1 + 3 * std::cos(1.4 * pi), 1e-12);
    EXPECT_NEAR(end.v, -2 + 3 * std::sin(0.6 * pi), 1e-12);

    // A stretch past the seam alone is taken a turn back.
    const SplineRecord after = fillPieceSpline(sketch, pieceOf(1), 1.1, 1.2);
    EXPECT_NEAR(recordPointAt(after, 0.0).v, -2 + 3 * std::sin(0.2 * pi), 1e-12);
}

TEST(FillPieceSpline, MissingCurveIsRefused) {
    const SketchFeature sketch = testing::planarSketch({testing::lineCurve(1, 0, 0, 1, 0)});
    EXPECT_EQ(testing::failureText([&] { (void)fillPieceSpline(sketch, pieceOf(2), 0, 1); }),
              "fill_region_missing: a region curve is missing");
    const SplineRecord line = fillPieceSpline(sketch, pieceOf(1), 0.25, 0.5);
    EXPECT_EQ(line.degree, 1u);
    EXPECT_NEAR(recordPointAt(line, 0.0).u, 0.25, 1e-15);
    EXPECT_NEAR(recordPointAt(line, 1.0).u, 0.5, 1e-15);
}

}  // namespace fill_piece_spline_test
}  // namespace morvi::document
