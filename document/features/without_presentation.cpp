#include "document/features/without_presentation.h"

#include "document/features/feature_record.h"

namespace morvi::document {

FeatureRecord withoutPresentation(const FeatureRecord& record) {
    FeatureRecord copy = record;
    FeatureHeader& header = copy.header();
    header.name.clear();
    header.deletable = true;
    header.suppressible = true;
    header.movable = true;
    if (auto* sketch = copy.as<SketchFeature>()) {
        sketch->shown = true;
        for (SketchDimension& dimension : sketch->dimensions) {
            dimension.labelX = 0.0;
            dimension.labelY = 0.0;
        }
    } else if (auto* system = copy.as<SecondaryCoordinateFeature>()) {
        system->visible = true;
    }
    return copy;
}

}  // namespace morvi::document
