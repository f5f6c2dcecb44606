#include "geometry/intersection/plane_plane_charts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/intersection/graph_operator.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {

std::pair<double, double> lineCoordinate(const Point3& linePoint, const Vector3& lineDirection,
                                         const PlanarSurface& plane, bool alongY) {
    const AxisPlacement3& p = plane.placement();
    const Vector3 e = alongY ? p.yDirection().vector() : p.xDirection().vector();
    const Vector3 offset = linePoint - p.origin();
    return {checkedValue(dot(offset, e)), checkedValue(dot(lineDirection, e))};
}

std::optional<std::vector<SurfaceIntersectionChart>> planePlaneCharts(const AnalyticSurface& s1,
                                                                      const PatchRectangle& box1,
                                                                      const AnalyticSurface& s2,
                                                                      const PatchRectangle& box2) {
    const PlanarSurface* a = std::get_if<PlanarSurface>(&s1.value());
    const PlanarSurface* b = std::get_if<PlanarSurface>(&s2.value());
    if (!a || !b) return std::nullopt;
    const Vector3 nA = a->placement().axis().vector();
    const Vector3 nB = b->placement().axis().vector();
    const Vector3 normal = cross(nA, nB);
    const double length = normal.length();
    if (length < 1e-9) return std::nullopt;
    const Vector3 d = normal / length;
    const double c = dot(nA, nB);
    const double h = checkedValue(dot(nB, b->placement().origin() - a->placement().origin()));
    const double c2 = h / (1 - c * c);
    const double c1 = -c * h / (1 - c * c);
    const Point3 p0 = a->placement().origin() + (c1 * nA + c2 * nB);

    const std::pair<double, double> coordinate[4] = {lineCoordinate(p0, d, *a, false), lineCoordinate(p0, d, *a, true),
                                                     lineCoordinate(p0, d, *b, false), lineCoordinate(p0, d, *b, true)};
    const PatchInterval given[4] = {box1.u, box1.v, box2.u, box2.v};
    PatchInterval widened[4];
    for (int k = 0; k < 4; ++k) {
        const double grow = (given[k].hi - given[k].lo) * 0.05 + 1e-6;
        widened[k] = {given[k].lo - grow, given[k].hi + grow};
    }
    double L = -std::numeric_limits<double>::infinity();
    double M = std::numeric_limits<double>::infinity();
    for (int k = 0; k < 4; ++k) {
        const auto [offset, rate] = coordinate[k];
        if (std::fabs(rate) < 1e-12) {
            if (!contains(widened[k], offset)) return std::vector<SurfaceIntersectionChart>{};
            continue;
        }
        const double t0 = (widened[k].lo - offset) / rate;
        const double t1 = (widened[k].hi - offset) / rate;
        L = std::max(L, std::min(t0, t1));
        M = std::min(M, std::max(t0, t1));
    }
    int axis = 0;
    for (int k = 1; k < 4; ++k) {
        if (std::fabs(coordinate[k].second) > std::fabs(coordinate[axis].second)) axis = k;
    }
    if (!(M - L > 1e-9)) return std::vector<SurfaceIntersectionChart>{};

    for (int count = 1; count <= 64; count *= 2) {
        std::vector<SurfaceIntersectionChart> charts;
        bool every = true;
        for (int i = 0; i < count && every; ++i) {
            const double t0 = std::lerp(L, M, static_cast<double>(i) / count);
            const double t1 = std::lerp(L, M, static_cast<double>(i + 1) / count);
            ParameterBox box;
            for (int k = 0; k < 4; ++k) {
                const auto [offset, rate] = coordinate[k];
                const double x0 = offset + rate * t0;
                const double x1 = offset + rate * t1;
                const double slack = k == axis ? 0.0 : 1e-5;
                box[k] = {std::min(x0, x1) - slack, std::max(x0, x1) + slack};
            }
            SurfaceIntersectionChart chart =
                certifyGraphChart(s1, {box[0], box[1]}, s2, {box[2], box[3]}, static_cast<std::uint32_t>(axis));
            every = chart.certified && !chart.excluded;
            if (every) charts.push_back(std::move(chart));
        }
        if (every) return charts;
    }
    return std::nullopt;
}

}  // namespace morvi::geometry
