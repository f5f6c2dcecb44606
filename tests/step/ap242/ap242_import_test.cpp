// The whole import of small text files: boxes bounded by planes and lines
// (advanced, faceted, with a void, with p-curves) in millimetres, metres and
// inches, checked against their exact volume and counts, the profile each
// falls into, and the failures that end an import.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "step/ap242/ap242_brep_builder.h"
#include "step/ap242/ap242_consolidation_outcome.h"
#include "step/ap242/ap242_import.h"
#include "step/part21/part21_graph.h"
#include "tests/step/support/ap242_builder_context.h"
#include "tests/step/support/ap242_files.h"
#include "tests/step/support/ap242_solid_text.h"
#include "tests/step/support/part21_text.h"
#include "tests/topology/support/brep_measures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/validation/brep_validation.h"
#include "topology/boolean/solid_union_result.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::application {
namespace {

using step::test::BoxShellOptions;
using step::test::FixtureLengthUnit;

struct ImportedText {
    step::Part21Graph graph;
    Ap242ImportResult result;
};

// `items` replaces the representation's item list.
ImportedText importText(const std::string& data, FixtureLengthUnit unit = FixtureLengthUnit::millimetre,
                        std::function<bool()> cancel = {}, const std::string& items = "#30") {
    std::string file = step::test::ap242SolidFile(data, unit);
    file = step::test::replacedOnce(file, "SHAPE_REPRESENTATION('',(#30)", "SHAPE_REPRESENTATION('',(" + items + ")");
    ImportedText imported{step::test::parsedGraph(step::test::fileWithSchema(step::test::ap242SchemaEntry, file)), {}};
    imported.result = importAp242Model(imported.graph, 7, topology::BrepValidationPolicy{},
                                       step::test::ap242ImportLimits(), cancel);
    return imported;
}

std::string messages(const Ap242ImportResult& result) {
    std::string text;
    for (const Ap242Diagnostic& diagnostic : result.diagnostics) text += diagnostic.message + "\n";
    return text;
}

// A 10 x 20 x 30 box as the solid #30 over the shell #31.
std::string boxSolid(BoxShellOptions options = {}, const std::string& solidRecord = "MANIFOLD_SOLID_BREP") {
    std::uint64_t next = 100;
    return "#30=" + solidRecord + "('',#31);\n" + step::test::boxShellData(31, options, next);
}

TEST(Ap242Import, BoxesInEveryLengthUnitGiveTheSameSolid) {
    std::vector<topology::Vertex> firstVertices;
    for (const FixtureLengthUnit unit :
         {FixtureLengthUnit::millimetre, FixtureLengthUnit::metre, FixtureLengthUnit::inch}) {
        SCOPED_TRACE(step::test::millimetresPer(unit));
        BoxShellOptions options;
        options.unit = unit;
        const ImportedText imported = importText(boxSolid(options), unit);
        ASSERT_TRUE(imported.result.model.has_value()) << messages(imported.result);
        const Ap242ImportedModel& model = *imported.result.model;
        EXPECT_EQ(model.profile.identifier, "MORVICAD_AP242_ED4_M8_ADVANCED_LINE_SOLID_V1");
        EXPECT_TRUE(imported.result.diagnostics.empty());
        ASSERT_TRUE(imported.result.validation.has_value());
        EXPECT_TRUE(imported.result.validation->valid);
        const topology::BrepStorage& tables = model.brep->storage;
        EXPECT_EQ(tables.vertices.size(), 8u);
        EXPECT_EQ(tables.edges.size(), 12u);  // each shared edge built once
        EXPECT_EQ(tables.edgeUses.size(), 24u);
        EXPECT_EQ(tables.faces.size(), 6u);
        EXPECT_EQ(tables.shells.size(), 1u);
        ASSERT_EQ(tables.bodies.size(), 1u);
        EXPECT_EQ(tables.bodies[0].stepInstance->value(), 30u);
        EXPECT_NEAR(topology::testing::planeAndConeVolume(*model.brep), 6000.0, 6000.0 * 1e-9);
        EXPECT_NEAR(topology::testing::surfaceArea(*model.brep), 2200.0, 2200.0 * 1e-9);
        if (firstVertices.empty()) {
            firstVertices = tables.vertices;
            continue;
        }
        for (std::size_t i = 0; i < tables.vertices.size(); ++i) {
            EXPECT_NEAR(tables.vertices[i].position.x(), firstVertices[i].position.x(), 1e-9);
            EXPECT_NEAR(tables.vertices[i].position.y(), firstVertices[i].position.y(), 1e-9);
            EXPECT_NEAR(tables.vertices[i].position.z(), firstVertices[i].position.z(), 1e-9);
        }
    }
}

TEST(Ap242Import, FacetedBoxWithVoidAndTwoSolidsNameTheirProfiles) {
    BoxShellOptions faceted;
    faceted.faceted = true;
    std::string data = boxSolid(faceted, "FACETED_BREP");
    const ImportedText facetedBox = importText(data);
    ASSERT_TRUE(facetedBox.result.model.has_value()) << messages(facetedBox.result);
    EXPECT_EQ(facetedBox.result.model->profile.identifier, "MORVICAD_AP242_ED4_M6_FACETED_PLANAR_SOLID_V1");
    EXPECT_EQ(facetedBox.result.model->brep->storage.edges.size(), 12u);
    EXPECT_NEAR(topology::testing::planeAndConeVolume(*facetedBox.result.model->brep), 6000.0, 6000.0 * 1e-9);

    std::uint64_t next = 100;
    BoxShellOptions inner;
    inner.corner = {2, 2, 2};
    inner.size = {4, 4, 4};
    const std::string voided = "#30=BREP_WITH_VOIDS('',#31,(#33));\n#33=ORIENTED_CLOSED_SHELL('',*,#32,.F.);\n" +
                               step::test::boxShellData(31, {}, next) + step::test::boxShellData(32, inner, next);
    const ImportedText withVoid = importText(voided);
    ASSERT_TRUE(withVoid.result.model.has_value()) << messages(withVoid.result);
    EXPECT_EQ(withVoid.result.model->profile.identifier, "MORVICAD_AP242_ED4_M8_BREP_WITH_VOIDS_V1");
    EXPECT_EQ(withVoid.result.model->brep->storage.shells.size(), 2u);
    // The void's faces face away from the void as written; its shell is
    // read reversed, so the body holds 6000 - 64.
    const topology::BrepStorage& voidTables = withVoid.result.model->brep->storage;
    EXPECT_NEAR(topology::testing::planeAndConeVolume(*withVoid.result.model->brep), 6000.0 + 64.0, 1e-6);
    EXPECT_TRUE(voidTables.shells[0].outward);
    EXPECT_EQ(voidTables.shells[1].role, topology::ShellRole::inner);
    EXPECT_FALSE(voidTables.shells[1].outward);
    EXPECT_EQ(voidTables.shells[1].stepInstance->value(), 33u);

    next = 100;
    BoxShellOptions apart;
    apart.corner = {50, 0, 0};
    const std::string two = "#30=MANIFOLD_SOLID_BREP('',#31);\n#40=MANIFOLD_SOLID_BREP('',#41);\n" +
                            step::test::boxShellData(31, {}, next) + step::test::boxShellData(41, apart, next);
    const ImportedText twoSolids = importText(two, FixtureLengthUnit::millimetre, {}, "#30,#40");
    ASSERT_TRUE(twoSolids.result.model.has_value()) << messages(twoSolids.result);
    ASSERT_EQ(twoSolids.result.model->brep->storage.bodies.size(), 2u);
    EXPECT_EQ(twoSolids.result.model->brep->storage.bodies[1].stepInstance->value(), 40u);
    EXPECT_NEAR(topology::testing::planeAndConeVolume(*twoSolids.result.model->brep), 12000.0, 1e-6);
}

// The fault: p-curve coordinates are in the file's units. Read as written,
// an inch box's plane p-curves would be 25.4 times too small for its edges.
TEST(Ap242Import, PCurveCoordinatesFollowTheFileUnits) {
    std::vector<geometry::ParametricCurve> millimetreCurves;
    for (const FixtureLengthUnit unit : {FixtureLengthUnit::millimetre, FixtureLengthUnit::inch}) {
        BoxShellOptions options;
        options.pcurves = true;
        options.unit = unit;
        const ImportedText imported = importText(boxSolid(options), unit);
        ASSERT_TRUE(imported.result.model.has_value()) << messages(imported.result);
        EXPECT_EQ(imported.result.model->profile.identifier, "MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_SOLID_V1");
        const topology::Brep& brep = *imported.result.model->brep;
        ASSERT_EQ(brep.storage.pCurves.size(), 24u);
        EXPECT_NEAR(topology::testing::trimmedRegionVolume(brep), 6000.0, 6000.0 * 1e-9);
        EXPECT_NEAR(topology::testing::trimmedSurfaceArea(brep), 2200.0, 2200.0 * 1e-9);
        if (millimetreCurves.empty()) {
            for (const topology::PCurve& pcurve : brep.storage.pCurves) millimetreCurves.push_back(pcurve.curve);
            continue;
        }
        for (std::size_t i = 0; i < brep.storage.pCurves.size(); ++i)
            for (const double t : {0.0, 1.0}) {
                const geometry::ParameterPoint2 inch = brep.storage.pCurves[i].curve.pointAt(t);
                const geometry::ParameterPoint2 mm = millimetreCurves[i].pointAt(t);
                EXPECT_NEAR(inch.u, mm.u, 1e-9);
                EXPECT_NEAR(inch.v, mm.v, 1e-9);
            }
    }
}

// The fault: the kernel's cone measures v along the slant line, the file
// along the axis; unscaled, the p-curves would miss their edges and the
// validator would refuse the solid. Units and degrees must not matter.
TEST(Ap242Import, ConePCurvesMeetTheirEdgesInEveryUnit) {
    const double volume = 130.0 * std::acos(-1.0);  // pi h (R^2 + R r + r^2) / 3
    struct Variant {
        FixtureLengthUnit unit;
        bool degrees;
    };
    for (const Variant variant : {Variant{FixtureLengthUnit::millimetre, false}, Variant{FixtureLengthUnit::inch, true},
                                  Variant{FixtureLengthUnit::metre, true}}) {
        SCOPED_TRACE(step::test::millimetresPer(variant.unit));
        std::string file = step::test::ap242SolidFile(step::test::coneFrustumData(variant.unit, variant.degrees),
                                                      variant.unit, variant.degrees);
        const step::Part21Graph graph =
            step::test::parsedGraph(step::test::fileWithSchema(step::test::ap242SchemaEntry, file));
        const Ap242ImportResult result =
            importAp242Model(graph, 7, topology::BrepValidationPolicy{}, step::test::ap242ImportLimits(), {});
        ASSERT_TRUE(result.model.has_value()) << messages(result);
        EXPECT_EQ(result.model->profile.identifier, "MORVICAD_AP242_ED4_SURFACE_CURVE_PCURVE_SOLID_V1");
        EXPECT_EQ(result.model->brep->storage.pCurves.size(), 4u);
        EXPECT_NEAR(topology::testing::trimmedRegionVolume(*result.model->brep), volume, volume * 1e-9);
    }
}

// The widest step, in a face's parameter plane, from the end of one use's
// p-curve to the start of the next use's round every loop: the kernel gives
// an edge's k-th p-curve on the surface to the loop's k-th use of the edge.
double widestParameterStepInLoops(const topology::Brep& brep) {
    double widest = 0.0;
    for (const topology::Face& face : brep.storage.faces)
        for (const topology::FaceBoundId& boundId : face.bounds) {
            const topology::Loop* loop = brep.findLoop(brep.findFaceBound(boundId)->loop);
            std::map<topology::EdgeId, std::size_t> seen;
            std::vector<std::optional<std::pair<geometry::ParameterPoint2, geometry::ParameterPoint2>>> ends;
            for (const topology::EdgeUseId& useId : loop->edgeUses) {
                const topology::EdgeUse* use = brep.findEdgeUse(useId);
                const topology::Edge* edge = brep.findEdge(use->edge);
                const std::size_t occurrence = seen[edge->id]++;
                const topology::PCurve* match = nullptr;
                for (const topology::PCurve& pcurve : brep.storage.pCurves)
                    if (pcurve.edge == edge->id && pcurve.surface == face.surface && pcurve.occurrence == occurrence)
                        match = &pcurve;
                if (match == nullptr) {
                    ends.emplace_back();
                    continue;
                }
                const geometry::ParameterDomain domain = match->curve.domain();
                const geometry::ParameterPoint2 lower = match->curve.pointAt(domain.lower);
                const geometry::ParameterPoint2 upper = match->curve.pointAt(domain.upper);
                ends.emplace_back(use->orientation == edge->sameSense ? std::pair{lower, upper}
                                                                      : std::pair{upper, lower});
            }
            for (std::size_t i = 0; i < ends.size(); ++i) {
                const auto& current = ends[i];
                const auto& next = ends[(i + 1) % ends.size()];
                if (!current || !next) continue;
                widest = std::max(widest, std::hypot(current->second.u - next->first.u, current->second.v - next->first.v));
            }
        }
    return widest;
}

// A seam's two p-curves lie at either end of the angular period; the kernel
// hands an edge's p-curves to its uses in loop order, so the importer must
// pair them by where the neighbouring uses end, whatever order the file
// lists them or the loop meets the seam's reversed use in.
TEST(Ap242Import, SeamPCurvesGoToTheUseTheyBoundInEitherOrder) {
    const double volume = 130.0 * std::acos(-1.0);
    const std::string base = step::test::coneFrustumData(FixtureLengthUnit::millimetre, false);
    // replacedOnce fails the test when the fixture lacks the text.
    const auto swappedPCurves = [](std::string data) {
        return step::test::replacedOnce(data, "#119=SURFACE_CURVE('',#116,(#220,#230)",
                                        "#119=SURFACE_CURVE('',#116,(#230,#220)");
    };
    const auto reversedUseFirst = [](std::string data) {
        return step::test::replacedOnce(data, "EDGE_LOOP('',(#130,#131,#132,#133))", "EDGE_LOOP('',(#132,#133,#130,#131))");
    };
    const std::vector<std::pair<const char*, std::string>> variants{
        {"file order matches the loop", base},
        {"p-curves listed the other way", swappedPCurves(base)},
        {"loop meets the reversed use first", reversedUseFirst(base)},
        {"both", reversedUseFirst(swappedPCurves(base))},
    };
    for (const auto& [what, data] : variants) {
        SCOPED_TRACE(what);
        const std::string file = step::test::ap242SolidFile(data, FixtureLengthUnit::millimetre);
        const step::Part21Graph graph =
            step::test::parsedGraph(step::test::fileWithSchema(step::test::ap242SchemaEntry, file));
        const Ap242ImportResult result =
            importAp242Model(graph, 7, topology::BrepValidationPolicy{}, step::test::ap242ImportLimits(), {});
        ASSERT_TRUE(result.model.has_value()) << messages(result);
        EXPECT_LE(widestParameterStepInLoops(*result.model->brep), 1e-9);
        EXPECT_NEAR(topology::testing::trimmedRegionVolume(*result.model->brep), volume, volume * 1e-9);
    }
}

struct RefusalRow {
    const char* what;
    std::string data;
    const char* message;
    Ap242DiagnosticCode code;
    std::optional<std::uint64_t> instance;
};

TEST(Ap242Import, EachRefusalEndsTheImportWithItsMessage) {
    const std::string box = boxSolid();
    std::uint64_t next = 100;
    const std::string boxShell = step::test::boxShellData(31, {}, next);
    const auto malformed = Ap242DiagnosticCode::malformedGeometry;
    const auto unsupported = Ap242DiagnosticCode::unsupportedEntity;
    const std::vector<RefusalRow> rows{
        {"solid without closed shell", step::test::replacedOnce(box, "#30=MANIFOLD_SOLID_BREP('',#31)", "#30=MANIFOLD_SOLID_BREP('',#14)"),
         "solid B-rep must reference CLOSED_SHELL", malformed, std::nullopt},
        {"empty shell", "#30=MANIFOLD_SOLID_BREP('',#31);\n#31=CLOSED_SHELL('',());\n",
         "CLOSED_SHELL must contain a non-empty face aggregate", malformed, 31},
        {"empty void list", "#30=BREP_WITH_VOIDS('',#31,());\n" + boxShell,
         "BREP_WITH_VOIDS requires a non-empty void aggregate", malformed, 30},
        {"plain void shell", "#30=BREP_WITH_VOIDS('',#31,(#31));\n" + boxShell,
         "Void must be an ORIENTED_CLOSED_SHELL over CLOSED_SHELL", malformed, 31},
        {"surface model beside a solid",
         "#30=SHELL_BASED_SURFACE_MODEL('',(#32));\n#40=MANIFOLD_SOLID_BREP('',#31);\n" + boxShell +
             "#32=OPEN_SHELL" + boxShell.substr(boxShell.find("('',(", boxShell.find("#31=CLOSED_SHELL"))),
         "a shell-based surface model must be the only item of its representation", unsupported, 30},
        {"same sense against the line", step::test::replacedOnce(box, ",.T.);\n#", ",.F.);\n#"),
         "EDGE_CURVE.same_sense disagrees with LINE endpoint parameters", malformed, std::nullopt},
        {"zero vector", step::test::replacedOnce(box, ",1.);", ",0.);"),
         "LINE VECTOR must have a finite positive magnitude", malformed, std::nullopt},
        {"unknown face bound orientation",
         std::string(box).replace(box.find(".T.)", box.find("FACE_OUTER_BOUND(")), 4, ".U.)"),
         "face bound requires POLY_LOOP and Boolean orientation", malformed, std::nullopt},
    };
    for (const RefusalRow& row : rows) {
        SCOPED_TRACE(row.what);
        const bool twoItems = row.data.find("#40=") != std::string::npos;
        const ImportedText imported =
            importText(row.data, FixtureLengthUnit::millimetre, {}, twoItems ? "#30,#40" : "#30");
        ASSERT_FALSE(imported.result.model.has_value());
        ASSERT_FALSE(imported.result.diagnostics.empty());
        EXPECT_FALSE(imported.result.validation.has_value());
        const auto found = std::find_if(imported.result.diagnostics.begin(), imported.result.diagnostics.end(),
                                        [&](const Ap242Diagnostic& d) { return d.message == row.message; });
        ASSERT_NE(found, imported.result.diagnostics.end()) << messages(imported.result);
        EXPECT_EQ(found->code, row.code);
        if (row.instance) {
            EXPECT_EQ(found->instance, row.instance);
        }
        EXPECT_EQ(found->severity, 1u);
    }
}

TEST(Ap242Import, CancellingWhileFacesAreReadEndsWithTheConstructionMessage) {
    // The last polls of a run are those before each face; stopping at the
    // last one stops the construction, not the resolution.
    int polls = 0;
    ASSERT_TRUE(importText(boxSolid(), FixtureLengthUnit::millimetre, [&] { return ++polls < 0; }).result.model);
    const int total = polls;
    polls = 0;
    const ImportedText imported =
        importText(boxSolid(), FixtureLengthUnit::millimetre, [&] { return ++polls >= total; });
    ASSERT_FALSE(imported.result.model.has_value());
    ASSERT_FALSE(imported.result.diagnostics.empty());
    const Ap242Diagnostic& last = imported.result.diagnostics.back();
    EXPECT_EQ(last.message, "AP242 topology construction was cancelled");
    EXPECT_EQ(last.code, Ap242DiagnosticCode::malformedGeometry);
    EXPECT_FALSE(last.instance.has_value());

    // True from the start: the index sweeps stop first, and that is all.
    const ImportedText atOnce = importText(boxSolid(), FixtureLengthUnit::millimetre, [] { return true; });
    ASSERT_EQ(atOnce.result.diagnostics.size(), 1u);
}

TEST(Ap242Import, CoveringAngularDomainIsTheShortestCounterClockwiseInterval) {
    const double pi = std::acos(-1.0);
    struct Row {
        const char* what;
        std::vector<double> angles;
        double lower;
        double upper;
    };
    const std::vector<Row> rows{
        {"one angle is a full turn", {1.0}, 1.0, 1.0 + 2 * pi},
        {"the interval may start just below a full turn", {0.5, 2 * pi - 1e-10}, 2 * pi - 1e-10, 0.5 + 2 * pi},
        {"angles closer than 1e-12 are one", {2.0, 2.0 + 1e-13}, 2.0, 2.0 + 2 * pi},
        {"the largest gap is left out", {0.0, 1.0, 1.5}, 0.0, 1.5},
        {"across zero", {0.2, 6.0}, 6.0, 0.2 + 2 * pi},
        {"ties leave out the first gap", {0.0, pi}, pi, 2 * pi},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::optional<geometry::ParameterDomain> domain = coveringAngularDomain(row.angles);
        ASSERT_TRUE(domain.has_value());
        EXPECT_NEAR(domain->lower, row.lower, 1e-15);
        EXPECT_NEAR(domain->upper, row.upper, 1e-12);
    }
    EXPECT_FALSE(coveringAngularDomain({}).has_value());
}

// The faults: an invalid consolidated body was kept as a success, and a pass
// that ran out of budget or settled without a body ended a validated import.
TEST(Ap242Import, AValidatedBodySurvivesEveryConsolidationThatDoesNotImproveIt) {
    const ImportedText box = importText(boxSolid());
    ASSERT_TRUE(box.result.model.has_value());
    const auto validated = box.result.model->brep;
    const topology::BrepValidationReport report = box.result.model->validation;
    topology::BrepStorage broken;
    broken.bodies.push_back(topology::Body{topology::BodyId(7, 900), {topology::ShellId(7, 901)}, true, {}});
    const auto invalid = topology::makeBrep(std::move(broken));
    ASSERT_FALSE(topology::validateBrep(*invalid, {}).valid);

    struct Row {
        const char* what;
        std::shared_ptr<const topology::Brep> brep;
        const char* code;
        bool definitive;
        bool keepsValidated;
        bool fails;
    };
    const Row rows[] = {
        {"invalid consolidated body", invalid, "canonical_ready", false, true, false},
        {"pass failed", nullptr, "union_cylindrical_consolidation", false, true, false},
        {"out of budget", nullptr, "union_budget", false, true, false},
        {"definitive without a body", nullptr, "union_other", true, true, false},
        {"cancelled", nullptr, "union_cancelled", false, true, true},
        {"any other failure", nullptr, "union_other", false, true, true},
        {"valid consolidated body", validated, "canonical_ready", false, true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        topology::SolidUnionResult consolidated;
        consolidated.brep = row.brep;
        consolidated.code = row.code;
        consolidated.message = "the pass said why";
        consolidated.definitive = row.definitive;
        const Ap242ConsolidationOutcome outcome = settleConsolidation(validated, report, consolidated, {});
        EXPECT_EQ(outcome.failure.has_value(), row.fails);
        if (row.fails) {
            EXPECT_EQ(*outcome.failure, "the pass said why");
        }
        if (row.keepsValidated) {
            EXPECT_EQ(outcome.brep, validated);
        }
        EXPECT_TRUE(outcome.report.valid);
    }
}

}  // namespace
}  // namespace morvi::application
