#pragma once

// A drawing template: the frame, title block and lettering of a sheet, as
// plain 2-D curves laid out for one sheet size. The application keeps
// built-in and custom templates; a drawing keeps a copy of every template
// its sheets use, keyed by template key in the state.

#include <string>
#include <string_view>
#include <vector>

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

struct DrawingTemplate {
    std::string identity;  // 1 to 1024 bytes; custom ones begin "template-"
    std::string name;      // 1 to 80 characters, not only blanks, no control characters
    double width = 0.0;    // mm, 10 to 5000
    double height = 0.0;   // mm, 10 to 5000
    bool builtIn = false;
    // In sheet coordinates (0 to width, 0 to height); lines, circles, arcs,
    // ellipses and splines only, at most 20 000, every identity zero.
    std::vector<SketchEntity> curves;

    // Throws std::invalid_argument with the first rule broken; `tolerance` is
    // the modelling tolerance the curves are checked and bounded with.
    void validate(double tolerance) const;
    // Within 1e-6 mm of the sheet size on both sides.
    [[nodiscard]] bool hasSheetSize(double width, double height) const noexcept;

    // Names, sizes and curves; the identity and the built-in flag do not
    // count. A NaN size equals nothing.
    friend bool operator==(const DrawingTemplate&, const DrawingTemplate&);
};

// Throws the two name texts of DrawingTemplate::validate, and nothing else.
void checkTemplateName(std::string_view name);

// The curves with every identity set to zero, ready for a template.
[[nodiscard]] std::vector<SketchEntity> anonymousCurves(std::vector<SketchEntity> curves);

}  // namespace morvi::document
