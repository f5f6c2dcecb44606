#include "document/sketch/spatial_equations.h"

#include "document/sketch/sketch_feature.h"
#include "document/sketch/spatial/spatial_equations.h"
#include "document/sketch/spatial/spatial_queries.h"
#include "document/sketch/spatial/spatial_variables.h"

namespace morvi::document {

std::vector<double> spatialInitialParameters(const SketchFeature& sketch, std::vector<std::size_t>* firstParameter) {
    return collectSpatialVariables(sketch, firstParameter);
}

SketchFeature spatialSketchAt(const SketchFeature& sketch, const std::vector<double>& parameters) {
    return applySpatialVariables(sketch, parameters);
}

bool buildSpatialEquations(const SketchFeature& sketch, double scale, std::vector<double>& residuals,
                           std::vector<sketch_solver::SpatialEquationGroup>* groups) {
    return buildSpatialSketchEquations(sketch, scale, residuals, groups);
}

bool moveSpatialSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference,
                              const geometry::Point3& point) {
    return moveSpatialPoint(sketch, reference, point);
}

}  // namespace morvi::document
