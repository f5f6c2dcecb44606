// A block set into a plate flush with one of its faces, and the rule that
// keeps or drops faces lying on a coplanar contact.

#include "topology/boolean/planar_contact/coplanar_entry_contact.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/topology/boolean/planar_contact/contact_test_support.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "topology/brep/brep.h"

namespace morvi::topology {
namespace {

using namespace testing;
using planar_contact_detail::PlacedForContact;
using planar_contact_detail::placeForContact;

PlacedForContact plateWithBlock(double blockBottom, double blockTop) {
    return placeForContact({operandOf(makeExtrusion(3, rectangleOutline(0, 0, 10, 10), 0, 2), 1),
                            operandOf(makeExtrusion(4, rectangleOutline(3, 3, 5, 6), blockBottom, blockTop), 2)});
}

bool enters(const PlacedForContact& placed, const Face& a, const Face& b) {
    return coplanarEntryContact(*placed.brep, a.id, b.id, {}, {}, {});
}

TEST(CoplanarEntryContact, ABlockSetFlushIntoAPlateEntersThroughItsTopFace) {
    const PlacedForContact flush = plateWithBlock(1, 2);
    EXPECT_TRUE(enters(flush, flush.horizontal(0, 2, true), flush.horizontal(1, 2, true)));
    EXPECT_FALSE(enters(flush, flush.horizontal(0, 2, true), flush.horizontal(0, 0, false))) << "one shell";

    // Below the plate, facing up against the plate's downward bottom.
    const PlacedForContact under = plateWithBlock(-1, 0);
    EXPECT_FALSE(enters(under, under.horizontal(0, 0, false), under.horizontal(1, 0, true)));

    const double raised = 2 + 10 * std::ldexp(10.0, -45);
    const PlacedForContact proud = plateWithBlock(1, raised);
    EXPECT_FALSE(enters(proud, proud.horizontal(0, 2, true), proud.horizontal(1, raised, true)));

    // A block reaching out of the plate's face is not inside it.
    const PlacedForContact overhang =
        placeForContact({operandOf(makeExtrusion(3, rectangleOutline(0, 0, 10, 10), 0, 2), 1),
                         operandOf(makeExtrusion(4, rectangleOutline(8, 3, 12, 6), 1, 2), 2)});
    EXPECT_FALSE(enters(overhang, overhang.horizontal(0, 2, true), overhang.horizontal(1, 2, true)));
    EXPECT_FALSE(coplanarEntryContact(*flush.brep, flush.horizontal(0, 2, true).id, flush.horizontal(1, 2, true).id, {},
                                      {}, [] { return true; }))
        << "a cancel ends the test with false";
}

TEST(CoplanarEntryContact, TheContactFaceRuleKeepsOneOfTwoCoincidentFaces) {
    using Op = SolidBooleanOperation;
    const struct {
        Op operation;
        bool same, first, firstOnFirst, kept;
    } rows[] = {
        {Op::subtract, false, true, true, true},   {Op::subtract, false, false, false, true},
        {Op::subtract, false, true, false, false}, {Op::subtract, true, true, true, false},
        {Op::unite, true, true, false, true},      {Op::unite, true, false, true, false},
        {Op::unite, false, true, true, false},     {Op::intersect, true, true, true, true},
        {Op::intersect, false, true, true, false},
    };
    for (const auto& r : rows) {
        EXPECT_EQ(contactFaceKept(r.operation, r.same, r.first, r.firstOnFirst), r.kept)
            << static_cast<int>(r.operation) << r.same << r.first << r.firstOnFirst;
    }
    EXPECT_THROW((void)contactFaceKept(static_cast<Op>(3), true, true, true), std::invalid_argument);
}

}  // namespace
}  // namespace morvi::topology
