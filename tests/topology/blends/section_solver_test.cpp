// The section solver: the true edge point in the plane across the guide,
// fillets and chamfers there against closed forms, the size law, the hint
// and focus given to the sides' evaluators, and every refusal.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>
#include <vector>

#include "tests/topology/blends/blend_failure_matchers.h"
#include "tests/topology/blends/blend_fixtures.h"
#include "tests/topology/blends/freeform_fixtures.h"
#include "topology/blends/blend_section.h"
#include "topology/blends/nearby_surface.h"
#include "topology/blends/section_solver.h"

namespace morvi::topology::testing {
namespace {

using edge_blend_detail::BlendSection;
using edge_blend_detail::Guide;
using edge_blend_detail::sectionAt;
using geometry::Point3;
using geometry::Vector3;


// A plane's evaluator that records the steering it is given and can fail.
class RecordingPlane final : public edge_blend_detail::SurfaceEvaluator {
public:
    explicit RecordingPlane(const geometry::AnalyticSurface* plane) : inner_(plane, false) {}
    double signedDistance(const Point3& p) const override {
        pinnedQueries += pinned ? 1 : 0;
        if (failing) throw std::invalid_argument("Curve parameter is outside the domain");
        return inner_.signedDistance(p);
    }
    Vector3 normalNear(const Point3& p) const override { return inner_.normalNear(p); }
    void focusAt(double x) const override { focus.push_back(x); }
    void setHint(bool on) const override { pinned = on; }

    mutable std::vector<double> focus;
    mutable bool pinned = false;
    mutable int pinnedQueries = 0;
    bool failing = false;

private:
    edge_blend_detail::NearbySurface inner_;
};

TEST(SectionSolver, FindsTheEdgePointInThePlaneAcrossAnOffGuide) {
    BlendedEdge block = blockEdge(true, 2);
    // Off the edge and tilted a little: the section plane is square to the
    // guide direction, the edge point is where both faces are.
    const Guide guide{{0.3, -0.2, 5}, Vector3(0.01, 0, 1)};
    const BlendSection section = sectionAt(block.setup, guide, 5);
    EXPECT_NEAR(section.contact0.y(), 0, 1e-12);
    EXPECT_NEAR(section.contact1.x(), 0, 1e-12);
    EXPECT_NEAR(section.centre.x(), -2, 1e-9);
    EXPECT_NEAR(section.centre.y(), -2, 1e-9);
    // The centre lies in the section plane, the contacts at its feet on the
    // faces.
    EXPECT_NEAR(geometry::dot(section.centre - guide.point, guide.derivative), 0, 1e-12);
    EXPECT_LT(separation(section.contact0, Point3(section.centre.x(), 0, section.centre.z())), 1e-9);
    EXPECT_LT(separation(section.contact1, Point3(0, section.centre.y(), section.centre.z())), 1e-9);
}

TEST(SectionSolver, UsesTheSizeLawAtTheParameterAndTheEdgePointAsChamferCentre) {
    BlendedEdge block = blockEdge(true, 2);
    block.setup.sizeLaw = [](double x) { return 1 + 0.25 * x; };
    const BlendSection fillet = sectionAt(block.setup, block.guide.evaluate(4), 4);
    EXPECT_LT(separation(fillet.centre, Point3(-2, -2, 4)), 1e-12);

    BlendedEdge chamfer = blockEdge(false, 3);
    const BlendSection straight = sectionAt(chamfer.setup, Guide{{0.1, 0.1, 2}, Vector3(0, 0, 1)}, 2);
    EXPECT_LT(separation(straight.centre, Point3(0, 0, 2)), 1e-12);
    EXPECT_LT(separation(straight.contact0, Point3(-3, 0, 2)), 1e-12);
    EXPECT_LT(separation(straight.contact1, Point3(0, -3, 2)), 1e-12);
}

TEST(SectionSolver, FilletsOnTheDiscRimLieOnTheClosedFormTorus) {
    BlendedEdge rim = discRim(true, 2);
    for (double x = 0; x <= rim.guide.parameters.back(); x += 1.3) {
        const BlendSection s = sectionAt(rim.setup, rim.guide.evaluate(x), x);
        EXPECT_NEAR(std::hypot(s.centre.x(), s.centre.y()), 8, 1e-9) << x;
        EXPECT_NEAR(s.centre.z(), -2, 1e-9);
        EXPECT_NEAR(s.contact0.z(), 0, 1e-9);
        EXPECT_NEAR(std::hypot(s.contact1.x(), s.contact1.y()), 10, 1e-9);
        EXPECT_NEAR(separation(s.contact0, s.centre), 2, 1e-9);
        EXPECT_NEAR(separation(s.contact1, s.centre), 2, 1e-9);
    }
}

TEST(SectionSolver, PinsTheEvaluatorsOnlyWhileSearchingTheEdgePoint) {
    BlendedEdge block = blockEdge(true, 2);
    auto recording = std::make_shared<RecordingPlane>(block.face0.get());
    block.setup.sides[0].evaluator = recording;
    (void)sectionAt(block.setup, block.guide.evaluate(3), 3);
    EXPECT_EQ(recording->focus, std::vector<double>{3});
    EXPECT_GT(recording->pinnedQueries, 0);
    EXPECT_FALSE(recording->pinned);

    // A geometry error inside arrives coded, and the hint is released.
    recording->failing = true;
    EXPECT_TRUE(raisesBlendFailure([&] { (void)sectionAt(block.setup, block.guide.evaluate(3), 3); },
                                   "edge_finish_validation",
                                   "The blend leaves a face's surface: Curve parameter is outside the domain"));
    EXPECT_FALSE(recording->pinned);
}

TEST(SectionSolver, RefusesTangentPartedAndTooSmallFaces) {
    BlendedEdge tangent = blockEdge(true, 2);
    const geometry::AnalyticSurface parallel = planeThrough({0, 0, 0}, {0, 1, 0});
    tangent.setup.sides[1].surface = &parallel;
    EXPECT_TRUE(raisesBlendFailure([&] { (void)sectionAt(tangent.setup, tangent.guide.evaluate(1), 1); },
                                   "edge_finish_unsupported_edge", "The faces meet tangentially along the edge."));

    // A sphere and a plane that never meet in the section plane.
    BlendedEdge parted = blockEdge(true, 2);
    const geometry::AnalyticSurface ball = sphereOf(1, {5, 8, 1});
    parted.setup.sides[1].surface = &ball;
    EXPECT_TRUE(raisesBlendFailure([&] { (void)sectionAt(parted.setup, parted.guide.evaluate(1), 1); },
                                   "edge_finish_validation", "The faces do not meet in a section plane of the edge."));

    BlendedEdge inside = blockEdge(true, 2);
    inside.setup.convex = false;
    EXPECT_TRUE(raisesBlendFailure([&] { (void)sectionAt(inside.setup, inside.guide.evaluate(1), 1); },
                                   "edge_finish_face_too_small", "The blend does not fit on the face side of the edge."));
}

}  // namespace
}  // namespace morvi::topology::testing
