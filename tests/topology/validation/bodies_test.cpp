#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "tests/topology/validation/validation_fixtures.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/kernel_stages.h"

namespace morvi::topology {
namespace {

using namespace validation_testing;
using std::numbers::pi;

std::string describe(const BrepValidationReport& report) {
    std::string text = "stage " + std::to_string(report.stage);
    for (const BrepDiagnostic& d : report.diagnostics)
        text += "\n  [" + std::to_string(d.stage) + "/" + std::to_string(d.code) + "] " + d.detail;
    return text;
}

BrepValidationReport validateWithKernelStages(const BrepStorage& storage) {
    const ScopedBrepValidationStages stages(kernelValidationStageTable);
    return runBrepValidationStages(*publish(storage), BrepValidationPolicy{}, nullptr);
}

struct ValidBody {
    const char* name;
    std::function<BrepStorage()> make;
    double volume;
};

TEST(ValidationBodies, SoundBodiesOfEverySurfaceKindPassWithTheirExactVolumes) {
    const double r0 = 1.0, slant = 2.0, semi = 0.3;
    const double r1 = r0 + slant * std::sin(semi), h = slant * std::cos(semi);
    const std::vector<ValidBody> bodies{
        {"box", [] { return boxStorage(2, 3, 4); }, 24.0},
        {"cylinder with seam and p-curves", [] { return closedCylinderStorage(2, 3, true); }, 12 * pi},
        {"cylinder without p-curves", [] { return closedCylinderStorage(2, 3, false); }, 12 * pi},
        {"cylinder of revolution", [] { return revolvedCylinderStorage(2, 3); }, 12 * pi},
        {"cone frustum", [&] { return frustumStorage(r0, slant, semi); }, pi / 3 * h * (r0 * r0 + r0 * r1 + r1 * r1)},
        {"sphere", [] { return sphereStorage(3); }, 4.0 / 3.0 * pi * 27},
        {"torus", [] { return torusStorage(5, 1); }, 2 * pi * pi * 5 * 1},
        {"box with a B-spline top", [] { return splineTopBoxStorage(2, 3, 4); }, 24.0},
        {"box with a void", [] { return boxWithVoidStorage(1.0, false); }, 63.0},
        {"obliquely cut cylinder", [] { return obliqueCylinderStorage(2, 3, 0.5); }, 12 * pi},
        {"stacked cylinder faces", [] { return stackedCylinderStorage(1.5, 1, 2); }, pi * 2.25 * 3},
    };
    for (const ValidBody& body : bodies) {
        SCOPED_TRACE(body.name);
        const BrepValidationReport report = validateWithKernelStages(body.make());
        EXPECT_TRUE(report.valid) << describe(report);
        if (report.bodyVolumes.size() != 1u) continue;
        EXPECT_NEAR(report.bodyVolumes.front().volume, body.volume, 1e-9 * body.volume);
    }
}

}  // namespace
}  // namespace morvi::topology

namespace morvi::topology {
namespace {

using namespace validation_testing;

// Reverses a face's only loop: its uses in reverse order, each the other way.
void reverseLoopOfFace(BrepStorage& s, std::size_t face) {
    const FaceBoundId boundId = s.faces[face].bounds.front();
    for (FaceBound& bound : s.faceBounds) {
        if (bound.id != boundId) continue;
        for (Loop& loop : s.loops) {
            if (loop.id != bound.loop) continue;
            std::reverse(loop.edgeUses.begin(), loop.edgeUses.end());
            for (const EdgeUseId& id : loop.edgeUses)
                for (EdgeUse& use : s.edgeUses)
                    if (use.id == id) use.orientation = !use.orientation;
        }
    }
}

// Adds a circular inner bound of radius r about `centre` to a face whose
// plane faces +z; the circle runs clockwise seen from above.
void addCircularHole(BrepStorage& s, std::size_t face, const geometry::Point3& centre, double r) {
    const std::uint64_t ns = 21;
    const std::uint64_t base = 90000;
    const geometry::AxisPlacement3 frame(centre, geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));
    s.curves.emplace_back(geometry::CircularCurve(CurveId(ns, base), frame, r, {0.0, 2 * std::numbers::pi}));
    s.vertices.push_back(Vertex{VertexId(ns, base + 1), geometry::Point3(centre.x() + r, centre.y(), centre.z()), {}});
    s.edges.push_back(
        Edge{EdgeId(ns, base + 2), CurveId(ns, base), VertexId(ns, base + 1), VertexId(ns, base + 1), true, {}});
    s.edgeUses.push_back(EdgeUse{EdgeUseId(ns, base + 3), EdgeId(ns, base + 2), false, {}});
    s.loops.push_back(Loop{LoopId(ns, base + 4), {EdgeUseId(ns, base + 3)}, {}});
    s.faceBounds.push_back(FaceBound{FaceBoundId(ns, base + 5), LoopId(ns, base + 4), FaceBoundRole::inner, true, {}});
    s.faces[face].bounds.push_back(FaceBoundId(ns, base + 5));
}

struct BrokenBody {
    const char* name;
    std::function<BrepStorage()> make;
    std::uint8_t stage;
    BrepDiagnosticCode code;
    const char* detail;
};

TEST(ValidationBodies, EachBodyBrokenOneWayIsRefusedByTheStageThatOwnsTheFault) {
    const std::vector<BrokenBody> cases{
        {"dangling edge reference",
         [] {
             BrepStorage s = boxStorage();
             s.edgeUses[0].edge = EdgeId(21, 777777);
             return s;
         },
         1, BrepDiagnosticCode::missingReference, "Edge reference is missing or stale"},
        {"curve reference naming a surface",
         [] {
             BrepStorage s = boxStorage();
             const SurfaceId surface = s.surfaces[0].id();
             s.edges[0].curve = CurveId(surface.namespaceWord(), surface.value());
             return s;
         },
         1, BrepDiagnosticCode::wrongEntityType, "Curve reference has the wrong entity type"},
        {"duplicated vertex identity",
         [] {
             BrepStorage s = boxStorage();
             s.vertices[1].id = s.vertices[0].id;
             return s;
         },
         1, BrepDiagnosticCode::duplicateIdentity, "B-rep entity identity is duplicated"},
        {"vertex off its curve",
         [] {
             BrepStorage s = boxStorage();
             s.vertices[0].position = geometry::Point3(1e-3, 0, 0);
             return s;
         },
         2, BrepDiagnosticCode::curveEndpointMismatch, "Curve minimum endpoint does not agree with edge start vertex"},
        {"open loop",
         [] {
             BrepStorage s = boxStorage();
             s.loops[0].edgeUses.pop_back();
             return s;
         },
         3, BrepDiagnosticCode::loopNotClosed, "Loop final edge use does not close to its first"},
        {"edge use running the wrong way",
         [] {
             BrepStorage s = boxStorage();
             s.edgeUses[0].orientation = !s.edgeUses[0].orientation;
             return s;
         },
         3, BrepDiagnosticCode::loopDiscontinuity, "Adjacent edge uses are discontinuous"},
        {"face loop reversed against its sense",
         [] {
             BrepStorage s = boxStorage();
             reverseLoopOfFace(s, 0);
             return s;
         },
         4, BrepDiagnosticCode::boundOrientation,
         "Outer and inner face-bound orientation is inconsistent with the face"},
        {"face without bounds",
         [] {
             BrepStorage s = boxStorage();
             s.faces[2].bounds.clear();
             return s;
         },
         4, BrepDiagnosticCode::missingOuterBound, "Face has no outer bound"},
        {"hole outside its face",
         [] {
             BrepStorage s = boxStorage();
             addCircularHole(s, 1, geometry::Point3(10, 10, 4), 0.5);
             return s;
         },
         4, BrepDiagnosticCode::innerBoundOutsideOuter, "Inner face bound is outside or intersects another face bound"},
        {"hole crossing its face's edge",
         [] {
             BrepStorage s = boxStorage();
             addCircularHole(s, 1, geometry::Point3(2, 1.5, 4), 0.5);
             return s;
         },
         4, BrepDiagnosticCode::innerBoundOutsideOuter, "Inner face bound is outside or intersects another face bound"},
        {"face listed twice in its shell",
         [] {
             BrepStorage s = boxStorage();
             s.shells[0].faces.push_back(s.shells[0].faces.front());
             return s;
         },
         5, BrepDiagnosticCode::nonManifoldEdge, "Edge has more than two uses in a shell"},
        {"solid with a missing face",
         [] {
             BrepStorage s = boxStorage();
             s.shells[0].faces.pop_back();
             return s;
         },
         6, BrepDiagnosticCode::openShell, "Shell has a boundary edge"},
        {"shell of two separate blocks",
         [] {
             BrepStorage s = boxWithVoidStorage(1.0, false);
             s.shells[0].faces.insert(s.shells[0].faces.end(), s.shells[1].faces.begin(), s.shells[1].faces.end());
             s.bodies[0].shells.pop_back();
             return s;
         },
         6, BrepDiagnosticCode::disconnectedShell, "Shell face graph is disconnected"},
        {"face turned over with its loop",
         [] {
             BrepStorage s = boxStorage();
             reverseLoopOfFace(s, 0);
             s.faces[0].sameSense = false;
             return s;
         },
         6, BrepDiagnosticCode::inconsistentShellOrientation,
         "Adjacent shell faces traverse their shared edge in the same direction"},
        {"shell with the wrong orientation",
         [] {
             BrepStorage s = boxStorage();
             s.shells[0].outward = false;
             return s;
         },
         7, BrepDiagnosticCode::invalidShellRole, "Outer shell must have positive outward volume"},
        {"inverted void", [] { return boxWithVoidStorage(1.0, true); }, 7, BrepDiagnosticCode::invalidShellRole,
         "Void shell must have negative material-oriented volume"},
        {"void touching the outer box", [] { return boxWithVoidStorage(0.0, false); }, 7,
         BrepDiagnosticCode::voidOutsideOuter, "Void shell must lie strictly inside the outer planar shell"},
        {"solid of two outer shells",
         [] {
             BrepStorage s = boxWithVoidStorage(1.0, false);
             s.shells[1].role = ShellRole::outer;
             s.shells[1].outward = true;
             return s;
         },
         7, BrepDiagnosticCode::invalidShellRole, "A solid body must contain exactly one outer shell"},
        {"p-curve off its surface",
         [] {
             BrepStorage s = closedCylinderStorage(2, 3, true);
             s.pCurves[0].curve =
                 geometry::ParameterLine(geometry::ParameterPoint2(0, 0.01), {1, 0}, {0.0, 2 * std::numbers::pi});
             return s;
         },
         8, BrepDiagnosticCode::pCurveDisagreement,
         "P-curve mapping disagrees with its 3D curve at parameter 0 (position error 0.01, tangent cosine 1, sine 0 "
         "against 1e-08)"},
        {"cylinder face whose surface misses its edges",
         [] {
             BrepStorage s = closedCylinderStorage(2, 3, false);
             const auto& cylinder = std::get<geometry::CylindricalSurface>(s.surfaces[0].value());
             s.surfaces[0] =
                 geometry::CylindricalSurface(cylinder.id(), cylinder.placement(), 2.001, cylinder.domain());
             return s;
         },
         8, BrepDiagnosticCode::surfaceContainment,
         "Face-bound vertex is outside its analytic surface domain or tolerance"},
    };
    for (const BrokenBody& broken : cases) {
        SCOPED_TRACE(broken.name);
        const BrepValidationReport report = validateWithKernelStages(broken.make());
        EXPECT_FALSE(report.valid);
        EXPECT_EQ(report.stage, broken.stage) << describe(report);
        ASSERT_FALSE(report.diagnostics.empty());
        EXPECT_EQ(report.diagnostics.front().code, static_cast<std::uint16_t>(broken.code)) << describe(report);
        EXPECT_EQ(report.diagnostics.front().detail, broken.detail);
        for (const BrepDiagnostic& d : report.diagnostics) EXPECT_EQ(d.stage, broken.stage);
    }
}

TEST(ValidationBodies, SheetWithAHoleInsideItsFacePasses) {
    BrepStorage s = boxStorage();
    addCircularHole(s, 1, geometry::Point3(1, 1.5, 4), 0.5);
    s.bodies[0].solid = false;
    const BrepValidationReport report = validateWithKernelStages(s);
    EXPECT_TRUE(report.valid) << describe(report);
    EXPECT_TRUE(report.bodyVolumes.empty());
}

}  // namespace
}  // namespace morvi::topology

namespace morvi::topology {
namespace {

using namespace validation_testing;

TEST(ValidationBodies, KernelValidationRunsTheseStagesWithAndWithoutACache) {
    const auto sound = publish(closedCylinderStorage(2, 3, true));
    const BrepValidationReport plain = validateBrep(*sound, BrepValidationPolicy{});
    EXPECT_TRUE(plain.valid);
    EXPECT_EQ(plain.stage, 8);
    ASSERT_EQ(plain.bodyVolumes.size(), 1u);
    EXPECT_NEAR(plain.bodyVolumes[0].volume, 12 * std::numbers::pi, 1e-9);
    EXPECT_EQ(plain.edgeUses.size(), 3u);

    BrepStorage brokenStorage = closedCylinderStorage(2, 3, true);
    brokenStorage.pCurves[1].curve =
        geometry::ParameterLine(geometry::ParameterPoint2(0, 3.5), {1, 0}, {0.0, 2 * std::numbers::pi});
    const auto broken = publish(brokenStorage);
    BrepValidationCache cache;
    const BrepValidationReport first = validateBrepWithCache(*broken, BrepValidationPolicy{}, cache);
    const BrepValidationReport second = validateBrepWithCache(*broken, BrepValidationPolicy{}, cache);
    EXPECT_FALSE(first.valid);
    EXPECT_EQ(first.stage, 8);
    EXPECT_EQ(first, second);
}

}  // namespace
}  // namespace morvi::topology
