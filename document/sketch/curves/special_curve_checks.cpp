#include "document/sketch/curves/special_curve_checks.h"

#include "document/sketch/sketch_feature.h"

namespace morvi::document {

void SketchFeature::dropRecordsBesideGeometry() {
    constraints.clear();
    joinedEndpoints.clear();
    dimensions.clear();
    patterns.clear();
    operations.clear();
    equationCurves.clear();
    helicalCurve.reset();
}

void validateSketchSpecialCurves(const SketchFeature& sketch) {
    sketch.validateEquationCurves();
    sketch.validateHelicalCurve();
    sketch.validateText();
    sketch.validateCurveThroughPoints();
}

}  // namespace morvi::document
