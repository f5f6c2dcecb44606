#include <gtest/gtest.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "document/materials/custom_materials_file.h"
#include "document/materials/material_library.h"
#include "runtime/log/application_log.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

#if defined(MORVI_TEST_WITH_NLOHMANN)
#include <nlohmann/json.hpp>
#endif

namespace morvi::document {
namespace {

// An entry with the given members spliced in after a valid id, name and
// colour (later duplicates of a key replace earlier ones in the parser).
std::string fileWith(const std::string& members) {
    return R"({"version":1,"materials":[{"id":"custom-1","name":"Mine","colour":[0.5,0.5,0.5])" +
           (members.empty() ? "" : "," + members) + "}]}";
}

TEST(MaterialsFileTest, EveryMessageOfTheReader) {
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"", "The custom material file is not valid JSON."},
        {"[1,2]", "The custom material file is not valid JSON."},
        {R"({"materials":[]} x)", "The custom material file is not valid JSON."},
        {R"({"version":1})", "The custom material file has no material list."},
        {R"({"materials":{}})", "The custom material file has no material list."},
        {R"({"materials":[7]})", "A custom material entry is invalid."},
        {R"({"materials":[]})", ""},
        {fileWith(""), ""},
        {fileWith(R"("density":null)"), ""},
        {fileWith(R"("density":"7850")"), "A custom material is invalid: material_file_invalid"},
        {fileWith(R"("name":null)"), "A custom material is invalid: material_file_invalid"},
        {fileWith(R"("opacity":0)"), "A custom material is invalid: material_appearance_invalid"},
        {fileWith(R"("colour":[1,2,3,4])"), "A custom material colour is invalid."},
        {fileWith(R"("colour":"#FFFFFF")"), "A custom material colour is invalid."},
        {R"({"materials":[{"id":"custom-1","name":"Mine"}]})", "A custom material colour is invalid."},
        {fileWith(R"("colour":[0.5,"red",0.5])"), "A custom material is invalid: material_appearance_invalid"},
        {fileWith(R"("finish":"")"), ""},
        {fileWith(R"("finish":"Matte")"), "A custom material finish is invalid."},
        {fileWith(R"("finish":3)"), "A custom material is invalid: material_file_invalid"},
        {fileWith(R"("glow":"dim")"), "A custom material glow is invalid."},
        {fileWith(R"("poisson_ratio":0.5)"), "A custom material is invalid: material_property_invalid"},
        {R"({"materials":[{"name":"Mine","colour":[0,0,0]}]})", "A custom material is invalid: material_id_invalid"},
        {fileWith(R"("id":"steel-s235")"), "Custom material Mine duplicates another material."},
        {fileWith(R"("id":"custom")"), "Custom material Mine duplicates another material."},
        {fileWith(R"("id":"custom-")"), ""},
        {fileWith(R"("name":"Oak")"), "Custom material Oak duplicates another material."},
        {R"({"materials":[{"id":"custom-1","name":"A","colour":[0,0,0]},{"id":"custom-2","name":"A","colour":[0,0,0]}]})",
         "Custom material A duplicates another material."},
    };
    for (const auto& c : cases) {
        MaterialLibrary library;
        EXPECT_EQ(library.loadText(c.text), c.expected) << c.text;
    }
}

TEST(MaterialsFileTest, DefaultsAndIgnoredKeys) {
    MaterialLibrary library;
    ASSERT_EQ(library.loadText(fileWith(R"("group":["Metals","Odd"],"extra":true,"finish":"gloss")")), "");
    ASSERT_EQ(library.custom.size(), 1u);
    const Material& m = library.custom[0];
    EXPECT_EQ(m.group, std::vector<std::string>{"Custom"});
    EXPECT_EQ(m.opacity, 1.0);
    EXPECT_EQ(m.finish, MaterialFinish::gloss);
    EXPECT_EQ(m.glow, MaterialGlow::off);
    EXPECT_FALSE(m.builtIn);
    EXPECT_FALSE(m.density.has_value());
}

TEST(MaterialsFileTest, AFailedLoadLeavesTheLibraryAsItWas) {
    MaterialLibrary library;
    library.createCustomCopy("abs");
    library.createCustomCopy("pla");
    const MaterialLibrary before = library;
    const std::string secondBad = R"({"materials":[{"id":"custom-9","name":"Fine","colour":[0,0,0]},
                                                   {"id":"custom-8","name":"Bad","colour":[0,0]}]})";
    EXPECT_EQ(library.loadText(secondBad), "A custom material colour is invalid.");
    EXPECT_EQ(library, before);

    const test::TempDir folder;
    EXPECT_EQ(library.load(folder / "missing.json"), "");
    EXPECT_EQ(library, before);
}

TEST(MaterialsFileTest, TheWrittenTextIsCompactSortedAndVersioned) {
    MaterialLibrary library;
    library.createCustomCopy("steel-s235");
    const std::string text = library.toJsonText();
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.find("\": "), std::string::npos);
    EXPECT_EQ(text.find(", \""), std::string::npos);
    EXPECT_TRUE(text.starts_with(R"({"materials":[{"colour":[0.55,0.57,0.6],"density":7850,)")) << text;
    EXPECT_NE(text.find(R"("tensile_strength":360000000,)"), std::string::npos);
    EXPECT_NE(text.find(R"("group":["Custom"],"id":"custom-1",)"), std::string::npos);
    EXPECT_TRUE(text.ends_with(R"(}],"version":1})"));

    MaterialLibrary none;
    none.createCustomCopy("none");
    EXPECT_NE(none.toJsonText().find(R"("density":null,"designation":"","finish":"satin","glow":"off",)"),
              std::string::npos);
}

// Random custom materials: colours set from hexadecimal text (i / 255),
// values of every magnitude, absent values, texts with escapes.
MaterialLibrary randomLibrary(std::mt19937_64& random, std::size_t count) {
    MaterialLibrary library;
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const auto maybe = [&](double value) -> std::optional<double> {
        if (unit(random) < 0.2) return std::nullopt;
        return value;
    };
    for (std::size_t i = 0; i < count; ++i) {
        Material m;
        m.id = "custom-" + std::to_string(i + 1);
        m.name = "Material \"" + std::to_string(i) + "\"\t\xC3\xA9";
        m.designation = i % 3 == 0 ? "" : "EN " + std::to_string(byte(random));
        m.source = "Lab\\" + std::to_string(i);
        m.density = maybe(unit(random) * 20000.0);
        m.yieldStrength = maybe(std::ldexp(unit(random), 30));
        m.tensileStrength = maybe(unit(random) * 1e9);
        m.youngsModulus = maybe(std::ldexp(unit(random), 40));
        m.poissonRatio = maybe(unit(random) - 0.6);
        char hex[8];
        std::snprintf(hex, sizeof hex, "#%02X%02x%02X", byte(random), byte(random), byte(random));
        m.colour = *parseMaterialColourHex(hex);
        m.opacity = std::max(1e-3, unit(random));
        m.finish = static_cast<MaterialFinish>(byte(random) % 4);
        m.glow = static_cast<MaterialGlow>(byte(random) % 3);
        m.validate();
        library.custom.push_back(m);
    }
    return library;
}

// Every number of the custom materials in file order, as the file stores
// them: the three colour channels, the opacity, then the five values (absent
// ones as NaN, which never compares equal, so they are counted separately).
std::vector<std::optional<double>> numbersOf(const MaterialLibrary& library) {
    std::vector<std::optional<double>> numbers;
    for (const Material& m : library.custom) {
        numbers.insert(numbers.end(), {m.colour.red, m.colour.green, m.colour.blue, m.density, m.opacity,
                                       m.poissonRatio, m.tensileStrength, m.yieldStrength, m.youngsModulus});
    }
    return numbers;
}

// The same numbers of every file in turn as python3's json module reads
// them, printed by repr (the shortest text that reads back exactly); empty
// when python3 is missing.
std::vector<std::string> numbersReadByPython(const std::vector<std::filesystem::path>& files,
                                             const test::TempDir& folder) {
    test::writeText(folder / "reader.py", R"(import json, sys
for name in sys.argv[1:]:
    data = json.load(open(name, encoding="utf-8"))
    assert data["version"] == 1
    for m in data["materials"]:
        assert m["group"] == ["Custom"]
        for value in m["colour"] + [m["density"], m["opacity"], m["poisson_ratio"], m["tensile_strength"],
                                    m["yield_strength"], m["youngs_modulus"]]:
            print("none" if value is None else repr(float(value)))
)");
    std::string command = "python3 '" + (folder / "reader.py").string() + "'";
    for (const std::filesystem::path& file : files) command += " '" + file.string() + "'";
    command += " 2>&1";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe) return {};
    std::vector<std::string> lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe.get())) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        lines.push_back(line);
    }
    const int status = pclose(pipe.release());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 127) return {};
    return lines;
}

void expectSameNumbers(const std::vector<std::optional<double>>& expected, const std::vector<std::string>& read) {
    ASSERT_EQ(read.size(), expected.size()) << (read.empty() ? "" : read.back());
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (!expected[i]) {
            EXPECT_EQ(read[i], "none") << i;
            continue;
        }
        double value = 0.0;
        const auto parsed = std::from_chars(read[i].data(), read[i].data() + read[i].size(), value);
        ASSERT_EQ(parsed.ec, std::errc()) << read[i];
        EXPECT_EQ(value, *expected[i]) << i << ": " << read[i];
    }
}

TEST(MaterialsFileTest, SavedFilesLoadBackEqualAndOtherReadersGetTheSameNumbers) {
    std::mt19937_64 random(2024);
    const test::TempDir folder;
    std::vector<std::filesystem::path> files;
    std::vector<std::optional<double>> allNumbers;
    for (int round = 0; round < 12; ++round) {
        const MaterialLibrary written = randomLibrary(random, 1 + static_cast<std::size_t>(round) * 5);
        files.push_back(folder / "data" / ("round" + std::to_string(round)) / "materials.json");
        ASSERT_TRUE(written.save(files.back()));  // makes the folders
        MaterialLibrary read;
        ASSERT_EQ(read.load(files.back()), "");
        EXPECT_EQ(read.custom, written.custom);
        EXPECT_EQ(test::readText(files.back()), written.toJsonText());
        const auto numbers = numbersOf(written);
        allNumbers.insert(allNumbers.end(), numbers.begin(), numbers.end());
#if defined(MORVI_TEST_WITH_NLOHMANN)
        const nlohmann::json parsed = nlohmann::json::parse(test::readText(files.back()));
        std::vector<std::string> printed;
        for (const auto& m : parsed.at("materials")) {
            std::vector<nlohmann::json> values(m.at("colour").begin(), m.at("colour").end());
            for (const char* key :
                 {"density", "opacity", "poisson_ratio", "tensile_strength", "yield_strength", "youngs_modulus"})
                values.push_back(m.at(key));
            for (const auto& value : values) {
                if (value.is_null()) {
                    printed.push_back("none");
                    continue;
                }
                char text[64];
                const auto end = std::to_chars(text, text + sizeof text, value.get<double>());
                printed.emplace_back(text, end.ptr);
            }
        }
        expectSameNumbers(numbers, printed);
#endif
    }
    const std::vector<std::string> python = numbersReadByPython(files, folder);
    if (python.empty()) GTEST_SKIP() << "python3 is not installed; only this program's reader was checked";
    expectSameNumbers(allNumbers, python);
}

TEST(MaterialsFileTest, ASavedColourFromHexKeepsItsExactChannels) {
    MaterialLibrary library;
    Material& copy = library.createCustomCopy("abs");
    copy.colour = *parseMaterialColourHex("#9E7A1A");
    MaterialLibrary read;
    ASSERT_EQ(read.loadText(library.toJsonText()), "");
    EXPECT_EQ(read.custom[0].colour, copy.colour);
    EXPECT_EQ(read.custom[0].colour.red, 158.0 / 255.0);
}

TEST(MaterialsFileTest, ASaveThatCannotWriteLeavesTheOldFile) {
    const test::TempDir folder;
    const std::filesystem::path file = folder / "materials.json";
    MaterialLibrary library;
    library.createCustomCopy("abs");
    ASSERT_TRUE(library.save(file));
    const std::string before = test::readText(file);
    test::writeText(folder / "blocked", "a file where a folder should be");
    EXPECT_FALSE(library.save(folder / "blocked" / "materials.json"));
    library.createCustomCopy("pla");
    std::filesystem::create_directory(folder / "materials.json.dir");
    EXPECT_FALSE(library.save(folder / "materials.json.dir"));  // a folder cannot be replaced by a file
    EXPECT_EQ(test::readText(file), before);
}

TEST(MaterialsFileTest, AnUnreadableFileIsSetAsideBeforeAnySaveCanReplaceIt) {
    const test::TempDir folder;
    const std::filesystem::path file = folder / "materials.json";
    const std::string damaged = R"({"materials":[{"id":"custom-1","name":"Precious","colour":[0.1,0.2)";
    test::writeText(file, damaged);

    MaterialLibrary library;
    const CustomMaterialsLoad load = loadCustomMaterials(library, file);

    EXPECT_EQ(load.message, "The custom material file is not valid JSON.");
    EXPECT_TRUE(load.saveAllowed);
    ASSERT_FALSE(load.keptAs.empty());
    EXPECT_EQ(load.keptAs.parent_path(), folder.path());
    EXPECT_TRUE(load.keptAs.filename().string().starts_with("materials.unreadable-"));
    EXPECT_EQ(test::readText(load.keptAs), damaged);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_TRUE(library.custom.empty());
    bool logged = false;
    for (const auto& entry : application::eventLogSnapshot()) {
        if (entry.category == "materials" && entry.message.find(load.keptAs.filename().string()) != std::string::npos)
            logged = true;
    }
    EXPECT_TRUE(logged);

    library.createCustomCopy("abs");
    ASSERT_TRUE(library.save(file));
    EXPECT_EQ(test::readText(load.keptAs), damaged);  // the user's file survives the next save

    // A second failure on the same second takes another name.
    test::writeText(file, "not json");
    const CustomMaterialsLoad again = loadCustomMaterials(library, file);
    EXPECT_NE(again.keptAs, load.keptAs);
    EXPECT_EQ(test::readText(again.keptAs), "not json");

    // A good file loads and stays where it is; no file is no failure.
    ASSERT_TRUE(library.save(file));
    MaterialLibrary fresh;
    EXPECT_EQ(loadCustomMaterials(fresh, file).message, "");
    EXPECT_EQ(fresh.custom, library.custom);
    EXPECT_EQ(loadCustomMaterials(fresh, folder / "absent.json").keptAs, std::filesystem::path());
}

}  // namespace
}  // namespace morvi::document
