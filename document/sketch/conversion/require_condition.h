#pragma once

namespace morvi::geometry {
struct ParameterPoint2;
class Point3;
}  // namespace morvi::geometry

namespace morvi::document {

// The refusal codes the conversions share.
inline constexpr const char* kUnsupportedConversionCurve = "unsupported_conversion_curve";
inline constexpr const char* kConversionSourceOffPlane = "conversion_source_off_sketch_plane";
inline constexpr const char* kUnsupportedOrOffPlaneConversion = "unsupported_or_off_plane_conversion";

// Throws std::invalid_argument whose text is the code when the condition is
// false; the sketch geometry operations report their refusals this way.
void requireCondition(bool condition, const char* code);

// The point in the sketch plane's (x, y) coordinates; refuses with
// kConversionSourceOffPlane when it lies farther than the tolerance off it.
[[nodiscard]] geometry::ParameterPoint2 pointInSketchPlane(const geometry::Point3& p, double tolerance);

}  // namespace morvi::document
