// Preparation of single faces for the separated-shell Boolean: knot splits,
// the rectangle bound, and witnesses that lie inside the face's trims.

#include "topology/boolean/separated_shell/separated_face_preparation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::separated_shell_detail {
namespace {

using geometry::ParameterDomain;

std::vector<std::pair<double, double>> ends(const std::vector<ParameterDomain>& pieces) {
    std::vector<std::pair<double, double>> out;
    for (const ParameterDomain& piece : pieces) out.emplace_back(piece.lower, piece.upper);
    return out;
}

TEST(SeparatedFacePreparation, DomainsSplitOnlyAtKnotsStrictlyInside) {
    using Pieces = std::vector<std::pair<double, double>>;
    EXPECT_EQ(ends(splitDomainAtKnots({0, 1}, {0, 0.5, 1})), (Pieces{{0, 0.5}, {0.5, 1}}));
    EXPECT_EQ(ends(splitDomainAtKnots({0, 1}, {-1, 0.25, 0.25, 0.75, 2})),
              (Pieces{{0, 0.25}, {0.25, 0.75}, {0.75, 1}}));
    EXPECT_EQ(ends(splitDomainAtKnots({0, 1}, {0.6, 0.3})), (Pieces{{0, 0.6}, {0.6, 1}}))
        << "a knot below the last cut";
    EXPECT_EQ(ends(splitDomainAtKnots({0, 1}, {})), (Pieces{{0, 1}}));
}

// A bilinear patch over four spans a side.
geometry::AnalyticSurface fourSpanPatch() {
    std::vector<std::vector<geometry::Point3>> net;
    for (int i = 0; i <= 4; ++i) {
        std::vector<geometry::Point3> row;
        for (int j = 0; j <= 4; ++j) row.emplace_back(i, j, 0.1 * i * j);
        net.push_back(row);
    }
    const std::vector<double> knots{0, 1, 2, 3, 4};
    const std::vector<std::uint32_t> multiplicities{2, 1, 1, 1, 2};
    return geometry::BSplineSurface(geometry::SurfaceId(1, 1), 1, 1, net, knots, multiplicities, knots, multiplicities,
                                    false, false, false, false);
}

TEST(SeparatedFacePreparation, SplineRectanglesAreBoundedByTheCellLimit) {
    const geometry::AnalyticSurface patch = fourSpanPatch();
    SolidUnionLimits limits;
    limits.maxCells = 16;
    std::vector<geometry::SurfaceParameterDomain> rectangles;
    appendFaceRectangles({{0.5, 4}, {0, 4}}, patch, limits, rectangles);
    EXPECT_EQ(rectangles.size(), 16u);
    EXPECT_EQ(rectangles.front().u, (ParameterDomain{0.5, 1}));
    EXPECT_EQ(rectangles[1].v, (ParameterDomain{1, 2})) << "u pieces outer, v pieces inner";

    limits.maxCells = 15;
    rectangles.clear();
    try {
        appendFaceRectangles({{0, 4}, {0, 4}}, patch, limits, rectangles);
        FAIL() << "sixteen pieces passed a bound of fifteen";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_budget");
        EXPECT_STREQ(failure.what(), "Native face knot budget exceeded");
    }
}

SeparatedFace prepareTopFace(const testing::PlanarSolid& solid, double z) {
    const Brep& brep = *solid.brep;
    for (const Face& face : brep.storage.faces) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(&brep.findSurface(face.surface)->value());
        if (plane == nullptr || std::abs(plane->placement().origin().z() - z) > 1e-12 ||
            std::abs(plane->placement().axis().z()) < 0.5)
            continue;
        SeparatedShellWork work(4000000, {});
        return prepareSeparatedFace(solid.brep, face.id, {1, 1}, 4, {}, {}, work);
    }
    throw std::logic_error("no face at that height");
}

TEST(SeparatedFacePreparation, WitnessesLieInsideTheTrimsAwayFromHoles) {
    using testing::circleOutline;
    using testing::rectangleOutline;
    const SeparatedFace square = prepareTopFace(testing::makeExtrusion(3, rectangleOutline(0, 0, 1, 1), 0, 1), 1);
    EXPECT_EQ(square.ordinal, 5u);
    const Brep& squareBrep = *square.brep;
    const auto& plane =
        std::get<geometry::PlanarSurface>(squareBrep.findSurface(squareBrep.findFace(square.face)->surface)->value());
    const geometry::Point3 centre = plane.point(square.witness.u, square.witness.v);
    EXPECT_NEAR(centre.x(), 0.5, 1e-12) << "the first grid point, the trim box centre, is inside";
    EXPECT_NEAR(centre.y(), 0.5, 1e-12);
    EXPECT_GT(square.parameterTolerance, 0.0);
    EXPECT_LE(square.parameterTolerance, BrepValidationPolicy{}.tolerance.linear / 16);

    const SeparatedFace ring =
        prepareTopFace(testing::makeExtrusion(3, rectangleOutline(0, 0, 4, 4), 0, 1, {circleOutline(2, 2, 1.2)}), 1);
    const auto& ringPlane =
        std::get<geometry::PlanarSurface>(ring.brep->findSurface(ring.brep->findFace(ring.face)->surface)->value());
    const geometry::Point3 witness = ringPlane.point(ring.witness.u, ring.witness.v);
    EXPECT_GT(std::hypot(witness.x() - 2, witness.y() - 2), 1.2) << "outside the hole";
    EXPECT_TRUE(witness.x() > 0 && witness.x() < 4 && witness.y() > 0 && witness.y() < 4);
}

}  // namespace
}  // namespace morvi::topology::separated_shell_detail
