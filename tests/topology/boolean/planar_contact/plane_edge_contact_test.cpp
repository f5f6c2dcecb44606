// Faces that stand on or lie along another operand's plane and touch it only
// along their own edges: the side they stand on and the edges in the plane,
// checked against the fixtures' known geometry.

#include "topology/boolean/planar_contact/plane_edge_contact.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/boolean/planar_contact/contact_test_support.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology {
namespace {

using namespace testing;
using planar_contact_detail::PlacedForContact;
using planar_contact_detail::placeForContact;

// The face of body `body` whose surface passes `pick`.
FaceId faceWhere(const PlacedForContact& placed, std::size_t body,
                 const std::function<bool(const geometry::AnalyticSurface&)>& pick) {
    const Brep& brep = *placed.brep;
    for (const FaceId& id : placed.shell(body).faces) {
        if (pick(*brep.findSurface(brep.findFace(id)->surface))) return id;
    }
    throw std::logic_error("no such face");
}

std::function<bool(const geometry::AnalyticSurface&)> planeFacing(double nx, double ny, double nz) {
    return [=](const geometry::AnalyticSurface& surface) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value());
        if (plane == nullptr) return false;
        const geometry::Vector3 axis = plane->placement().axis();
        return std::abs(std::abs(geometry::dot(axis, geometry::Vector3(nx, ny, nz))) - 1) < 1e-12;
    };
}

bool isCylinder(const geometry::AnalyticSurface& surface) {
    return surface.kind() == geometry::SurfaceKind::cylindrical;
}

// Every contact edge lies in the plane z = 0 and is longer than the tolerance.
void expectEdgesOnFloor(const Brep& brep, const PlaneEdgeContact& contact) {
    for (const EdgeId& id : contact.contactEdges) {
        const Edge& edge = *brep.findEdge(id);
        EXPECT_NEAR(brep.findVertex(edge.start)->position.z(), 0, 1e-12);
        EXPECT_NEAR(brep.findCurve(edge.curve)->pointAt(brep.findCurve(edge.curve)->domain().lower + 0.3).z(), 0,
                    1e-12);
    }
}

std::optional<PlaneEdgeContact> contactOf(const PlacedForContact& placed, const FaceId& plane, const FaceId& face,
                                          SolidUnionLimits limits = {}) {
    return planeEdgeContact(*placed.brep, plane, *placed.brep, face, {}, limits, {});
}

TEST(PlaneEdgeContact, AWallStandingOnAFloorTouchesAlongItsBottomEdge) {
    // A plate's top at z = 0, a block standing on it and a block hanging
    // below it (both touch the plane only along edges).
    const PlacedForContact placed =
        placeForContact({operandOf(makeExtrusion(3, rectangleOutline(-5, -5, 5, 5), -1, 0), 1),
                         operandOf(makeExtrusion(4, rectangleOutline(0, 0, 1, 2), 0, 3), 2),
                         operandOf(makeExtrusion(5, rectangleOutline(7, 0, 8, 1), -2, 0), 3),
                         operandOf(makeExtrusion(6, rectangleOutline(10, 0, 11, 1), -1, 1), 4)});
    const FaceId floor = placed.horizontal(0, 0, true).id;
    const std::optional<PlaneEdgeContact> above = contactOf(placed, floor, faceWhere(placed, 1, planeFacing(1, 0, 0)));
    ASSERT_TRUE(above.has_value());
    EXPECT_EQ(above->side, 1);
    ASSERT_EQ(above->contactEdges.size(), 1u);
    expectEdgesOnFloor(*placed.brep, *above);

    const std::optional<PlaneEdgeContact> below = contactOf(placed, floor, faceWhere(placed, 2, planeFacing(1, 0, 0)));
    ASSERT_TRUE(below.has_value());
    EXPECT_EQ(below->side, -1);

    EXPECT_FALSE(contactOf(placed, floor, placed.horizontal(1, 0, false).id)) << "a parallel face";
    EXPECT_FALSE(contactOf(placed, floor, faceWhere(placed, 3, planeFacing(1, 0, 0)))) << "a face crossing the plane";
    SolidUnionLimits oneUnit;
    oneUnit.maxWork = 1;
    EXPECT_FALSE(contactOf(placed, floor, faceWhere(placed, 1, planeFacing(1, 0, 0)), oneUnit));
}

TEST(PlaneEdgeContact, ACylinderStandingOnAFloorTouchesAlongItsBottomCircle) {
    const PlacedForContact placed =
        placeForContact({operandOf(makeExtrusion(3, rectangleOutline(-5, -5, 5, 5), -1, 0), 1),
                         operandOf(makeExtrusion(4, circleOutline(0, 0, 2), 0, 3), 2)});
    const std::optional<PlaneEdgeContact> standing =
        contactOf(placed, placed.horizontal(0, 0, true).id, faceWhere(placed, 1, isCylinder));
    ASSERT_TRUE(standing.has_value());
    EXPECT_EQ(standing->side, 1);
    ASSERT_FALSE(standing->contactEdges.empty());
    expectEdgesOnFloor(*placed.brep, *standing);
    for (const EdgeId& id : standing->contactEdges) {
        EXPECT_TRUE(std::holds_alternative<geometry::CircularCurve>(
            placed.brep->findCurve(placed.brep->findEdge(id)->curve)->value()));
    }
}

TEST(PlaneEdgeContact, AQuarterCylinderLyingOnAFloorTouchesAlongItsRulingFromRevision18) {
    const PlacedForContact placed =
        placeForContact({operandOf(makeExtrusion(3, rectangleOutline(-5, -5, 5, 5), -1, 0), 1),
                         operandOf(makeQuarterRoundBar(4, 1, 3), 2)});
    const FaceId floor = placed.horizontal(0, 0, true).id;
    const FaceId band = faceWhere(placed, 1, isCylinder);
    const GeometryRevisionScope newest(24);
    const std::optional<PlaneEdgeContact> lying = contactOf(placed, floor, band);
    ASSERT_TRUE(lying.has_value());
    EXPECT_EQ(lying->side, 1);
    ASSERT_EQ(lying->contactEdges.size(), 1u);
    const Edge& ruling = *placed.brep->findEdge(lying->contactEdges[0]);
    EXPECT_NEAR(placed.brep->findVertex(ruling.start)->position.y(), 1, 1e-12);
    EXPECT_NEAR(placed.brep->findVertex(ruling.end)->position.y(), 1, 1e-12);

    const GeometryRevisionScope old(17);
    EXPECT_FALSE(contactOf(placed, floor, band)) << "before revision 18 a lying cylinder is not recognised";
}

TEST(PlaneEdgeContact, AWholeCylinderLyingOnAFloorIsNoEdgeContact) {
    // Its u range is a full turn, far beyond half a turn.
    const PlacedForContact placed =
        placeForContact({operandOf(makeExtrusion(3, rectangleOutline(-5, -5, 5, 5), -1, 0), 1),
                         operandOf(makeCylinderSolid(4, 1, 3), 2,
                                   translation(0, 0, 1) * geometry::Transform3::fromMatrix(
                                                              {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}))});
    const GeometryRevisionScope newest(24);
    EXPECT_FALSE(contactOf(placed, placed.horizontal(0, 0, true).id, faceWhere(placed, 1, isCylinder)));
}

}  // namespace
}  // namespace morvi::topology
