// A sketch's equation-driven curves kept in step with their splines: storing
// a fit, refitting curves whose inputs changed, renaming a parameter in the
// formulas, pruning, lookup and the consistency check.

#include <algorithm>
#include <stdexcept>
#include <string>

#include "document/parameters/curve_equation_evaluator.h"
#include "document/parameters/expression_names.h"
#include "document/sketch/curves/equation_curve.h"
#include "document/sketch/curves/equation_curve_fit.h"
#include "document/sketch/curves/equation_curve_placement.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

constexpr std::uint16_t kEquationCurveSketchSchema = 27;

[[noreturn]] void refuseEquationCurves(const char* message) { throw std::invalid_argument(message); }

SketchSplineEntity* findEquationSplineEntity(std::vector<SketchEntity>& entities, const SketchEntityId& id) {
    for (SketchEntity& entity : entities) {
        auto* spline = std::get_if<SketchSplineEntity>(&entity);
        if (spline && spline->id == id) return spline;
    }
    return nullptr;
}

geometry::AxisPlacement3 equationCurveWorldFrame() {
    return geometry::AxisPlacement3(geometry::Point3(0.0, 0.0, 0.0), geometry::Direction3(0.0, 0.0, 1.0),
                                    geometry::Direction3(1.0, 0.0, 0.0));
}

// A dependency key "name=value" or "name:expression" after a rename: the
// name and, for a parameter of t, its expression follow the new name.
std::string renamedEquationInputKey(const std::string& key, std::string_view oldName, std::string_view newName) {
    if (key.empty() || key.front() == '@') return key;
    const std::size_t split = key.find_first_of("=:");
    if (split == std::string::npos) return key;
    std::string name = key.substr(0, split);
    std::string rest = key.substr(split + 1);
    if (name == asciiLower(oldName)) name = asciiLower(newName);
    if (key[split] == ':') rest = replaceIdentifierInExpression(rest, oldName, newName);
    return name + key[split] + rest;
}

}  // namespace

void SketchFeature::storeEquationCurve(const SketchEntityId& id, SketchEquationCurve curve, FittedEquationCurve fitted,
                                       bool construction) {
    fitted.id = id;
    fitted.construction = construction;
    curve.id = id;
    if (SketchSplineEntity* spline = findEquationSplineEntity(entities, id)) {
        spline->controls = fitted.controls;
        spline->degree = fitted.degree;
        spline->knots = fitted.knots;
        spline->construction = fitted.construction;
        spline->bezier = fitted.bezier;
        spline->startParameter = fitted.startParameter;
        spline->endParameter = fitted.endParameter;
        spline->drivenByEquations = fitted.drivenByEquations;
    } else {
        entities.emplace_back(static_cast<const SketchSplineEntity&>(fitted));
    }
    if (isSpatial()) {
        const auto placement = std::find_if(spatialPlacements.begin(), spatialPlacements.end(),
                                            [&](const SpatialPlacement& p) { return p.entity == id; });
        SpatialPlacement stored{id, equationCurveWorldFrame(), std::move(fitted.heights), {}};
        if (placement == spatialPlacements.end())
            spatialPlacements.push_back(std::move(stored));
        else
            *placement = std::move(stored);
    }
    if (SketchEquationCurve* existing = findEquationCurve(id))
        *existing = std::move(curve);
    else
        equationCurves.push_back(std::move(curve));
    header.parameterSchema = std::max(header.parameterSchema, kEquationCurveSketchSchema);
}

bool SketchFeature::refreshEquationCurves(const std::vector<DocumentVariable>& variables, geometry::LengthUnit unit,
                                          double tolerance, const CoordinateFrameLookup& frames) {
    // Refits go into a copy: a curve that fails leaves every curve, and the
    // sketch, as they were.
    SketchFeature working = *this;
    bool refitted = false;
    for (std::size_t i = 0; i < working.equationCurves.size(); ++i) {
        const SketchEquationCurve& curve = working.equationCurves[i];
        const std::optional<EquationCurvePlacement> placement = equationCurvePlacement(working, curve, frames);
        const EquationCurvePlacement* placed = placement ? &*placement : nullptr;
        checkEquationCurveAxes(curve, working.isSpatial());
        checkEquationCurvePlacement(curve, placed);
        const double start = evaluateEquationCurveBound(curve.start, "Start", variables);
        const double end = evaluateEquationCurveBound(curve.end, "End", variables);
        const CurveEquationEvaluator evaluator = buildEquationCurveEvaluator(curve, variables);
        if (equationCurveInputKeys(start, end, evaluator, curve, placed) == curve.inputKeys) continue;
        const SketchSplineEntity* spline = findEquationSplineEntity(working.entities, curve.id);
        if (!spline) refuseEquationCurves("equation_curve_invalid: a curve's equations have no curve");
        const bool construction = spline->construction;
        SketchEquationCurve refit = curve;
        FittedEquationCurve fitted = fitEquationCurve(refit, working.isSpatial(), variables, unit, tolerance, placed);
        const SketchEntityId id = refit.id;
        working.storeEquationCurve(id, std::move(refit), std::move(fitted), construction);
        refitted = true;
    }
    if (refitted) *this = std::move(working);
    return refitted;
}

void SketchFeature::renameParameterInEquationCurves(std::string_view oldName, std::string_view newName) {
    for (SketchEquationCurve& curve : equationCurves) {
        for (std::string& text : curve.equations) text = replaceIdentifierInExpression(text, oldName, newName);
        curve.start = replaceIdentifierInExpression(curve.start, oldName, newName);
        curve.end = replaceIdentifierInExpression(curve.end, oldName, newName);
        if (!isValidExpressionName(newName)) continue;
        for (std::string& key : curve.inputKeys) key = renamedEquationInputKey(key, oldName, newName);
        const auto firstDependency = std::find_if(curve.inputKeys.begin(), curve.inputKeys.end(),
                                                  [](const std::string& key) { return key.empty() || key[0] != '@'; });
        std::sort(firstDependency, curve.inputKeys.end());
    }
}

std::size_t SketchFeature::pruneEquationCurves() {
    return std::erase_if(equationCurves, [&](const SketchEquationCurve& curve) { return !findEntity(curve.id); });
}

const SketchEquationCurve* SketchFeature::findEquationCurve(const SketchEntityId& id) const {
    const auto found = std::find_if(equationCurves.begin(), equationCurves.end(),
                                    [&](const SketchEquationCurve& curve) { return curve.id == id; });
    return found == equationCurves.end() ? nullptr : &*found;
}

SketchEquationCurve* SketchFeature::findEquationCurve(const SketchEntityId& id) {
    return const_cast<SketchEquationCurve*>(static_cast<const SketchFeature&>(*this).findEquationCurve(id));
}

void SketchFeature::validateEquationCurves() const {
    std::size_t driven = 0;
    for (const SketchEntity& entity : entities) {
        const auto* spline = std::get_if<SketchSplineEntity>(&entity);
        if (!spline || !spline->drivenByEquations) continue;
        ++driven;
        if (!findEquationCurve(spline->id))
            refuseEquationCurves("equation_curve_invalid: a driven curve has no equations");
    }
    if (driven != equationCurves.size())
        refuseEquationCurves("equation_curve_invalid: a curve's equations have no curve");
    if (!equationCurves.empty() && header.parameterSchema < kEquationCurveSketchSchema)
        refuseEquationCurves("equation_curve_invalid: an equation driven curve needs sketch schema 27");
    for (const SketchEquationCurve& curve : equationCurves) {
        checkEquationCurveAxes(curve, isSpatial());
        if (curve.system && (!curve.system->isValid() || helicalCurve))
            refuseEquationCurves("equation_curve_system: the curve's coordinate system is not valid");
    }
}

}  // namespace morvi::document
