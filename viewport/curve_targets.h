#pragma once
// A picked B-rep edge turned into a point of the current model: its start or
// end vertex, or the point halfway along its length. Stale or mismatched
// targets are refused with "curve_target_" codes; nothing here throws to the
// caller of resolveCurveTargetPoint.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "geometry/ids/stable_id.h"
#include "geometry/primitives/point3.h"

namespace morvi::geometry {
class AnalyticCurve;
}
namespace morvi::topology {
class Brep;
}

namespace morvi::viewport {

using CurveTargetEdgeId = geometry::StableId<geometry::EdgeIdTag>;
using CurveTargetVertexId = geometry::StableId<geometry::VertexIdTag>;
using CurveTargetRevisionId = geometry::StableId<geometry::RevisionIdTag>;

struct CurvePointTarget {
    // 0: a B-rep edge; nothing else is accepted.
    std::int32_t kind = 0;
    CurveTargetEdgeId edge;
    // 0 the edge's start vertex, 1 its end vertex, 2 the point halfway
    // along its length.
    std::int32_t pointKind = 0;
    CurveTargetRevisionId revision;
    std::optional<CurveTargetVertexId> expectedVertex;
};

struct ResolvedCurvePoint {
    geometry::Point3 point;
    double parameter = 0.0;
    // Meaningful when isVertex.
    CurveTargetVertexId vertex;
    bool isVertex = false;
};

struct ArcLengthSpan {
    double start = 0.0;
    double end = 0.0;
    double length = 0.0;
};

// code, when given, receives "" or the failure code; edgeOverride replaces
// the target's edge in the lookup.
[[nodiscard]] std::optional<ResolvedCurvePoint> resolveCurveTargetPoint(
    const CurvePointTarget& target, CurveTargetRevisionId currentRevision, const topology::Brep& brep,
    double tolerance, std::string* code, std::optional<CurveTargetEdgeId> edgeOverride = std::nullopt);

// The domain ends and the knots strictly inside, sorted and unique.
[[nodiscard]] std::vector<double> curveBreakpoints(const geometry::AnalyticCurve& curve);

// Seven-point Gauss–Legendre quadrature of the speed over [a, b].
[[nodiscard]] double arcLength(const geometry::AnalyticCurve& curve, double a, double b);

// Spans whose lengths agree with their halves' within the tolerance spread
// over the domain. Throws std::runtime_error "Curve length tolerance was not
// reached" when a span cannot be resolved or the table would grow past its
// cap.
[[nodiscard]] std::vector<ArcLengthSpan> arcLengthTable(const geometry::AnalyticCurve& curve, double tolerance);
void refineArcLength(const geometry::AnalyticCurve& curve, const ArcLengthSpan& span, double tolerancePerParameter,
                     int depth, std::vector<ArcLengthSpan>& out);

// The parameter halfway along the curve's length (lines and circles: the
// domain midpoint, without quadrature). Throws as arcLengthTable does.
[[nodiscard]] double midParameterByLength(const geometry::AnalyticCurve& curve, double tolerance);

}  // namespace morvi::viewport
