#include "viewport/section_caps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "viewport/scene_ray.h"
#include "viewport/scene_ray_intersection.h"
#include "viewport/section_plane.h"

namespace morvi::viewport {

namespace {

// Tilted off the normal so that the inside ray meets no mesh edge or vertex
// head on.
constexpr double kInsideRayTiltU = 0.1732050807568877;
constexpr double kInsideRayTiltV = 0.0977197537924274;
constexpr std::int64_t kMaximumGridSide = 512;
// Beyond this many entries per triangle the grid costs more than it saves.
constexpr std::uint64_t kGridEntriesPerTriangle = 16;

double sectionTolerance(const RenderDocumentMesh& mesh) noexcept {
    const Vec3 extent = mesh.maximum - mesh.minimum;
    // An empty mesh keeps infinite bounds: its extent is not finite.
    const double largest = std::max({extent.x, extent.y, extent.z, 1.0});
    return (std::isfinite(largest) ? largest : 1.0) * 1e-7;
}

double signedPlaneDistance(const SectionPlane& plane, const Vec3& p) noexcept {
    return dot(p - plane.point, plane.normal);
}

struct CoplanarEdge {
    Vec3 a;
    Vec3 b;
    int count = 0;
};

void countCoplanarEdge(std::vector<CoplanarEdge>& edges, const Vec3& a, const Vec3& b, double tol) {
    const auto near = [tol](const Vec3& p, const Vec3& q) { return (p - q).length() <= tol; };
    for (CoplanarEdge& edge : edges) {
        if ((near(edge.a, a) && near(edge.b, b)) || (near(edge.a, b) && near(edge.b, a))) {
            ++edge.count;
            return;
        }
    }
    edges.push_back({a, b, 1});
}

double axisComponent(const Vec3& v, int axis) noexcept { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

struct PlaneAxes {
    Vec3 u;
    Vec3 v;
};

PlaneAxes sectionPlaneAxes(const Vec3& normal) noexcept {
    const Vec3 helper = std::abs(normal.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
    const Vec3 u = normalized(cross(helper, normal));
    return {u, normalized(cross(normal, u))};
}

struct ProjectedSegment {
    double x0, y0, x1, y1;

    [[nodiscard]] double xAt(double y) const noexcept { return x0 + (y - y0) / (y1 - y0) * (x1 - x0); }
};

struct SlabCrossing {
    double x;
    std::size_t segment;
};

}  // namespace

std::vector<SectionSegment> sectionSegments(const RenderDocumentMesh& mesh, const SectionPlane& plane) {
    const double tol = sectionTolerance(mesh);
    std::vector<SectionSegment> segments;
    std::vector<CoplanarEdge> coplanarEdges;
    for (const RenderTriangle& triangle : mesh.triangles) {
        const auto& p = triangle.positions;
        const double d[3] = {signedPlaneDistance(plane, p[0]), signedPlaneDistance(plane, p[1]),
                             signedPlaneDistance(plane, p[2])};
        if (std::abs(d[0]) <= tol && std::abs(d[1]) <= tol && std::abs(d[2]) <= tol) {
            for (int i = 0; i < 3; ++i) countCoplanarEdge(coplanarEdges, p[i], p[(i + 1) % 3], tol);
            continue;
        }
        Vec3 points[3];
        int count = 0;
        const auto collect = [&](const Vec3& q) {
            for (int k = 0; k < count; ++k) {
                if ((points[k] - q).length() <= tol) return;
            }
            if (count < 3) points[count++] = q;
        };
        for (int i = 0; i < 3; ++i) {
            const int next = (i + 1) % 3;
            if (std::abs(d[i]) <= tol) collect(p[i]);
            if ((d[i] < -tol && d[next] > tol) || (d[i] > tol && d[next] < -tol)) {
                collect(p[i] + (p[next] - p[i]) * (d[i] / (d[i] - d[next])));
            }
        }
        if (count == 2 && (points[1] - points[0]).length() > tol) segments.push_back({points[0], points[1]});
    }
    for (const CoplanarEdge& edge : coplanarEdges) {
        if (edge.count % 2 == 1 && (edge.b - edge.a).length() > tol) segments.push_back({edge.a, edge.b});
    }
    return segments;
}

SectionCapInsideTest::SectionCapInsideTest(const RenderDocumentMesh& mesh, const Vec3& origin, const Vec3& u,
                                           const Vec3& v, const Vec3& direction, double tolerance,
                                           std::vector<std::array<double, 6>> coplanarTriangles)
    : mesh_(mesh),
      origin_(origin),
      u_(u),
      v_(v),
      direction_(direction),
      tolerance_(tolerance),
      coplanar_(std::move(coplanarTriangles)) {
    const double a[3] = {std::abs(direction.x), std::abs(direction.y), std::abs(direction.z)};
    kz_ = a[1] > a[0] ? 1 : 0;
    if (a[2] > a[kz_]) kz_ = 2;
    kx_ = (kz_ + 1) % 3;
    ky_ = (kx_ + 1) % 3;
}

std::pair<double, double> SectionCapInsideTest::project(const Vec3& p) const noexcept {
    const double dz = axisComponent(direction_, kz_);
    const double pz = axisComponent(p, kz_);
    return {axisComponent(p, kx_) - axisComponent(direction_, kx_) / dz * pz,
            axisComponent(p, ky_) - axisComponent(direction_, ky_) / dz * pz};
}

void SectionCapInsideTest::buildGrid() {
    gridBuilt_ = true;
    const auto& triangles = mesh_.triangles;
    if (triangles.empty()) return;
    struct ProjectedBox {
        double minX, minY, maxX, maxY;
    };
    std::vector<ProjectedBox> boxes;
    boxes.reserve(triangles.size());
    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const RenderTriangle& triangle : triangles) {
        ProjectedBox box{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                         -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
        for (const Vec3& p : triangle.positions) {
            const auto [x, y] = project(p);
            box.minX = std::min(box.minX, x);
            box.minY = std::min(box.minY, y);
            box.maxX = std::max(box.maxX, x);
            box.maxY = std::max(box.maxY, y);
        }
        minX = std::min(minX, box.minX);
        minY = std::min(minY, box.minY);
        maxX = std::max(maxX, box.maxX);
        maxY = std::max(maxY, box.maxY);
        boxes.push_back(box);
    }
    const double width = maxX - minX;
    const double height = maxY - minY;
    const double side = std::max({width, height, tolerance_});
    const auto n = std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::ceil(std::sqrt(static_cast<double>(triangles.size())))), 1,
        kMaximumGridSide);
    cell_ = side / static_cast<double>(n);
    if (!std::isfinite(cell_) || !(cell_ > 0.0)) {
        gridDeclined_ = true;
        return;
    }
    minX_ = minX;
    minY_ = minY;
    columns_ = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(width / cell_)) + 1, 1);
    rows_ = std::max<std::int64_t>(static_cast<std::int64_t>(std::ceil(height / cell_)) + 1, 1);
    const double grow = std::max(side * 1e-9, tolerance_);
    const auto column = [&](double x) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((x - minX_) / cell_)), 0, columns_ - 1);
    };
    const auto row = [&](double y) {
        return std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((y - minY_) / cell_)), 0, rows_ - 1);
    };
    // Count before allocating: long diagonal triangles each cover a whole
    // row of cells, and the entries would outgrow memory.
    const auto cells = static_cast<std::uint64_t>(columns_ * rows_);
    std::uint64_t entries = 0;
    for (const ProjectedBox& box : boxes) {
        const auto spanX = static_cast<std::uint64_t>(column(box.maxX + grow) - column(box.minX - grow) + 1);
        const auto spanY = static_cast<std::uint64_t>(row(box.maxY + grow) - row(box.minY - grow) + 1);
        entries += spanX * spanY;
    }
    if (entries > kGridEntriesPerTriangle * triangles.size() + cells ||
        entries >= std::numeric_limits<std::uint32_t>::max()) {
        gridDeclined_ = true;
        return;
    }
    gridEntryCount_ = entries;
    std::vector<std::uint32_t> counts(cells, 0);
    for (const ProjectedBox& box : boxes) {
        for (std::int64_t r = row(box.minY - grow); r <= row(box.maxY + grow); ++r) {
            for (std::int64_t c = column(box.minX - grow); c <= column(box.maxX + grow); ++c) {
                ++counts[static_cast<std::size_t>(c + columns_ * r)];
            }
        }
    }
    cellStarts_.assign(cells + 1, 0);
    for (std::size_t i = 0; i < cells; ++i) cellStarts_[i + 1] = cellStarts_[i] + counts[i];
    cellTriangles_.assign(entries, 0);
    std::vector<std::uint32_t> fill(cellStarts_.begin(), cellStarts_.end() - 1);
    for (std::size_t t = 0; t < boxes.size(); ++t) {
        const ProjectedBox& box = boxes[t];
        for (std::int64_t r = row(box.minY - grow); r <= row(box.maxY + grow); ++r) {
            for (std::int64_t c = column(box.minX - grow); c <= column(box.maxX + grow); ++c) {
                cellTriangles_[fill[static_cast<std::size_t>(c + columns_ * r)]++] = static_cast<std::uint32_t>(t);
            }
        }
    }
}

bool SectionCapInsideTest::inside(double x, double y) {
    for (const auto& t : coplanar_) {
        const double e0 = (t[2] - t[0]) * (y - t[1]) - (t[3] - t[1]) * (x - t[0]);
        const double e1 = (t[4] - t[2]) * (y - t[3]) - (t[5] - t[3]) * (x - t[2]);
        const double e2 = (t[0] - t[4]) * (y - t[5]) - (t[1] - t[5]) * (x - t[4]);
        if ((e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 <= 0 && e1 <= 0 && e2 <= 0)) return false;
    }
    if (!gridBuilt_) buildGrid();
    SceneRay ray;
    ray.origin = origin_ + u_ * x + v_ * y;
    ray.direction = direction_;
    std::vector<double> hits;
    const auto test = [&](const RenderTriangle& triangle) {
        if (const auto found = intersectTriangle(triangle, ray, std::numeric_limits<double>::infinity())) {
            hits.push_back(found->distance);
        }
    };
    if (gridDeclined_ || cellStarts_.empty()) {
        for (const RenderTriangle& triangle : mesh_.triangles) test(triangle);
    } else {
        const auto [px, py] = project(ray.origin);
        const auto c = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((px - minX_) / cell_)), 0,
                                                columns_ - 1);
        const auto r = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor((py - minY_) / cell_)), 0,
                                                rows_ - 1);
        const auto cellIndex = static_cast<std::size_t>(c + columns_ * r);
        for (std::uint32_t k = cellStarts_[cellIndex]; k < cellStarts_[cellIndex + 1]; ++k) {
            test(mesh_.triangles[cellTriangles_[k]]);
        }
    }
    std::sort(hits.begin(), hits.end());
    std::size_t distinct = 0;
    double last = -std::numeric_limits<double>::infinity();
    for (const double t : hits) {
        if (distinct > 0 && t - last <= tolerance_) continue;
        last = t;
        ++distinct;
    }
    return distinct % 2 == 1;
}

std::vector<RenderTriangle> sectionCapTriangles(const RenderDocumentMesh& mesh, const SectionPlane& plane,
                                                const std::vector<SectionSegment>& segments) {
    std::vector<RenderTriangle> caps;
    if (segments.size() < 3) return caps;
    const double tol = sectionTolerance(mesh);
    const Vec3& normal = plane.normal;
    const PlaneAxes axes = sectionPlaneAxes(normal);
    const auto planeCoordinates = [&](const Vec3& p) {
        const Vec3 q = p - plane.point;
        return std::pair{dot(q, axes.u), dot(q, axes.v)};
    };
    const auto planePoint = [&](double x, double y) { return plane.point + axes.u * x + axes.v * y; };

    std::vector<ProjectedSegment> projected;
    projected.reserve(segments.size());
    std::vector<double> ys;
    for (const SectionSegment& segment : segments) {
        const auto [x0, y0] = planeCoordinates(segment.start);
        const auto [x1, y1] = planeCoordinates(segment.end);
        projected.push_back({x0, y0, x1, y1});
        ys.push_back(y0);
        ys.push_back(y1);
    }
    std::sort(ys.begin(), ys.end());
    std::vector<double> levels;
    for (const double y : ys) {
        if (levels.empty() || y - levels.back() > tol) levels.push_back(y);
    }

    const Vec3 direction = normalized(normal + axes.u * kInsideRayTiltU + axes.v * kInsideRayTiltV);
    std::vector<std::array<double, 6>> coplanar;
    for (const RenderTriangle& triangle : mesh.triangles) {
        const auto& p = triangle.positions;
        if (std::abs(signedPlaneDistance(plane, p[0])) > tol || std::abs(signedPlaneDistance(plane, p[1])) > tol ||
            std::abs(signedPlaneDistance(plane, p[2])) > tol) {
            continue;
        }
        const auto [ax, ay] = planeCoordinates(p[0]);
        const auto [bx, by] = planeCoordinates(p[1]);
        const auto [cx, cy] = planeCoordinates(p[2]);
        if (std::abs((bx - ax) * (cy - ay) - (by - ay) * (cx - ax)) > tol * tol) {
            coplanar.push_back({ax, ay, bx, by, cx, cy});
        }
    }
    SectionCapInsideTest insideTest(mesh, plane.point, axes.u, axes.v, direction, tol, std::move(coplanar));

    Material material;
    material.colour = {1, 1, 1};
    material.reflectivity = 0.0;
    material.opacity = mesh.triangles.empty() ? 1.0 : mesh.triangles.front().material.opacity;
    const auto emit = [&](const Vec3& a, const Vec3& b, const Vec3& c) {
        if (!(cross(b - a, c - a).length() > tol * tol)) return;
        RenderTriangle& cap = caps.emplace_back();
        cap.positions = {a, b, c};
        cap.normals = {normal, normal, normal};
        cap.body = mesh.body;
        cap.face = FaceId();
        cap.material = material;
    };

    std::vector<SlabCrossing> crossings;
    for (std::size_t level = 0; level + 1 < levels.size(); ++level) {
        const double ya = levels[level];
        const double yb = levels[level + 1];
        if (!(yb - ya > tol)) continue;
        const double m = (ya + yb) / 2.0;
        crossings.clear();
        for (std::size_t s = 0; s < projected.size(); ++s) {
            const ProjectedSegment& seg = projected[s];
            if (!(std::abs(seg.y1 - seg.y0) > tol)) continue;
            if (!(std::min(seg.y0, seg.y1) < m && m < std::max(seg.y0, seg.y1))) continue;
            crossings.push_back({seg.xAt(m), s});
        }
        std::sort(crossings.begin(), crossings.end(),
                  [](const SlabCrossing& a, const SlabCrossing& b) { return a.x < b.x; });
        for (std::size_t k = 0; k + 1 < crossings.size(); ++k) {
            const SlabCrossing& left = crossings[k];
            const SlabCrossing& right = crossings[k + 1];
            if (!(right.x - left.x > tol)) continue;
            if (!insideTest.inside((left.x + right.x) / 2.0, m)) continue;
            const ProjectedSegment& j = projected[left.segment];
            const ProjectedSegment& r = projected[right.segment];
            const Vec3 a = planePoint(j.xAt(ya), ya);
            const Vec3 b = planePoint(r.xAt(ya), ya);
            const Vec3 c = planePoint(r.xAt(yb), yb);
            const Vec3 d = planePoint(j.xAt(yb), yb);
            emit(a, b, c);
            emit(a, c, d);
        }
    }
    return caps;
}

}  // namespace morvi::viewport
