#include "document/sketch/sketch_special_curves.h"

#include <algorithm>
#include <utility>

#include "document/parameters/expression_names.h"

namespace morvi::document {

bool SketchEquationCurve::usesName(std::string_view name) const {
    const std::string lowered = asciiLower(name);
    const auto names = [&](const std::string& text) {
        const std::vector<std::string> used = expressionNames(text);
        return std::find(used.begin(), used.end(), lowered) != used.end();
    };
    return names(start) || names(end) || std::any_of(equations.begin(), equations.end(), names);
}

double* HelicalCurveParameters::slotField(ValueSlot slot) noexcept {
    return const_cast<double*>(std::as_const(*this).slotField(slot));
}

const double* HelicalCurveParameters::slotField(ValueSlot slot) const noexcept {
    switch (slot) {
        case 60:
            return &diameter;
        case 61:
            return pitchInput == 1 ? &pitch : nullptr;
        case 62:
            return pitchInput == 2 ? &angle : nullptr;
        case 63:
            return extentInput == 1 ? &extent : nullptr;
        case 64:
            return extentInput == 2 ? &revolutions : nullptr;
        case 65:
            return &offset;
        case 66:
            return &startAngle;
        case 67:
            return &taper;
        default:
            return nullptr;
    }
}

}  // namespace morvi::document
