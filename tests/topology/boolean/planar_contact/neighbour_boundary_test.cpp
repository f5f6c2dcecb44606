// Neighbours of a contact face that rise from the contact plane along the
// contact face's own boundary, for a box and a cylinder standing on a plate.

#include "topology/boolean/planar_contact/neighbour_boundary.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/planar_contact/contact_test_support.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using namespace testing;
using planar_contact_detail::PlacedForContact;
using planar_contact_detail::placeForContact;

// The first face of body `body` that is not horizontal.
FaceId sideFace(const PlacedForContact& placed, std::size_t body) {
    const Brep& brep = *placed.brep;
    for (const FaceId& id : placed.shell(body).faces) {
        const auto* plane = planar_contact_detail::planeOf(brep, *brep.findFace(id));
        if (plane == nullptr || std::abs(plane->placement().axis().z()) < 0.5) return id;
    }
    throw std::logic_error("no side face");
}

struct StandingOnPlate {
    PlacedForContact placed;
    FaceId contact;  // the standing solid's bottom
    FaceId opposed;  // the plate's top
    FaceId side;
    FaceId top;
};

StandingOnPlate standingOnPlate(const Outline& outline, double lift = 0.0) {
    StandingOnPlate s{placeForContact({operandOf(makeExtrusion(3, rectangleOutline(-5, -5, 5, 5), -1, 0), 1),
                                       operandOf(makeExtrusion(4, outline, lift, 3), 2)}),
                      {},
                      {},
                      {},
                      {}};
    s.contact = s.placed.horizontal(1, lift, false).id;
    s.opposed = s.placed.horizontal(0, 0, true).id;
    s.side = sideFace(s.placed, 1);
    s.top = s.placed.horizontal(1, 3, true).id;
    return s;
}

bool bounds(const StandingOnPlate& s, const FaceId& neighbour, bool loose = false) {
    const Brep& brep = *s.placed.brep;
    return neighbourBoundary(brep, s.contact, neighbour, brep, s.opposed, {}, {}, {}, loose);
}

TEST(NeighbourBoundary, ABoxStandingOnAPlateIsClosedOffByItsSides) {
    const StandingOnPlate box = standingOnPlate(rectangleOutline(0, 0, 1, 2));
    EXPECT_TRUE(bounds(box, box.side));
    EXPECT_FALSE(bounds(box, box.top)) << "parallel to the contact face";
    EXPECT_FALSE(bounds(box, box.contact)) << "the contact face itself";
    EXPECT_FALSE(bounds(box, box.placed.horizontal(0, -1, false).id)) << "a face of another shell";
    const Brep& brep = *box.placed.brep;
    SolidUnionLimits oneUnit;
    oneUnit.maxWork = 1;
    EXPECT_FALSE(neighbourBoundary(brep, box.contact, box.side, brep, box.opposed, {}, oneUnit, {}, false));
    EXPECT_FALSE(neighbourBoundary(
        brep, box.contact, box.side, brep, box.opposed, {}, {}, [] { return true; }, false));
}

TEST(NeighbourBoundary, ACylinderStandingOnAPlateIsClosedOffByItsBandFromRevision3) {
    const StandingOnPlate cylinder = standingOnPlate(circleOutline(0, 0, 2));
    {
        const GeometryRevisionScope revision(3);
        EXPECT_TRUE(bounds(cylinder, cylinder.side));
    }
    const GeometryRevisionScope revision(2);
    EXPECT_FALSE(bounds(cylinder, cylinder.side));
}

TEST(NeighbourBoundary, AContactThatIsOnlyNearlyCoplanarNeedsTheLooseTolerance) {
    const GeometryRevisionScope revision(24);
    const StandingOnPlate lifted = standingOnPlate(circleOutline(0, 0, 2), 5e-8);
    EXPECT_FALSE(bounds(lifted, lifted.side, false));
    EXPECT_TRUE(bounds(lifted, lifted.side, true));
    const StandingOnPlate farther = standingOnPlate(circleOutline(0, 0, 2), 1e-6);
    EXPECT_FALSE(bounds(farther, farther.side, true)) << "beyond tol / 128 even the loose test fails";
}

}  // namespace
}  // namespace morvi::topology
