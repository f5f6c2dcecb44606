#include "bench/intersection/cover_pairs.h"

#include <map>
#include <memory>

#include "bench/intersection/cover_suite.h"

namespace morvi::bench {
namespace {

using namespace geometry;

const geometry::SurfaceId kId(1, 1);

AxisPlacement3 placementOf(const BenchSurface& s) {
    return AxisPlacement3(Point3(s.origin[0], s.origin[1], s.origin[2]), Direction3(s.axis[0], s.axis[1], s.axis[2]),
                          Direction3(s.reference[0], s.reference[1], s.reference[2]));
}

SurfaceParameterDomain rectangleOf(const BenchSurface& s) {
    return {{s.rectangle[0], s.rectangle[1]}, {s.rectangle[2], s.rectangle[3]}};
}

AnalyticSurface buildSurface(const BenchSurface& s) {
    switch (s.shape) {
        case SurfaceShape::plane:
            return PlanarSurface(kId, placementOf(s).origin(), placementOf(s).axis(), placementOf(s).xDirection());
        case SurfaceShape::cylinder:
            return CylindricalSurface(kId, placementOf(s), s.size1, rectangleOf(s));
        case SurfaceShape::cone:
            return ConicalSurface(kId, placementOf(s), s.size1, s.size2, rectangleOf(s));
        case SurfaceShape::sphere:
            return SphericalSurface(kId, placementOf(s), s.size1, rectangleOf(s));
        case SurfaceShape::torus:
            return ToroidalSurface(kId, placementOf(s), s.size1, s.size2, rectangleOf(s));
        case SurfaceShape::waveSheet:
        case SurfaceShape::foldSheet: {
            ControlNet net(5);
            for (int i = 0; i < 5; ++i) {
                for (int j = 0; j < 5; ++j) {
                    const auto p = sheetPoint(s.shape, i / 4.0, j / 4.0);
                    net[i].emplace_back(p[0], p[1], p[2]);
                }
            }
            return BSplineSurface(kId, 3, 3, net, {0, 0.5, 1}, {4, 1, 4}, {0, 0.5, 1}, {4, 1, 4}, false, false, false,
                                  false);
        }
        case SurfaceShape::vase: {
            std::vector<ParameterPoint2> points;
            for (const auto& p : vaseProfile()) points.emplace_back(p[0], p[1]);
            const ParameterBSplineCurve profile(3, points, {0, 0.5, 1}, {4, 1, 4}, false, false);
            return RevolutionSurface(kId, placementOf(s), profile, rectangleOf(s));
        }
    }
    return PlanarSurface(kId, Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
}

}  // namespace

const BuiltPair& builtPair(std::size_t index) {
    static std::map<std::size_t, std::unique_ptr<BuiltPair>> cache;
    auto& slot = cache[index];
    if (!slot) {
        const BenchPair pair = benchmarkPairs()[index];
        slot = std::make_unique<BuiltPair>(BuiltPair{buildSurface(pair.first),
                                                     rectangleOf(pair.first),
                                                     buildSurface(pair.second),
                                                     rectangleOf(pair.second),
                                                     {}});
        slot->truth = test::sampledIntersection(slot->first, slot->firstRectangle, slot->second, slot->secondRectangle);
    }
    return *slot;
}

}  // namespace morvi::bench
