#include "display/tessellation/degenerate_triangles.h"

#include <algorithm>

#include "geometry/primitives/point3.h"

namespace morvi::display {

std::size_t removeDegenerateTriangles(std::vector<IndexTriangle>& triangles,
                                      const std::vector<geometry::Point3>& points) {
    const auto collapsed = [&points](const IndexTriangle& t) {
        const geometry::Point3& a = points[t[0]];
        const geometry::Point3& b = points[t[1]];
        const geometry::Point3& c = points[t[2]];
        return a == b || b == c || c == a;
    };
    const auto kept = std::remove_if(triangles.begin(), triangles.end(), collapsed);
    const auto removed = static_cast<std::size_t>(triangles.end() - kept);
    triangles.erase(kept, triangles.end());
    return removed;
}

}  // namespace morvi::display
