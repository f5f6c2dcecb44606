#include "document/materials/material_library.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "document/materials/built_in_materials.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using testing::failureText;

TEST(BuiltInMaterialsTest, EveryRowIsAValidReadOnlyRecordWithUniqueIdAndName) {
    const std::vector<Material>& table = builtInMaterials();
    ASSERT_EQ(table.size(), 56u);
    EXPECT_EQ(&table, &builtInMaterials());
    std::set<std::string> ids, names;
    std::map<std::string, int> groups;
    for (const Material& m : table) {
        SCOPED_TRACE(m.id);
        EXPECT_EQ(failureText([&] { m.validate(); }), "ok");
        EXPECT_TRUE(m.builtIn);
        EXPECT_EQ(m.finish, MaterialFinish::satin);
        EXPECT_EQ(m.glow, MaterialGlow::off);
        EXPECT_EQ(m.source, "Nominal typical value");
        ASSERT_EQ(m.group.size(), 1u);
        ++groups[m.group.front()];
        EXPECT_TRUE(ids.insert(m.id).second);
        EXPECT_TRUE(names.insert(m.name).second);
        EXPECT_TRUE(m.density.has_value());
    }
    EXPECT_EQ(groups, (std::map<std::string, int>{{"Metals", 24},
                                                  {"Plastics", 15},
                                                  {"Elastomers", 5},
                                                  {"Woods", 4},
                                                  {"Composites", 3},
                                                  {"Ceramics and glass", 5}}));
    EXPECT_EQ(table.front().id, "steel-s235");
    EXPECT_EQ(table.back().id, "concrete-c30");
}

TEST(BuiltInMaterialsTest, UnitsConvertAndMissingValuesStayAbsent) {
    MaterialLibrary library;
    const Material& steel = *library.find("steel-s235");
    EXPECT_EQ(steel.designation, "EN 10025-2 S235JR");
    EXPECT_EQ(steel.density, 7850.0);
    EXPECT_EQ(steel.yieldStrength, 235e6);
    EXPECT_EQ(steel.tensileStrength, 360e6);
    EXPECT_EQ(steel.youngsModulus, 210e9);
    EXPECT_EQ(steel.poissonRatio, 0.3);
    EXPECT_EQ(steel.colour, (MaterialColour{0.55, 0.57, 0.60}));

    const Material& grey = *library.find("cast-iron-grey");
    EXPECT_FALSE(grey.yieldStrength.has_value());
    EXPECT_EQ(grey.tensileStrength, 250'000'000.0);
    EXPECT_EQ(grey.youngsModulus, 110'000'000'000.0);

    const Material& mdf = *library.find("wood-mdf");
    EXPECT_TRUE(mdf.density && mdf.youngsModulus);
    EXPECT_FALSE(mdf.yieldStrength || mdf.tensileStrength || mdf.poissonRatio);

    EXPECT_EQ(library.find("polycarbonate")->opacity, 0.5);
    EXPECT_EQ(library.find("titanium-grade5")->youngsModulus, 113.8 * 1e9);
}

TEST(BuiltInMaterialsTest, NamedColoursInPaletteOrder) {
    const std::vector<NamedColour>& palette = namedColours();
    ASSERT_EQ(palette.size(), 16u);
    EXPECT_EQ(palette.front(), (NamedColour{"Yellow", {0.96, 0.55, 0.10}}));
    EXPECT_EQ(palette[10], (NamedColour{"Copper", {0.85, 0.45, 0.25}}));
    EXPECT_EQ(palette.back(), (NamedColour{"Black", {0.12, 0.12, 0.13}}));
}

TEST(MaterialLibraryTest, AllFindAndUniqueNames) {
    MaterialLibrary library;
    const auto all = library.all();
    ASSERT_EQ(all.size(), 57u);
    EXPECT_EQ(all[0]->id, "none");
    EXPECT_EQ(all[1]->id, "steel-s235");
    EXPECT_EQ(library.find("none"), &noMaterial());
    EXPECT_EQ(library.find("Steel-S235"), nullptr);  // exact, case-sensitive
    EXPECT_EQ(library.findByName("Oak")->id, "wood-oak");
    EXPECT_EQ(library.uniqueName("Brand new"), "Brand new");
    EXPECT_EQ(library.uniqueName("Oak"), "Oak 2");
}

TEST(MaterialLibraryTest, CopiesTakeTheNextFreeIdAndAUniqueName) {
    MaterialLibrary library;
    const Material first = library.createCustomCopy("steel-s235");
    EXPECT_EQ(first.id, "custom-1");
    EXPECT_EQ(first.name, "Structural steel S235 copy");
    EXPECT_EQ(first.group, std::vector<std::string>{"Custom"});
    EXPECT_FALSE(first.builtIn);
    Material expected = *library.find("steel-s235");
    expected.id = first.id;
    expected.name = first.name;
    expected.group = {"Custom"};
    expected.builtIn = false;
    EXPECT_EQ(first, expected);  // designation, source, values and appearance copied
    const Material second = library.createCustomCopy("steel-s235");
    EXPECT_EQ(second.id, "custom-2");
    EXPECT_EQ(second.name, "Structural steel S235 copy 2");

    const Material none = library.createCustomCopy("none");
    EXPECT_EQ(none.name, "No material copy");
    EXPECT_FALSE(none.density || none.yieldStrength || none.tensileStrength || none.youngsModulus || none.poissonRatio);
    EXPECT_EQ(failureText([&] { library.createCustomCopy("unobtainium"); }), "material_not_found");
}

TEST(MaterialLibraryTest, AfterALoadNewIdsFillTheGaps) {
    MaterialLibrary library;
    ASSERT_EQ(library.loadText(R"({"materials":[
        {"id":"custom-1","name":"A","colour":[0.1,0.2,0.3]},
        {"id":"custom-3","name":"B","colour":[0.1,0.2,0.3]}]})"),
              "");
    EXPECT_EQ(library.createCustomCopy("custom-1").id, "custom-2");
    EXPECT_EQ(library.createCustomCopy("custom-1").id, "custom-4");
}

TEST(MaterialLibraryTest, ACopyWhoseNameGrowsTooLongIsRefusedAndNotAppended) {
    MaterialLibrary library;
    Material& source = library.createCustomCopy("abs");
    source.name = std::string(76, 'n');  // " copy" makes 81 bytes
    EXPECT_EQ(failureText([&] { library.createCustomCopy(source.id); }), "material_name_invalid");
    EXPECT_EQ(library.custom.size(), 1u);
    EXPECT_EQ(library.nextCustomNumber, 3u);  // the counter stays advanced
}

TEST(MaterialLibraryTest, UpdatesAndRemovals) {
    MaterialLibrary library;
    library.createCustomCopy("abs");
    library.createCustomCopy("pla");
    Material edited = library.custom[0];
    edited.name = "My ABS";
    edited.group = {"Elsewhere"};
    edited.builtIn = true;
    edited.density = 1050.0;
    library.update(edited);
    EXPECT_EQ(library.custom[0].name, "My ABS");
    EXPECT_EQ(library.custom[0].group, std::vector<std::string>{"Custom"});
    EXPECT_FALSE(library.custom[0].builtIn);
    EXPECT_EQ(library.custom[0].density, 1050.0);
    EXPECT_EQ(library.custom[1].id, "custom-2");  // in place

    library.update(library.custom[0]);  // keeping its own name is allowed
    const struct {
        const char* name;
        std::function<void(Material&)> edit;
        const char* expected;
    } cases[] = {
        {"a built-in id", [](Material& m) { m.id = "abs"; }, "material_read_only"},
        {"none", [](Material& m) { m.id = "none"; }, "material_read_only"},
        {"an unknown id", [](Material& m) { m.id = "custom-99"; }, "material_not_found"},
        {"a built-in name", [](Material& m) { m.name = "Oak"; }, "material_name_in_use"},
        {"another custom name", [](Material& m) { m.name = "PLA copy"; }, "material_name_in_use"},
        {"an invalid value", [](Material& m) { m.poissonRatio = 0.5; }, "material_property_invalid"},
    };
    for (const auto& c : cases) {
        Material m = library.custom[0];
        c.edit(m);
        const MaterialLibrary before = library;
        EXPECT_EQ(failureText([&] { library.update(m); }), c.expected) << c.name;
        EXPECT_EQ(library, before) << c.name;
    }

    EXPECT_EQ(failureText([&] { library.remove("none"); }), "material_read_only");
    EXPECT_EQ(failureText([&] { library.remove("steel-s235"); }), "material_read_only");
    EXPECT_EQ(failureText([&] { library.remove("custom-7"); }), "material_not_found");
    library.remove("custom-1");
    ASSERT_EQ(library.custom.size(), 1u);
    EXPECT_EQ(library.custom[0].id, "custom-2");
}

TEST(MaterialLibraryTest, GroupTreeKeepsGroupOrderAndSortsNamesByteWise) {
    MaterialLibrary library;
    MaterialGroupNode tree = library.groupTree();
    std::vector<std::string> groups;
    for (const MaterialGroupNode& child : tree.children) groups.push_back(child.name);
    EXPECT_EQ(groups, (std::vector<std::string>{"Metals", "Plastics", "Elastomers", "Woods", "Composites",
                                                "Ceramics and glass"}));
    EXPECT_TRUE(tree.materials.empty());
    const MaterialGroupNode& plastics = tree.children[1];
    ASSERT_EQ(plastics.materials.size(), 15u);
    EXPECT_EQ(plastics.materials[0]->name, "ABS");
    EXPECT_EQ(plastics.materials[1]->name, "Acetal POM");  // capitals sort first
    for (std::size_t i = 1; i < plastics.materials.size(); ++i)
        EXPECT_LT(plastics.materials[i - 1]->name, plastics.materials[i]->name);

    library.createCustomCopy("wood-oak");
    tree = library.collectTags();
    ASSERT_EQ(tree.children.size(), 7u);
    EXPECT_EQ(tree.children.back().name, "Custom");
    EXPECT_EQ(tree.children.back().materials.front()->name, "Oak copy");
}

}  // namespace
}  // namespace morvi::document
