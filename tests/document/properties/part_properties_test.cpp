#include "document/properties/part_properties.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace morvi::document {
namespace {

std::string repeated(const char* unit, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += unit;
    return text;
}

TEST(PartPropertiesTest, ProblemsInOrder) {
    const struct Case {
        const char* name;
        std::function<void(DocumentPartProperties&)> edit;
        const char* problem;
    } cases[] = {
        {"defaults", [](DocumentPartProperties&) {}, ""},
        {"64 characters of two bytes", [](DocumentPartProperties& p) { p.partNumber = repeated("\xC3\xA9", 64); }, ""},
        {"65 characters", [](DocumentPartProperties& p) { p.partNumber = repeated("\xC3\xA9", 65); },
         "Part number has at most 64 characters"},
        {"type 0 before texts",
         [](DocumentPartProperties& p) {
             p.type = PartType{0};
             p.partNumber = std::string(99, 'x');
         },
         "A part's type is Made or Bought-in"},
        {"type 3", [](DocumentPartProperties& p) { p.type = PartType{3}; }, "A part's type is Made or Bought-in"},
        {"tab", [](DocumentPartProperties& p) { p.description = "a\tb"; },
         "Description holds a control character or is not valid text"},
        {"line feed", [](DocumentPartProperties& p) { p.description = "a\nb"; },
         "Description holds a control character or is not valid text"},
        {"DEL", [](DocumentPartProperties& p) { p.description = "a\x7F"; },
         "Description holds a control character or is not valid text"},
        {"U+0085", [](DocumentPartProperties& p) { p.description = "a\xC2\x85"; },
         "Description holds a control character or is not valid text"},
        {"U+00A0", [](DocumentPartProperties& p) { p.description = "a\xC2\xA0"; }, ""},
        {"lone E2 at the end", [](DocumentPartProperties& p) { p.reference = "ref\xE2"; },
         "Reference holds a control character or is not valid text"},
        {"overlong form", [](DocumentPartProperties& p) { p.reference = "\xC0\xAF"; },
         "Reference holds a control character or is not valid text"},
        {"surrogate", [](DocumentPartProperties& p) { p.material = "\xED\xA0\x80"; },
         "Material holds a control character or is not valid text"},
        {"above U+10FFFF", [](DocumentPartProperties& p) { p.material = "\xF4\x90\x80\x80"; },
         "Material holds a control character or is not valid text"},
        {"validity before length", [](DocumentPartProperties& p) { p.description = std::string(300, 'd') + "\x01"; },
         "Description holds a control character or is not valid text"},
        {"first text first",
         [](DocumentPartProperties& p) {
             p.partNumber = std::string(65, 'p');
             p.description = "\x01";
         },
         "Part number has at most 64 characters"},
        {"material of 121", [](DocumentPartProperties& p) { p.material = std::string(121, 'm'); },
         "Material has at most 120 characters"},
    };
    for (const Case& c : cases) {
        DocumentPartProperties properties;
        c.edit(properties);
        EXPECT_EQ(properties.problem(), c.problem) << c.name;
        if (std::string(c.problem).empty()) {
            EXPECT_NO_THROW(properties.validate()) << c.name;
            continue;
        }
        try {
            properties.validate();
            ADD_FAILURE() << c.name;
        } catch (const std::invalid_argument& error) {
            EXPECT_EQ(error.what(), std::string("part_properties_invalid: ") + c.problem) << c.name;
        }
    }
}

TEST(PartPropertiesTest, TypeTexts) {
    for (const char* text : {"made", "MADE", "Made"}) EXPECT_EQ(parsePartType(text), PartType::made) << text;
    for (const char* text : {"bought_in", "Bought-In", "boughtin", "bought in", "BOUGHT", "standard"})
        EXPECT_EQ(parsePartType(text), PartType::boughtIn) << text;
    for (const char* text : {"made ", " made", "bought  in", "", "purchased"})
        EXPECT_FALSE(parsePartType(text)) << text;
    EXPECT_STREQ(partTypeKey(PartType::boughtIn), "bought_in");
    EXPECT_STREQ(partTypeKey(PartType{7}), "made");
    EXPECT_STREQ(partTypeName(PartType::boughtIn), "Bought-in");
    EXPECT_STREQ(partTypeName(PartType::made), "Made");
}

TEST(PartPropertiesTest, TrimmingTakesSpacesOnly) {
    DocumentPartProperties p;
    p.partNumber = "  PN-7 ";
    p.description = "\t indented";
    p.reference = "    ";
    p.material = "Steel";
    p.type = PartType::boughtIn;
    p.notCutInSection = true;
    const DocumentPartProperties t = p.trimmed();
    EXPECT_EQ(t.partNumber, "PN-7");
    EXPECT_EQ(t.description, "\t indented");
    EXPECT_EQ(t.reference, "");
    EXPECT_EQ(t.material, "Steel");
    EXPECT_EQ(t.type, PartType::boughtIn);
    EXPECT_TRUE(t.notCutInSection);
}

}  // namespace
}  // namespace morvi::document
