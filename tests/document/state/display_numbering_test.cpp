#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "document/state/document_state.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using testing::documentNamespace;
using testing::StateBuilder;

std::string failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "no failure";
}

std::uint64_t numberOf(const DocumentState& state, const FeatureId& feature) {
    return state.featureDisplay.at(feature).number;
}

TEST(FeatureDisplayNumberingTest, FirstNumberingCountsPerKindAndExtrudesTakeTheirPosition) {
    StateBuilder b;
    const FeatureId s1 = b.addSketch();
    const FeatureId e1 = b.addExtrude(s1);
    const FeatureId s2 = b.addSketch();
    const FeatureId e2 = b.addExtrude(s2);
    b.state.assignFeatureDisplayNumbers();
    const FeatureId origin = b.state.features.front().id();
    EXPECT_EQ(numberOf(b.state, origin), 1u);
    EXPECT_EQ(numberOf(b.state, s1), 1u);
    EXPECT_EQ(numberOf(b.state, s2), 2u);
    EXPECT_EQ(numberOf(b.state, e1), 2u);  // list positions
    EXPECT_EQ(numberOf(b.state, e2), 4u);
    EXPECT_EQ(b.state.featureDisplay.at(e2).kind, FeatureKind::extrude);

    // Once numbers exist a new feature takes the highest of its kind plus one,
    // wherever it stands, and a deleted feature's number is not reused.
    const FeatureId e3 = b.addExtrude(s1);
    std::rotate(b.state.features.begin() + 1, b.state.features.end() - 1, b.state.features.end());
    b.state.assignFeatureDisplayNumbers();
    EXPECT_EQ(numberOf(b.state, e3), 5u);
    std::erase_if(b.state.features, [&](const FeatureRecord& f) { return f.id() == s2; });
    const FeatureId s3 = b.addSketch();
    b.state.assignFeatureDisplayNumbers();
    EXPECT_EQ(numberOf(b.state, s3), 3u);
    EXPECT_EQ(b.state.featureDisplay.count(s2), 1u);  // the old entry remains

    // Numbering again changes nothing.
    const auto before = b.state.featureDisplay;
    b.state.assignFeatureDisplayNumbers();
    EXPECT_EQ(b.state.featureDisplay, before);
}

TEST(FeatureDisplayNumberingTest, StoredEntriesAreChecked) {
    const FeatureId stale(documentNamespace, 777);
    const struct Case {
        const char* name;
        std::function<void(StateBuilder&, const FeatureId& sketch)> edit;
        const char* expected;
    } cases[] = {
        {"kind differs from its feature",
         [](StateBuilder& b, const FeatureId& s) {
             b.state.featureDisplay[s] = {FeatureKind::extrude, 9};
         },
         "Feature display kind mismatch"},
        {"same kind and number twice",
         [&](StateBuilder& b, const FeatureId& s) {
             b.state.featureDisplay[s] = {FeatureKind::sketch, 4};
             b.state.featureDisplay[stale] = {FeatureKind::sketch, 4};
         },
         "Invalid feature display metadata"},
        {"another namespace",
         [](StateBuilder& b, const FeatureId&) {
             b.state.featureDisplay[FeatureId(documentNamespace + 1, 3)] = {FeatureKind::sketch, 1};
         },
         "Invalid feature display metadata"},
        {"number zero",
         [&](StateBuilder& b, const FeatureId&) {
             b.state.featureDisplay[stale] = {FeatureKind::sketch, 0};
         },
         "Invalid feature display metadata"},
        {"kind 53",
         [&](StateBuilder& b, const FeatureId&) {
             b.state.featureDisplay[stale] = {FeatureKind{53}, 1};
         },
         "Invalid feature display metadata"},
        {"a new feature outside the namespace",
         [](StateBuilder& b, const FeatureId& s) { b.sketch(s).header.id = FeatureId(documentNamespace + 1, 8); },
         "Invalid feature display metadata"},
        {"exhausted",
         [&](StateBuilder& b, const FeatureId&) {
             b.state.featureDisplay[stale] = {FeatureKind::sketch, std::numeric_limits<std::uint64_t>::max()};
         },
         "Feature display number exhausted"},
        {"same number under two kinds is fine",
         [&](StateBuilder& b, const FeatureId& s) {
             b.state.featureDisplay[s] = {FeatureKind::sketch, 1};
             b.state.featureDisplay[stale] = {FeatureKind::extrude, 1};
         },
         "no failure"},
    };
    for (const Case& c : cases) {
        StateBuilder b;
        const FeatureId sketch = b.addSketch();
        c.edit(b, sketch);
        EXPECT_EQ(failureOf([&] { b.state.assignFeatureDisplayNumbers(); }), c.expected) << c.name;
    }
}

TEST(BodyDisplayNumberingTest, NewBodiesNumberAboveTheHighest) {
    StateBuilder b;
    const FeatureId e1 = b.addExtrude(b.addSketch());
    const FeatureId e2 = b.addExtrude(b.addSketch());
    const BodyId gone(documentNamespace, 888);
    b.state.bodyDisplay[gone] = {7, 2};  // a body no longer in the list still holds its number
    b.state.assignBodyDisplayNumbers();
    EXPECT_EQ(b.state.bodyDisplay.at(b.bodyOf(e1)), (BodyDisplayRecord{8, 0}));
    EXPECT_EQ(b.state.bodyDisplay.at(b.bodyOf(e2)), (BodyDisplayRecord{9, 0}));

    StateBuilder full;
    (void)full.addExtrude(full.addSketch());
    full.state.bodyDisplay[gone] = {std::numeric_limits<std::uint32_t>::max(), 0};
    EXPECT_EQ(failureOf([&] { full.state.assignBodyDisplayNumbers(); }), "Body display number exhausted");
}

TEST(BodyDisplayNumberingTest, AReplacingBodyMayRepeatTheNumberOfTheBodyItReplaces) {
    for (const FeatureKind kind : {FeatureKind::moveBodies, FeatureKind::copyBodies}) {
        StateBuilder b;
        const FeatureId e1 = b.addExtrude(b.addSketch());
        const BodyId source = b.bodyOf(e1);
        const FeatureId moved = b.addBodyOperation(kind, {source});
        b.state.bodyDisplay[source] = {3, 0};
        b.state.bodyDisplay[b.bodyOf(moved)] = {3, 1};
        const std::string expected = kind == FeatureKind::moveBodies ? "no failure" : "Invalid body display metadata";
        EXPECT_EQ(failureOf([&] { b.state.assignBodyDisplayNumbers(); }), expected) << kindNumber(kind);
    }
    {
        // A chain of replacements: every link carries the root's number.
        StateBuilder b;
        const BodyId root = b.bodyOf(b.addExtrude(b.addSketch()));
        const BodyId once = b.bodyOf(b.addBodyOperation(FeatureKind::moveBodies, {root}));
        const BodyId twice = b.bodyOf(b.addBodyOperation(FeatureKind::scaleBodies, {once}));
        for (const BodyId& body : {root, once, twice}) b.state.bodyDisplay[body] = {5, 0};
        EXPECT_EQ(failureOf([&] { b.state.assignBodyDisplayNumbers(); }), "no failure");
        b.state.bodyDisplay[once] = {6, 0};
        EXPECT_EQ(failureOf([&] { b.state.assignBodyDisplayNumbers(); }), "Invalid body display metadata");
    }
}

TEST(BodyDisplayNumberingTest, ANewReplacingBodyTakesTheNumberOfWhatItReplaces) {
    StateBuilder b;
    const BodyId root = b.bodyOf(b.addExtrude(b.addSketch()));
    const BodyId other = b.bodyOf(b.addExtrude(b.addSketch()));
    b.state.assignBodyDisplayNumbers();
    const BodyId once = b.bodyOf(b.addBodyOperation(FeatureKind::moveBodies, {root}));
    const BodyId twice = b.bodyOf(b.addBodyOperation(FeatureKind::scaleBodies, {once}));
    const BodyId copy = b.bodyOf(b.addBodyOperation(FeatureKind::copyBodies, {other}));
    b.state.assignBodyDisplayNumbers();
    EXPECT_EQ(b.state.bodyDisplay.at(once).number, b.state.bodyDisplay.at(root).number);
    EXPECT_EQ(b.state.bodyDisplay.at(twice).number, b.state.bodyDisplay.at(root).number);
    EXPECT_EQ(b.state.bodyDisplay.at(copy).number, 3u);  // a copy is a new body
    // The next pass accepts what this one made.
    EXPECT_EQ(failureOf([&] { b.state.assignBodyDisplayNumbers(); }), "no failure");
}

TEST(BodyDisplayNumberingTest, MaterialsAndStoredEntriesAreChecked) {
    const struct Case {
        const char* name;
        std::function<void(StateBuilder&, const BodyId&)> edit;
        const char* expected;
    } cases[] = {
        {"material keyed none",
         [](StateBuilder& b, const BodyId&) {
             Material m = noMaterial();
             m.group = {"Custom"};
             b.state.materials["none"] = m;
         },
         "Invalid document material identity"},
        {"key differs from the material id",
         [](StateBuilder& b, const BodyId&) {
             Material m;
             m.id = "custom-1";
             m.name = "Brass";
             b.state.materials["custom-2"] = m;
         },
         "Invalid document material identity"},
        {"invalid material",
         [](StateBuilder& b, const BodyId&) {
             Material m;
             m.id = "custom-1";
             m.name = "Brass";
             m.opacity = 0.0;
             b.state.materials["custom-1"] = m;
         },
         "material_appearance_invalid"},
        {"assignment to an unknown material",
         [](StateBuilder& b, const BodyId& body) { b.state.bodyMaterials[body] = "custom-9"; },
         "Invalid body material assignment"},
        {"assignment of a zero body",
         [](StateBuilder& b, const BodyId&) {
             Material m;
             m.id = "custom-1";
             m.name = "Brass";
             b.state.materials["custom-1"] = m;
             b.state.bodyMaterials[BodyId(0, 4)] = "custom-1";
         },
         "Invalid body material assignment"},
        {"visibility 3",
         [](StateBuilder& b, const BodyId& body) {
             b.state.bodyDisplay[body] = {1, 3};
         },
         "Invalid body display metadata"},
        {"number 0",
         [](StateBuilder& b, const BodyId& body) {
             b.state.bodyDisplay[body] = {0, 0};
         },
         "Invalid body display metadata"},
        {"two unrelated bodies share a number",
         [](StateBuilder& b, const BodyId& body) {
             const BodyId other = b.bodyOf(b.addExtrude(b.addSketch()));
             b.state.bodyDisplay[body] = {2, 0};
             b.state.bodyDisplay[other] = {2, 0};
         },
         "Invalid body display metadata"},
        {"a new body without a valid identity",
         [](StateBuilder& b, const BodyId& body) { b.body(body).id = BodyId(documentNamespace, 0); },
         "Invalid body display metadata"},
    };
    for (const Case& c : cases) {
        StateBuilder b;
        const BodyId body = b.bodyOf(b.addExtrude(b.addSketch()));
        c.edit(b, body);
        EXPECT_EQ(failureOf([&] { b.state.assignBodyDisplayNumbers(); }), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace morvi::document
