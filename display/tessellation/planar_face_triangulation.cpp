#include "display/tessellation/planar_face_triangulation.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <variant>

#include "display/tessellation/edge_sampling.h"
#include "display/tessellation/face_triangulation_error.h"
#include "display/tessellation/loop_development.h"
#include "display/tessellation/tessellation_context.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::display {
namespace {

struct FacePolygon {
    std::vector<Point2> flat;
    std::vector<geometry::Point3> points;
};

double perimeter2(const std::vector<Point2>& polygon) {
    double sum = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point2& p = polygon[i];
        const Point2& q = polygon[(i + 1) % polygon.size()];
        sum += std::hypot(q.x - p.x, q.y - p.y);
    }
    return sum;
}

// A curved face's developed polygon can have no area while the face has
// plenty (a cap bounded by one seamless circle develops onto a line), so
// for those the sliver test looks at the 3-D loop: Newell's vector area
// against its perimeter.
bool isSliverIn3d(const std::vector<geometry::Point3>& loop, double chord) {
    double nx = 0.0, ny = 0.0, nz = 0.0, length = 0.0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const geometry::Point3& p = loop[i];
        const geometry::Point3& q = loop[(i + 1) % loop.size()];
        nx += (p.y() - q.y()) * (p.z() + q.z());
        ny += (p.z() - q.z()) * (p.x() + q.x());
        nz += (p.x() - q.x()) * (p.y() + q.y());
        length += (q - p).length();
    }
    const double area = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
    return length * chord * 0.5 >= area;
}

void removeAt(FacePolygon& polygon, std::size_t i) {
    polygon.flat.erase(polygon.flat.begin() + static_cast<std::ptrdiff_t>(i));
    polygon.points.erase(polygon.points.begin() + static_cast<std::ptrdiff_t>(i));
}

// Vertices whose acute corner is thinner than the chord.
bool removeSpikes(FacePolygon& polygon, double chord) {
    bool removedAny = false;
    bool removed = true;
    while (removed) {
        removed = false;
        std::size_t i = 0;
        while (i < polygon.flat.size() && polygon.flat.size() > 3) {
            const std::size_t n = polygon.flat.size();
            const Point2& p = polygon.flat[i];
            const Point2& before = polygon.flat[(i + n - 1) % n];
            const Point2& after = polygon.flat[(i + 1) % n];
            const double ax = before.x - p.x, ay = before.y - p.y;
            const double bx = after.x - p.x, by = after.y - p.y;
            const double longer = std::max(std::hypot(ax, ay), std::hypot(bx, by));
            if (ax * bx + ay * by > 0.0 && longer > 0.0 && longer * chord > std::abs(ax * by - ay * bx)) {
                removeAt(polygon, i);
                removed = removedAny = true;
                if (i > 0) --i;
            } else {
                ++i;
            }
        }
    }
    return removedAny;
}

bool removeSmallCorners(FacePolygon& polygon, double chord) {
    bool removedAny = false;
    while (polygon.flat.size() > 3) {
        const std::size_t n = polygon.flat.size();
        std::size_t smallest = 0;
        double smallestArea = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double area =
                std::abs(turn(polygon.flat[(i + n - 1) % n], polygon.flat[i], polygon.flat[(i + 1) % n])) * 0.5;
            if (i == 0 || area < smallestArea) {
                smallest = i;
                smallestArea = area;
            }
        }
        if (!(smallestArea < chord * chord * 0.5)) break;
        removeAt(polygon, smallest);
        removedAny = true;
    }
    return removedAny;
}

}  // namespace

std::vector<Point2> projectLoop(const std::vector<geometry::Point3>& points, const geometry::AnalyticSurface& surface,
                                bool sameSense) {
    if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value())) {
        const geometry::AxisPlacement3& frame = plane->placement();
        const double sign = sameSense ? 1.0 : -1.0;
        std::vector<Point2> flat;
        flat.reserve(points.size());
        for (const geometry::Point3& p : points) {
            const geometry::Vector3 d = p - frame.origin();
            flat.push_back(
                {geometry::dot(d, frame.xDirection().vector()), sign * geometry::dot(d, frame.yDirection().vector())});
        }
        return flat;
    }
    return developLoop(points, surface, sameSense);
}

std::optional<PolygonFace> triangulateFacePolygon(const TessellationContext& context,
                                                  std::vector<geometry::Point3> outerPoints) {
    const bool planar = std::holds_alternative<geometry::PlanarSurface>(context.surface.value());
    FacePolygon outer{projectLoop(outerPoints, context.surface, context.sameSense), std::move(outerPoints)};
    if (signedArea(outer.flat) < 0.0) {
        std::reverse(outer.flat.begin(), outer.flat.end());
        std::reverse(outer.points.begin(), outer.points.end());
    }
    std::vector<FacePolygon> holes;
    for (const topology::FaceBound* bound : context.innerBounds) {
        std::vector<geometry::Point3> points = loopPoints(context.brep, *bound, context.edgeSamples);
        std::vector<Point2> flat = projectLoop(points, context.surface, context.sameSense);
        holes.push_back({std::move(flat), std::move(points)});
    }
    const FacePolygon original = outer;
    const auto allLoops = [&](const FacePolygon& first) {
        std::vector<std::vector<Point2>> loops{first.flat};
        for (const FacePolygon& hole : holes) loops.push_back(hole.flat);
        return loops;
    };
    const auto withHolesAppended = [&](FacePolygon polygon, std::vector<PolygonTriangle> triangles) {
        for (const FacePolygon& hole : holes) {
            polygon.flat.insert(polygon.flat.end(), hole.flat.begin(), hole.flat.end());
            polygon.points.insert(polygon.points.end(), hole.points.begin(), hole.points.end());
        }
        return PolygonFace{std::move(polygon.flat), std::move(polygon.points), std::move(triangles)};
    };

    if (planar) {
        if (holes.empty()) {
            if (auto fan = fanFromCentroid(outer.flat, outer.points))
                return PolygonFace{outer.flat, outer.points, *fan};
        } else if (auto triangles = constrainedRegionTriangles(allLoops(outer))) {
            return withHolesAppended(outer, std::move(*triangles));
        }
    }

    std::string reason;
    try {
        FacePolygon merged = outer;
        for (std::size_t h = 0; h < holes.size(); ++h) {
            std::vector<std::vector<Point2>> pending;
            for (std::size_t k = h + 1; k < holes.size(); ++k) pending.push_back(holes[k].flat);
            bridgeHoles(merged.flat, merged.points, holes[h].flat, holes[h].points, pending);
        }
        std::vector<PolygonTriangle> triangles = earClipTriangles(merged.flat);
        return PolygonFace{std::move(merged.flat), std::move(merged.points), std::move(triangles)};
    } catch (const std::invalid_argument& failure) {
        reason = failure.what();
    }

    const double chord = context.tolerances.chord;
    const auto fail = [&]() {
        return FaceTriangulationError(reason, context.face.id.value(), faceLoopEdges(context.brep, context.face));
    };
    if (holes.empty() && original.flat.size() >= 3) {
        if (planar) {
            if (perimeter2(original.flat) * chord * 0.5 >= std::abs(signedArea(original.flat))) return std::nullopt;
        } else {
            // Simplifying a developed polygon that lost its area would drop
            // boundary points the neighbours share and open the mesh.
            if (isSliverIn3d(original.points, chord)) return std::nullopt;
            throw fail();
        }
    }
    if ((!holes.empty() && !planar) || original.flat.size() <= 3) throw fail();
    FacePolygon simplified = original;
    const bool spikes = removeSpikes(simplified, chord);
    const bool corners = removeSmallCorners(simplified, chord);
    if (!spikes && !corners) throw fail();
    if (holes.empty()) {
        std::vector<PolygonTriangle> triangles = earClipTriangles(simplified.flat);
        return PolygonFace{std::move(simplified.flat), std::move(simplified.points), std::move(triangles)};
    }
    if (auto triangles = constrainedRegionTriangles(allLoops(simplified))) {
        return withHolesAppended(simplified, std::move(*triangles));
    }
    throw fail();
}

}  // namespace morvi::display
