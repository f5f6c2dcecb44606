#include "document/drawing/drawing_template.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "document/sketch/sketch_entity_bounds.h"
#include "document/sketch/sketch_entity_checks.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/text/scalar_text.h"

namespace morvi::document {

namespace drawing_template_detail {
namespace {

constexpr std::size_t curveLimit = 20'000;

[[noreturn]] void refuseTemplate(const std::string& text) { throw std::invalid_argument(text); }

bool sheetSideFits(double side) noexcept { return std::isfinite(side) && side >= 10.0 && side <= 5000.0; }

void checkCurve(const SketchEntity& curve, double tolerance) {
    if (std::holds_alternative<SketchPointEntity>(curve))
        refuseTemplate("drawing_template_invalid: a drawing template holds no points");
    if (isConstruction(curve))
        refuseTemplate("drawing_template_invalid: a drawing template holds no construction geometry");
    if (const auto* spline = std::get_if<SketchSplineEntity>(&curve); spline != nullptr && spline->drivenByEquations)
        refuseTemplate("drawing_template_invalid: a drawing template's splines are plain splines");
    try {
        validateSketchEntity(curve, tolerance);
    } catch (const std::exception& error) {
        refuseTemplate(std::string("drawing_template_invalid: ") + error.what());
    }
}

}  // namespace
}  // namespace drawing_template_detail

void checkTemplateName(std::string_view name) {
    const bool someNonBlank = name.find_first_not_of(' ') != std::string_view::npos;
    if (!scalarLengthWithin(name, 1, 80) || !someNonBlank)
        throw std::invalid_argument(
            "drawing_template_name_invalid: a drawing template needs a name of 1 to 80 characters");
    if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32; }))
        throw std::invalid_argument(
            "drawing_template_name_invalid: a drawing template's name holds no control characters");
}

void DrawingTemplate::validate(double tolerance) const {
    using namespace drawing_template_detail;
    checkTemplateName(name);
    if (identity.empty() || identity.size() > 1024)
        refuseTemplate("drawing_template_invalid: a drawing template needs an identity");
    if (!sheetSideFits(width) || !sheetSideFits(height))
        refuseTemplate(
            "drawing_template_invalid: a drawing template is for a sheet whose sides are from 10 mm to "
            "5000 mm");
    if (curves.size() > curveLimit)
        refuseTemplate("drawing_template_too_large: a drawing template holds at most 20000 curves");
    SketchBounds2 bounds;
    for (const SketchEntity& curve : curves) {
        checkCurve(curve, tolerance);
        bounds.add(curve);
    }
    if (!bounds.empty && (bounds.minU < -tolerance || bounds.minV < -tolerance || bounds.maxU > width + tolerance ||
                          bounds.maxV > height + tolerance))
        refuseTemplate("drawing_template_outside_sheet: the template's geometry reaches beyond the sheet's edges");
}

bool DrawingTemplate::hasSheetSize(double sheetWidth, double sheetHeight) const noexcept {
    return std::fabs(width - sheetWidth) <= 1e-6 && std::fabs(height - sheetHeight) <= 1e-6;
}

bool operator==(const DrawingTemplate& a, const DrawingTemplate& b) {
    return a.name == b.name && a.width == b.width && a.height == b.height && a.curves == b.curves;
}

std::vector<SketchEntity> anonymousCurves(std::vector<SketchEntity> curves) {
    for (SketchEntity& curve : curves) {
        std::visit([](auto& entity) { entity.id = SketchEntityId(); }, curve);
    }
    return curves;
}

}  // namespace morvi::document
