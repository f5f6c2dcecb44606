#pragma once

// A fitted freeform fillet or chamfer: a chain of patches along the edge,
// each holding one cubic column per section row. u runs along the edge (the
// fit's parameter), v across the blend from the contact with face 0 (v = 0)
// to the contact with face 1 (v = 1). Immutable once fitted.

#include <functional>
#include <optional>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/blends/homogeneous_point.h"

namespace morvi::topology::edge_blend_detail {

struct BlendPoint {
    geometry::Point3 point;
    double u = 0.0;
    double v = 0.0;
};

struct FreeformBlend {
    struct Patch {
        double start = 0.0;
        double end = 0.0;
        // One per section row, in row order; the same count in every patch.
        std::vector<ColumnCurve> columns;
    };

    // An end curve (parameter 0 to 1) with its p-curve in the (u, v) of the
    // surface it lies on.
    struct EndCurve {
        geometry::AnalyticCurve curve;
        geometry::ParametricCurve pcurve;
    };

    std::vector<Patch> patches;
    // Fillet (6 rows: contact, arc control, midpoint, arc control, contact,
    // centre) or chamfer (3 rows: contact, contact, centre).
    bool round = true;
    // End curves are traced across the surface when set, else along its
    // sections.
    bool traceEndsAcross = true;
    double tolerance = 0.0;
    double angleSine = 0.0;
    // The first patch's start, then every patch's end.
    std::vector<double> breaks;

    [[nodiscard]] std::vector<HomogeneousPoint> rowsAt(double u) const;
    [[nodiscard]] geometry::Point3 pointAt(double u, double v) const;
    // Side 0 is the contact with face 0; any other side the one with face 1.
    [[nodiscard]] geometry::Point3 railPoint(int side, double u) const;
    [[nodiscard]] geometry::Point3 centreAt(double u) const;

    // The edge parameter nearest `around`, within `reach` of it (which may be
    // infinite), where the side's rail crosses the zero of `distance`.
    [[nodiscard]] std::optional<double> crossing(int side, const std::function<double(geometry::Point3)>& distance,
                                                 double around, double reach) const;

    // Reproduces pointAt over the breaks in u and [0, 1] in v.
    [[nodiscard]] geometry::AnalyticSurface surface(geometry::SurfaceId id) const;
    [[nodiscard]] geometry::AnalyticCurve railCurve(int side, geometry::CurveId id, double from, double to) const;

    // The curve where the blend meets an end face, from `first` to `second`
    // (both on the face), traced across the blend's parameter plane.
    [[nodiscard]] EndCurve curveBetween(const std::function<double(geometry::Point3)>& distance,
                                        const std::function<geometry::Vector3(geometry::Point3)>& normal,
                                        const BlendPoint& first, const BlendPoint& second, double margin,
                                        geometry::CurveId id) const;

    // The curve where the blend meets an end face, between the edge
    // parameters a and b where rails 0 and 1 cross it.
    [[nodiscard]] EndCurve endCurve(const std::function<double(geometry::Point3)>& distance,
                                    const std::function<geometry::Vector3(geometry::Point3)>& normal, double a,
                                    double b, double margin, geometry::CurveId id) const;

    [[nodiscard]] std::size_t contactRow(int side) const { return side == 0 ? 0 : (round ? 4 : 1); }

private:
    [[nodiscard]] EndCurve endCurveAlongV(const std::function<double(geometry::Point3)>& distance,
                                          const std::function<geometry::Vector3(geometry::Point3)>& normal, double a,
                                          double b, geometry::CurveId id) const;
};

}  // namespace morvi::topology::edge_blend_detail
