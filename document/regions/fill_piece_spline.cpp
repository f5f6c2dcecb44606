#include "document/regions/fill_piece_spline.h"

#include <cmath>
#include <utility>
#include <vector>

#include "document/regions/sketch_regions.h"
#include "document/sketch/sketch_entity_rules.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/profile_model_curves.h"
#include "topology/features/coded_error.h"

namespace morvi::document {

namespace {

using topology::SplineRecord;

// Appends `next` to `joined` at joined's end knot; both share the degree.
void appendRecord(SplineRecord& joined, const SplineRecord& next) {
    const std::size_t p = next.degree;
    const double v = joined.knots.back();
    const double w = next.knots.front();
    joined.knots.pop_back();
    for (std::size_t i = p + 1; i < next.knots.size(); ++i) joined.knots.push_back(next.knots[i] + (v - w));
    if (!joined.weights.empty() || !next.weights.empty()) {
        if (joined.weights.empty()) joined.weights.assign(joined.controlPoints.size(), 1.0);
        for (std::size_t i = 1; i < next.controlPoints.size(); ++i)
            joined.weights.push_back(next.weights.empty() ? 1.0 : next.weights[i]);
    }
    joined.controlPoints.back() = next.controlPoints.front();
    joined.controlPoints.insert(joined.controlPoints.end(), next.controlPoints.begin() + 1, next.controlPoints.end());
}

}  // namespace

SplineRecord fillPieceSpline(const SketchFeature& sketch, const SketchRegionPiece& piece, double from, double to) {
    const SketchEntity* entity = sketch.findEntity(piece.entity);
    if (entity == nullptr) topology::raiseCodedError("fill_region_missing", "a region curve is missing");
    const SketchEntityFrame frame = sketchEntityModelFrame(sketch, *entity);
    const SketchParameterRange domain = sketchEntityDomain(*entity);

    std::vector<std::pair<double, double>> ranges;
    if (from >= 1.0) {
        ranges.emplace_back(from - 1.0, to - 1.0);
    } else if (to > 1.0) {
        ranges.emplace_back(from, 1.0);
        ranges.emplace_back(0.0, to - 1.0);
    } else {
        ranges.emplace_back(from, to);
    }
    std::vector<SplineRecord> records;
    for (const auto& [a, b] : ranges) {
        std::vector<SplineRecord> part = profileModelCurves(*entity, frame, std::lerp(domain.start, domain.end, a),
                                                            std::lerp(domain.start, domain.end, b));
        for (SplineRecord& record : part) records.push_back(std::move(record));
    }
    SplineRecord joined = std::move(records.front());
    for (std::size_t i = 1; i < records.size(); ++i) {
        if (records[i].degree != joined.degree)
            topology::raiseCodedError("fill_region_invalid", "a region piece mixes curve degrees");
        appendRecord(joined, records[i]);
    }
    return joined;
}

}  // namespace morvi::document
