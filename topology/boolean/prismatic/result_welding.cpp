#include "topology/boolean/prismatic/result_welding.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geometry/pcurves/parameter_line.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/section_grid.h"
#include "topology/boolean/prismatic/section_spline.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::prismatic {

std::size_t VertexWelder::CellHash::operator()(const CellKey& key) const noexcept {
    std::uint64_t h = static_cast<std::uint64_t>(key.x) * 0x9e3779b97f4a7c15ULL;
    h ^= static_cast<std::uint64_t>(key.y) * 0xff51afd7ed558ccdULL + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(key.z) * 0xc4ceb9fe1a85ec53ULL + (h << 6) + (h >> 2);
    return static_cast<std::size_t>(h);
}

VertexWelder::VertexWelder(Engine& engine, BrepBuilder& builder, bool hashing)
    : engine_(engine), builder_(builder), hashing_(hashing) {}

std::uint64_t VertexWelder::vertexAt(const geometry::Point3& p) {
    const double tolerance = engine_.tolerance;
    if (hashing_) {
        const CellKey key{gridCellIndex(p.x(), tolerance), gridCellIndex(p.y(), tolerance),
                          gridCellIndex(p.z(), tolerance)};
        engine_.tick();
        std::uint64_t best = std::numeric_limits<std::uint64_t>::max();
        for (std::int64_t dx = -1; dx <= 1; ++dx) {
            for (std::int64_t dy = -1; dy <= 1; ++dy) {
                for (std::int64_t dz = -1; dz <= 1; ++dz) {
                    const auto cell = cells_.find({key.x + dx, key.y + dy, key.z + dz});
                    if (cell == cells_.end()) continue;
                    for (const std::uint64_t u : cell->second) {
                        engine_.tick();
                        if ((points_[u] - p).length() < tolerance && u < best) best = u;
                    }
                }
            }
        }
        if (best != std::numeric_limits<std::uint64_t>::max()) return best;
        cells_[key].push_back(points_.size());
    } else {
        for (std::uint64_t u = 0; u < points_.size(); ++u) {
            engine_.tick();
            if ((points_[u] - p).length() < tolerance) return u;
        }
    }
    points_.push_back(p);
    ids_.push_back(builder_.addVertex(p));
    return points_.size() - 1;
}

EdgeWelder::EdgeWelder(Engine& engine, BrepBuilder& builder, VertexWelder& vertices, bool hashing)
    : engine_(engine), builder_(builder), vertices_(vertices), hashing_(hashing) {}

EdgeUseId EdgeWelder::edgeUse(const geometry::Point3& start, const geometry::Point3& end,
                              const geometry::Point3& midpoint, const Arc* arc, double depth, std::uint64_t faceIndex) {
    const std::uint64_t a = vertices_.vertexAt(start);
    const std::uint64_t b = vertices_.vertexAt(end);
    const std::pair<std::uint64_t, std::uint64_t> key{std::min(a, b), std::max(a, b)};
    auto matches = [&](std::uint64_t e) {
        engine_.tick();
        const ResultEdge& edge = edges_[e];
        const bool ends = (edge.start == a && edge.end == b) || (edge.start == b && edge.end == a);
        return ends && (edge.midpoint - midpoint).length() < engine_.tolerance;
    };
    std::uint64_t found = edges_.size();
    if (hashing_) {
        engine_.tick();
        if (const auto listed = byVertices_.find(key); listed != byVertices_.end()) {
            for (const std::uint64_t e : listed->second) {
                if (matches(e)) {
                    found = e;
                    break;
                }
            }
        }
    } else {
        for (std::uint64_t e = 0; e < edges_.size(); ++e) {
            if (matches(e)) {
                found = e;
                break;
            }
        }
    }
    if (found != edges_.size()) {
        ResultEdge& edge = edges_[found];
        edge.faces.push_back(faceIndex);
        lastEdge_ = found;
        return builder_.addEdgeUse(edge.id, edge.start == a);
    }
    if (hashing_) byVertices_[key].push_back(edges_.size());
    const auto [curve, sense] = curveFor(start, end, arc, depth);
    const EdgeId edge = builder_.addEdgeWithSense(curve, vertices_.ids()[a], vertices_.ids()[b], sense);
    lastEdge_ = edges_.size();
    edges_.push_back({a, b, midpoint, edge, {faceIndex}});
    return builder_.addEdgeUse(edge, true);
}

std::pair<CurveId, bool> EdgeWelder::curveFor(const geometry::Point3& start, const geometry::Point3& end,
                                              const Arc* arc, double depth) {
    const ArcKind kind = arc != nullptr ? arc->kind() : ArcKind::line;
    if (kind == ArcKind::spline) {
        const SectionSpline piece = arc->spline->segment(std::min(arc->splineStart, arc->splineEnd),
                                                         std::max(arc->splineStart, arc->splineEnd));
        std::vector<geometry::Point3> points;
        points.reserve(piece.controlPoints().size());
        for (const SectionPoint& c : piece.controlPoints()) points.push_back(engine_.lift(c, depth));
        KnotMultiplicities knots = knotMultiplicities(piece.knots());
        const CurveId curve =
            piece.rational()
                ? builder_.addRationalBSplineCurve(piece.degree(), std::move(points), std::move(knots.values),
                                                   std::move(knots.multiplicities), piece.weights(), false, false)
                : builder_.addBSplineCurve(piece.degree(), std::move(points), std::move(knots.values),
                                           std::move(knots.multiplicities), false, false);
        return {curve, arc->splineEnd > arc->splineStart};
    }
    if (kind == ArcKind::circle) {
        const geometry::AxisPlacement3 placement(engine_.lift(arc->centre, depth), engine_.axis, engine_.xDirection);
        const double a = arc->startAngle;
        const double b = arc->startAngle + arc->sweep;
        return {builder_.addCircle(placement, arc->radius, {std::min(a, b), std::max(a, b)}), arc->sweep > 0.0};
    }
    const geometry::Vector3 v = end - start;
    return {builder_.addLine(start, geometry::Direction3(v), {0.0, v.length()}), true};
}

void SideEdgeCurves::add(std::uint64_t edgeIndex, double u) {
    const geometry::Point3& p = vertices_.points()[edges_.edges()[edgeIndex].start];
    const bool fromLower = std::fabs(engine_.depth(p) - lower_) < engine_.tolerance;
    const double startDepth = fromLower ? lower_ : upper_;
    const geometry::ParameterLine line(geometry::ParameterPoint2(u, startDepth), {0.0, fromLower ? 1.0 : -1.0},
                                       {0.0, upper_ - lower_});
    builder_.addPCurve(edges_.edges()[edgeIndex].id, surface_, line);
}

void mergeLevels(std::vector<double>& depths, double tolerance) {
    std::vector<double> kept;
    for (const double depth : depths) {
        if (kept.empty() || !(std::fabs(depth - kept.back()) < tolerance)) kept.push_back(depth);
    }
    depths = std::move(kept);
}

KnotMultiplicities knotMultiplicities(const std::vector<double>& knots) {
    KnotMultiplicities result;
    for (const double knot : knots) {
        if (!result.values.empty() && knot == result.values.back()) {
            ++result.multiplicities.back();
        } else {
            result.values.push_back(knot);
            result.multiplicities.push_back(1);
        }
    }
    return result;
}

}  // namespace morvi::topology::prismatic
