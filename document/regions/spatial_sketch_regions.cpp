#include "document/regions/spatial_sketch_regions.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "document/profiles/sketch_chains.h"
#include "document/profiles/surface_chain.h"
#include "document/regions/region_arrangement.h"
#include "document/regions/spatial_sketch_loops.h"
#include "geometry/primitives/point3.h"

namespace morvi::document {

namespace {

using geometry::Point3;

constexpr int kSamplesPerRecord = 16;

double finiteTerm(double value) {
    if (!std::isfinite(value)) throw std::invalid_argument("Geometry coordinates must be finite");
    return value;
}

// Newell's rule over the closed polygon: half the length of its summed
// normal.
double newellArea(const std::vector<Point3>& points) {
    double sx = 0.0;
    double sy = 0.0;
    double sz = 0.0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point3& a = points[i];
        const Point3& b = points[(i + 1) % points.size()];
        sx = finiteTerm(sx + finiteTerm((a.y() - b.y()) * (a.z() + b.z())));
        sy = finiteTerm(sy + finiteTerm((a.z() - b.z()) * (a.x() + b.x())));
        sz = finiteTerm(sz + finiteTerm((a.x() - b.x()) * (a.y() + b.y())));
    }
    return 0.5 * finiteTerm(std::sqrt(sx * sx + sy * sy + sz * sz));
}

SketchRegion chainRegion(const SketchFeature& sketch, const SketchChain& chain, double tolerance) {
    const ProfileSplineLoop loop = resolveSurfaceChain(sketch, chain, tolerance);
    SketchRegion region;
    for (const topology::SplineRecord& record : loop.curves) {
        for (int i = 0; i < kSamplesPerRecord; ++i) {
            const double t =
                std::lerp(record.knots.front(), record.knots.back(), static_cast<double>(i) / kSamplesPerRecord);
            region.points.push_back(topology::evaluateSplineRecord(record, t).point);
        }
    }
    region.area = newellArea(region.points);
    region.outer.area = region.area;
    region.key = chain.reference;
    region.chainReference = chain.reference;
    region.chainMembers = chain.members;
    return region;
}

}  // namespace

SketchRegionResult spatialSketchRegions(const SketchFeature& sketch, double tolerance) {
    SketchRegionResult result;
    result.spatial = true;
    SketchChainResult classified = classifySketchChains(sketch, tolerance);
    result.diagnostics = std::move(classified.diagnostics);
    std::vector<SketchChain> chains;
    for (SketchChain& chain : classified.chains)
        if (chain.closed) chains.push_back(std::move(chain));
    for (SketchChain& chain : spatialSketchLoops(sketch, tolerance).chains) chains.push_back(std::move(chain));

    for (const SketchChain& chain : chains) {
        try {
            result.regions.push_back(chainRegion(sketch, chain, tolerance));
        } catch (const std::exception&) {
            result.diagnostics.push_back({"invalid_chain", {}});
        }
    }
    orderAndNameRegions(result.regions);
    return result;
}

}  // namespace morvi::document
