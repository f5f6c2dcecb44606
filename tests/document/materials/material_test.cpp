#include "document/materials/material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

#include "tests/support/special_values.h"

namespace morvi::document {
namespace {

using test::inf;
using test::nan;

Material steel() {
    Material m;
    m.id = "custom-7";
    m.name = "Steel plate";
    m.density = 7850.0;
    m.poissonRatio = 0.3;
    return m;
}

std::string failureOf(const Material& material) {
    try {
        material.validate();
    } catch (const std::invalid_argument& error) {
        return error.what();
    }
    return "valid";
}

TEST(MaterialTest, ValidationRulesInOrder) {
    const struct Case {
        const char* name;
        std::function<void(Material&)> edit;
        const char* expected;
    } cases[] = {
        {"defaults with id and name", [](Material&) {}, "valid"},
        {"empty id before empty name",
         [](Material& m) {
             m.id.clear();
             m.name.clear();
         },
         "material_id_invalid"},
        {"id of 65 characters", [](Material& m) { m.id = std::string(65, 'a'); }, "material_id_invalid"},
        {"id of 64 two-byte characters",
         [](Material& m) {
             m.id.clear();
             for (int i = 0; i < 64; ++i) m.id += "\xC3\xA9";
         },
         "valid"},
        {"ill-formed id", [](Material& m) { m.id = "custom-\xC0\xAF"; }, "material_id_invalid"},
        {"name of 80", [](Material& m) { m.name = std::string(80, 'n'); }, "valid"},
        {"name of 81", [](Material& m) { m.name = std::string(81, 'n'); }, "material_name_invalid"},
        {"surrogate in the name", [](Material& m) { m.name = "Steel \xED\xA0\x80"; }, "material_name_invalid"},
        {"empty group", [](Material& m) { m.group.clear(); }, "material_group_invalid"},
        {"nine groups", [](Material& m) { m.group.assign(9, "g"); }, "material_group_invalid"},
        {"eight groups", [](Material& m) { m.group.assign(8, "g"); }, "valid"},
        {"empty group entry",
         [](Material& m) {
             m.group = {"Metals", ""};
         },
         "material_group_invalid"},
        {"designation of 121", [](Material& m) { m.designation = std::string(121, 'd'); }, "material_text_too_long"},
        {"source of 201", [](Material& m) { m.source = std::string(201, 's'); }, "material_text_too_long"},
        {"density 0", [](Material& m) { m.density = 0.0; }, "valid"},
        {"negative density", [](Material& m) { m.density = -1.0; }, "material_property_invalid"},
        {"infinite modulus", [](Material& m) { m.youngsModulus = inf; }, "material_property_invalid"},
        {"NaN strength", [](Material& m) { m.yieldStrength = nan; }, "material_property_invalid"},
        {"Poisson 0.5", [](Material& m) { m.poissonRatio = 0.5; }, "material_property_invalid"},
        {"Poisson -1", [](Material& m) { m.poissonRatio = -1.0; }, "valid"},
        {"Poisson below -1", [](Material& m) { m.poissonRatio = -1.0000001; }, "material_property_invalid"},
        {"channel above 1", [](Material& m) { m.colour.blue = 1.0000001; }, "material_appearance_invalid"},
        {"channel NaN", [](Material& m) { m.colour.red = nan; }, "material_appearance_invalid"},
        {"opacity 0", [](Material& m) { m.opacity = 0.0; }, "material_appearance_invalid"},
        {"opacity 1", [](Material& m) { m.opacity = 1.0; }, "valid"},
        {"finish 4", [](Material& m) { m.finish = MaterialFinish{4}; }, "material_appearance_invalid"},
        {"glow 3", [](Material& m) { m.glow = MaterialGlow{3}; }, "material_appearance_invalid"},
        {"property before appearance",
         [](Material& m) {
             m.opacity = 0;
             m.density = -2;
         },
         "material_property_invalid"},
    };
    for (const Case& c : cases) {
        Material m = steel();
        c.edit(m);
        EXPECT_EQ(failureOf(m), c.expected) << c.name;
    }
}

TEST(MaterialTest, NoMaterialAndEquality) {
    const Material& none = noMaterial();
    EXPECT_EQ(&none, &noMaterial());
    EXPECT_EQ(none.id, "none");
    EXPECT_EQ(none.name, "No material");
    EXPECT_TRUE(none.group.empty());
    EXPECT_TRUE(none.builtIn);
    EXPECT_EQ(none.finish, MaterialFinish::satin);
    EXPECT_EQ(materialColourHex(none.colour), "#9E7A1A");

    Material a = steel();
    Material b = a;
    EXPECT_EQ(a, b);
    b.builtIn = true;
    EXPECT_NE(a, b);
    b = a;
    b.density.reset();
    EXPECT_NE(a, b);
    a.tensileStrength = nan;
    b = a;
    EXPECT_NE(a, b);  // a NaN is never equal
}

TEST(MaterialTest, ColourTexts) {
    EXPECT_EQ(materialColourHex({0.62, 0.48, 0.10}), "#9E7A1A");
    EXPECT_EQ(materialColourHex({1.2, -0.5, 0.5}), "#FF0080");  // 127.5 rounds away from zero
    EXPECT_EQ(materialColourHex({nan, inf, -inf}), "#00FF00");
    for (const char* text : {"#9e7a1a", "#9E7A1A"}) {
        const auto colour = parseMaterialColourHex(text);
        ASSERT_TRUE(colour) << text;
        EXPECT_EQ(colour->red, 0x9E / 255.0);
        EXPECT_EQ(colour->green, 0x7A / 255.0);
        EXPECT_EQ(colour->blue, 0x1A / 255.0);
        EXPECT_EQ(materialColourHex(*colour), "#9E7A1A");  // round trip
    }
    for (const char* text : {"9E7A1A", "#9E7A1", "#9E7A1G", "#9E7A1A0", "", "# 9E7A1"})
        EXPECT_FALSE(parseMaterialColourHex(text)) << text;
}

TEST(MaterialTest, FinishAndGlowTexts) {
    for (auto finish : {MaterialFinish::matte, MaterialFinish::satin, MaterialFinish::gloss, MaterialFinish::polished})
        EXPECT_EQ(parseMaterialFinish(materialFinishName(finish)), finish);
    for (auto glow : {MaterialGlow::off, MaterialGlow::soft, MaterialGlow::bright})
        EXPECT_EQ(parseMaterialGlow(materialGlowName(glow)), glow);
    EXPECT_STREQ(materialFinishName(MaterialFinish{9}), "satin");
    EXPECT_STREQ(materialGlowName(MaterialGlow{9}), "off");
    EXPECT_FALSE(parseMaterialFinish("Gloss"));
    EXPECT_FALSE(parseMaterialGlow(" soft"));
    EXPECT_EQ(materialFinishShine(MaterialFinish::matte), 0.0);
    EXPECT_EQ(materialFinishShine(MaterialFinish::gloss), 0.45);
    EXPECT_EQ(materialFinishShine(MaterialFinish::polished), 0.7);
    EXPECT_EQ(materialFinishShine(MaterialFinish{7}), 0.25);
}

TEST(MaterialTest, GlowEmission) {
    const MaterialColour colour{0.2, 0.4, 0.8};
    EXPECT_EQ(materialGlowEmission(colour, MaterialGlow::off), (MaterialGlowEmission{{0, 0, 0}, 1.0}));
    EXPECT_EQ(materialGlowEmission(colour, MaterialGlow{5}), (MaterialGlowEmission{{0, 0, 0}, 1.0}));
    const MaterialGlowEmission soft = materialGlowEmission(colour, MaterialGlow::soft);
    EXPECT_DOUBLE_EQ(soft.emission.red, 0.55 * 0.25);
    EXPECT_DOUBLE_EQ(soft.emission.green, 0.55 * 0.5);
    EXPECT_DOUBLE_EQ(soft.emission.blue, 0.55);
    EXPECT_EQ(soft.surfaceFactor, 0.5);
    EXPECT_EQ(materialGlowEmission({0, 0, 0}, MaterialGlow::bright), (MaterialGlowEmission{{1, 1, 1}, 0.2}));
    EXPECT_EQ(materialGlowEmission({0, 0, 0.000001}, MaterialGlow::bright), (MaterialGlowEmission{{1, 1, 1}, 0.2}));
}

}  // namespace
}  // namespace morvi::document
