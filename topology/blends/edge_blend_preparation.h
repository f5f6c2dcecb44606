#pragma once

// One edge's blend before any face is made: its cross-section at the middle
// of the edge, checked against the faces and the edge's own curvature, in
// the form the whole edge shares; and the sampling and radius law of the
// fitted blends.

#include <functional>
#include <optional>
#include <vector>

#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/primitives/point3.h"
#include "topology/blends/analytic_section.h"
#include "topology/blends/edge_blend_records.h"

namespace morvi::topology {

class Brep;

struct EdgeBlendPreparation {
    bool fillet = true;
    double size = 0.0;
    geometry::GeometryTolerance tolerance;
    bool distanceOnSide1 = false;
    std::optional<double> chamferAngle;
    // The surface a freeform blend sees for a face; empty: the face's own.
    std::function<const geometry::AnalyticSurface&(const FaceId&)> sideSurface;
    bool freeformBlends = false;
    bool adaptiveSampling = false;
    bool extendFirst = false;
    std::optional<double> endRadius;
    bool gateV15d = false;
};

// Throws BlendFailure naming the edge when the blend does not fit.
[[nodiscard]] Blend prepareEdgeBlend(const Brep& source, const EdgeSupport& support,
                                     const EdgeBlendPreparation& preparation);

// The side's face at the edge point: outward normal, the direction into the
// face square to the edge, and for a straight edge on a cylinder its axis
// and radius.
[[nodiscard]] edge_blend_detail::AnalyticSectionFace faceFrameAt(const Brep& brep, const EdgeSupport& support,
                                                                 int side, const geometry::Point3& p, double t);

// Guide parameters from the curve's start to its end: equal arc lengths of
// about 2r (4 to 64 steps), or, adaptive, steps shrinking to half the local
// bend radius (at most 513 values).
[[nodiscard]] std::vector<double> sampleEdgeParameters(const geometry::AnalyticCurve& curve, double radius,
                                                       bool adaptive);

// The variable radius along a guide from (firstParameter, firstPoint) to
// (lastParameter, lastPoint): linear between the ends, levelling off within
// half the end radius beyond them. The start radius sits at the end that
// comes first in x, then y, then z, whichever way the guide runs.
[[nodiscard]] std::function<double(double)> radiusLaw(double startRadius, double endRadius, double firstParameter,
                                                      const geometry::Point3& firstPoint, double lastParameter,
                                                      const geometry::Point3& lastPoint);

}  // namespace morvi::topology
