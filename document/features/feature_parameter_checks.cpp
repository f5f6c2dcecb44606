#include "document/features/feature_parameter_checks.h"

#include <cmath>

#include "document/features/extrusion_parameters.h"
#include "document/text/scalar_text.h"

namespace morvi::document {

namespace {

ParameterProblem problem(const char* code, const char* message) { return {code, message}; }

}  // namespace

std::optional<ParameterProblem> checkRibParameters(const RibParameters& rib) {
    if (!std::isfinite(rib.thickness) || !(rib.thickness > 0.0))
        return problem("rib_thickness_invalid", "The rib's thickness must be greater than nothing.");
    if (rib.thicknessSide > 2)
        return problem("rib_thickness_invalid", "The rib's thickness side is not one this version knows.");
    if (rib.direction > 1) return problem("rib_profile_invalid", "The rib's direction is not one this version knows.");
    return std::nullopt;
}

std::optional<ParameterProblem> checkEmbossHeight(const EmbossParameters& emboss) {
    if (!std::isfinite(emboss.height) || !(emboss.height > 0.0) || emboss.height > 1000.0)
        return problem("emboss_height_invalid", "The Height must be greater than nothing and at most 1000.");
    return std::nullopt;
}

std::optional<ParameterProblem> checkSplitLineParameters(const SplitLineParameters& splitLine) {
    if (splitLine.kind > 1)
        return problem("split_line_tool_invalid", "The Split Line's kind is not one this version knows.");
    const bool needsDepth = splitLine.kind == 1 && !splitLine.through;
    if (!std::isfinite(splitLine.depth) || (needsDepth && !(splitLine.depth > 0.0)))
        return problem("split_line_depth_invalid", "The projection's depth must be greater than nothing.");
    return std::nullopt;
}

std::optional<std::string> checkSheetMetalParameters(const SheetMetalParameters& sheetMetal,
                                                     double modellingTolerance) {
    const double thickness = sheetMetal.thickness;
    if (!std::isfinite(thickness) || !(thickness > modellingTolerance) || thickness > 1000.0)
        return "the thickness must be more than the modelling tolerance and at most 1000 mm";
    if (!std::isfinite(sheetMetal.kFactor) || sheetMetal.kFactor < 0.0 || sheetMetal.kFactor > 1.0)
        return "the K-factor must be from 0 to 1";
    const double radius = sheetMetal.bendRadius;
    if (!std::isfinite(radius) || radius < 0.1 * thickness || radius > 1000.0)
        return "the bend radius must be at least a tenth of the thickness and at most 1000 mm";
    const std::optional<std::size_t> length = scalarValueCount(sheetMetal.material);
    if (!length) return "the material's identity is not valid text";
    if (*length > 256) return "the material's identity is too long";
    return std::nullopt;
}

}  // namespace morvi::document
