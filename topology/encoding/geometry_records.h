#pragma once

// Byte records of the curves, surfaces and p-curves held by a B-rep. The
// readers rebuild every value through its validating constructor, so derived
// data (expanded knots, spline domains, y directions, derivative nets) is
// recomputed, never stored.

#include "topology/encoding/brep_byte_io.h"

namespace morvi::geometry {
class AnalyticCurve;
class AnalyticSurface;
class ParametricCurve;
}  // namespace morvi::geometry

namespace morvi::topology {

void writeCurveRecord(BrepByteWriter& out, const geometry::AnalyticCurve& curve, const ModelDocumentLimits& limits);
void writeSurfaceRecord(BrepByteWriter& out, const geometry::AnalyticSurface& surface,
                        const ModelDocumentLimits& limits);
void writePCurveRecord(BrepByteWriter& out, const geometry::ParametricCurve& curve, const ModelDocumentLimits& limits);

[[nodiscard]] geometry::AnalyticCurve readCurveRecord(BrepByteReader& in, const ModelDocumentLimits& limits);
[[nodiscard]] geometry::AnalyticSurface readSurfaceRecord(BrepByteReader& in, const ModelDocumentLimits& limits);
[[nodiscard]] geometry::ParametricCurve readPCurveRecord(BrepByteReader& in, const ModelDocumentLimits& limits);

}  // namespace morvi::topology
