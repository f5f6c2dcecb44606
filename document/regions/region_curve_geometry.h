#pragma once

// How the region arrangement looks at one sketch curve: points and tangents
// at a normalised parameter, a box, the closest point, the isolated places
// where two curves come within the tolerance of each other, the signed area
// swept by a stretch and its polyline. Everything goes through
// sketchEntityPoint, so every curve kind is served the same way.
//
// Normalised parameter: s in [0, 1] stands for the entity parameter
// lerp(domain start, domain end, s); a value above 1 stands for s - 1 on a
// closed curve (a stretch over its seam). Evaluation reduces such a value by
// 1 and clamps to [0, 1].

#include <vector>

#include "document/records/document_ids.h"
#include "document/sketch/sketch_entity.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

struct SketchRegionCurve {
    const SketchEntity* entity = nullptr;  // into the sketch, which outlives the curve
    SketchEntityId id;
    double domainStart = 0.0;
    double domainEnd = 0.0;
    bool closed = false;  // its ends lie within the tolerance of each other
    bool line = false;
};

struct RegionCurveBox {
    double minX = 0.0;
    double minY = 0.0;
    double maxX = 0.0;
    double maxY = 0.0;
};

struct CurveParameterDistance {
    double parameter = 0.0;
    double distance = 0.0;
};

struct CurveContact {
    double first = 0.0;   // on curve A
    double second = 0.0;  // on curve B
};

[[nodiscard]] double regionPointDistance(const geometry::ParameterPoint2& a,
                                         const geometry::ParameterPoint2& b) noexcept;

// The entity as a region curve: its domain, whether it is closed at the
// tolerance and whether it is a line. Evaluation failures propagate.
[[nodiscard]] SketchRegionCurve makeSketchRegionCurve(const SketchEntity& entity, double tolerance);

// (t - domain start) / (domain end - domain start), 0 for an empty domain.
[[nodiscard]] double normalizedCurveParameter(const SketchRegionCurve& curve, double t) noexcept;
[[nodiscard]] double entityParameterAt(const SketchRegionCurve& curve, double s) noexcept;

[[nodiscard]] geometry::ParameterPoint2 curvePointAt(const SketchRegionCurve& curve, double s);
// A central difference over 2e-6 of normalised parameter (one-sided at the
// ends). Throws "Parameter-space point must be finite".
[[nodiscard]] geometry::ParameterVector2 curveTangent(const SketchRegionCurve& curve, double s);
// A line's ends, a spline's control points, a circle's (also an arc's) whole
// circle, an ellipse's square of its larger radius.
[[nodiscard]] RegionCurveBox regionCurveBox(const SketchRegionCurve& curve);
// Exact for lines; otherwise local minima of a sampling refined by
// golden-section searches.
[[nodiscard]] CurveParameterDistance closestCurvePoint(const SketchRegionCurve& curve,
                                                       const geometry::ParameterPoint2& point);
// The least distance from A's point at s to B over the interval of B's
// parameter, by golden-section search.
[[nodiscard]] CurveParameterDistance curveGapAt(const SketchRegionCurve& a, double s, const SketchRegionCurve& b,
                                                double intervalStart, double intervalEnd);
// Touches, near misses and crossings of two curves (not overlapping
// stretches); none for two lines.
[[nodiscard]] std::vector<CurveContact> findCurveContacts(const SketchRegionCurve& a, const SketchRegionCurve& b,
                                                          double tolerance);
// Half the integral of x dy - y dx from first to last (over the seam when
// last passes 1).
[[nodiscard]] double pieceAreaTerm(const SketchRegionCurve& curve, double first, double last);
// A polyline from first to last: one segment for a line, 8 to 192 (512 for
// long splines) otherwise.
[[nodiscard]] std::vector<geometry::ParameterPoint2> samplePiece(const SketchRegionCurve& curve, double first,
                                                                 double last);
// Even-odd containment, the rule of geometry::pointInPolygon.
[[nodiscard]] bool regionPolygonContains(const geometry::ParameterPoint2& point,
                                         const std::vector<geometry::ParameterPoint2>& polygon) noexcept;

}  // namespace morvi::document
