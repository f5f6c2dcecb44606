// The face-pair screens of the freeform engine on prepared solids. Over a
// table of operand pairs, every pair of faces that an exhaustive sampled
// intersection finds crossing must pass every screen (no screen may claim
// the faces apart), and the designed separations must be proved. The oracle
// samples one face densely and looks for a sign change of the other face's
// exact signed distance near that face's own samples.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/freeform_measures.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using geometry::Point3;
using geometry::SurfaceKind;
using geometry::Vector3;
using namespace testing;

// The exact signed distance from p to the face's whole surface.
double signedDistance(const geometry::AnalyticSurface& surface, const Point3& p) {
    return std::visit(
        [&](const auto& s) -> double {
            using Kind = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<Kind, geometry::PlanarSurface>) {
                return dot(s.placement().axis(), p - s.placement().origin());
            } else if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface> ||
                                 std::is_same_v<Kind, geometry::ConicalSurface> ||
                                 std::is_same_v<Kind, geometry::ToroidalSurface> ||
                                 std::is_same_v<Kind, geometry::SphericalSurface>) {
                const Vector3 d = p - s.placement().origin();
                const Vector3 a = s.placement().axis();
                const double h = dot(d, a);
                const double rho = (d - a * h).length();
                if constexpr (std::is_same_v<Kind, geometry::CylindricalSurface>) {
                    return rho - s.radius();
                } else if constexpr (std::is_same_v<Kind, geometry::ConicalSurface>) {
                    return (rho - (s.referenceRadius() + h * std::tan(s.semiAngle()))) * std::cos(s.semiAngle());
                } else if constexpr (std::is_same_v<Kind, geometry::ToroidalSurface>) {
                    return std::hypot(rho - s.majorRadius(), h) - s.minorRadius();
                } else {
                    return d.length() - s.radius();
                }
            } else {
                throw std::logic_error("no closed-form distance for this surface");
            }
        },
        surface.value());
}

struct FaceSamples {
    int n = 0;
    std::vector<Point3> points;
    double spacing = 0.0;
};

FaceSamples sampleFace(const Engine& engine, std::size_t face, int n) {
    const freeform_detail::FaceData& data = engine.faces[face];
    const geometry::SurfaceParameterDomain box = *freeform_detail::trimBox(data.trims);
    const geometry::AnalyticSurface& surface = *engine.brep->findSurface(data.surface);
    FaceSamples samples;
    samples.n = n;
    for (int i = 0; i <= n; ++i)
        for (int j = 0; j <= n; ++j)
            samples.points.push_back(geometry::surfacePointAt(surface,
                                                              std::lerp(box.u.lower, box.u.upper, i / double(n)),
                                                              std::lerp(box.v.lower, box.v.upper, j / double(n))));
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const Point3& p = samples.points[static_cast<std::size_t>(i * (n + 1) + j)];
            samples.spacing = std::max({samples.spacing,
                                        (samples.points[static_cast<std::size_t>((i + 1) * (n + 1) + j)] - p).length(),
                                        (samples.points[static_cast<std::size_t>(i * (n + 1) + j + 1)] - p).length()});
        }
    return samples;
}

double distanceToSamples(const FaceSamples& samples, const Point3& x) {
    double best = std::numeric_limits<double>::infinity();
    for (const Point3& p : samples.points) best = std::min(best, (p - x).length());
    return best;
}

// Face a's samples cross face b's surface at a point within reach of face
// b's own samples.
bool crossesInto(const FaceSamples& a, const FaceSamples& b, const geometry::AnalyticSurface& surfaceB) {
    std::vector<double> s;
    for (const Point3& p : a.points) s.push_back(signedDistance(surfaceB, p));
    auto at = [&](int i, int j) { return static_cast<std::size_t>(i * (a.n + 1) + j); };
    for (int i = 0; i <= a.n; ++i) {
        for (int j = 0; j <= a.n; ++j) {
            // Neighbours, and samples two apart so that a sample lying exactly
            // on the surface between them does not hide the crossing.
            for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{0, 1}, std::pair{2, 0}, std::pair{0, 2}}) {
                if (i + di > a.n || j + dj > a.n) continue;
                const std::size_t p = at(i, j);
                const std::size_t q = at(i + di, j + dj);
                // A transversal crossing: both samples clear of the surface, so
                // that an edge lying in the other face's plane does not count.
                if (!(s[p] * s[q] < 0.0) || std::fabs(s[p]) <= linearTolerance || std::fabs(s[q]) <= linearTolerance)
                    continue;
                const Point3 x = a.points[p] + (a.points[q] - a.points[p]) * (s[p] / (s[p] - s[q]));
                if (distanceToSamples(b, x) <= 0.75 * b.spacing) return true;
            }
        }
    }
    return false;
}

struct Screens {
    bool bounds;
    bool nested;
    bool coneApart;
    bool torusApart;

    [[nodiscard]] bool anyApart() const { return bounds || nested || coneApart || torusApart; }
};

Screens screensOf(Engine& engine, std::size_t i, std::size_t j) {
    return {engine.separatedFaceBounds(i, j), engine.nestedCylinderPair(i, j) || engine.nestedCylinderPair(j, i),
            engine.cylinderConeApart(i, j), engine.torusCylinderApart(i, j)};
}

struct ScreeningOperand {
    std::function<SolidUnionOperand(std::uint64_t)> make;
    // Planar faces take part only for boxes, whose faces fill their trim box.
    bool planarFacesTakePart = false;
};

ScreeningOperand sector(SectorShape prismShape, geometry::Transform3 placement = geometry::Transform3::identity()) {
    return {[prismShape, placement](std::uint64_t id) {
                const SectorSolid solid = makeSector(id + 100, prismShape);
                return freeformOperand(solid.brep, solid.body, id, placement);
            },
            false};
}

ScreeningOperand cylinder(double radius, double height, geometry::Transform3 placement) {
    return {[=](std::uint64_t id) {
                const CylinderFixture c = makeClosedCylinder(id + 100, radius, height);
                return freeformOperand(c.brep, c.body, id, placement);
            },
            false};
}

ScreeningOperand box(double x0, double y0, double z0, double x1, double y1, double z1) {
    return {[=](std::uint64_t id) { return testing::operandOf(makeBlock(id + 100, x0, y0, z0, x1, y1, z1), id); },
            true};
}

// A pair of faces of the two operands that a screen must prove apart (or
// must not): chosen by surface kind and radius (0: any radius).
struct FaceChoice {
    SurfaceKind kind;
    double radius = 0.0;
};
struct DesignedScreen {
    std::string screen;
    FaceChoice first;
    FaceChoice second;
    bool apart;
};

struct ScreeningRow {
    std::string name;
    ScreeningOperand first;
    ScreeningOperand second;
    std::vector<DesignedScreen> designed;
    bool someFacesCross;
};

double radiusOf(const geometry::AnalyticSurface& surface) {
    if (const auto* c = std::get_if<geometry::CylindricalSurface>(&surface.value())) return c->radius();
    if (const auto* t = std::get_if<geometry::ToroidalSurface>(&surface.value())) return t->majorRadius();
    if (const auto* s = std::get_if<geometry::SphericalSurface>(&surface.value())) return s->radius();
    return 0.0;
}

std::size_t chosenFace(const Engine& engine, std::uint64_t operand, const FaceChoice& choice) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        if (engine.faces[i].operand != IdentityWords{1, operand}) continue;
        const geometry::AnalyticSurface& surface = *engine.brep->findSurface(engine.faces[i].surface);
        if (surface.kind() == choice.kind &&
            (choice.radius == 0.0 || std::fabs(radiusOf(surface) - choice.radius) < 1e-9))
            return i;
    }
    throw std::out_of_range("no chosen face");
}

geometry::Transform3 lifted(double x, double y, double z) { return translation(x, y, z); }

std::vector<ScreeningRow> screeningRows() {
    const SurfaceKind cyl = SurfaceKind::cylindrical;
    return {
        {"band inside a ring",
         sector(ringShape()),
         cylinder(1, 6, lifted(0, 0, -1)),
         {{"nested", {cyl, 2}, {cyl, 1}, true}, {"nested", {cyl, 3}, {cyl, 1}, true}},
         false},
        {"band through a ring wall",
         sector(ringShape()),
         cylinder(0.5, 6, lifted(2, 0.6, -1)),
         {{"nested", {cyl, 2}, {cyl, 0.5}, false}},
         true},
        {"band around a taper",
         sector(taperShape()),
         cylinder(5, 6, lifted(0, 0, -1)),
         {{"cone", {SurfaceKind::conical}, {cyl, 5}, true}},
         false},
        {"band inside a taper",
         sector(taperShape()),
         cylinder(1, 6, lifted(0, 0, -1)),
         {{"cone", {SurfaceKind::conical}, {cyl, 1}, true}},
         false},
        {"band through a taper",
         sector(taperShape()),
         cylinder(3.5, 6, lifted(0, 0, -1)),
         {{"cone", {SurfaceKind::conical}, {cyl, 3.5}, false}},
         true},
        {"band around a tube",
         sector(tubeShape()),
         cylinder(6.5, 4, lifted(0, 0, -2)),
         {{"torus", {SurfaceKind::toroidal}, {cyl, 6.5}, true}},
         false},
        {"band in a tube's hole",
         sector(tubeShape()),
         cylinder(3.5, 4, lifted(0, 0, -2)),
         {{"torus", {SurfaceKind::toroidal}, {cyl, 3.5}, true}},
         false},
        {"band through a tube",
         sector(tubeShape()),
         cylinder(5.5, 4, lifted(0, 0, -2)),
         {{"torus", {SurfaceKind::toroidal}, {cyl, 5.5}, false}},
         true},
        {"shell against a band", sector(shellShape()), cylinder(2.5, 4, lifted(0, 0, -2)), {}, true},
        {"boxes two tolerances apart",
         box(0, 0, 0, 1, 1, 1),
         box(1 + 2 * linearTolerance, 0, 0, 2, 1, 1),
         {{"bounds", {SurfaceKind::planar}, {SurfaceKind::planar}, true}},
         false},
        {"overlapping boxes", box(0, 0, 0, 1, 1, 1), box(0.5, 0.5, 0.5, 2, 2, 2), {}, true},
        {"box inside a wide band",
         box(-0.5, -0.5, 1, 0.5, 0.5, 2),
         cylinder(10, 5, lifted(0, 0, 0)),
         {{"bounds", {SurfaceKind::planar}, {cyl, 10}, true}},
         false},
        {"box across a band", box(1.5, -0.5, 1, 3, 0.5, 2), cylinder(2, 5, lifted(0, 0, 0)), {}, true},
    };
}

bool designedScreen(Engine& engine, const std::string& screen, std::size_t i, std::size_t j) {
    if (screen == "nested") return engine.nestedCylinderPair(i, j);
    if (screen == "cone") return engine.cylinderConeApart(i, j);
    if (screen == "torus") return engine.torusCylinderApart(i, j);
    return engine.separatedFaceBounds(i, j);
}

TEST(FreeformScreening, NoScreenDropsACrossingPair) {
    GeometryRevisionScope scope(24);
    std::size_t crossingPairs = 0;
    std::size_t provedApart = 0;
    for (const ScreeningRow& row : screeningRows()) {
        SCOPED_TRACE(row.name);
        auto engine = makeEngine();
        engine->prepare(std::vector<SolidUnionOperand>{row.first.make(1), row.second.make(2)});
        auto takesPart = [&](std::size_t face) {
            const bool first = engine->faces[face].operand == IdentityWords{1, 1};
            const bool planar = engine->brep->findSurface(engine->faces[face].surface)->kind() == SurfaceKind::planar;
            return !planar || (first ? row.first : row.second).planarFacesTakePart;
        };
        std::vector<std::optional<FaceSamples>> samples(engine->faces.size());
        for (std::size_t f = 0; f < engine->faces.size(); ++f)
            if (takesPart(f)) samples[f] = sampleFace(*engine, f, 40);
        bool rowCrosses = false;
        for (std::size_t i = 0; i < engine->faces.size(); ++i) {
            for (std::size_t j = 0; j < engine->faces.size(); ++j) {
                if (!samples[i] || !samples[j] || engine->faces[i].operand == engine->faces[j].operand) continue;
                if (engine->faces[i].operand != IdentityWords{1, 1}) continue;
                const geometry::AnalyticSurface& si = *engine->brep->findSurface(engine->faces[i].surface);
                const geometry::AnalyticSurface& sj = *engine->brep->findSurface(engine->faces[j].surface);
                const bool crossing =
                    crossesInto(*samples[i], *samples[j], sj) || crossesInto(*samples[j], *samples[i], si);
                const Screens screens = screensOf(*engine, i, j);
                const Screens swapped = screensOf(*engine, j, i);
                if (crossing) {
                    ++crossingPairs;
                    rowCrosses = true;
                    EXPECT_FALSE(screens.anyApart() || swapped.anyApart()) << "faces " << i << ", " << j;
                } else if (screens.anyApart()) {
                    ++provedApart;
                }
            }
        }
        EXPECT_EQ(rowCrosses, row.someFacesCross);
        for (const DesignedScreen& d : row.designed) {
            SCOPED_TRACE(d.screen);
            const std::size_t i = chosenFace(*engine, 1, d.first);
            const std::size_t j = chosenFace(*engine, 2, d.second);
            EXPECT_EQ(designedScreen(*engine, d.screen, i, j), d.apart);
        }
    }
    EXPECT_GT(crossingPairs, 10u);
    EXPECT_GT(provedApart, 10u);
}

TEST(FreeformScreening, RevisionAndToleranceEdges) {
    // Prepared at the newest revision (the cone is recognised there); each
    // screen then runs under the revision of its case.
    const CylinderFixture wide = makeClosedCylinder(120, 10, 5);
    auto boxed = makeEngine();
    {
        GeometryRevisionScope scope(24);
        boxed->prepare(std::vector<SolidUnionOperand>{testing::operandOf(makeBlock(121, 6.5, 6.5, 1, 6.7, 6.7, 2), 1),
                                                      freeformOperand(wide.brep, wide.body, 2)});
    }
    const std::size_t band = faceIndexOf(*boxed, 2, wide.band);
    // A box inside a wide cylinder is apart by its box only from revision 16.
    for (const auto& [revision, apart] : {std::pair{15u, false}, std::pair{16u, true}}) {
        GeometryRevisionScope scope(revision);
        EXPECT_EQ(boxed->separatedFaceBounds(0, band), apart) << revision;
    }

    const SectorSolid taper = makeSector(122, taperShape());
    const CylinderFixture rim = makeClosedCylinder(123, 4, 6);
    auto touching = makeEngine();
    {
        GeometryRevisionScope scope(24);
        touching->prepare(std::vector<SolidUnionOperand>{
            freeformOperand(taper.brep, taper.body, 1), freeformOperand(rim.brep, rim.body, 2, translation(0, 0, -1))});
    }
    const std::size_t cone = chosenFace(*touching, 1, {SurfaceKind::conical});
    // A cylinder through the cone's widest section touches it: apart only
    // from revision 18, where touching within the tolerance counts.
    for (const auto& [revision, apart] : {std::pair{17u, false}, std::pair{18u, true}}) {
        GeometryRevisionScope scope(revision);
        EXPECT_EQ(touching->cylinderConeApart(cone, faceIndexOf(*touching, 2, rim.band)), apart) << revision;
    }
}

TEST(FreeformScreening, CoaxialCylindersAndTori) {
    BrepValidationPolicy coarse;
    coarse.tolerance.linear = 1e-3;
    coarse.tolerance.sewing = 1e-2;
    GeometryRevisionScope scope(24);
    auto prepared = [&](SolidUnionOperand a, SolidUnionOperand b) {
        auto engine = makeEngine({}, {}, SolidBooleanOperation::unite, coarse);
        engine->prepare(std::vector<SolidUnionOperand>{std::move(a), std::move(b)});
        return engine;
    };
    // Radii 5 and 5.0005 within a tolerance of 0.001: coincident, not nested.
    const CylinderFixture five = makeClosedCylinder(130, 5, 4);
    const CylinderFixture fiveAndABit = makeClosedCylinder(131, 5.0005, 4);
    auto engine = prepared(freeformOperand(five.brep, five.body, 1),
                           freeformOperand(fiveAndABit.brep, fiveAndABit.body, 2, translation(0, 0, 1)));
    const std::size_t a = faceIndexOf(*engine, 1, five.band);
    const std::size_t b = faceIndexOf(*engine, 2, fiveAndABit.band);
    EXPECT_TRUE(engine->coincidentCylinderPair(a, b));
    EXPECT_FALSE(engine->nestedCylinderPair(a, b));
    EXPECT_FALSE(engine->nestedCylinderPair(b, a));
    // A half-turn face still has the box of its whole circles.
    const SectorSolid ring = makeSector(132, ringShape());
    auto withRing = prepared(freeformOperand(ring.brep, ring.body, 1), freeformOperand(five.brep, five.body, 2));
    const auto outerBox = withRing->faceBox(chosenFace(*withRing, 1, {SurfaceKind::cylindrical, 3}));
    ASSERT_TRUE(outerBox);
    EXPECT_NEAR(outerBox->minimum().x(), -3, 1e-12);
    EXPECT_NEAR(outerBox->minimum().y(), -3, 1e-12);

    // A torus of radii 10 and 2 against cylinders on its axis.
    struct TorusCase {
        double radius;
        double tilt;
        bool apart;
    };
    const SectorSolid tube = makeSector(133, tubeShape(10, 2));
    for (const TorusCase c : {TorusCase{12.0005, 0, true}, TorusCase{11, 0, false}, TorusCase{12.0005, 1e-6, false}}) {
        SCOPED_TRACE(c.radius + c.tilt);
        const CylinderFixture around = makeClosedCylinder(134, c.radius, 8);
        const geometry::Transform3 placement =
            geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, std::cos(c.tilt), -std::sin(c.tilt), 0, 0,
                                              std::sin(c.tilt), std::cos(c.tilt), -4, 0, 0, 0, 1});
        auto torusEngine =
            prepared(freeformOperand(tube.brep, tube.body, 1), freeformOperand(around.brep, around.body, 2, placement));
        const std::size_t torus = chosenFace(*torusEngine, 1, {SurfaceKind::toroidal});
        const std::size_t band = faceIndexOf(*torusEngine, 2, around.band);
        EXPECT_EQ(torusEngine->torusCylinderApart(torus, band), c.apart);
        EXPECT_EQ(torusEngine->torusCylinderApart(band, torus), c.apart);
    }
}

}  // namespace
}  // namespace morvi::topology
