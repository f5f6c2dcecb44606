#include "document/sketch/solver/cleanup/tied_coordinates.h"

#include <exception>
#include <utility>

#include "document/sketch/joined_endpoints.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/solver/cleanup/coordinate_ties.h"
#include "document/sketch/solver/sketch_solve.h"

namespace morvi::document {

bool cleanUpTiedCoordinates(SketchFeature& sketch) {
    if (sketch.sketchKind != SketchKind::planar) return cleanUpSpatialTiedCoordinates(sketch);
    try {
        SketchFeature copy = sketch;
        {
            sketch_solver::CoordinateTies ties(copy);
            ties.tieRelations();
            ties.propagateAlignment();
            ties.writeClasses();
            ties.projectOntoCurves();
            ties.writeCurveEndClasses();
        }
        if (copy == sketch) return false;
        if (!sketchConstraintsSatisfied(copy)) return false;
        validateJoinedEndpoints(copy);
        sketch = std::move(copy);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace morvi::document
