// Operand preparation of the freeform engine through `Engine::prepare` on
// real solids: operand checks and limits, the merged body and its order,
// face windows and parameter tolerances against exact values, the exact
// parameterisation check, and the conditioning of the merged body.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/boolean/freeform/face_windows.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/freeform/merged_body_conditioning.h"

namespace morvi::topology {
namespace {

using freeform_detail::Engine;
using freeform_detail::Failure;
using geometry::Point3;
using namespace testing;

struct Prepared {
    std::unique_ptr<Engine> engine;
    std::string code;
    std::string message;
};

Prepared tryPrepare(const std::vector<SolidUnionOperand>& operands, std::uint32_t revision = 24,
                    SolidUnionLimits limits = {}, bool sheetMode = false) {
    GeometryRevisionScope scope(revision);
    Prepared prepared{makeEngine(limits), "", ""};
    prepared.engine->sheetMode = sheetMode;
    try {
        prepared.engine->prepare(operands);
    } catch (const Failure& failure) {
        prepared.code = failure.code;
        prepared.message = failure.what();
    }
    return prepared;
}

SolidUnionOperand polygonPrism(std::uint64_t identity, std::size_t sides, double dx = 0.0) {
    return testing::operandOf(makePrism(identity + 40, regularPolygon(sides, 1.0, dx), 0.0, 1.0), identity);
}

// The face of an operand whose plane has the given unit normal.
FaceId planarFaceWithNormal(const Brep& brep, double nx, double ny, double nz) {
    for (const Face& face : brep.storage.faces) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(&brep.findSurface(face.surface)->value());
        if (plane == nullptr) continue;
        const geometry::Vector3 n = plane->placement().axis().vector() * (face.sameSense ? 1.0 : -1.0);
        if (std::fabs(n.x() - nx) + std::fabs(n.y() - ny) + std::fabs(n.z() - nz) < 1e-12) return face.id;
    }
    throw std::out_of_range("no such planar face");
}

const geometry::PlanarSurface& preparedPlane(const Engine& engine, std::uint64_t operand, const FaceId& source,
                                             bool merged = false) {
    const freeform_detail::FaceData& face = engine.faces.at(faceIndexOf(engine, operand, source));
    const Brep& body = merged ? *engine.mergedBrep : *engine.brep;
    return std::get<geometry::PlanarSurface>(body.findSurface(face.surface)->value());
}

TEST(FreeformPreparation, OperandChecksRefuseBadInput) {
    const SquareSheet sheet = makeSquareSheet(60, 2.0);
    const SolidUnionOperand a = blockOperand(1, 0, 0, 0, 1, 1, 1);
    const SolidUnionOperand b = blockOperand(2, 2, 0, 0, 3, 1, 1);
    const SolidUnionOperand c = blockOperand(3, 4, 0, 0, 5, 1, 1);
    SolidUnionOperand twinOfA = b;
    twinOfA.identity = a.identity;
    SolidUnionOperand zeroIdentity = b;
    zeroIdentity.identity.value = 0;
    SolidUnionOperand missingBody = b;
    missingBody.brep = nullptr;
    const SolidUnionOperand surfaceBody = freeformOperand(sheet.brep, sheet.body, 7);
    std::vector<SolidUnionOperand> tooMany;
    for (std::uint64_t i = 1; i <= 33; ++i) tooMany.push_back(blockOperand(i, 2.0 * i, 0, 0, 2.0 * i + 1, 1, 1));

    struct Case {
        std::string name;
        std::vector<SolidUnionOperand> operands;
        std::uint32_t revision;
        bool sheetMode;
        std::string code;
        std::string message;
    };
    const std::vector<Case> cases{
        {"no operand", {}, 24, false, "union_operand", "Invalid operand count"},
        {"33 operands", tooMany, 24, false, "union_operand", "Invalid operand count"},
        {"three below revision 2",
         {a, b, c},
         1,
         false,
         "union_multi_operand_arrangement",
         "Native crossing Boolean requires binary operands until triple-surface cut junctions are reconstructed"},
        {"three at revision 2", {a, b, c}, 2, false, "", ""},
        {"repeated identity", {a, twinOfA}, 24, false, "union_operand", "Invalid freeform operand"},
        {"zero identity", {a, zeroIdentity}, 24, false, "union_operand", "Invalid freeform operand"},
        {"no B-rep", {a, missingBody}, 24, false, "union_operand", "Invalid freeform operand"},
        {"surface body", {a, surfaceBody}, 24, false, "union_operand", "Invalid freeform operand"},
        {"surface body when splitting", {a, surfaceBody}, 24, true, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Prepared prepared = tryPrepare(c.operands, c.revision, {}, c.sheetMode);
        EXPECT_EQ(prepared.code, c.code);
        EXPECT_EQ(prepared.message, c.message);
        if (!c.code.empty()) {
            EXPECT_EQ(prepared.engine->faces.size(), 0u);
        }
    }
}

// Wherever in preparation the budget runs out or the caller cancels (the
// body copy, recognition, alignment, trim resolution, metrics), the failure
// says which of the two it was.
TEST(FreeformPreparation, StopsKeepBudgetAndCancelApart) {
    const SectorSolid ring = makeSector(95, ringShape());
    const std::vector<SolidUnionOperand> operands{freeformOperand(ring.brep, ring.body, 1),
                                                  blockOperand(2, 2.5, 0.5, 4 + 0.5 * linearTolerance, 4, 2, 5)};
    const Prepared full = tryPrepare(operands);
    ASSERT_EQ(full.code, "") << full.message;
    const std::uint64_t needed = full.engine->workUsed.load();
    ASSERT_GT(needed, 100u);
    for (int step = 0; step <= 40; ++step) {
        const std::uint64_t units = needed * static_cast<std::uint64_t>(step) / 40;
        SCOPED_TRACE(units);
        SolidUnionLimits limits;
        limits.maxWork = units;
        const Prepared budgeted = tryPrepare(operands, 24, limits);
        EXPECT_EQ(budgeted.code, step == 40 ? "" : "union_budget") << budgeted.message;

        int polls = 0;
        GeometryRevisionScope scope(24);
        auto engine = makeEngine({}, [&, units] { return static_cast<std::uint64_t>(++polls) > units; });
        std::string code;
        try {
            engine->prepare(operands);
        } catch (const Failure& failure) {
            code = failure.code;
        }
        EXPECT_EQ(code, step == 40 ? "" : "union_cancelled");
    }
}

TEST(FreeformPreparation, FaceLimitCountsTheMergedBody) {
    // Prisms over n-gons have n + 2 faces: 126 + 130 = 256, 127 + 130 = 257.
    const Prepared fits = tryPrepare({polygonPrism(1, 124), polygonPrism(2, 128, 5.0)});
    EXPECT_EQ(fits.code, "");
    EXPECT_EQ(fits.engine->faces.size(), 256u);
    const Prepared over = tryPrepare({polygonPrism(1, 125), polygonPrism(2, 128, 5.0)});
    EXPECT_EQ(over.code, "union_budget");
    EXPECT_EQ(over.message, "Freeform face budget exceeded");
}

TEST(FreeformPreparation, MergedBodyOrderAndRebasedOperands) {
    const CylinderFixture cylinder = makeClosedCylinder(70, 1.0, 2.0);
    const SolidUnionOperand first = blockOperand(9, -1, -1, -1, 1, 1, 0.5);
    const SolidUnionOperand second = freeformOperand(cylinder.brep, cylinder.body, 2);
    const Prepared prepared = tryPrepare({first, second});
    ASSERT_EQ(prepared.code, "") << prepared.message;
    const Engine& engine = *prepared.engine;

    // The first input operand leads; the faces follow identity order.
    ASSERT_EQ(engine.operands.size(), 2u);
    EXPECT_EQ(engine.operands[0].identity, first.identity);
    EXPECT_EQ(engine.operands[1].identity, second.identity);
    ASSERT_EQ(engine.faces.size(), 9u);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(engine.faces[i].operand, second.identity);
    for (std::size_t i = 3; i < 9; ++i) EXPECT_EQ(engine.faces[i].operand, first.identity);
    for (const SolidUnionOperand& operand : engine.operands) {
        EXPECT_EQ(operand.brep, engine.brep);
        EXPECT_NE(engine.brep->findBody(operand.body), nullptr);
        EXPECT_EQ(operand.placement, geometry::Transform3::identity());
    }
    EXPECT_TRUE(engine.firstOperandFace(3));
    EXPECT_FALSE(engine.firstOperandFace(0));

    // New identities continue above the largest body's.
    std::uint64_t largest = 0;
    for (const Body& body : engine.brep->storage.bodies) largest = std::max(largest, body.id.value());
    EXPECT_EQ(engine.identities.nextValue(), largest + 1);
    EXPECT_EQ(engine.identities.namespaceWord(), 500u);

    // Every entity of the merged body knows its operand source.
    const std::size_t entities =
        engine.brep->storage.faces.size() + engine.brep->storage.edges.size() + engine.brep->storage.vertices.size();
    EXPECT_EQ(engine.nativeTopologySources.size(), entities);
    EXPECT_EQ(engine.storage.curves, engine.brep->storage.curves);
    EXPECT_EQ(engine.storage.vertices.size(), engine.brep->storage.vertices.size());
    EXPECT_TRUE(engine.storage.edges.empty());

    for (const freeform_detail::FaceData& face : engine.faces) {
        EXPECT_TRUE(face.trims.ready());
        EXPECT_TRUE(face.fragments.empty());
        const auto box = freeform_detail::trimBox(face.trims);
        ASSERT_TRUE(box);
        // The trim box is enclosed outward; a cylinder's window stops at its
        // domain, which the box may pass by a rounding.
        EXPECT_LE(face.window.u.lower, box->u.lower + 1e-12);
        EXPECT_GE(face.window.u.upper, box->u.upper - 1e-12);
        EXPECT_LE(face.window.v.lower, box->v.lower + 1e-12);
        EXPECT_GE(face.window.v.upper, box->v.upper - 1e-12);
        EXPECT_GT(face.parameterTolerance, 0.0);
    }
}

TEST(FreeformPreparation, WindowsAndParameterTolerances) {
    struct PlanarCase {
        std::string name;
        double sx;
        double sy;
        bool sheetMode;
        std::uint32_t revision;
        double fu;
        double fv;
    };
    const std::vector<PlanarCase> cases{
        {"small face", 0.2, 0.2, false, 24, 0.125, 0.125},
        {"10 x 4", 10, 4, false, 24, 0.125, 0.125},
        {"sheet at 17", 10, 10, true, 17, 0.1309, 0.1309},
        {"sheet at 18", 10, 10, true, 18, 0.1309, 0.1427},
    };
    for (const PlanarCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SolidUnionOperand box = blockOperand(1, 0, 0, 0, c.sx, c.sy, 1);
        const Prepared prepared = tryPrepare({box}, c.revision, {}, c.sheetMode);
        ASSERT_EQ(prepared.code, "") << prepared.message;
        const Engine& engine = *prepared.engine;
        const FaceId top = planarFaceWithNormal(*box.brep, 0, 0, 1);
        const freeform_detail::FaceData& face = engine.faces[faceIndexOf(engine, 1, top)];
        const auto trims = *freeform_detail::trimBox(face.trims);
        const double eu = trims.u.upper - trims.u.lower;
        const double ev = trims.v.upper - trims.v.lower;
        EXPECT_DOUBLE_EQ(trims.u.lower - face.window.u.lower, c.fu * std::max(eu, 1.0));
        EXPECT_DOUBLE_EQ(face.window.v.upper - trims.v.upper, c.fv * std::max(ev, 1.0));
        // An axis-aligned plane moves one unit per unit of u and of v: its
        // metric lies just above 2.
        EXPECT_LT(face.parameterTolerance, linearTolerance / 256);
        EXPECT_GT(face.parameterTolerance, linearTolerance / 256 * (1 - 1e-12));
    }

    // A full cylinder of radius 2 and height 5: the window is its widened
    // domain, and its metric is 2 + 2 + 1 for (x, y, z).
    const CylinderFixture cylinder = makeClosedCylinder(71, 2.0, 5.0);
    const Prepared prepared = tryPrepare({freeformOperand(cylinder.brep, cylinder.body, 1)});
    ASSERT_EQ(prepared.code, "") << prepared.message;
    const Engine& engine = *prepared.engine;
    const freeform_detail::FaceData& band = engine.faces[faceIndexOf(engine, 1, cylinder.band)];
    const auto& surface = std::get<geometry::CylindricalSurface>(engine.brep->findSurface(band.surface)->value());
    EXPECT_EQ(surface.domain().u, (geometry::ParameterDomain{0.0, 2 * pi}));
    EXPECT_EQ(surface.domain().v, (geometry::ParameterDomain{-0.625, 5.625}));
    EXPECT_EQ(band.window, surface.domain());
    EXPECT_LE(band.parameterTolerance, linearTolerance / (128 * 5.0));
    EXPECT_GT(band.parameterTolerance, linearTolerance / (128 * 5.0) * (1 - 1e-9));
}

TEST(FreeformPreparation, SplineMetricEnclosesEveryKnotSpan) {
    // 3 interior u knots and 2 interior v knots: 4 x 3 patches.
    std::vector<std::vector<Point3>> net;
    for (int i = 0; i < 6; ++i) {
        net.emplace_back();
        for (int j = 0; j < 5; ++j) net.back().emplace_back(i * 1.5, j * 0.7 + 0.2 * i * i, std::sin(i + 2.0 * j));
    }
    const geometry::AnalyticSurface spline(geometry::BSplineSurface(SurfaceId(1, 1), 2, 2, net, {0, 0.25, 0.5, 0.75, 1},
                                                                    {3, 1, 1, 1, 3}, {0, 1.0 / 3, 2.0 / 3, 1},
                                                                    {3, 1, 1, 3}, false, false, false, false));
    const geometry::SurfaceParameterDomain window{{0, 1}, {0, 1}};

    SolidUnionLimits limits;
    limits.maxCells = 12;
    auto engine = makeEngine(limits);
    const double metric = freeform_detail::surfaceMetric(window, *engine, spline);
    EXPECT_EQ(engine->workUsed.load(), 12u);
    // Sound: no sampled point moves faster than the bound.
    double sampled = 0.0;
    for (int i = 0; i <= 40; ++i) {
        for (int j = 0; j <= 40; ++j) {
            const geometry::SurfaceEvaluation e =
                std::get<geometry::BSplineSurface>(spline.value()).evaluate(i / 40.0, j / 40.0);
            sampled = std::max(sampled, std::fabs(e.derivativeU.x()) + std::fabs(e.derivativeV.x()) +
                                            std::fabs(e.derivativeU.y()) + std::fabs(e.derivativeV.y()) +
                                            std::fabs(e.derivativeU.z()) + std::fabs(e.derivativeV.z()));
        }
    }
    EXPECT_GE(metric, sampled);

    limits.maxCells = 11;
    auto tight = makeEngine(limits);
    try {
        (void)freeform_detail::surfaceMetric(window, *tight, spline);
        FAIL() << "12 patches passed a budget of 11";
    } catch (const Failure& failure) {
        EXPECT_EQ(failure.code, "union_budget");
        EXPECT_STREQ(failure.what(), "Face patch budget exceeded");
    }
    // The budget is checked before any patch is enclosed.
    EXPECT_EQ(tight->workUsed.load(), 0u);
}

TEST(FreeformPreparation, EdgeAndPCurveDomainsMustAgreeExactly) {
    const LidBox box = makeLidBox(80, 2, 3, 4, 0.5);
    BrepStorage storage = box.brep->storage;
    // The lid's edge along x at y = 0: its p-curve on the lid runs one ulp
    // longer than the line, and the front face's p-curve keeps the line's
    // domain, so no snapping can reconcile them.
    const double stretched = std::nextafter(2.0, 3.0);
    const Edge* front = nullptr;
    for (const Edge& edge : storage.edges) {
        const auto* line = std::get_if<geometry::StraightLineCurve>(&box.brep->findCurve(edge.curve)->value());
        if (line != nullptr && line->origin() == Point3(0, 0, 4) && line->direction().x() == 1.0) front = &edge;
    }
    ASSERT_NE(front, nullptr);
    const SurfaceId lidSurface = box.brep->findFace(box.lid)->surface;
    for (PCurve& pcurve : storage.pCurves) {
        if (pcurve.edge != front->id) continue;
        pcurve.curve = geometry::ParameterLine(geometry::ParameterPoint2(0, 0), {1 / stretched, 0}, {0, stretched});
    }
    const FaceId frontFace = planarFaceWithNormal(*box.brep, 0, -1, 0);
    const SurfaceId frontSurface = box.brep->findFace(frontFace)->surface;
    const auto& plane = std::get<geometry::PlanarSurface>(box.brep->findSurface(frontSurface)->value());
    const geometry::Vector3 offset = Point3(0, 0, 4) - plane.placement().origin();
    storage.pCurves.push_back(PCurve{
        PCurveId(80, 90000), front->id, frontSurface, 0,
        geometry::ParameterLine(geometry::ParameterPoint2(dot(offset, plane.placement().xDirection()),
                                                          dot(offset, plane.placement().yDirection())),
                                {plane.placement().xDirection().x(), plane.placement().yDirection().x()}, {0, 2}),
        std::nullopt});
    (void)lidSurface;
    const auto edited = makeBrep(std::move(storage));
    const Prepared prepared = tryPrepare({freeformOperand(edited, box.body, 1)});
    EXPECT_EQ(prepared.code, "face_trim_parameterization");
    EXPECT_NE(prepared.message.find("Crossing reconstruction requires one exact native edge/p-curve parameter "
                                    "domain (face "),
              std::string::npos)
        << prepared.message;
    EXPECT_NE(prepared.message.find(", curve kind 0: curve [0, 2], p-curve [0, 2.0000000000000004])"),
              std::string::npos)
        << prepared.message;
}

TEST(FreeformPreparation, ContactPlanesAlignOntoTheFirstOperand) {
    struct Case {
        double gap;
        bool moved;
    };
    // A plane is moved when the faces' boundaries cross at points that pair
    // up within a sixty-fourth of the tolerance; farther apart they do not.
    for (const Case c :
         {Case{1e-7, true}, Case{0.5 * linearTolerance, false}, Case{2 * linearTolerance, false}, Case{0.0, false}}) {
        SCOPED_TRACE(c.gap);
        // The base comes first in the input but has the larger identity.
        const SolidUnionOperand base = blockOperand(5, 0, 0, 0, 2, 2, 1);
        const SolidUnionOperand tool = blockOperand(3, 1, 1, 1 + c.gap, 3, 3, 2);
        const Prepared prepared = tryPrepare({base, tool});
        ASSERT_EQ(prepared.code, "") << prepared.message;
        const FaceId bottom = planarFaceWithNormal(*tool.brep, 0, 0, -1);
        const geometry::PlanarSurface& aligned = preparedPlane(*prepared.engine, 3, bottom);
        const geometry::PlanarSurface& merged = preparedPlane(*prepared.engine, 3, bottom, true);
        EXPECT_EQ(merged.placement().origin().z(), 1 + c.gap);
        if (c.moved) {
            EXPECT_NEAR(aligned.placement().origin().z(), 1.0, 1e-15);
        } else {
            EXPECT_EQ(aligned.placement().origin().z(), 1 + c.gap);
        }
        EXPECT_EQ(aligned.placement().axis(), merged.placement().axis());
        EXPECT_EQ(aligned.placement().xDirection(), merged.placement().xDirection());
        // The base never moves.
        EXPECT_EQ(
            preparedPlane(*prepared.engine, 5, planarFaceWithNormal(*base.brep, 0, 0, 1)).placement().origin().z(),
            1.0);
    }

    // Two later operands are never aligned to each other.
    const SolidUnionOperand base = blockOperand(1, 0, 0, 0, 2, 2, 1);
    const SolidUnionOperand middle = blockOperand(2, 5, 0, 0, 7, 2, 1);
    const SolidUnionOperand upper = blockOperand(3, 6, 1, 1 + 1e-7, 8, 3, 2);
    const Prepared three = tryPrepare({base, middle, upper});
    ASSERT_EQ(three.code, "") << three.message;
    EXPECT_EQ(preparedPlane(*three.engine, 3, planarFaceWithNormal(*upper.brep, 0, 0, -1)).placement().origin().z(),
              1 + 1e-7);
}

TEST(FreeformPreparation, TwoIncompatibleBasePlanesAreRefused) {
    // A base with two top faces a little more than tol / 128 apart (a
    // step), drawn in the x-z plane and turned up; the tool sits across the
    // step, within tol / 64 of both.
    const double step = 1.5e-7;
    const PlanarSolid stepped =
        makePrism(90, {{0, 0}, {3, 0}, {3, 1 + step}, {1.5, 1 + step}, {1.5, 1}, {0, 1}}, 0.0, 2.0);
    const geometry::Transform3 upright =
        geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1});
    const SolidUnionOperand base = testing::operandOf(stepped, 1, upright);
    const SolidUnionOperand tool = blockOperand(2, 0.5, -1.5, 1 + 0.5 * step, 2.5, -0.5, 2);
    const Prepared prepared = tryPrepare({base, tool});
    EXPECT_EQ(prepared.code, "planar_contact_support_ambiguous");
    EXPECT_EQ(prepared.message, "Contact cap has multiple incompatible base planes");
}

TEST(FreeformConditioning, LineDomainsSnapOnlyWithinTheirBudget) {
    const LidBox box = makeLidBox(81, 2, 3, 4, 0.5);
    auto lineOfFrontEdge = [&](BrepStorage& storage) -> geometry::AnalyticCurve& {
        for (geometry::AnalyticCurve& curve : storage.curves) {
            const auto* line = std::get_if<geometry::StraightLineCurve>(&curve.value());
            if (line != nullptr && line->origin() == Point3(0, 0, 4) && line->direction().x() == 1.0) return curve;
        }
        throw std::out_of_range("no front edge line");
    };
    struct Case {
        double shortfall;
        bool snapped;
    };
    for (const Case c : {Case{1e-9, true}, Case{1e-7, false}}) {
        SCOPED_TRACE(c.shortfall);
        BrepStorage storage = box.brep->storage;
        geometry::AnalyticCurve& curve = lineOfFrontEdge(storage);
        const auto& line = std::get<geometry::StraightLineCurve>(curve.value());
        curve = geometry::StraightLineCurve(line.id(), line.origin(), line.direction(), {0.0, 2.0 - c.shortfall});
        freeform_detail::snapLineDomains(storage, linearTolerance);
        const geometry::ParameterDomain domain = lineOfFrontEdge(storage).domain();
        EXPECT_EQ(domain.upper, c.snapped ? 2.0 : 2.0 - c.shortfall);
    }
}

TEST(FreeformConditioning, CylindersWidenWithinOneTurn) {
    struct Case {
        double span;
        double height;
        double du;
        double dv;
    };
    const std::vector<Case> cases{
        {pi, 4, pi / 8, 0.5}, {2 * pi, 4, 0, 0.5}, {pi, 0.5, pi / 8, 0.125}, {1.9 * pi, 4, 0.025 * pi, 0.5}};
    BrepStorage storage;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        storage.surfaces.push_back(geometry::CylindricalSurface(
            SurfaceId(1, i + 1),
            geometry::AxisPlacement3(Point3(0, 0, 0), geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0)), 1,
            {{0, cases[i].span}, {0, cases[i].height}}));
    }
    freeform_detail::widenCylinderDomains(storage);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& d = std::get<geometry::CylindricalSurface>(storage.surfaces[i].value()).domain();
        EXPECT_NEAR(d.u.lower, -cases[i].du, 1e-15);
        EXPECT_NEAR(d.u.upper, cases[i].span + cases[i].du, 1e-14);
        EXPECT_DOUBLE_EQ(d.v.lower, -cases[i].dv);
        EXPECT_DOUBLE_EQ(d.v.upper, cases[i].height + cases[i].dv);
        EXPECT_LE(d.u.upper - d.u.lower, 2 * pi + 1e-12);
    }
}

}  // namespace
}  // namespace morvi::topology
