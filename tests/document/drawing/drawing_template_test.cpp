#include "document/drawing/drawing_template.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "document/sketch/sketch_entity_rules.h"
#include "tests/document/fixtures/failure_text.h"

namespace morvi::document {
namespace {

using testing::failureText;

constexpr double t = 1e-5;

DrawingTemplate a3() {
    DrawingTemplate sheet;
    sheet.identity = "template-1";
    sheet.name = "A3 landscape";
    sheet.width = 420;
    sheet.height = 297;
    sheet.curves = {SketchLineEntity{{}, {10, 10}, {410, 10}}, SketchCircleEntity{{}, {400, 20}, 5},
                    SketchArcEntity{{}, {200, 150}, 100, 0.3, 2.0}};
    return sheet;
}

std::string validation(const DrawingTemplate& sheet) {
    return failureText([&] { sheet.validate(t); });
}

TEST(DrawingTemplateTest, NamesSizesAndCurves) {
    const std::string e = "\xC3\xA9";
    std::string eighty;
    for (int i = 0; i < 80; ++i) eighty += e;
    const struct {
        const char* name;
        std::function<void(DrawingTemplate&)> edit;
        const char* expected;
    } cases[] = {
        {"the A3 template", [](auto&) {}, "ok"},
        {"80 two-byte characters", [&](auto& s) { s.name = eighty; }, "ok"},
        {"81 characters", [&](auto& s) { s.name = eighty + "x"; },
         "drawing_template_name_invalid: a drawing template needs a name of 1 to 80 characters"},
        {"spaces only", [](auto& s) { s.name = "   "; },
         "drawing_template_name_invalid: a drawing template needs a name of 1 to 80 characters"},
        {"a tab", [](auto& s) { s.name = "A3\tplain"; },
         "drawing_template_name_invalid: a drawing template's name holds no control characters"},
        {"DEL passes", [](auto& s) { s.name = "A3\x7F"; }, "ok"},
        {"no identity", [](auto& s) { s.identity.clear(); },
         "drawing_template_invalid: a drawing template needs an identity"},
        {"a 10 by 5000 sheet",
         [](auto& s) {
             s.width = 10;
             s.height = 5000;
             s.curves.clear();
         },
         "ok"},
        {"a side of 9.999", [](auto& s) { s.width = 9.999; },
         "drawing_template_invalid: a drawing template is for a sheet whose sides are from 10 mm to 5000 mm"},
        {"a point",
         [](auto& s) {
             s.curves.push_back(SketchPointEntity{{}, {5, 5}});
         },
         "drawing_template_invalid: a drawing template holds no points"},
        {"construction geometry", [](auto& s) { setConstruction(s.curves[1], true); },
         "drawing_template_invalid: a drawing template holds no construction geometry"},
        {"an equation-driven spline",
         [](auto& s) {
             SketchSplineEntity spline{{}, {{0, 0}, {5, 5}}, 1, {0, 0, 1, 1}};
             spline.drivenByEquations = true;
             s.curves.push_back(spline);
         },
         "drawing_template_invalid: a drawing template's splines are plain splines"},
        {"a degenerate line",
         [](auto& s) {
             s.curves.push_back(SketchLineEntity{{}, {3, 3}, {3, 3}});
         },
         "drawing_template_invalid: invalid_sketch_geometry: a line would be shorter than the modelling tolerance"},
        {"a line ending t/2 beyond the edge",
         [](auto& s) {
             s.curves.push_back(SketchLineEntity{{}, {0, 0}, {420 + t / 2, 0}});
         },
         "ok"},
        {"a line ending 2t beyond the edge",
         [](auto& s) {
             s.curves.push_back(SketchLineEntity{{}, {0, 0}, {420 + 2 * t, 0}});
         },
         "drawing_template_outside_sheet: the template's geometry reaches beyond the sheet's edges"},
        {"an arc bulging over the top edge",
         [](auto& s) {
             s.curves[2] = SketchArcEntity{{}, {200, 250}, 60, 0.1, 3.0};
         },
         "drawing_template_outside_sheet: the template's geometry reaches beyond the sheet's edges"},
    };
    for (const auto& c : cases) {
        DrawingTemplate sheet = a3();
        c.edit(sheet);
        EXPECT_EQ(validation(sheet), c.expected) << c.name;
    }
}

TEST(DrawingTemplateTest, TheCurveLimit) {
    DrawingTemplate sheet = a3();
    sheet.curves.assign(20'000, SketchLineEntity{{}, {10, 10}, {20, 20}});
    EXPECT_EQ(validation(sheet), "ok");
    sheet.curves.push_back(SketchLineEntity{{}, {10, 10}, {20, 20}});
    EXPECT_EQ(validation(sheet), "drawing_template_too_large: a drawing template holds at most 20000 curves");
}

TEST(DrawingTemplateTest, EqualitySizesAndAnonymousCurves) {
    DrawingTemplate a = a3();
    DrawingTemplate b = a3();
    b.identity = "template-77";
    b.builtIn = true;
    EXPECT_EQ(a, b);
    b.curves[0] = SketchLineEntity{{}, {10, 10}, {410, 11}};
    EXPECT_NE(a, b);
    b = a;
    b.curves[0] = SketchArcEntity{{}, {10, 10}, 1, 0, 1};
    EXPECT_NE(a, b);
    a.width = b.width = std::nan("");
    EXPECT_NE(a, a3());
    EXPECT_FALSE(a == b);

    DrawingTemplate sized = a3();
    sized.width = 420.0000005;
    EXPECT_TRUE(sized.hasSheetSize(420, 297));
    sized.width = 420.00001;
    EXPECT_FALSE(sized.hasSheetSize(420, 297));

    const std::vector<SketchEntity> named = {SketchLineEntity{SketchEntityId(5, 1), {0, 0}, {1, 1}},
                                             SketchCircleEntity{SketchEntityId(5, 2), {0, 0}, 1}};
    for (const SketchEntity& curve : anonymousCurves(named)) EXPECT_EQ(sketchEntityId(curve), SketchEntityId());
}

}  // namespace
}  // namespace morvi::document
