#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/seams/seams_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_builder.h"
#include "topology/classification/shell_only_body.h"
#include "topology/classification/solid_classification.h"

namespace morvi::topology {
namespace {

using geometry::Point3;

const BrepValidationPolicy policy{};

// The box's tables with every other face, and optionally its shell, moved
// into namespace 8 while everything else stays in the box's 7.
BrepStorage mixedBox(bool moveShell) {
    BrepStorage s = testing::makeBox(7, 2, 3, 4).brep->storage;
    std::vector<FaceId>& listed = s.shells.front().faces;
    for (std::size_t i = 0; i < s.faces.size(); i += 2) {
        const FaceId moved(8, s.faces[i].id.value());
        for (FaceId& face : listed)
            if (face == s.faces[i].id) face = moved;
        s.faces[i].id = moved;
    }
    if (moveShell) {
        const ShellId shell(8, s.shells.front().id.value());
        for (ShellId& owned : s.bodies.front().shells) owned = shell;
        s.shells.front().id = shell;
    }
    return s;
}

std::set<std::uint64_t> faceNamespaces(const Brep& brep) {
    std::set<std::uint64_t> found;
    for (const Face& face : brep.storage.faces) found.insert(face.id.namespaceWord());
    return found;
}

std::string describe(const NativeSolidClassification& r) { return r.code + ": " + r.message; }

// Whatever namespaces a closed shell's records mix, classifying against the
// shell answers as classifying against its body does.
TEST(ClosedShellClassificationTest, MixedNamespaceShellsAnswerLikeTheirBodies) {
    GeometryRevisionScope scope(20);
    struct Body {
        const char* name;
        BrepStorage storage;
        std::set<std::uint64_t> namespaces;
        std::vector<std::pair<Point3, SolidPointLocation>> points;
    };
    const auto inside = SolidPointLocation::inside;
    const auto outside = SolidPointLocation::outside;
    const auto unresolved = SolidPointLocation::unresolved;
    const std::vector<std::pair<Point3, SolidPointLocation>> boxPoints = {
        {Point3(1, 1, 1), inside},     {Point3(1.9, 2.9, 3.9), inside}, {Point3(3, 1, 1), outside},
        {Point3(1, -0.5, 2), outside}, {Point3(2, 1, 1), unresolved},
    };
    const double flatSide = 1.9;  // beyond the flat at angle 1.5, inside the round part at angle 0
    const std::vector<Body> bodies = {
        {"one namespace", testing::makeBox(7, 2, 3, 4).brep->storage, {7}, boxPoints},
        {"faces in two namespaces", mixedBox(false), {7, 8}, boxPoints},
        {"shell in the second namespace", mixedBox(true), {7, 8}, boxPoints},
        {"cylinder with a flat, second face elsewhere",
         seams_testing::flattedCylinder(41, 5, 0.0).storage,
         {5, 41},
         {{Point3(0, 0, 1.5), inside},
          {Point3(flatSide, 0, 1.5), inside},
          {Point3(flatSide * std::cos(1.5), flatSide * std::sin(1.5), 1.5), outside},
          {Point3(0, 0, 3.5), outside}}},
    };
    for (const Body& body : bodies) {
        SCOPED_TRACE(body.name);
        const auto brep = makeBrep(body.storage);
        ASSERT_EQ(faceNamespaces(*brep), body.namespaces);
        const ShellId shell = brep->storage.shells.front().id;
        const BodyId owner = brep->storage.bodies.front().id;
        for (const auto& [point, expected] : body.points) {
            SCOPED_TRACE(::testing::Message() << point.x() << ", " << point.y() << ", " << point.z());
            const NativeSolidClassification byShell =
                classifyNativeClosedShellPoint(*brep, shell, point, policy, {}, {});
            const NativeSolidClassification byBody = classifyNativeBodyPoint(*brep, owner, point, policy, {}, {});
            EXPECT_EQ(byShell.location, expected) << describe(byShell);
            EXPECT_EQ(byShell.location, byBody.location);
            EXPECT_EQ(byShell.code, byBody.code);
            EXPECT_EQ(byShell.message, byBody.message);
        }
    }
}

// The shell-only body takes the identity an edit would give a single-namespace
// B-rep, and in a mixed one the shell's namespace past every value used there.
TEST(ClosedShellClassificationTest, ShellOnlyBodyIdentityCollidesWithNoRecord) {
    const testing::BoxFixture box = testing::makeBox(7, 2, 3, 4);
    const Shell& boxShell = box.brep->storage.shells.front();
    const ShellOnlyBody single = buildShellOnlyBody(*box.brep, boxShell, policy);
    ASSERT_TRUE(single.built.brep);
    BrepStorage tables = box.brep->storage;
    tables.bodies.clear();
    BrepBuilder edit = BrepBuilder::editBrep(*makeBrep(tables), policy, standardBrepLimits());
    EXPECT_EQ(single.body, edit.addBody({boxShell.id}, false));

    // Namespace 8 holds the shell and half the faces, with values below the
    // box's largest; one face moved far up the sequence sets the bar.
    BrepStorage mixed = mixedBox(true);
    const FaceId high(8, 900);
    for (FaceId& face : mixed.shells.front().faces)
        if (face == mixed.faces.front().id) face = high;
    mixed.faces.front().id = high;
    const auto brep = makeBrep(mixed);
    const ShellOnlyBody built = buildShellOnlyBody(*brep, brep->storage.shells.front(), policy);
    ASSERT_TRUE(built.built.brep) << (built.built.report.diagnostics.empty()
                                          ? std::string()
                                          : built.built.report.diagnostics.front().detail);
    EXPECT_EQ(built.body, BodyId(8, 901));
    const BrepStorage& result = built.built.brep->storage;
    ASSERT_EQ(result.bodies.size(), 1u);
    EXPECT_EQ(result.bodies.front().shells, std::vector<ShellId>{brep->storage.shells.front().id});
    EXPECT_FALSE(result.bodies.front().solid);
    EXPECT_EQ(result.faces.size(), mixed.faces.size());
    EXPECT_EQ(classifyNativeClosedShellPoint(*brep, brep->storage.shells.front().id, Point3(1, 1, 1), policy, {}, {})
                  .location,
              SolidPointLocation::inside);
}

// Mixing namespaces lifts only the edit's objection: open, exhausted or
// invalid shells are still refused.
TEST(ClosedShellClassificationTest, MixedNamespaceShellsAreStillChecked) {
    GeometryRevisionScope scope(20);
    BrepStorage open = mixedBox(true);
    open.shells.front().faces.pop_back();
    BrepStorage exhausted = mixedBox(true);
    exhausted.faces.front().id = FaceId(8, std::numeric_limits<std::uint64_t>::max());
    exhausted.shells.front().faces.front() = exhausted.faces.front().id;
    // A geometric fault reads as it does in the single-namespace box.
    auto bend = [](BrepStorage s) {
        s.vertices.front().position = Point3(0.5, 0.5, 0.5);
        return s;
    };
    const BrepStorage bent = bend(mixedBox(true));
    const auto bentSingle = makeBrep(bend(testing::makeBox(7, 2, 3, 4).brep->storage));
    const NativeSolidClassification single = classifyNativeClosedShellPoint(
        *bentSingle, bentSingle->storage.shells.front().id, Point3(1, 1, 1), policy, {}, {});
    ASSERT_EQ(single.code, "shell_classification_invalid");

    struct Case {
        const char* name;
        BrepStorage storage;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"open", open, "shell_classification_open", "Shell parity requires exactly two uses of every edge"},
        {"sequence exhausted", exhausted, "shell_classification_invalid", "B-rep ID sequence exhausted"},
        {"vertex off its edges", bent, "shell_classification_invalid", single.message},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto brep = makeBrep(c.storage);
        const NativeSolidClassification r =
            classifyNativeClosedShellPoint(*brep, brep->storage.shells.front().id, Point3(1, 1, 1), policy, {}, {});
        EXPECT_EQ(r.location, SolidPointLocation::unresolved);
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.message, c.message);
    }
}

}  // namespace
}  // namespace morvi::topology
