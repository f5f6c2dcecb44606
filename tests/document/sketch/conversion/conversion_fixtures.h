#pragma once

// Curves and frames shared by the conversion tests, and the oracle that a
// rebuilt entity passes through the projected points of its source.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "document/sketch/sketch_entity.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/transform3.h"

namespace morvi::document::testing {

inline constexpr double pi = std::numbers::pi;

// The modelling tolerance every conversion test converts at.
inline constexpr double tolerance = 1e-6;

inline geometry::CurveId curveId(std::uint64_t value = 1) { return geometry::CurveId(3, value); }

inline geometry::AxisPlacement3 placement(geometry::Point3 origin, geometry::Vector3 axis,
                                          geometry::Vector3 reference) {
    return geometry::AxisPlacement3(origin, geometry::Direction3(axis), geometry::Direction3(reference));
}

// A plane through the origin whose normal leans from +z towards -y by the
// angle, with x along the model x axis.
inline geometry::AxisPlacement3 tiltedAboutX(double angle, geometry::Point3 origin = {0, 0, 0}) {
    return placement(origin, {0, -std::sin(angle), std::cos(angle)}, {1, 0, 0});
}

inline geometry::AnalyticCurve circle(const geometry::AxisPlacement3& frame, double radius, double t0, double t1,
                                      std::uint64_t id = 1) {
    return geometry::CircularCurve(curveId(id), frame, radius, {t0, t1});
}

inline geometry::AnalyticCurve ellipseCurve(const geometry::AxisPlacement3& frame, double a, double b, double t0,
                                            double t1, std::uint64_t id = 1) {
    return geometry::EllipticalCurve(curveId(id), frame, a, b, {t0, t1});
}

inline geometry::AnalyticCurve lineCurve(geometry::Point3 from, geometry::Point3 to, std::uint64_t id = 1) {
    const geometry::Vector3 d = to - from;
    return geometry::StraightLineCurve(curveId(id), from, geometry::Direction3(d), {0.0, d.length()});
}

// A clamped uniform spline of the degree a drawn sketch spline of this many
// controls has, over [0, 1] unless the knot values are scaled.
inline geometry::BSplineCurve clampedSpline(std::vector<geometry::Point3> controls, double scale = 1.0,
                                            std::uint64_t id = 1) {
    const std::uint32_t n = static_cast<std::uint32_t>(controls.size());
    const std::uint32_t p = std::min<std::uint32_t>(n - 1, 3);
    std::vector<double> values{0.0};
    std::vector<std::uint32_t> multiplicities{p + 1};
    for (std::uint32_t i = p + 1; i < n; ++i) {
        values.push_back(scale * (i - p) / static_cast<double>(n - p));
        multiplicities.push_back(1);
    }
    values.push_back(scale);
    multiplicities.push_back(p + 1);
    return geometry::BSplineCurve(curveId(id), p, std::move(controls), values, multiplicities, false, false);
}

inline void expectNear(const geometry::ParameterPoint2& actual, double u, double v, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.u, u, tolerance);
    EXPECT_NEAR(actual.v, v, tolerance);
}

inline void expectNear(const geometry::Point3& actual, const geometry::Point3& expected, double tolerance = 1e-12) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

// The open entity, walked over its range, meets the projected points of the
// source walked over its own, sample for sample.
inline void expectTracesProjection(const SketchEntity& entity, const geometry::AnalyticCurve& curve,
                                   const geometry::Transform3& toSketch, double tolerance = 1e-12) {
    const SketchParameterRange range = sketchEntityDomain(entity);
    const geometry::ParameterDomain domain = curve.domain();
    for (int k = 0; k <= 16; ++k) {
        const double f = k / 16.0;
        const geometry::Point3 source = toSketch.applyToPoint(curve.pointAt(domain.lower + f * domain.width()));
        SCOPED_TRACE(k);
        expectNear(sketchEntityPoint(entity, range.start + f * (range.end - range.start)), source.x(), source.y(),
                   tolerance);
    }
}

}  // namespace morvi::document::testing
