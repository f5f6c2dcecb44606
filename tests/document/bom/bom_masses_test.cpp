#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include "document/bom/bill_of_materials.h"
#include "tests/document/fakes/fake_state_services.h"
#include "tests/document/fixtures/id_printer.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {
namespace {

using Sides = std::array<double, 3>;

// A part whose bodies are boxes of the given sides, each with its density
// (none: no material). The document's body identities differ from the
// B-rep's, as they do in a real part.
std::shared_ptr<BomSource> boxPart(std::uint64_t document, const std::vector<Sides>& boxes,
                                   const std::vector<std::optional<double>>& densities) {
    topology::BrepStorage merged;
    auto source = std::make_shared<BomSource>();
    source->document = DocumentId(3, document);
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        const auto box = topology::testing::makeBox(800 + i, boxes[i][0], boxes[i][1], boxes[i][2]);
        const auto append = [](auto& into, const auto& from) { into.insert(into.end(), from.begin(), from.end()); };
        const topology::BrepStorage& s = box.brep->storage;
        append(merged.curves, s.curves);
        append(merged.surfaces, s.surfaces);
        append(merged.vertices, s.vertices);
        append(merged.edges, s.edges);
        append(merged.edgeUses, s.edgeUses);
        append(merged.pCurves, s.pCurves);
        append(merged.loops, s.loops);
        append(merged.faceBounds, s.faceBounds);
        append(merged.faces, s.faces);
        append(merged.shells, s.shells);
        append(merged.bodies, s.bodies);
        BomBody body;
        body.body = BodyId(77, 10 + i);
        body.brepBody = box.body;
        body.density = densities[i];
        body.hasMaterial = densities[i].has_value();
        body.materialName = body.hasMaterial ? "Steel" : "";
        source->bodies.push_back(body);
    }
    source->brep = topology::makeBrep(std::move(merged));
    return source;
}

class BomMassesTest : public ::testing::Test {
protected:
    testing::ScopedFakeServices services;
    testing::FakeGateSetup& gate = services.setup.gate;
};

TEST_F(BomMassesTest, ATenMillimetreSteelCubeWeighs785Milligrams) {
    const auto cube = boxPart(1, {{10, 10, 10}}, {7850.0});
    ASSERT_NE(cube->bodies[0].body, cube->bodies[0].brepBody);
    EXPECT_EQ(cube->partMass(), 0.00785);
    EXPECT_EQ(formatMassKg(cube->partMass()), "0.008");

    const auto two = boxPart(2, {{10, 20, 30}, {1, 2, 3}}, {2700.0, 8000.0});
    EXPECT_EQ(two->partMass(), 6000.0 * 2700.0 / 1e9 + 6.0 * 8000.0 / 1e9);
}

TEST_F(BomMassesTest, ABodyWithoutVolumeOrDensityLeavesThePartWithoutMass) {
    // A listed body the B-rep does not hold gets no mesh: no mass, not the
    // mass of the other body.
    const auto stray = boxPart(1, {{10, 10, 10}}, {7850.0});
    stray->bodies.push_back({BodyId(77, 99), topology::BodyId(4242, 1), "Steel", 7850.0, true});
    EXPECT_EQ(stray->partMass(), std::nullopt);

    // The document identity alone does not find a mesh either.
    const auto confused = boxPart(2, {{10, 10, 10}}, {7850.0});
    confused->bodies[0].brepBody = confused->bodies[0].body;
    EXPECT_EQ(confused->partMass(), std::nullopt);

    EXPECT_EQ(boxPart(3, {{10, 10, 10}, {1, 1, 1}}, {7850.0, std::nullopt})->partMass(), std::nullopt);
    auto noDensity = boxPart(4, {{10, 10, 10}}, {7850.0});
    noDensity->bodies[0].density.reset();
    EXPECT_EQ(noDensity->partMass(), std::nullopt);
    auto noBrep = boxPart(5, {{10, 10, 10}}, {7850.0});
    noBrep->brep.reset();
    EXPECT_EQ(noBrep->partMass(), std::nullopt);
    EXPECT_EQ(BomSource{}.partMass(), std::nullopt);
}

TEST_F(BomMassesTest, AssembliesSumTheirComponentsOncePerFeature) {
    const auto cube = boxPart(1, {{10, 10, 10}}, {7850.0});
    const auto bare = boxPart(2, {}, {});
    auto sub = std::make_shared<BomSource>();
    sub->kind = 49;
    for (int i = 0; i < 3; ++i)
        sub->components.push_back({FeatureId(5, 10 + i), "c", DocumentId(3, 1), "Cube", 48, false, "", cube});
    sub->components.push_back({FeatureId(5, 20), "s", DocumentId(3, 1), "Cube", 48, true, "", cube});  // suppressed
    auto top = std::make_shared<BomSource>();
    top->kind = 49;
    top->components.push_back({FeatureId(5, 30), "sub", DocumentId(3, 9), "Sub", 49, false, "", sub});
    top->components.push_back({FeatureId(5, 31), "sub", DocumentId(3, 9), "Sub", 49, false, "", sub});
    EXPECT_DOUBLE_EQ(*sourceMass(*top, 0), 6 * 0.00785);

    const BillOfMaterials bill = buildBillOfMaterials(*top, BomMode::indented, {BomShow::all, true});
    ASSERT_EQ(bill.items.size(), 2u);
    EXPECT_DOUBLE_EQ(*bill.items[0].massKg, 3 * 0.00785);  // one sub-assembly's mass
    EXPECT_EQ(bill.items[1].massKg, 0.00785);
    EXPECT_FALSE(buildBillOfMaterials(*top, BomMode::indented, {}).items[0].massKg.has_value());

    auto empty = std::make_shared<BomSource>();
    empty->kind = 49;
    EXPECT_EQ(sourceMass(*empty, 0), 0.0);
    sub->components.push_back({FeatureId(5, 40), "b", DocumentId(3, 2), "Bare", 48, false, "", bare});
    EXPECT_EQ(sourceMass(*top, 0), std::nullopt);  // a part without bodies weighs nothing known
    sub->components.back().source = nullptr;
    EXPECT_EQ(sourceMass(*top, 0), std::nullopt);
    EXPECT_EQ(sourceMass(*top, 33), std::nullopt);  // too deep
}

TEST_F(BomMassesTest, AMassIsWorkedOutOnceEvenWhenItFails) {
    const auto cube = boxPart(1, {{10, 10, 10}}, {7850.0});
    (void)cube->partMass();
    const std::size_t passes = gate.tessellations.size();
    EXPECT_EQ(cube->partMass(), 0.00785);
    EXPECT_EQ(gate.tessellations.size(), passes);

    gate.tessellationLimitBelowChord = 1.0;  // even the coarse pass exceeds the limits
    const auto failing = boxPart(2, {{10, 10, 10}}, {7850.0});
    EXPECT_EQ(failing->partMass(), std::nullopt);
    gate.tessellationLimitBelowChord.reset();
    EXPECT_EQ(failing->partMass(), std::nullopt);  // cached as no value

    // Many threads asking at once share one computation.
    const auto shared = boxPart(3, {{3, 4, 5}}, {1000.0});
    gate.tessellations.clear();
    std::vector<std::optional<double>> results(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < results.size(); ++i) threads.emplace_back([&, i] { results[i] = shared->partMass(); });
    for (std::thread& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, 60.0 * 1000.0 / 1e9);
    EXPECT_EQ(gate.tessellations.size(), 2u);  // a coarse pass and one refinement
}

TEST_F(BomMassesTest, SmallBodiesAreTessellatedAgainFinely) {
    const struct {
        Sides sides;  // diagonals 700, 90 and 3 mm
        std::vector<double> chords;
    } cases[] = {
        {{200, 300, 600}, {0.05}},
        {{40, 40, 70}, {0.05, 1e-4 * 90}},
        {{1, 2, 2}, {0.05, 0.001}},
    };
    for (const auto& c : cases) {
        gate.tessellations.clear();
        const auto part = boxPart(1, {c.sides}, {1000.0});
        EXPECT_EQ(part->partMass(), c.sides[0] * c.sides[1] * c.sides[2] * 1000.0 / 1e9);
        ASSERT_EQ(gate.tessellations.size(), c.chords.size());
        for (std::size_t i = 0; i < c.chords.size(); ++i) {
            EXPECT_DOUBLE_EQ(gate.tessellations[i].chordTolerance, c.chords[i]);
            EXPECT_EQ(gate.tessellations[i].normalAngle, 0.08726646259971647);
            EXPECT_EQ(gate.tessellations[i].vertexLimit, 1'000'000u);
            EXPECT_EQ(gate.tessellations[i].edgeSampleLimit, 2'000'000u);
        }
    }
    // A refinement that exceeds the limits keeps the coarse meshes.
    gate.tessellationLimitBelowChord = 0.02;
    EXPECT_EQ(boxPart(2, {{40, 40, 70}}, {1000.0})->partMass(), 112000.0 * 1000.0 / 1e9);
}

TEST_F(BomMassesTest, BodyVolumesOnlyForTheChosenBodies) {
    const auto part = boxPart(1, {{2, 3, 4}, {1, 1, 1}}, {1.0, 1.0});
    const auto volumes = bodyVolumes(*part->brep, {part->bodies[1].brepBody});
    ASSERT_EQ(volumes.size(), 1u);
    EXPECT_EQ(volumes.at(part->bodies[1].brepBody), 1.0);
    EXPECT_EQ(bodyVolumes(*part->brep, {part->bodies[0].brepBody}).at(part->bodies[0].brepBody), 24.0);
}

TEST_F(BomMassesTest, MassTexts) {
    const struct {
        std::optional<double> kilograms;
        const char* text;
    } cases[] = {
        {1.25, "1.250"},    {0.005, "0.005"},  {0.0004, "0.000"},           {-0.0004, "0.000"},
        {-1.5, "-1.500"},   {2e12, ""},        {1e12, "1000000000000.000"}, {std::nullopt, ""},
        {std::nan(""), ""}, {0.0005, "0.001"}, {123.4567, "123.457"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatMassKg(c.kilograms), c.text);
}

// Random products of cube parts: every item's mass against the sum over the
// parts of one occurrence, found by walking it.
TEST_F(BomMassesTest, ItemMassesAgreeWithTheSumOverEveryPartOccurrence) {
    std::mt19937_64 random(5);
    std::uniform_int_distribution<int> small(1, 9);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::shared_ptr<BomSource>> parts;
        std::vector<std::optional<double>> partMasses;
        for (int i = 0; i < 4; ++i) {
            const double side = small(random);
            const bool weighed = small(random) > 2;
            const std::optional<double> density =
                weighed ? std::optional<double>(1000.0 * small(random)) : std::nullopt;
            parts.push_back(boxPart(100 + static_cast<std::uint64_t>(i), {{side, side, side}}, {density}));
            partMasses.push_back(density ? std::optional<double>(side * side * side * *density / 1e9) : std::nullopt);
        }
        std::vector<std::shared_ptr<BomSource>> assemblies;
        for (int a = 0; a < 3; ++a) {
            auto assembly = std::make_shared<BomSource>();
            assembly->kind = 49;
            assembly->document = DocumentId(3, 200 + static_cast<std::uint64_t>(a));
            for (int k = 0; k < small(random) % 4 + 1; ++k) {
                const bool sub = a > 0 && small(random) > 6;
                const auto& child = sub ? assemblies[static_cast<std::size_t>(small(random)) % assemblies.size()]
                                        : parts[static_cast<std::size_t>(small(random)) % parts.size()];
                assembly->components.push_back(
                    {FeatureId(5, 1000 + static_cast<std::uint64_t>(round * 100 + a * 10 + k)), "c", child->document,
                     "m", sub ? 49u : 48u, small(random) == 1, "", child});
            }
            assemblies.push_back(assembly);
        }
        // The oracle: walk one occurrence of a source down to its parts.
        std::function<std::optional<double>(const BomSource&)> walk = [&](const BomSource& s) -> std::optional<double> {
            if (s.kind != 49) {
                for (std::size_t i = 0; i < parts.size(); ++i)
                    if (parts[i].get() == &s) return partMasses[i];
                return std::nullopt;
            }
            double sum = 0.0;
            for (const BomComponent& c : s.components) {
                if (c.suppressed) continue;
                const auto m = walk(*c.source);
                if (!m) return std::nullopt;
                sum += *m;
            }
            return sum;
        };
        const BomSource& top = *assemblies.back();
        const BillOfMaterials bill = buildBillOfMaterials(top, BomMode::indented, {BomShow::all, true});
        std::map<DocumentId, const BomSource*> byDocument;
        for (const auto& p : parts) byDocument[p->document] = p.get();
        for (const auto& a : assemblies) byDocument[a->document] = a.get();
        for (const BomItem& item : bill.items) {
            const std::optional<double> expected = walk(*byDocument.at(item.documentPath.back()));
            ASSERT_EQ(item.massKg.has_value(), expected.has_value());
            if (expected) {
                EXPECT_NEAR(*item.massKg, *expected, 1e-12 * std::max(1.0, *expected));
            }
        }
    }
}

}  // namespace
}  // namespace morvi::document
