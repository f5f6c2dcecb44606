// Offsets of sketch lines, circles and arcs, alone and joined into runs,
// checked against shapely's mitred offsets of the same chains and against
// the rules for runs, collapse and crossing.

#include "document/sketch/operations/sketch_curve_offset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/sketch/operations/sketch_geometry_edit.h"
#include "document/sketch/sketch_feature.h"
#include "tests/document/sketch/python_oracle.h"
#include "tests/document/sketch/solver/sketch_builder.h"

namespace morvi::document {
namespace {

using namespace testing;
using geometry::ParameterPoint2;
constexpr double kOffsetTolerance = 1e-6;
constexpr double kOffsetPi = std::numbers::pi;

struct OffsetTablePart {
    int kind;
    std::vector<double> values;
};

struct OffsetTableCase {
    const char* name;
    std::vector<OffsetTablePart> parts;
    double distance;
    bool closed;
    std::vector<std::array<double, 2>> vertices;
    double thinning;  // how far the thinned polyline strays from shapely's full one
};

const OffsetTableCase kOffsetTable[] = {
#include "tests/document/sketch/operations/offset_table.inc"
};

SketchGeometryOperation offsetRequest(std::vector<SketchEntityId> targets, double distance) {
    SketchGeometryOperation operation;
    operation.kind = SketchGeometryOperationKind::offset;
    operation.targets = std::move(targets);
    operation.offset = distance;
    return operation;
}

// The offset curves a sketch gets for its targets: the entities appended.
std::vector<SketchEntity> offsetResult(const SketchFeature& sketch, std::vector<SketchEntityId> targets,
                                       double distance) {
    SketchFeature copy = sketch;
    applySketchGeometryOperation(copy, offsetRequest(std::move(targets), distance), kOffsetTolerance, {});
    return {copy.entities.begin() + static_cast<std::ptrdiff_t>(sketch.entities.size()), copy.entities.end()};
}

std::string offsetFailure(const SketchFeature& sketch, std::vector<SketchEntityId> targets, double distance) {
    try {
        (void)offsetResult(sketch, std::move(targets), distance);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no failure";
}

double pointToCurve(const ParameterPoint2& p, const SketchEntity& curve) {
    if (const auto* line = std::get_if<SketchLineEntity>(&curve)) {
        const double du = line->end.u - line->start.u, dv = line->end.v - line->start.v;
        const double t =
            std::clamp(((p.u - line->start.u) * du + (p.v - line->start.v) * dv) / (du * du + dv * dv), 0.0, 1.0);
        return std::hypot(p.u - line->start.u - t * du, p.v - line->start.v - t * dv);
    }
    if (const auto* circle = std::get_if<SketchCircleEntity>(&curve))
        return std::fabs(std::hypot(p.u - circle->centre.u, p.v - circle->centre.v) - circle->radius);
    const auto& arc = std::get<SketchArcEntity>(curve);
    const double angle = std::atan2(p.v - arc.centre.v, p.u - arc.centre.u);
    const double lower = std::min(arc.startAngle, arc.startAngle + arc.sweep);
    double along = std::fmod(angle - lower, 2 * kOffsetPi);
    if (along < 0) along += 2 * kOffsetPi;
    if (along <= std::fabs(arc.sweep))
        return std::fabs(std::hypot(p.u - arc.centre.u, p.v - arc.centre.v) - arc.radius);
    const ParameterPoint2 a = sketchEntityPoint(curve, arc.startAngle);
    const ParameterPoint2 b = sketchEntityPoint(curve, arc.startAngle + arc.sweep);
    return std::min(std::hypot(p.u - a.u, p.v - a.v), std::hypot(p.u - b.u, p.v - b.v));
}

double pointToPolyline(const ParameterPoint2& p, const std::vector<std::array<double, 2>>& vertices, bool closed) {
    double best = 1e300;
    const std::size_t n = vertices.size();
    for (std::size_t i = 0; i + (closed ? 0 : 1) < n; ++i) {
        const auto& a = vertices[i];
        const auto& b = vertices[(i + 1) % n];
        const SketchEntity segment = SketchLineEntity{{}, {a[0], a[1]}, {b[0], b[1]}, false};
        best = std::min(best, pointToCurve(p, segment));
    }
    return best;
}

TEST(SketchCurveOffsetTable, MatchesShapelyMitredOffsets) {
    for (const OffsetTableCase& row : kOffsetTable) {
        SCOPED_TRACE(row.name);
        SketchBuilder b;
        std::vector<SketchEntityId> ids;
        for (const OffsetTablePart& part : row.parts) {
            const std::vector<double>& v = part.values;
            ids.push_back(part.kind == 0 ? b.line({v[0], v[1]}, {v[2], v[3]}) : b.arc({v[0], v[1]}, v[2], v[3], v[4]));
        }
        const std::vector<SketchEntity> offsets = offsetResult(b.sketch, ids, row.distance);
        ASSERT_EQ(offsets.size(), ids.size());
        // The reference offsets arcs through a simplified polyline (good to
        // about 1e-6) and a free arc end along its last chord's normal.
        const bool arcStarts = !row.closed && row.parts.front().kind == 3;
        const bool arcEnds = !row.closed && row.parts.back().kind == 3;
        const std::size_t firstVertex = arcStarts ? 1 : 0;
        const std::size_t lastVertex = row.vertices.size() - (arcEnds ? 1 : 0);
        // Every vertex of shapely's offset lies on one of the offset curves...
        for (std::size_t i = firstVertex; i < lastVertex; ++i) {
            const ParameterPoint2 vertex(row.vertices[i][0], row.vertices[i][1]);
            double nearest = 1e300;
            for (const SketchEntity& curve : offsets) nearest = std::min(nearest, pointToCurve(vertex, curve));
            EXPECT_LT(nearest, 1e-5) << vertex.u << ", " << vertex.v;
        }
        // ...and every end of an offset curve on shapely's offset.
        const double onPolyline = 1e-5 + row.thinning;
        for (std::size_t k = 0; k < offsets.size(); ++k) {
            const SketchParameterRange range = sketchEntityDomain(offsets[k]);
            if (!(k == 0 && arcStarts)) {
                const ParameterPoint2 start = sketchEntityPoint(offsets[k], range.start);
                EXPECT_LT(pointToPolyline(start, row.vertices, row.closed), onPolyline) << start.u << ", " << start.v;
            }
            if (!(k + 1 == offsets.size() && arcEnds)) {
                const ParameterPoint2 end = sketchEntityPoint(offsets[k], range.end);
                EXPECT_LT(pointToPolyline(end, row.vertices, row.closed), onPolyline) << end.u << ", " << end.v;
            }
        }
        if (!row.closed && !arcStarts) {
            const ParameterPoint2 first = sketchEntityPoint(offsets.front(), sketchEntityDomain(offsets.front()).start);
            EXPECT_NEAR(first.u, row.vertices.front()[0], 1e-9);
            EXPECT_NEAR(first.v, row.vertices.front()[1], 1e-9);
        }
    }
}

TEST(SketchCurveOffsetTable, TableMatchesItsGenerator) {
    const std::string folder = testing::documentTestFolder() + "sketch/operations/";
    const std::optional<std::string> python = testing::pythonWithModules({"shapely"});
    if (!python) GTEST_SKIP() << "python3-shapely is not installed";
    const std::optional<std::string> generated = testing::runPythonScript(*python, folder + "offset_table.py");
    ASSERT_TRUE(generated.has_value());
    EXPECT_EQ(*generated, testing::readTextFile(folder + "offset_table.inc"));
}

TEST(SketchCurveOffset, SingleCurvesMoveToTheirLeft) {
    SketchBuilder b;
    const SketchEntityId forward = b.line({0, 0}, {4, 0});
    const SketchEntityId backward = b.line({4, 3}, {0, 3});
    const SketchEntityId ccw = b.arc({0, 0}, 2, 0, 1);
    const SketchEntityId cw = b.arc({10, 0}, 2, 1, -1);
    const SketchEntityId circle = b.circle({20, 0}, 1);
    const auto moved = offsetResult(b.sketch, {forward, backward, ccw, cw, circle}, 0.5);
    EXPECT_EQ(std::get<SketchLineEntity>(moved[0]).start, ParameterPoint2(0, 0.5));
    EXPECT_EQ(std::get<SketchLineEntity>(moved[1]).start, ParameterPoint2(4, 2.5));
    EXPECT_EQ(std::get<SketchArcEntity>(moved[2]).radius, 1.5);
    EXPECT_EQ(std::get<SketchArcEntity>(moved[3]).radius, 2.5);
    EXPECT_EQ(std::get<SketchCircleEntity>(moved[4]).radius, 0.5);
    for (const SketchEntity& curve : moved) EXPECT_EQ(sketchEntityId(curve), SketchEntityId{});

    EXPECT_EQ(offsetFailure(b.sketch, {forward}, 0.0), "zero_offset");
    EXPECT_EQ(offsetFailure(b.sketch, {forward}, -kOffsetTolerance), "zero_offset");
    EXPECT_EQ(offsetFailure(b.sketch, {circle}, 1.0),
              "invalid_sketch_geometry: a circle or arc radius would not exceed the modelling tolerance");
}

TEST(SketchCurveOffset, RunsFollowChainsAndReturnInTargetOrder) {
    SketchBuilder b;
    // An L corner, drawn with its second leg pointing back at the corner.
    const SketchEntityId across = b.line({0, 0}, {4, 0});
    const SketchEntityId up = b.line({4, 3}, {4, 0});
    // Three lines meeting at one point form no run.
    const SketchEntityId s1 = b.line({10, 0}, {12, 0});
    const SketchEntityId s2 = b.line({12, 0}, {12, 2});
    const SketchEntityId s3 = b.line({12, 0}, {14, -1});
    const std::vector<OffsetRun> runs = offsetRuns(b.sketch, {up, s1, across, s2, s3}, kOffsetTolerance);
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0].members, (std::vector<std::size_t>{0, 2}));
    EXPECT_EQ(runs[0].reversed, (std::vector<bool>{false, true}));
    EXPECT_FALSE(runs[0].closed);

    // The run travels down the leg and back along the base: both move to its
    // right, inside the L, and come back in their own directions meeting at
    // the new corner.
    const auto moved = offsetResult(b.sketch, {up, across}, -0.5);
    const auto& leg = std::get<SketchLineEntity>(moved[0]);
    const auto& base = std::get<SketchLineEntity>(moved[1]);
    EXPECT_EQ(leg.start, ParameterPoint2(3.5, 3));
    EXPECT_EQ(base.start, ParameterPoint2(0, 0.5));
    EXPECT_NEAR(base.end.u, 3.5, 1e-12);
    EXPECT_NEAR(base.end.v, 0.5, 1e-12);
    EXPECT_EQ(leg.end, base.end);

    const auto rectangle = b.polygon({{20, 0}, {26, 0}, {26, 4}, {20, 4}});
    const std::vector<OffsetRun> loop = offsetRuns(b.sketch, rectangle, kOffsetTolerance);
    ASSERT_EQ(loop.size(), 1u);
    EXPECT_TRUE(loop[0].closed);
}

// A line running into an arc: the joined corner lies on both offsets, at the
// offset distance from the line's carrier and on the arc's offset circle.
TEST(SketchCurveOffset, LineArcCornerLiesOnBothOffsets) {
    SketchBuilder b;
    const ParameterPoint2 corner(2 * std::cos(1.4), 2 * std::sin(1.4));
    const SketchEntityId line = b.line({-1, 4}, corner);
    const SketchEntityId arc = b.arc({0, 0}, 2, 1.4, -1.2);
    for (const double distance : {-0.3, 0.3}) {
        SCOPED_TRACE(distance);
        const auto moved = offsetResult(b.sketch, {line, arc}, distance);
        const auto& offsetLine = std::get<SketchLineEntity>(moved[0]);
        const auto& offsetArc = std::get<SketchArcEntity>(moved[1]);
        const ParameterPoint2 meeting = offsetLine.end;
        const ParameterPoint2 arcStart = sketchEntityPoint(offsetArc, offsetArc.startAngle);
        EXPECT_NEAR(meeting.u, arcStart.u, 1e-12);
        EXPECT_NEAR(meeting.v, arcStart.v, 1e-12);
        EXPECT_NEAR(std::hypot(meeting.u, meeting.v), 2 + distance, 1e-12);
        const double du = corner.u + 1, dv = corner.v - 4;
        const double left = (du * (meeting.v - 4) - dv * (meeting.u + 1)) / std::hypot(du, dv);
        EXPECT_NEAR(left, distance, 1e-12);
        EXPECT_LT(std::hypot(meeting.u - corner.u, meeting.v - corner.v), 1.0);
    }
}

TEST(SketchCurveOffset, RefusesCollapsedCrossingAndUnjoinableRuns) {
    SketchBuilder b;
    const auto u = std::vector<SketchEntityId>{b.line({0, 4}, {0, 0}), b.line({0, 0}, {2, 0}), b.line({2, 0}, {2, 4})};
    EXPECT_NO_THROW((void)offsetResult(b.sketch, u, 0.9));
    EXPECT_EQ(offsetFailure(b.sketch, u, 1.1), "collapsed_connected_offset");

    // Legs closing in at the top: each offset alone is fine, joined the two
    // legs cross.
    const auto narrowing =
        std::vector<SketchEntityId>{b.line({11, 4}, {10, 0}), b.line({10, 0}, {12, 0}), b.line({12, 0}, {11.2, 4})};
    EXPECT_NO_THROW((void)offsetResult(b.sketch, narrowing, 0.05));
    EXPECT_EQ(offsetFailure(b.sketch, narrowing, 0.3), "self_intersecting_offset");

    const auto there = b.line({20, 0}, {21, 0});
    const auto back = b.line({21, 0}, {20, 0});
    EXPECT_EQ(offsetFailure(b.sketch, {there, back}, 0.2), "unjoinable_offset");

    const SketchEntityId point = b.point({5, 5});
    EXPECT_EQ(offsetFailure(b.sketch, {point}, 0.2), "unsupported_offset_geometry");
    EXPECT_EQ(offsetFailure(b.sketch, {there, there}, 0.2), "duplicate_entity_target");
    EXPECT_THROW((void)offsetRuns(b.sketch, {there}, 0.0), std::invalid_argument);

    std::vector<SketchEntity> sources{SketchLineEntity{{}, {0, 0}, {1, 0}, false},
                                      SketchLineEntity{{}, {2, 0}, {2, 1}, false}};
    std::vector<SketchEntity> offsets = sources;
    EXPECT_THROW(joinOffsetLoop(sources, offsets, false, kOffsetTolerance), std::invalid_argument);
    offsets.pop_back();
    try {
        joinOffsetLoop(sources, offsets, true, kOffsetTolerance);
        ADD_FAILURE() << "mismatched loop accepted";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "invalid_offset_run");
    }
}

TEST(SketchCurveOffset, ReversingTwiceRestoresACurve) {
    const SketchEntity arc = SketchArcEntity{SketchEntityId(1, 2), {1, 1}, 2, 0.25, -1.5, false};
    EXPECT_EQ(reverseSketchCurve(reverseSketchCurve(arc)), arc);
    const auto reversed = std::get<SketchArcEntity>(reverseSketchCurve(arc));
    EXPECT_EQ(reversed.startAngle, -1.25);
    EXPECT_EQ(reversed.sweep, 1.5);
}

}  // namespace
}  // namespace morvi::document
