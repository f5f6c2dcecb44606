#pragma once

// The shape of a model edge or a sketch entity seen in a sketch's frame (x
// and y in the plane, z the signed distance from it), and the exact copy of a
// model edge that lies in the plane.

#include <cstdint>
#include <functional>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "geometry/primitives/point3.h"
#include "geometry/primitives/transform3.h"

namespace morvi::geometry {
class AnalyticCurve;
class BSplineCurve;
class RationalBSplineCurve;
}  // namespace morvi::geometry

namespace morvi::document {

enum class ProjectionKind : std::int32_t { point = 0, segment = 1, conic = 2, controlPolygon = 3 };

// One flat record; the kind says which fields mean something. A conic is
// start + cos(theta) firstAxis + sin(theta) secondAxis for theta from
// startAngle to startAngle + sweep.
struct Projection {
    ProjectionKind kind = ProjectionKind::point;
    geometry::Point3 start{0.0, 0.0, 0.0};  // the point, the segment's start or the conic's centre
    geometry::Point3 end{0.0, 0.0, 0.0};
    geometry::Vector3 firstAxis{0.0, 0.0, 0.0};
    geometry::Vector3 secondAxis{0.0, 0.0, 0.0};
    double startAngle = 0.0;
    double sweep = 0.0;  // negative when the conic runs clockwise in its (first, second) frame
    bool closed = false;
    std::uint32_t degree = 0;
    std::vector<double> knots;  // expanded
    std::vector<geometry::Point3> controlPoints;
    double rangeStart = 0.0;
    double rangeEnd = 0.0;
    // Makes the sketch spline from the control points' x and y.
    std::function<SketchEntity(const std::vector<geometry::ParameterPoint2>&)> builder;

    // Every defining point within the tolerance of the plane.
    [[nodiscard]] bool liesInSketchPlane(double tolerance) const;
};

// An edge's curve, borrowed from the document state, and the transform from
// the curve's coordinates into the sketch frame.
struct EdgeSource {
    const geometry::AnalyticCurve* curve = nullptr;
    geometry::Transform3 toSketch = geometry::Transform3::identity();
};

// The edge as one entity of the sketch: the exact copy when it lies in the
// plane, otherwise its rebuilt projection, which sets *inexact (when given).
[[nodiscard]] std::vector<SketchEntity> convertModelEdge(const EdgeSource& source, double tolerance,
                                                         bool* inexact = nullptr);

// Throws "unsupported_conversion_curve" for a circle or ellipse span outside
// (0, 2 pi + 1e-12], a closed or periodic spline or unequal weights.
[[nodiscard]] Projection edgeProjection(const EdgeSource& source, double tolerance);

// Throws "conversion_source_off_sketch_plane", "unsupported_or_off_plane_conversion"
// or "unsupported_conversion_curve".
[[nodiscard]] std::vector<SketchEntity> exactEdgeEntity(const EdgeSource& source, double tolerance);

// The mapped control points advance along one line within the tolerance.
[[nodiscard]] bool isStraightControlPolygon(const geometry::BSplineCurve& curve, const geometry::Transform3& transform,
                                            double tolerance);
// The same, with every weight required positive.
[[nodiscard]] bool isStraightControlPolygon(const geometry::RationalBSplineCurve& curve,
                                            const geometry::Transform3& transform, double tolerance);

// The B-spline a rational curve of equal weights is; throws
// "unsupported_conversion_curve" otherwise.
[[nodiscard]] geometry::BSplineCurve uniformWeightSpline(const geometry::RationalBSplineCurve& curve);

// The sketch spline over the 2-D control points, for a curve whose knots are
// the clamped uniform knots a drawn spline of its control count has; its
// range is [rangeStart, rangeEnd] normalised into the knot domain. Throws
// "unsupported_conversion_curve" and the validation's errors.
[[nodiscard]] SketchEntity splineEntityFromControls(const geometry::BSplineCurve& curve,
                                                    const std::vector<geometry::ParameterPoint2>& controls,
                                                    double rangeStart, double rangeEnd, double tolerance);

// The parameter angle of p on the conic with centre c and axes f and s.
[[nodiscard]] double conicParameterOf(const geometry::Point3& p, const geometry::Point3& c, const geometry::Vector3& f,
                                      const geometry::Vector3& s);

// The signed sweep of an open conic spanning w: +w when the image of its mid
// point lies ahead of the start counter-clockwise, else -w.
[[nodiscard]] double signedSweep(double w, double startAngle, double midAngle);

}  // namespace morvi::document
