#pragma once

// Small B-reps for the face trim tests, built table by table: faces whose
// bounds are given as parameter-space pieces on any surface kind, with
// vertices shared wherever pieces meet in space (so poles and seams share
// their vertex), straight 3-D stand-in curves and stored p-curves.

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <optional>
#include <vector>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::trimtest {

using std::numbers::pi;

// One edge of a bound: a p-curve over [lower, upper], traversed forwards.
struct UvPiece {
    geometry::ParametricCurve curve;
    double lower;
    double upper;
};

inline UvPiece uvSegment(double u0, double v0, double u1, double v1) {
    return {geometry::ParameterLine(geometry::ParameterPoint2(u0, v0), {u1 - u0, v1 - v0}, {0.0, 1.0}), 0.0, 1.0};
}

inline UvPiece uvCircle(double cu, double cv, double r, bool counterClockwise) {
    const double y = counterClockwise ? r : -r;
    return {geometry::ParameterCircle(geometry::ParameterPoint2(cu, cv), {r, 0.0}, {0.0, y}, {0.0, 2 * pi}), 0.0,
            2 * pi};
}

// The four sides of [u0, u1] x [v0, v1], counter-clockwise from (u0, v0).
inline std::vector<UvPiece> uvRectangle(double u0, double v0, double u1, double v1) {
    return {uvSegment(u0, v0, u1, v0), uvSegment(u1, v0, u1, v1), uvSegment(u1, v1, u0, v1), uvSegment(u0, v1, u0, v0)};
}

// The frame at the origin with axis z and reference direction x.
inline const geometry::AxisPlacement3 zFrame(geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                             geometry::Direction3(1, 0, 0));

inline geometry::Point3 surfacePoint(const geometry::AnalyticSurface& surface, double u, double v) {
    const geometry::BoundingBox3 box = geometry::surfaceBounds(surface, {{u, u}, {v, v}});
    return geometry::Point3((box.minimum().x() + box.maximum().x()) / 2, (box.minimum().y() + box.maximum().y()) / 2,
                            (box.minimum().z() + box.maximum().z()) / 2);
}

class FaceTrimBuilder {
public:
    explicit FaceTrimBuilder(std::uint64_t idNamespace = 31) : ns_(idNamespace) {}

    BrepStorage storage;

    template <class Id>
    Id nextId() {
        return Id(ns_, ++next_);
    }

    SurfaceId addSurface(const geometry::AnalyticSurface& surface) {
        storage.surfaces.push_back(surface);
        return surface.id();
    }

    VertexId vertexAt(const geometry::Point3& p) {
        for (const Vertex& v : storage.vertices) {
            if ((v.position - p).length() <= 1e-9) return v.id;
        }
        const VertexId id = nextId<VertexId>();
        storage.vertices.push_back({id, p, std::nullopt});
        return id;
    }

    // An edge between two vertices with a straight stand-in 3-D curve (a
    // short arbitrary one when both ends coincide).
    EdgeId addEdge(const VertexId& start, const VertexId& end) {
        const geometry::Point3 a = position(start);
        const geometry::Point3 b = position(end);
        const double length = (b - a).length();
        const geometry::Direction3 direction =
            length > 1e-12 ? geometry::Direction3(b - a) : geometry::Direction3(1.0, 0.0, 0.0);
        const CurveId curve = nextId<CurveId>();
        storage.curves.push_back(
            geometry::StraightLineCurve(curve, a, direction, {0.0, length > 1e-12 ? length : 1.0}));
        return addEdgeWithCurve(curve, start, end);
    }

    EdgeId addEdgeWithCurve(const CurveId& curve, const VertexId& start, const VertexId& end, bool sense = true) {
        const EdgeId id = nextId<EdgeId>();
        storage.edges.push_back({id, curve, start, end, sense, std::nullopt});
        return id;
    }

    PCurveId addPCurve(const EdgeId& edge, const SurfaceId& surface, std::uint64_t occurrence,
                       const geometry::ParametricCurve& curve) {
        const PCurveId id = nextId<PCurveId>();
        storage.pCurves.push_back({id, edge, surface, occurrence, curve, std::nullopt});
        return id;
    }

    EdgeUseId addUse(const EdgeId& edge, bool orientation = true) {
        const EdgeUseId id = nextId<EdgeUseId>();
        storage.edgeUses.push_back({id, edge, orientation, std::nullopt});
        return id;
    }

    FaceBoundId addBound(const std::vector<EdgeUseId>& uses, FaceBoundRole role, bool orientation = true) {
        const LoopId loop = nextId<LoopId>();
        storage.loops.push_back({loop, uses, std::nullopt});
        const FaceBoundId id = nextId<FaceBoundId>();
        storage.faceBounds.push_back({id, loop, role, orientation, std::nullopt});
        return id;
    }

    // A bound from parameter-space pieces on `surface`: one edge per piece,
    // vertices at the pieces' ends, stored p-curves.
    FaceBoundId addUvBound(const geometry::AnalyticSurface& surface, const std::vector<UvPiece>& pieces,
                           FaceBoundRole role) {
        std::vector<EdgeUseId> uses;
        for (const UvPiece& piece : pieces) {
            const geometry::ParameterPoint2 a = piece.curve.evaluate(piece.lower).point;
            const geometry::ParameterPoint2 b = piece.curve.evaluate(piece.upper).point;
            const EdgeId edge =
                addEdge(vertexAt(surfacePoint(surface, a.u, a.v)), vertexAt(surfacePoint(surface, b.u, b.v)));
            addPCurve(edge, surface.id(), 0, piece.curve);
            uses.push_back(addUse(edge));
        }
        return addBound(uses, role);
    }

    FaceId addFace(const SurfaceId& surface, const std::vector<FaceBoundId>& bounds) {
        const FaceId id = nextId<FaceId>();
        storage.faces.push_back({id, surface, bounds, true, std::nullopt});
        return id;
    }

    [[nodiscard]] geometry::Point3 position(const VertexId& id) const {
        for (const Vertex& v : storage.vertices) {
            if (v.id == id) return v.position;
        }
        return geometry::Point3(0, 0, 0);
    }

    std::shared_ptr<const Brep> build() const { return makeBrep(storage); }

private:
    std::uint64_t ns_;
    std::uint64_t next_ = 0;
};

inline geometry::AxisPlacement3 worldPlacement() {
    return geometry::AxisPlacement3(geometry::Point3(0.5, -0.25, 1.0), geometry::Direction3(0, 0, 1),
                                    geometry::Direction3(1, 0, 0));
}

}  // namespace morvi::topology::trimtest
