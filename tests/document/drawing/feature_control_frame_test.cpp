#include "document/drawing/feature_control_frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/drawing/drawing_annotation.h"
#include "document/drawing/drawing_text.h"
#include "document/state/document_state.h"

namespace morvi::document {
namespace {

FeatureControlFrame frameOf(std::uint8_t characteristic, double tolerance, std::vector<std::string> letters = {}) {
    FeatureControlFrame frame;
    frame.characteristic = characteristic;
    frame.toleranceValue = tolerance;
    for (std::size_t i = 0; i < letters.size(); ++i) frame.datums[i].letters = letters[i];
    return frame;
}

std::vector<std::string> rulesOf(const FeatureControlFrame& frame, std::vector<std::string> letters = {"A", "B"}) {
    std::vector<std::string> rules;
    for (const GdtRuleBreach& breach : gdtRuleBreaches(frame, letters)) rules.push_back(breach.rule);
    return rules;
}

TEST(FeatureControlFrameTest, TheCharacteristicTable) {
    ASSERT_EQ(gdtCharacteristics().size(), 14u);
    for (std::uint8_t id = 1; id <= 14; ++id) EXPECT_EQ(gdtCharacteristic(id)->id, id);
    EXPECT_EQ(gdtCharacteristic(0), nullptr);
    EXPECT_EQ(gdtCharacteristic(15), nullptr);
    EXPECT_STREQ(gdtCharacteristic(10)->label, "Position");
    EXPECT_EQ(gdtCharacteristic(8)->symbol, 0x27C2u);
    EXPECT_STREQ(gdtCategoryName(gdtCharacteristic(13)->category), "Runout");
    EXPECT_STREQ(gdtCategoryName(static_cast<GdtCategory>(9)), "Form");
    ASSERT_EQ(gdtModifiers().size(), 6u);
    EXPECT_STREQ(gdtModifiers()[5].key, "unequal_disposition");
}

TEST(FeatureControlFrameTest, ValueProblems) {
    const struct {
        const char* name;
        std::function<void(FeatureControlFrame&)> edit;
        const char* expected;
    } cases[] = {
        {"a sound frame", [](auto&) {}, ""},
        {"an infinite tolerance", [](auto& f) { f.toleranceValue = 1.0 / 0.0; }, "the tolerance is not a number"},
        {"a huge tolerance", [](auto& f) { f.toleranceValue = 1'000'000.5; }, "the tolerance is not a number"},
        {"a negative tolerance", [](auto& f) { f.toleranceValue = -0.1; }, "a tolerance cannot be negative"},
        {"an unknown modifier", [](auto& f) { f.modifiers = 128; }, "a modifier of the tolerance is not known"},
        {"both materials", [](auto& f) { f.modifiers = 3; }, "a tolerance takes maximum or least material, not both"},
        {"nothing without material", [](auto& f) { f.toleranceValue = 0.0; },
         "a tolerance of nothing is taken only with maximum or least material"},
        {"nothing with maximum material",
         [](auto& f) {
             f.toleranceValue = 0.0;
             f.modifiers = gdtMaximumMaterial;
         },
         ""},
        {"a spherical zone without diameter", [](auto& f) { f.modifiers = gdtSphericalZone; },
         "a spherical zone is a diameter zone"},
        {"a projected zone without height", [](auto& f) { f.modifiers = gdtProjectedZone; },
         "a projected zone takes its height, more than nothing"},
        {"a negative disposition",
         [](auto& f) {
             f.modifiers = gdtUnequalDisposition;
             f.unequalDisposition = -1;
         },
         "an unequal disposition takes its figure, which cannot be negative"},
        {"A, B and A",
         [](auto& f) {
             f.datums = {{{"A"}, {"B"}, {"A"}}};
         },
         "the datum letter A is repeated"},
        {"a lower-case letter", [](auto& f) { f.datums[0].letters = "a"; },
         "a datum reference is one or two capital letters"},
        {"three letters", [](auto& f) { f.datums[0].letters = "ABC"; },
         "a datum reference is one or two capital letters"},
        {"a letter I passes here", [](auto& f) { f.datums[0].letters = "I"; }, ""},
        {"a modifier of 3",
         [](auto& f) {
             f.datums[0] = {"A", static_cast<DatumModifier>(3)};
         },
         "a datum reference's modifier is maximum or least material"},
        {"a modifier without letter", [](auto& f) { f.datums[1].modifier = DatumModifier::leastMaterial; },
         "a datum modifier stands with its letter"},
    };
    for (const auto& c : cases) {
        FeatureControlFrame frame = frameOf(10, 0.05);
        c.edit(frame);
        EXPECT_EQ(frame.problem(), c.expected) << c.name;
    }
}

TEST(FeatureControlFrameTest, RulesOfTheCharacteristics) {
    using Rules = std::vector<std::string>;
    EXPECT_EQ(rulesOf(frameOf(2, 0.1, {"A"})), Rules{"datum_references"});  // flatness takes none
    EXPECT_EQ(rulesOf(frameOf(10, 0.1)), Rules{"datum_references"});        // position needs one
    EXPECT_EQ(rulesOf(frameOf(6, 0.1)), Rules{});
    EXPECT_EQ(rulesOf(frameOf(6, 0.1, {"A"})), Rules{});

    FeatureControlFrame concentric = frameOf(11, 0.1, {"A"});
    concentric.diameterZone = true;
    EXPECT_EQ(rulesOf(concentric), Rules{});
    concentric.modifiers = gdtMaximumMaterial;
    concentric.datums[0].modifier = DatumModifier::maximumMaterial;
    EXPECT_EQ(rulesOf(concentric), (Rules{"material_modifier", "datum_modifier"}));

    FeatureControlFrame symmetry = frameOf(12, 0.1, {"A", "C"});
    symmetry.diameterZone = true;
    symmetry.modifiers = gdtProjectedZone;
    const std::vector<GdtRuleBreach> breaches = gdtRuleBreaches(symmetry, {"A", "B"});
    ASSERT_EQ(breaches.size(), 3u);
    EXPECT_EQ(breaches[0].sentence,
              "A diameter zone is taken only with Straightness, Parallelism, Perpendicularity, Angularity, Position "
              "and Concentricity, not Symmetry");
    EXPECT_EQ(breaches[1].rule, "projected_zone");
    EXPECT_EQ(breaches[2].sentence, "No datum feature symbol of the drawing carries the letter C");
    EXPECT_TRUE(gdtRuleBreaches(frameOf(99, 0.1), {}).empty());
}

TEST(FeatureControlFrameTest, ZoneFormsAndParsing) {
    FeatureControlFrame frame = frameOf(10, 0.1);
    frame.setZoneForm(GdtZoneForm::sphericalDiameter);
    EXPECT_TRUE(frame.diameterZone);
    EXPECT_EQ(frame.modifiers, gdtSphericalZone);
    EXPECT_EQ(frame.zoneForm(), GdtZoneForm::sphericalDiameter);
    frame.setZoneForm(GdtZoneForm::diameter);
    EXPECT_EQ(frame.modifiers, 0u);
    EXPECT_EQ(frame.zoneForm(), GdtZoneForm::diameter);
    frame.setZoneForm(GdtZoneForm::none);
    EXPECT_FALSE(frame.diameterZone);

    EXPECT_EQ(parseGdtCharacteristic("Profile of line"), 5);
    EXPECT_EQ(parseGdtCharacteristic("Roundness"), 3);
    EXPECT_EQ(parseGdtCharacteristic("Coaxiality"), 11);
    EXPECT_EQ(parseGdtCharacteristic("circular-runout"), 13);
    EXPECT_EQ(parseGdtCharacteristic(" position"), std::nullopt);
    EXPECT_EQ(parseGdtZoneForm("diameter "), std::nullopt);
    EXPECT_EQ(parseGdtZoneForm("Spherical Diameter"), GdtZoneForm::sphericalDiameter);
    EXPECT_EQ(parseGdtZoneForm("Round"), GdtZoneForm::diameter);
    EXPECT_STREQ(gdtZoneFormKey(GdtZoneForm::sphericalDiameter), "spherical_diameter");
    EXPECT_STREQ(gdtZoneFormName(static_cast<GdtZoneForm>(5)), "None");
    EXPECT_EQ(normalisedKey("Total Run-out"), "total_run_out");
}

TEST(FeatureControlFrameTest, DatumLettersOfTheDrawing) {
    DocumentState state;
    const auto symbol = [&](std::uint8_t kind, std::string letters) {
        DrawingAnnotation annotation;
        annotation.kind = kind;
        annotation.letters = std::move(letters);
        state.annotations.push_back(annotation);
    };
    symbol(5, "B");
    symbol(6, "Z");
    symbol(5, "");
    symbol(5, "A");
    symbol(5, "B");
    EXPECT_EQ(drawingDatumLetters(state), (std::vector<std::string>{"B", "A"}));

    std::vector<std::string> used;
    for (char c : gdtDatumAlphabet) used.emplace_back(1, c);
    EXPECT_EQ(nextFreeDatumLetter({"A", "C"}), "B");
    EXPECT_EQ(nextFreeDatumLetter(used), "AA");
    used.push_back("AA");
    EXPECT_EQ(nextFreeDatumLetter(used), "AB");
    for (char a : gdtDatumAlphabet)
        for (char b : gdtDatumAlphabet) used.push_back({a, b});
    EXPECT_EQ(nextFreeDatumLetter(used), "");
}

TEST(FeatureControlFrameTest, ToleranceFigures) {
    DrawingAnnotationSettings iso;
    DrawingAnnotationSettings asme;
    asme.standard = 1;
    asme.lengthDecimals = 3;
    EXPECT_EQ(formatToleranceValue(0.05, iso), "0.05");
    EXPECT_EQ(formatToleranceValue(0.1, iso), "0.1");
    EXPECT_EQ(formatToleranceValue(2.0, iso), "2");
    EXPECT_EQ(formatToleranceValue(0.1, asme), "0.100");
    EXPECT_EQ(formatToleranceValue(0.12345, asme), "0.12345");
    EXPECT_EQ(formatToleranceValue(1.0 / 3.0, iso), "0.333333");
    EXPECT_EQ(drawing::formatDecimal(-0.0001, 2, 0), "0");
    EXPECT_EQ(drawing::formatDecimal(-0.0001, 2, 1), "0.00");
    EXPECT_EQ(drawing::formatDecimal(12.5, 9, 1), "12.500000");
    EXPECT_EQ(drawing::formatDecimal(-12.5, -3, 0), "-12");
}

}  // namespace
}  // namespace morvi::document
