#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "geometry/pcurves/parameter_line.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/seams/seams_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/classification/solid_classification.h"
#include "topology/seams/seam_analysis.h"
#include "topology/seams/seam_removal.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

namespace st = seams_testing;

using geometry::twoPi;
using seams_testing::defaultPolicy;

// The u of the face's p-curve of `edge` on the face's surface.
double pcurveU(const Brep& brep, const FaceId& face, const EdgeId& edge) {
    const SurfaceId surface = brep.findFace(face)->surface;
    for (const PCurve& pcurve : brep.storage.pCurves)
        if (pcurve.edge == edge && pcurve.surface == surface)
            return pcurve.curve.evaluate(pcurve.curve.domain().lower).point.u;
    throw std::logic_error("no p-curve");
}

TEST(SeamRemoval, TwoPiecesOfACylinderBecomeOneFaceTurnedIntoTheirGap) {
    const st::FlattedCylinder body = st::flattedCylinder();
    const auto brep = makeBrep(body.storage);
    ASSERT_TRUE(validateBrep(*brep, defaultPolicy).valid);
    const std::optional<SeamRemoval> removal =
        removeSplitSeams(*brep, {{{body.first, body.second}, {body.splitSeam}}}, defaultPolicy);
    ASSERT_TRUE(removal.has_value());
    ASSERT_EQ(removal->merges.size(), 1u);
    const FaceId merged = removal->merges[0].face;
    EXPECT_EQ(removal->merges[0].replacedFaces, (std::vector<FaceId>{body.first, body.second}));
    EXPECT_EQ(removal->joinVertices, (std::set<VertexId>{body.seamBottom, body.seamTop}));
    EXPECT_EQ(merged.namespaceWord(), body.first.namespaceWord());

    const Brep& out = *removal->brep;
    EXPECT_EQ(out.findFace(body.first), nullptr);
    EXPECT_EQ(out.findFace(body.second), nullptr);
    EXPECT_EQ(out.findEdge(body.splitSeam), nullptr);
    ASSERT_NE(out.findFace(merged), nullptr);
    EXPECT_EQ(out.findFace(merged)->bounds.size(), 1u);
    const auto& surface =
        std::get<geometry::CylindricalSurface>(out.findSurface(out.findFace(merged)->surface)->value());
    EXPECT_NEAR(surface.placement().xDirection().x(), std::cos(1.5), 1e-15);
    EXPECT_NEAR(surface.placement().xDirection().y(), std::sin(1.5), 1e-15);
    EXPECT_EQ(surface.domain().u, (geometry::ParameterDomain{0.0, twoPi}));
    // The piece on [2, 2 pi] moved down by 1.5, the one on [0, 1] up by 2 pi - 1.5.
    EXPECT_NEAR(pcurveU(out, merged, body.generator2), 0.5, 1e-12);
    EXPECT_NEAR(pcurveU(out, merged, body.generator1), twoPi - 0.5, 1e-12);
    // Both old cylinder surfaces are gone; the shell lists the merged face once.
    EXPECT_EQ(out.storage.surfaces.size(), brep->storage.surfaces.size() - 1);
    EXPECT_EQ(out.storage.shells.front().faces.front(), merged);
    EXPECT_EQ(out.storage.shells.front().faces.size(), 4u);
    EXPECT_TRUE(validateBrep(out, defaultPolicy).valid);
    // Nothing of the input changed.
    EXPECT_NE(brep->findFace(body.first), nullptr);
}

TEST(SeamRemoval, GroupsThatCannotBeMergedLeaveNoResult) {
    const st::FlattedCylinder body = st::flattedCylinder();
    struct Case {
        const char* name;
        std::function<BrepStorage()> storage;
        std::vector<SeamRemovalGroup> groups;
    };
    const SeamRemovalGroup good{{body.first, body.second}, {body.splitSeam}};
    const std::vector<Case> cases{
        {"one face", [&] { return body.storage; }, {{{body.first}, {}}}},
        {"split seam not named", [&] { return body.storage; }, {{{body.first, body.second}, {}}}},
        {"planar piece", [&] { return body.storage; }, {{{body.first, body.flat}, {body.generator1}}}},
        {"edge named twice by one face",
         [&] { return body.storage; },
         {{{body.first, body.second}, {body.splitSeam, body.generator1}}}},
        {"second group fails", [&] { return body.storage; }, {good, {{body.flat}, {}}}},
        {"missing face", [&] { return body.storage; }, {{{body.first, FaceId(41, 9999)}, {body.splitSeam}}}},
        {"faces of opposite sense",
         [&] {
             BrepStorage s = body.storage;
             for (Face& face : s.faces)
                 if (face.id == body.second) face.sameSense = false;
             return s;
         },
         {good}},
        {"partial angular domain",
         [&] {
             BrepStorage s = body.storage;
             for (geometry::AnalyticSurface& surface : s.surfaces)
                 if (const auto* c = std::get_if<geometry::CylindricalSurface>(&surface.value()))
                     surface = geometry::CylindricalSurface(c->id(), c->placement(), c->radius(),
                                                            {{0.0, 3.141592653589793 * 2 - 0.5}, c->domain().v});
             return s;
         },
         {good}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto brep = makeBrep(c.storage());
        EXPECT_FALSE(removeSplitSeams(*brep, c.groups, defaultPolicy).has_value());
    }
}

TEST(SeamRemoval, NewIdentitiesTakeTheFirstFacesNamespace) {
    // F1 lives in namespace 5, everything else in 41: the merged face and all
    // its records are drawn in 5, so the result mixes two namespaces.
    const st::FlattedCylinder moved = st::flattedCylinder(41, 5, 0.0);
    const auto brep = makeBrep(moved.storage);
    const std::optional<SeamRemoval> removal =
        removeSplitSeams(*brep, {{{moved.second, moved.first}, {moved.splitSeam}}}, defaultPolicy);
    ASSERT_TRUE(removal.has_value());
    const FaceId merged = removal->merges[0].face;
    EXPECT_EQ(merged.namespaceWord(), moved.second.namespaceWord());
    for (const Loop& loop : removal->brep->storage.loops) {
        for (const EdgeUseId& use : loop.edgeUses) EXPECT_TRUE(use.namespaceWord() == 5 || use.namespaceWord() == 41);
    }
    std::set<std::uint64_t> namespaces;
    for (const Face& face : removal->brep->storage.faces) namespaces.insert(face.id.namespaceWord());
    EXPECT_EQ(namespaces, (std::set<std::uint64_t>{5, 41}));

    // Such a B-rep cannot be reopened for editing, but classification builds
    // its shell-only body without an edit, so the shell and the body agree.
    try {
        (void)BrepBuilder::editBrep(*removal->brep, defaultPolicy, standardBrepLimits());
        ADD_FAILURE() << "mixed namespaces edited";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "A B-rep edit requires one persistent ID namespace");
    }
    const NativeSolidClassification byShell =
        classifyNativeClosedShellPoint(*removal->brep, removal->brep->storage.shells.front().id,
                                       geometry::Point3(0, 0, 1.5), defaultPolicy, SolidClassificationLimits{}, {});
    EXPECT_EQ(byShell.location, SolidPointLocation::inside) << byShell.code << ": " << byShell.message;
    const NativeSolidClassification byBody =
        classifyNativeBodyPoint(*removal->brep, removal->brep->storage.bodies.front().id, geometry::Point3(0, 0, 1.5),
                                defaultPolicy, SolidClassificationLimits{}, {});
    EXPECT_EQ(byBody.location, SolidPointLocation::inside) << byBody.code << ": " << byBody.message;
}

}  // namespace
}  // namespace morvi::topology
