#pragma once

// One face beside a blend as the section and fitting code receive it.

#include <memory>

namespace morvi::geometry {
class AnalyticSurface;
class Point3;
class Vector3;
}  // namespace morvi::geometry

namespace morvi::topology::edge_blend_detail {

class SurfaceEvaluator;

struct BlendSide {
    const geometry::AnalyticSurface* surface = nullptr;
    // +1 when the face's outward normal is the surface's own normal.
    double sense = 1.0;
    // side · unit(oriented normal × guide direction) points from the edge
    // into the face.
    double side = 1.0;
    // Copies share it; may be empty.
    std::shared_ptr<const SurfaceEvaluator> evaluator{};
};

// The outward normal of the side near p: its evaluator's normal, else the
// surface's closed-form one, times the sense.
[[nodiscard]] geometry::Vector3 sideNormal(const BlendSide& side, const geometry::Point3& p);

}  // namespace morvi::topology::edge_blend_detail
