// Whether a face kept its support: planar faces of real prisms compared with
// themselves, with shifted, moved, turned and curved counterparts.

#include "document/regeneration/face_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "document/features/feature_record.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/surfaces/planar_surface.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace {

using testing::RegenerationState;

struct SupportFixture {
    RegenerationState s;

    FeatureId prism(std::vector<SketchEntity> curves, double z0, double z1) {
        const FeatureId sketch = s.addSketch(testing::planarSketch(std::move(curves)));
        const FeatureId id = s.nextFeatureId();
        return s.addBodyFeature(id, sketch, testing::prismOf(s.sketch(sketch), z0, z1, id.value()));
    }

    // The planar face of the feature's body whose outward normal is +z or -z
    // and which lies at the height.
    FaceId planarFace(const FeatureId& feature, bool up, double height) const {
        for (const BrepBodyFaceEntry& entry : s.body(s.bodyOf(feature)).faces) {
            const FaceGeometry g = faceGeometry(s.state, s.body(s.bodyOf(feature)), entry);
            const auto* surface = g.brep->findSurface(g.face->surface);
            const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value());
            if (plane == nullptr) continue;
            const double nz = plane->placement().axis().z() * (g.face->sameSense ? 1.0 : -1.0);
            if ((up ? nz > 0.5 : nz < -0.5) && std::fabs(plane->placement().origin().z() - height) < 1e-9)
                return entry.documentFace;
        }
        throw std::out_of_range("no such face");
    }

    FaceId roundFace(const FeatureId& feature) const {
        for (const BrepBodyFaceEntry& entry : s.body(s.bodyOf(feature)).faces) {
            const FaceGeometry g = faceGeometry(s.state, s.body(s.bodyOf(feature)), entry);
            const auto* surface = g.brep->findSurface(g.face->surface);
            if (!std::holds_alternative<geometry::PlanarSurface>(surface->value())) return entry.documentFace;
        }
        throw std::out_of_range("no round face");
    }

    bool same(const FaceId& a, const FaceId& b, bool strict) const {
        return supportUnchanged(findFaceGeometry(s.state, a), findFaceGeometry(s.state, b), geometry::GeometryTolerance{},
                                strict);
    }
};

std::vector<SketchEntity> supportRectangle(double x0, double y0, double x1, double y1) {
    return testing::polygonCurves(1, {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
}

std::vector<SketchEntity> supportHalfDisc(double radius) {
    return {testing::lineCurve(1, -radius, 0, radius, 0), testing::arcCurve(2, 0, 0, radius, 0, std::numbers::pi)};
}

std::vector<SketchEntity> supportPlateWithHole(double holeX) {
    std::vector<SketchEntity> curves = supportRectangle(0, 0, 20, 10);
    for (SketchEntity& hole : testing::polygonCurves(11, {{holeX, 4}, {holeX + 2, 4}, {holeX + 2, 6}, {holeX, 6}}))
        curves.push_back(std::move(hole));
    return curves;
}

TEST(FaceSupport, PlanarFacesByTheirLoops) {
    SupportFixture f;
    const FeatureId box = f.prism(supportRectangle(0, 0, 10, 6), 0, 5);
    // The same rectangle drawn from another corner: its loops start elsewhere.
    const FeatureId turned = f.prism(testing::polygonCurves(1, {{10, 6}, {0, 6}, {0, 0}, {10, 0}}), 0, 5);
    const FeatureId lower = f.prism(supportRectangle(0, 0, 10, 6), -3, 0);
    const FeatureId triangle = f.prism(testing::polygonCurves(1, {{0, 0}, {4, 0}, {0, 3}}), 0, 2);
    const FeatureId disc = f.prism(supportHalfDisc(5), 0, 1);
    const FeatureId widerDisc = f.prism(supportHalfDisc(5.001), 0, 1);
    const FeatureId plate = f.prism(supportPlateWithHole(5), 0, 1);
    const FeatureId shiftedHole = f.prism(supportPlateWithHole(5.001), 0, 1);
    const FeatureId samePlate = f.prism(supportPlateWithHole(5), 0, 1);

    const FaceId top = f.planarFace(box, true, 5);
    const FaceId turnedTop = f.planarFace(turned, true, 5);
    const FaceId bottom = f.planarFace(box, false, 0);
    const FaceId lowerTop = f.planarFace(lower, true, 0);

    // The comparison only proves something when the loops really start at
    // different vertices.
    const FaceGeometry a = findFaceGeometry(f.s.state, top);
    const FaceGeometry b = findFaceGeometry(f.s.state, turnedTop);
    const auto firstStart = [](const FaceGeometry& g) {
        return loopEdgeSamples(false, g, *g.brep->findFaceBound(g.face->bounds.front())).front().start;
    };
    ASSERT_NE(firstStart(a), firstStart(b));

    struct Case {
        std::string name;
        FaceId first;
        FaceId second;
        bool strict;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"rectangle with itself", top, top, false, true},
        {"cyclic shift", top, turnedTop, false, true},
        {"cyclic shift, strict", turnedTop, top, true, true},
        {"other height", top, lowerTop, false, false},
        {"opposed sense on one plane", bottom, lowerTop, false, false},
        {"triangle", f.planarFace(triangle, true, 2), f.planarFace(triangle, true, 2), false, true},
        {"half disc without strict", f.planarFace(disc, true, 1), f.planarFace(disc, true, 1), false, false},
        {"half disc strict", f.planarFace(disc, true, 1), f.planarFace(disc, true, 1), true, true},
        {"half disc of another radius", f.planarFace(disc, true, 1), f.planarFace(widerDisc, true, 1), true, false},
        {"plate with the same hole", f.planarFace(plate, true, 1), f.planarFace(samePlate, true, 1), false, true},
        {"hole moved by 1e-3", f.planarFace(plate, true, 1), f.planarFace(shiftedHole, true, 1), false, false},
        {"cylinder side", f.roundFace(f.s.addCylinder(4, 1)), f.roundFace(f.s.addCylinder(4, 1)), true, false},
        {"plate against box (bound counts)", f.planarFace(plate, true, 1), f.planarFace(lower, true, 0), false, false},
    };
    for (const Case& c : cases) EXPECT_EQ(f.same(c.first, c.second, c.strict), c.expected) << c.name;
}

TEST(FaceSupport, MovedOrMissingGeometryNeverCompares) {
    SupportFixture f;
    const FeatureId box = f.prism(supportRectangle(0, 0, 10, 6), 0, 5);
    const FaceId top = f.planarFace(box, true, 5);
    ASSERT_TRUE(f.same(top, top, false));

    DocumentState moved = f.s.state;
    std::array<double, 16> shift{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    shift[3] = 2.0;
    moved.bodies.front().placement = geometry::Transform3::fromMatrix(shift);
    const FaceGeometry movedTop = findFaceGeometry(moved, top);
    EXPECT_NE(movedTop.body, nullptr);
    EXPECT_EQ(movedTop.brep, nullptr);
    EXPECT_FALSE(supportUnchanged(movedTop, movedTop, geometry::GeometryTolerance{}, false));

    const FaceGeometry absent = findFaceGeometry(f.s.state, FaceId(7, 99999));
    EXPECT_EQ(absent.body, nullptr);

    // Across states: the previous state's tolerances decide, a face absent
    // from either side never matches.
    DocumentState rebuilt = f.s.state;
    const FaceIndexPair pair(rebuilt, f.s.state);
    EXPECT_TRUE(supportUnchangedAcross(pair, top, top));
    EXPECT_FALSE(supportUnchangedAcross(pair, top, FaceId(7, 99999)));
    const FaceIndexPair towardsMoved(f.s.state, moved);
    EXPECT_FALSE(supportUnchangedAcross(towardsMoved, top, top));

    DocumentState broken = f.s.state;
    broken.features.back().value.emplace<OriginFeature>();
    // A producer of another kind: the body keeps its record, nothing else.
    broken.features.back().header().id = box;
    EXPECT_EQ(findFaceGeometry(broken, top).face, nullptr);
}

}  // namespace
}  // namespace morvi::document
