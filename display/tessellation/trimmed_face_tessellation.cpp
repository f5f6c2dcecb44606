#include "display/tessellation/trimmed_face_tessellation.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "display/tessellation/degenerate_triangles.h"
#include "display/tessellation/surface_normals.h"
#include "display/tessellation/tessellation_guards.h"
#include "display/tessellation/tessellation_settings.h"
#include "display/tessellation/trimmed_face_triangulation.h"
#include "display/triangulation/polygon_triangulation.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/direction3.h"
#include "geometry/primitives/vector_angle.h"
#include "geometry/surfaces/bspline_surface.h"
#include "geometry/surfaces/cylindrical_surface.h"
#include "geometry/surfaces/rational_bspline_surface.h"
#include "geometry/surfaces/revolution_surface.h"
#include "geometry/surfaces/spherical_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"
#include "topology/trims/face_trim_resolution.h"
#include "topology/trims/native_face_trims.h"

namespace morvi::display {
namespace {

using geometry::Point3;
using geometry::Vector3;
using EdgeKey = std::pair<std::uint64_t, std::uint64_t>;

constexpr std::uint64_t kTrimOccurrenceBudget = 20'000;
constexpr std::uint64_t kTrimWorkBudget = 200'000;
constexpr double kTrimProjectionBudget = 7.8125e-8;
// Passes that may still split; the one after must find nothing to split.
constexpr int kTrimmedRefinementPasses = 24;

EdgeKey makeEdgeKey(std::uint64_t a, std::uint64_t b) { return {std::min(a, b), std::max(a, b)}; }

struct TrimLoops {
    ParameterLoops parameters;
    PointLoops points;
};

TrimLoops walkTrimLoops(const TrimmedFaceRequest& request) {
    const topology::NativeFaceTrims trims = topology::resolveNativeFaceTrims(
        request.brep, request.face, kTrimOccurrenceBudget, {}, kTrimWorkBudget, kTrimProjectionBudget, 0.0, 0.0);
    if (!trims.ready()) throw std::invalid_argument(trims.message);
    if (trims.loops.empty()) throw std::invalid_argument("Spline face has no native trims");
    TrimLoops result;
    for (const geometry::NativeTrimLoop& loop : trims.loops) {
        std::vector<Point2> parameters;
        std::vector<Point3> points;
        for (const geometry::NativeTrimOccurrence& occurrence : loop.occurrences) {
            const auto source = std::find_if(trims.sources.begin(), trims.sources.end(),
                                             [&](const auto& s) { return s.index == occurrence.index; });
            if (source == trims.sources.end()) throw std::invalid_argument("Spline trim occurrence is missing");
            if (source->vertex) {
                const topology::Vertex* pole = request.brep.findVertex(*source->vertex);
                if (pole == nullptr) throw std::invalid_argument("Display edge has a missing endpoint");
                const geometry::ParameterPoint2 uv = occurrence.curve.pointAt(occurrence.startParameter());
                parameters.push_back({uv.u, uv.v});
                points.push_back(pole->position);
                continue;
            }
            const topology::Edge* edge = request.brep.findEdge(source->edge);
            if (edge == nullptr) throw std::invalid_argument("Display loop has a missing edge use");
            const std::vector<EdgeSample>& samples = request.edgeSamples.at(edge->id);
            const std::size_t n = samples.size();
            if (n < 2) continue;
            for (std::size_t i = 0; i + 1 < n; ++i) {
                const EdgeSample& sample = samples[occurrence.sameSense == edge->sameSense ? i : n - 1 - i];
                const double t = std::clamp(sample.parameter, occurrence.lower, occurrence.upper);
                const geometry::ParameterPoint2 uv = occurrence.curve.pointAt(t);
                parameters.push_back({uv.u, uv.v});
                points.push_back(sample.point);
            }
        }
        if (!loop.inner) {
            result.parameters.insert(result.parameters.begin(), std::move(parameters));
            result.points.insert(result.points.begin(), std::move(points));
        } else {
            result.parameters.push_back(std::move(parameters));
            result.points.push_back(std::move(points));
        }
    }
    if (result.parameters.empty()) throw std::invalid_argument("Spline face has no native trims");
    return result;
}

template <class Surface>
class FaceNormalCache {
public:
    FaceNormalCache(const Surface& surface, const std::vector<Point2>& parameters)
        : surface_(surface), parameters_(parameters) {}
    Vector3 normal(std::uint64_t index) {
        if (index >= normals_.size()) normals_.resize(std::max<std::size_t>(parameters_.size(), index + 1));
        if (!normals_[index]) {
            const Point2& p = parameters_[index];
            normals_[index] = inwardSurfaceNormal(surface_, p.x, p.y, surface_.domain());
        }
        return normals_[index]->vector();
    }

private:
    const Surface& surface_;
    const std::vector<Point2>& parameters_;
    std::vector<std::optional<geometry::Direction3>> normals_;
};

template <class Surface>
void tessellateTrimmedFaceOf(const Surface& surface, const TrimmedFaceRequest& request) {
    const TrimLoops loops = walkTrimLoops(request);
    if (triangulateTrimmedFace(surface, request.face, request.orientation, loops.parameters, loops.points,
                               request.tolerances, request.limits, request.mesh)) {
        return;
    }

    std::vector<Point2> polygon = loops.parameters.front();
    std::vector<Point3> polygonPoints = loops.points.front();
    if (signedArea(polygon) < 0.0) {
        std::reverse(polygon.begin(), polygon.end());
        std::reverse(polygonPoints.begin(), polygonPoints.end());
    }
    for (std::size_t i = 1; i < loops.parameters.size(); ++i) {
        const ParameterLoops pending(loops.parameters.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                     loops.parameters.end());
        bridgeHoles(polygon, polygonPoints, loops.parameters[i], loops.points[i], pending);
    }
    std::vector<IndexTriangle> triangles = earClipTriangles(polygon);

    const auto pointKey = [](const Point2& p) { return std::make_pair(p.x, p.y); };
    std::vector<Point2> parameters;
    std::vector<Point3> points;
    std::map<std::pair<double, double>, std::uint64_t> vertexOf;
    std::vector<std::uint64_t> polygonVertex(polygon.size());
    for (std::size_t k = 0; k < polygon.size(); ++k) {
        const auto [found, added] = vertexOf.try_emplace(pointKey(polygon[k]), parameters.size());
        if (added) {
            parameters.push_back(polygon[k]);
            points.push_back(polygonPoints[k]);
        }
        polygonVertex[k] = found->second;
    }
    for (IndexTriangle& t : triangles) {
        for (std::uint64_t& index : t) index = polygonVertex[index];
    }
    std::set<EdgeKey> trimEdges;
    for (const auto& loop : loops.parameters) {
        for (std::size_t j = 0; j < loop.size(); ++j) {
            trimEdges.insert(
                makeEdgeKey(vertexOf.at(pointKey(loop[j])), vertexOf.at(pointKey(loop[(j + 1) % loop.size()]))));
        }
    }

    DisplayMesh& mesh = request.mesh;
    const TessellationLimits& limits = request.limits;
    const auto requireVertex = [&]() {
        if (mesh.vertices.size() > limits.maxVertices ||
            parameters.size() + 1 > limits.maxVertices - mesh.vertices.size()) {
            throw std::length_error("Trimmed spline vertex limit exceeded");
        }
    };
    const auto requireTriangle = [&](std::size_t count) {
        if (mesh.triangles.size() > limits.maxTriangles || count + 1 > limits.maxTriangles - mesh.triangles.size()) {
            throw std::length_error("Trimmed spline triangle limit exceeded");
        }
    };
    const auto addVertex = [&](const Point2& uv) {
        requireVertex();
        parameters.push_back(uv);
        points.push_back(surfacePointAt(surface, uv.x, uv.y));
        return static_cast<std::uint64_t>(parameters.size() - 1);
    };

    FaceNormalCache<Surface> normals(surface, parameters);
    const auto normalAt = [&](const Point2& p) {
        return inwardSurfaceNormal(surface, p.x, p.y, surface.domain()).vector();
    };
    const double chord = request.tolerances.chord;
    const double angleLimit = request.tolerances.normalAngle;
    std::vector<bool> accepted(triangles.size(), false);
    for (int pass = 0;; ++pass) {
        std::set<EdgeKey> splitEdges;
        std::set<std::size_t> splitCentres;
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            if (accepted[t]) continue;
            const auto [a, b, c] = triangles[t];
            bool fails = false;
            const Point2 g{(parameters[a].x + parameters[b].x + parameters[c].x) / 3.0,
                           (parameters[a].y + parameters[b].y + parameters[c].y) / 3.0};
            const Point3 pg = points[a] + ((points[b] - points[a]) + (points[c] - points[a])) / 3.0;
            if ((surfacePointAt(surface, g.x, g.y) - pg).length() > chord ||
                geometry::angleBetween(normalAt(g), normals.normal(a) + normals.normal(b) + normals.normal(c)) >
                    angleLimit) {
                fails = true;
            }
            const std::uint64_t corners[3] = {a, b, c};
            for (int e = 0; e < 3; ++e) {
                const std::uint64_t j = corners[e];
                const std::uint64_t k = corners[(e + 1) % 3];
                if (trimEdges.count(makeEdgeKey(j, k)) != 0) continue;
                const Point2 m{(parameters[k].x + parameters[j].x) * 0.5, (parameters[k].y + parameters[j].y) * 0.5};
                const Point3 pm = points[j] + (points[k] - points[j]) / 2.0;
                if ((surfacePointAt(surface, m.x, m.y) - pm).length() > chord ||
                    geometry::angleBetween(normalAt(m), normals.normal(k) + normals.normal(j)) > angleLimit) {
                    fails = true;
                }
            }
            if (!fails) {
                accepted[t] = true;
                continue;
            }
            bool anyFree = false;
            for (int e = 0; e < 3; ++e) {
                const EdgeKey key = makeEdgeKey(corners[e], corners[(e + 1) % 3]);
                if (trimEdges.count(key) != 0) continue;
                splitEdges.insert(key);
                anyFree = true;
            }
            if (!anyFree) splitCentres.insert(t);
        }
        if (splitEdges.empty() && splitCentres.empty()) break;
        if (pass + 1 >= kTrimmedRefinementPasses) {
            throw std::runtime_error("Trimmed spline display refinement did not converge");
        }
        std::map<EdgeKey, std::uint64_t> midpoint;
        for (const EdgeKey& key : splitEdges) {
            const Point2 m{(parameters[key.first].x + parameters[key.second].x) * 0.5,
                           (parameters[key.first].y + parameters[key.second].y) * 0.5};
            midpoint[key] = addVertex(m);
        }
        std::vector<IndexTriangle> rebuilt;
        std::vector<bool> rebuiltAccepted;
        const auto push = [&](std::uint64_t x, std::uint64_t y, std::uint64_t z, bool flag) {
            requireTriangle(rebuilt.size());
            rebuilt.push_back({x, y, z});
            rebuiltAccepted.push_back(flag);
        };
        for (std::size_t t = 0; t < triangles.size(); ++t) {
            std::uint64_t v[3] = {triangles[t][0], triangles[t][1], triangles[t][2]};
            const auto splitOf = [&](std::uint64_t x, std::uint64_t y) -> std::optional<std::uint64_t> {
                const auto found = midpoint.find(makeEdgeKey(x, y));
                if (found == midpoint.end()) return std::nullopt;
                return found->second;
            };
            const int splitCount =
                (splitOf(v[0], v[1]) ? 1 : 0) + (splitOf(v[1], v[2]) ? 1 : 0) + (splitOf(v[2], v[0]) ? 1 : 0);
            if (splitCount == 0) {
                if (splitCentres.count(t) != 0) {
                    const Point2 g{(parameters[v[0]].x + parameters[v[1]].x + parameters[v[2]].x) / 3.0,
                                   (parameters[v[0]].y + parameters[v[1]].y + parameters[v[2]].y) / 3.0};
                    const std::uint64_t centre = addVertex(g);
                    push(v[0], v[1], centre, false);
                    push(v[1], v[2], centre, false);
                    push(v[2], v[0], centre, false);
                } else {
                    push(v[0], v[1], v[2], accepted[t]);
                }
                continue;
            }
            if (splitCount == 3) {
                const std::uint64_t ab = *splitOf(v[0], v[1]);
                const std::uint64_t bc = *splitOf(v[1], v[2]);
                const std::uint64_t ca = *splitOf(v[2], v[0]);
                push(v[0], ab, ca, false);
                push(ab, v[1], bc, false);
                push(ca, bc, v[2], false);
                push(ab, bc, ca, false);
                continue;
            }
            // Rotate until AB is split and, with two, BC as well.
            for (int r = 0; r < 3; ++r) {
                const bool abSplit = splitOf(v[0], v[1]).has_value();
                const bool bcSplit = splitOf(v[1], v[2]).has_value();
                if (abSplit && (splitCount == 1 || bcSplit)) break;
                std::rotate(v, v + 1, v + 3);
            }
            const std::uint64_t ab = *splitOf(v[0], v[1]);
            if (splitCount == 1) {
                push(v[0], ab, v[2], false);
                push(ab, v[1], v[2], false);
            } else {
                const std::uint64_t bc = *splitOf(v[1], v[2]);
                push(v[1], bc, ab, false);
                push(v[0], ab, v[2], false);
                push(ab, bc, v[2], false);
            }
        }
        triangles = std::move(rebuilt);
        accepted = std::move(rebuiltAccepted);
    }

    requireCapacity(mesh.vertices.size(), parameters.size(), limits.maxVertices,
                    "Trimmed spline vertex limit exceeded");
    requireCapacity(mesh.triangles.size(), triangles.size(), limits.maxTriangles,
                    "Trimmed spline triangle limit exceeded");
    removeDegenerateTriangles(triangles, points);
    const std::uint64_t base = mesh.vertices.size();
    for (std::size_t k = 0; k < parameters.size(); ++k) {
        const Vector3 n = normalAt(parameters[k]);
        appendMeshVertex(mesh, points[k], request.orientation ? n : geometry::Direction3(-n).vector());
    }
    for (const IndexTriangle& t : triangles) {
        const auto a = static_cast<std::uint32_t>(base + t[0]);
        const auto b = static_cast<std::uint32_t>(base + t[1]);
        const auto c = static_cast<std::uint32_t>(base + t[2]);
        if (request.orientation) {
            mesh.triangles.push_back({a, b, c, 0, request.face});
        } else {
            mesh.triangles.push_back({a, c, b, 0, request.face});
        }
    }
}

}  // namespace

void tessellateTrimmedFace(const geometry::BSplineSurface& surface, const TrimmedFaceRequest& request) {
    tessellateTrimmedFaceOf(surface, request);
}
void tessellateTrimmedFace(const geometry::RationalBSplineSurface& surface, const TrimmedFaceRequest& request) {
    tessellateTrimmedFaceOf(surface, request);
}
void tessellateTrimmedFace(const geometry::CylindricalSurface& surface, const TrimmedFaceRequest& request) {
    tessellateTrimmedFaceOf(surface, request);
}
void tessellateTrimmedFace(const geometry::SphericalSurface& surface, const TrimmedFaceRequest& request) {
    tessellateTrimmedFaceOf(surface, request);
}
void tessellateTrimmedFace(const geometry::RevolutionSurface& surface, const TrimmedFaceRequest& request) {
    tessellateTrimmedFaceOf(surface, request);
}

}  // namespace morvi::display
