#include "topology/features/loft/loft_section_preparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "topology/features/loft/loft_curve_measures.h"

namespace morvi::topology {
namespace loft_section_preparation_test {

using geometry::Point3;
using geometry::Vector3;
using std::numbers::pi;

SplineRecord straight(const Point3& a, const Point3& b) { return {1, {a, b}, {}, {0, 0, 1, 1}}; }

// A counter-clockwise circle about z at height z: four rational quarter arcs
// of one profile element.
LoftSection circleSection(double r, double z) {
    LoftSection section;
    const double w = std::sqrt(0.5);
    for (int q = 0; q < 4; ++q) {
        const double a0 = q * pi / 2;
        const double a1 = a0 + pi / 2;
        const Point3 p0(r * std::cos(a0), r * std::sin(a0), z);
        const Point3 p2(r * std::cos(a1), r * std::sin(a1), z);
        const Point3 p1(r * (std::cos(a0) + std::cos(a1)), r * (std::sin(a0) + std::sin(a1)), z);
        section.curves.push_back({2, {p0, p1, p2}, {1.0, w, 1.0}, {0, 0, 0, 1, 1, 1}});
        section.sourceElements.push_back(7);
    }
    section.centre = closedSectionCentre(section, {0, 0, 1});
    return section;
}

// A closed polygon, one element per side.
LoftSection polygonSection(const std::vector<Point3>& corners) {
    LoftSection section;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        section.curves.push_back(straight(corners[i], corners[(i + 1) % corners.size()]));
        section.sourceElements.push_back(i);
    }
    section.centre = closedSectionCentre(section, {0, 0, 1});
    return section;
}

LoftSection regularPolygon(std::size_t n, double r, double z, double phase = 0.0) {
    std::vector<Point3> corners;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = phase + 2 * pi * double(i) / double(n);
        corners.emplace_back(r * std::cos(a), r * std::sin(a), z);
    }
    return polygonSection(corners);
}

double angleOf(const Point3& p) {
    const double a = std::atan2(p.y(), p.x());
    return a < -1e-12 ? a + 2 * pi : a;
}

const Point3& startOf(const LoftSegment& segment) { return segment.front().controlPoints.front(); }

TEST(LoftSectionCentres, AreTheAreaCentroidAndTheSampleMean) {
    const LoftSection square = polygonSection({{1, 1, 2}, {5, 1, 2}, {5, 3, 2}, {1, 3, 2}});
    EXPECT_NEAR((square.centre - Point3(3, 2, 2)).length(), 0.0, 1e-14);
    LoftSection clockwise = square;
    std::reverse(clockwise.curves.begin(), clockwise.curves.end());
    for (SplineRecord& curve : clockwise.curves) curve = reversedSplineRecord(curve);
    EXPECT_NEAR((closedSectionCentre(clockwise, {0, 0, 1}) - Point3(3, 2, 2)).length(), 0.0, 1e-14);

    LoftSection flat;
    flat.curves = {straight({0, 0, 0}, {1, 0, 0}), straight({1, 0, 0}, {2, 0, 0}), straight({2, 0, 0}, {0, 0, 0})};
    EXPECT_THROW(
        {
            try {
                (void)closedSectionCentre(flat, {0, 0, 1});
            } catch (const std::invalid_argument& e) {
                EXPECT_STREQ(e.what(), "loft_section_invalid: a section has no area");
                throw;
            }
        },
        std::invalid_argument);

    LoftSection chain;
    chain.curves = {straight({0, 0, 0}, {4, 0, 0}), straight({4, 0, 0}, {4, 2, 0})};
    // 17 samples per line: the x's average to (2*17 + 4*17) / 34, the y's to 1/2.
    EXPECT_NEAR((openSectionCentre(chain) - Point3(3, 0.5, 0)).length(), 0.0, 1e-14);
}

TEST(LoftSectionPreparation, ThreeCirclesBecomeFourQuarterTurns) {
    const std::vector<LoftSection> sections{circleSection(1, 0), circleSection(2, 5), circleSection(0.5, 9)};
    const auto prepared = prepareLoftSections(sections, {}, 1e-5);
    ASSERT_EQ(prepared.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(prepared[i].size(), 4u) << i;
        for (std::size_t k = 0; k < 4; ++k) {
            EXPECT_NEAR(angleOf(startOf(prepared[i][k])), k * pi / 2, 1e-9) << i << " " << k;
            EXPECT_NEAR(segmentLength(prepared[i][k]), 2 * pi * (i == 0 ? 1 : i == 1 ? 2 : 0.5) / 4, 1e-9);
        }
        EXPECT_NEAR((prepared[i][3].back().controlPoints.back() - startOf(prepared[i][0])).length(), 0.0, 1e-12);
    }
}

TEST(LoftSectionPreparation, ACircleStartsWhereItCrossesTowardsTheSquaresStart) {
    // The square starts at its corner nearest the x axis by angle: (1, -1)
    // and (1, 1) tie at 45 degrees, and the first listed wins.
    const std::vector<LoftSection> sections{polygonSection({{1, 1, 0}, {-1, 1, 0}, {-1, -1, 0}, {1, -1, 0}}),
                                            circleSection(3, 4)};
    const auto prepared = prepareLoftSections(sections, {}, 1e-5);
    ASSERT_EQ(prepared[1].size(), 4u);
    EXPECT_EQ(startOf(prepared[0][0]), Point3(1, 1, 0));
    for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(angleOf(startOf(prepared[1][k])), pi / 4 + k * pi / 2, 1e-9);
}

TEST(LoftSectionPreparation, AStartPointRotatesTheSectionOrIsRefused) {
    const std::vector<LoftSection> sections{regularPolygon(4, 1, 0), regularPolygon(4, 2, 3)};
    LoftStartRequest starts;
    starts.startPoints = {std::nullopt, Point3(0, -2, 3)};
    const auto prepared = prepareLoftSections(sections, starts, 1e-5);
    EXPECT_NEAR((startOf(prepared[1][0]) - Point3(0, -2, 3)).length(), 0.0, 1e-15);
    EXPECT_NEAR((startOf(prepared[0][0]) - Point3(1, 0, 0)).length(), 0.0, 1e-15);

    starts.startPoints = {Point3(0.5, 0.5, 0)};
    try {
        (void)prepareLoftSections(sections, starts, 1e-5);
        ADD_FAILURE() << "a start off the loop's ends was accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "loft_start_invalid: a section start point is not an end point of its loop");
    }
}

double turnOf(const LoftSection& section, const Point3& start, const Point3& p) {
    return angleAbout(start - section.centre, {0, 0, 1}, p - section.centre) / (2 * pi);
}

// A quadrilateral's own breaks go to the hexagon's breaks of least total
// difference (checked against every increasing choice), and its other
// pieces start at the turn interpolated between its own breaks.
TEST(LoftSectionPreparation, AHexagonAndAQuadrilateralMatchByLeastBreakDifference) {
    std::vector<Point3> quad;
    for (const double degrees : {0.0, 80.0, 200.0, 250.0})
        quad.emplace_back(std::cos(0.3 + degrees * pi / 180), std::sin(0.3 + degrees * pi / 180), 5);
    const std::vector<LoftSection> sections{regularPolygon(6, 2, 0, 0.3), polygonSection(quad)};
    const auto prepared = prepareLoftSections(sections, {}, 1e-5);
    ASSERT_EQ(prepared[1].size(), 6u);

    std::vector<double> target;
    for (const LoftSegment& piece : prepared[0])
        target.push_back(turnOf(sections[0], startOf(prepared[0][0]), startOf(piece)));
    target.push_back(1.0);
    const Point3 start = startOf(prepared[1][0]);
    ASSERT_EQ(start, quad[0]);
    std::vector<double> own;
    for (const Point3& corner : quad) own.push_back(turnOf(sections[1], start, corner));
    own.push_back(1.0);
    double best = std::numeric_limits<double>::infinity();
    std::vector<std::size_t> chosen;
    for (std::size_t a = 1; a < 6; ++a)
        for (std::size_t b = a + 1; b < 6; ++b)
            for (std::size_t c = b + 1; c < 6; ++c) {
                const double cost =
                    std::fabs(target[a] - own[1]) + std::fabs(target[b] - own[2]) + std::fabs(target[c] - own[3]);
                if (cost < best) {
                    best = cost;
                    chosen = {0, a, b, c, 6};
                }
            }
    for (std::size_t j = 0; j < 4; ++j) {
        EXPECT_EQ(startOf(prepared[1][chosen[j]]), quad[j]) << j;
        for (std::size_t k = chosen[j] + 1; k < chosen[j + 1]; ++k) {
            const double y = own[j] + (own[j + 1] - own[j]) * (target[k] - target[chosen[j]]) /
                                          (target[chosen[j + 1]] - target[chosen[j]]);
            EXPECT_NEAR(turnOf(sections[1], start, startOf(prepared[1][k])), y, 1e-9) << k;
        }
    }
}

TEST(LoftSectionPreparation, AtMost256EntitiesPerSection) {
    EXPECT_EQ(prepareLoftSections({regularPolygon(256, 10, 0), regularPolygon(256, 5, 4)}, {}, 1e-5)[1].size(), 256u);
    try {
        (void)prepareLoftSections({regularPolygon(257, 10, 0), regularPolygon(4, 5, 4)}, {}, 1e-5);
        ADD_FAILURE() << "257 entities were accepted";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "loft_sections_invalid: the sections have too many entities");
    }
}

TEST(LoftSectionPreparation, OpenChainsSplitByLengthInChainOrder) {
    LoftSection longer;
    longer.open = true;
    longer.curves = {straight({0, 0, 0}, {1, 0, 0}), straight({1, 0, 0}, {4, 0, 0})};
    longer.sourceElements = {0, 1};
    longer.centre = openSectionCentre(longer);
    LoftSection shorter;
    shorter.open = true;
    shorter.curves = {straight({0, 0, 5}, {8, 0, 5})};
    shorter.centre = openSectionCentre(shorter);
    const auto prepared = prepareLoftSections({longer, shorter}, {}, 1e-5);
    ASSERT_EQ(prepared[1].size(), 2u);
    EXPECT_NEAR((startOf(prepared[1][1]) - Point3(2, 0, 5)).length(), 0.0, 1e-12);
}

// The reference chain ends in two pieces of no length, so the target breaks
// they bound share one fraction: the own segment spanning them is split
// evenly instead of at 0/0.
TEST(LoftSectionPreparation, ASpanWithoutExtentIsSplitEvenly) {
    LoftSection reference;
    reference.open = true;
    reference.curves = {straight({0, 0, 0}, {1, 0, 0}), straight({1, 0, 0}, {1, 0, 0}),
                        straight({1, 0, 0}, {1, 0, 0})};
    reference.sourceElements = {0, 1, 2};
    LoftSection own;
    own.open = true;
    own.curves = {straight({0, 0, 4}, {1, 0, 4}), straight({1, 0, 4}, {2, 0, 4})};
    own.sourceElements = {0, 1};
    const auto prepared = prepareLoftSections({reference, own}, {}, 1e-5);
    ASSERT_EQ(prepared[1].size(), 3u);
    EXPECT_NEAR((startOf(prepared[1][1]) - Point3(1, 0, 4)).length(), 0.0, 1e-12);
    EXPECT_NEAR((startOf(prepared[1][2]) - Point3(1.5, 0, 4)).length(), 0.0, 1e-12);
}

TEST(LoftSegmentSplitting, CutsAtJointsWithoutEmptyPieces) {
    const LoftSegment segment{straight({0, 0, 0}, {1, 0, 0}), straight({1, 0, 0}, {1, 2, 0})};
    const auto atJoint = splitSegmentAtLengths(segment, {1.0 + 5e-10});
    ASSERT_EQ(atJoint.size(), 2u);
    EXPECT_EQ(atJoint[0].size(), 1u);
    EXPECT_EQ(atJoint[1].size(), 1u);
    const auto inside = splitSegmentAtLengths(segment, {0.5, 2.0});
    ASSERT_EQ(inside.size(), 3u);
    EXPECT_NEAR((startOf(inside[1]) - Point3(0.5, 0, 0)).length(), 0.0, 1e-14);
    EXPECT_NEAR((startOf(inside[2]) - Point3(1, 1, 0)).length(), 0.0, 1e-14);
    EXPECT_EQ(inside[1].back().controlPoints.back(), startOf(inside[2]));
}

TEST(LoftLoopCrossing, FindsTheCurveAndParameterOnTheHalfLine) {
    const LoftSection circle = circleSection(2, 0);
    const auto at = loopCrossing(circle, {std::cos(2.0), std::sin(2.0), 0});
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(at->curve, 1u);
    const Point3 p = evaluateSplineRecord(circle.curves[1], at->parameter).point;
    EXPECT_NEAR(angleOf(p), 2.0, 1e-9);
    EXPECT_EQ(loopCrossing(circle, {1, 0, 0})->curve, 0u);
    EXPECT_EQ(nearestCurveByAngle(circle, {0, -1, 0}), 3u);
}

TEST(LoftSplitPosition, ByTurnOnClosedAndByLengthOnOpenSections) {
    LoftSection circle = circleSection(2, 0);
    circle.curveStartValues = {0, pi / 2, pi, 1.5 * pi};
    const CurvePosition at = sectionSplitPosition(circle, {1, 0, 0}, true, 2.0);
    EXPECT_EQ(at.curve, 1u);
    EXPECT_NEAR(angleOf(evaluateSplineRecord(circle.curves[1], at.parameter).point), 2.0, 1e-12);
    EXPECT_EQ(sectionSplitPosition(circle, {1, 0, 0}, true, 6.0).curve, 3u);

    LoftSection chain;
    chain.curves = {straight({0, 0, 0}, {1, 0, 0}), straight({1, 0, 0}, {4, 0, 0})};
    chain.totalLength = 4.0;
    const CurvePosition half = sectionSplitPosition(chain, {1, 0, 0}, false, 0.5);
    EXPECT_EQ(half.curve, 1u);
    EXPECT_NEAR(evaluateSplineRecord(chain.curves[1], half.parameter).point.x(), 2.0, 1e-12);

    circle.curveStartValues = {0.5, pi / 2, pi, 1.5 * pi};
    for (const auto& [section, closed, value] : {std::tuple{&circle, true, 0.2}, std::tuple{&chain, true, 1.0}}) {
        try {
            (void)sectionSplitPosition(*section, {1, 0, 0}, closed, value);
            ADD_FAILURE() << value;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "loft_section_invalid: a section split could not be placed");
        }
    }
}

}  // namespace loft_section_preparation_test
}  // namespace morvi::topology
