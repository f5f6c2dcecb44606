#include "document/parameters/document_variables.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "document/parameters/parameter_uses.h"
#include "document/state/document_state.h"
#include "tests/document/fixtures/failure_text.h"
#include "tests/document/fixtures/state_builder.h"

namespace morvi::document {
namespace {

using Variables = std::vector<DocumentVariable>;

std::string validationFailure(const Variables& variables) {
    try {
        validateDocumentVariables(variables);
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "valid";
}

TEST(DocumentVariablesTest, ListRulesInOrder) {
    const struct Case {
        Variables variables;
        std::string expected;
    } cases[] = {
        {{{"wall", "2 mm", ""}, {"pi2", "1", ""}, {"t1", "1", ""}, {"_a1", "1", ""}}, "valid"},
        {{{std::string(64, 'a'), "1", ""}}, "valid"},
        {{{std::string(65, 'a'), "1", ""}},
         "parameter_name_invalid: '" + std::string(65, 'a') +
             "' is not a name: start with a letter or underscore, then letters, digits and underscores"},
        {{{"", "1", ""}},
         "parameter_name_invalid: '' is not a name: start with a letter or underscore, then letters, digits and "
         "underscores"},
        {{{"T", "1", ""}}, "parameter_name_reserved: t is the curve variable and cannot name a parameter"},
        {{{"PI", "1", ""}}, "parameter_name_reserved: 'PI' is a constant, function or unit"},
        {{{"Sin", "1", ""}}, "parameter_name_reserved: 'Sin' is a constant, function or unit"},
        {{{"mm", "1", ""}}, "parameter_name_reserved: 'mm' is a constant, function or unit"},
        {{{"deg", "1", ""}}, "parameter_name_reserved: 'deg' is a constant, function or unit"},
        {{{"Width", "1", ""}, {"width", "2", ""}}, "parameter_exists: width is defined twice"},
        {{{"a", std::string(512, '1'), ""}}, "valid"},
        {{{"a", std::string(513, '1'), ""}}, "parameter_invalid: a needs an expression of 1 to 512 bytes"},
        {{{"a", "", ""}}, "parameter_invalid: a needs an expression of 1 to 512 bytes"},
        {{{"a", "1", std::string(240, 'c')}}, "valid"},
        {{{"a", "1", std::string(241, 'c')}}, "parameter_comment_too_long: a's comment is longer than 240 bytes"},
        // The first failure in list order wins.
        {{{"2a", "", ""}, {"T", "1", ""}},
         "parameter_name_invalid: '2a' is not a name: start with a letter or "
         "underscore, then letters, digits and underscores"},
    };
    for (const Case& c : cases) EXPECT_EQ(validationFailure(c.variables), c.expected);
}

TEST(DocumentVariablesTest, TheLimitComesBeforeAnyName) {
    Variables variables;
    for (int i = 0; i < 512; ++i) variables.push_back({"p" + std::to_string(i), "1", ""});
    EXPECT_EQ(validationFailure(variables), "valid");
    variables.push_back({"", "", ""});
    EXPECT_EQ(validationFailure(variables), "parameter_limit: a model holds at most 512 parameters");
}

TEST(DocumentVariablesTest, LookupAndMerge) {
    const Variables variables{{"wall", "2 mm", ""}, {"\xC3\x89tage", "3", ""}};
    EXPECT_EQ(findVariableIndex(variables, "WALL"), 0U);
    EXPECT_EQ(findVariableIndex(variables, "\xC3\xA9tage"), std::nullopt);  // only A to Z fold
    EXPECT_EQ(findVariableIndex(variables, "walls"), std::nullopt);

    EXPECT_EQ(mergeNewVariables(variables, {{"WALL", "2 mm", "again"}}), variables);
    const Variables merged = mergeNewVariables(variables, {{"depth", "3 * wall", ""}, {"depth", "3 * wall", ""}});
    ASSERT_EQ(merged.size(), 3U);
    EXPECT_EQ(merged.back().name, "depth");
    EXPECT_EQ(testing::failureText([&] {
                  (void)(mergeNewVariables(variables, {{"Wall", "3 mm", ""}}));
              }),
              "parameter_exists: Wall already exists");
}

TEST(DocumentVariablesTest, UsesAndTheirDescriptions) {
    testing::StateBuilder b;
    const FeatureId sketch = b.addSketch();
    const FeatureId extrude = b.addExtrude(sketch);
    b.feature(extrude).header().name = "Extrude1";
    b.sketch(sketch).header.name = "Sketch1";
    SketchEquationCurve curve;
    curve.id = SketchEntityId(5, 700);
    curve.equations = {"t * Wall", "0"};
    curve.start = "0";
    curve.end = "1";
    b.sketch(sketch).equationCurves.push_back(curve);
    DocumentState& state = b.state;
    state.variables = {{"wall", "2 mm", ""}, {"depth", "3 * WALL", ""}, {"other", "wall2", ""}};
    state.valueLinks[extrude] = {{1, 0, "wall * 2"}, {2, 0, "depth"}, {3, 0, "Wall + 1 deg"}};

    const std::vector<ParameterUse> uses = findParameterUses(state, "Wall");
    const std::vector<ParameterUse> expected{
        {extrude, 1, 0, "", false},
        {extrude, 3, 0, "", false},
        {sketch, 50, 700, "", true},
        {FeatureId{}, 1, 0, "depth", false},
    };
    EXPECT_EQ(uses, expected);
    EXPECT_EQ(describeValueLink(state, uses[0]), "Extrude1 depth");
    EXPECT_EQ(describeValueLink(state, uses[1]), "Extrude1 taper");
    EXPECT_EQ(describeValueLink(state, uses[2]), "Sketch1 equation curve");
    EXPECT_EQ(describeValueLink(state, uses[3]), "parameter depth");
    EXPECT_EQ(describeValueLink(state, {FeatureId(5, 999), 24, 0, "", false}), "Feature k-factor");
    EXPECT_EQ(describeValueLink(state, {FeatureId(5, 999), 0, 0, "", true}), "Sketch equation curve");
    EXPECT_EQ(describeValueLink(state, {FeatureId(5, 999), 8, 0, "", false}), "Feature ");
    // A parameter never reports itself.
    EXPECT_EQ(findParameterUses(state, "depth").size(), 1U);
    EXPECT_TRUE(findParameterUses(state, "other").empty());

    EXPECT_EQ(state.findValueLink(extrude, 2, 0)->expression, "depth");
    EXPECT_EQ(state.findValueLink(extrude, 2, 1), nullptr);
    EXPECT_TRUE(state.valueLinksOf(sketch).empty());
}

}  // namespace
}  // namespace morvi::document
