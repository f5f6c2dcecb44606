#include "document/regions/region_arrangement.h"

#include <algorithm>
#include <cmath>

#include "document/regions/arrangement/arrangement_work.h"
#include "document/regions/spatial_sketch_regions.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

namespace {

constexpr std::size_t kRegionCurveLimit = 512;
constexpr std::size_t kRegionDiagnosticLimit = 128;

}  // namespace

SketchRegionResult sketchRegions(const SketchFeature& sketch, double tolerance) {
    if (sketch.isSpatial()) return spatialSketchRegions(sketch, tolerance);
    region_detail::RegionArrangementWork work;
    work.sketch = &sketch;
    work.tolerance = tolerance;
    region_detail::collectRegionCurves(work);
    if (work.curves.size() > kRegionCurveLimit) {
        addRegionDiagnostic(work.diagnostics, "entity_limit", {});
        SketchRegionResult result;
        result.diagnostics = std::move(work.diagnostics);
        return result;
    }
    region_detail::chooseRegionWorkingDistance(work);
    region_detail::placeRegionNodes(work);
    region_detail::joinRegionNodes(work);
    region_detail::buildRegionWorkingEdges(work);
    region_detail::runRegionCleanupPasses(work);
    return region_detail::assembleRegionResult(work);
}

std::vector<std::string> sortedUniqueKeys(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

void addRegionDiagnostic(std::vector<SketchDiagnostic>& diagnostics, std::string code,
                         std::vector<SketchEntityId> entities) {
    if (diagnostics.size() >= kRegionDiagnosticLimit) return;
    std::sort(entities.begin(), entities.end());
    diagnostics.push_back({std::move(code), std::move(entities)});
}

void orderAndNameRegions(std::vector<SketchRegion>& regions) {
    // Areas that are not a number go after every number, so that the order
    // stays a strict weak order.
    std::stable_sort(regions.begin(), regions.end(), [](const SketchRegion& a, const SketchRegion& b) {
        const bool aNumber = !std::isnan(a.area);
        const bool bNumber = !std::isnan(b.area);
        if (aNumber != bNumber) return aNumber;
        if (aNumber && a.area != b.area) return a.area > b.area;
        return a.key < b.key;
    });
    for (std::size_t i = 0; i < regions.size(); ++i) regions[i].name = "Region " + std::to_string(i + 1);
}

}  // namespace morvi::document
