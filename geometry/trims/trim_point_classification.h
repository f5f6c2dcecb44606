#pragma once

// Certified winding classification of (u, v) points against a face's trim
// loops.

#include <functional>
#include <span>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/trims/native_trim_loop.h"
#include "geometry/trims/trim_context.h"

namespace morvi::geometry {

// Inside, outside or unresolved with a code and a sentence; never throws.
// `loopCache`, when given, keeps what the call learns about the loops for
// later calls on the same loops (see TrimLoopCache); the answer is the same.
[[nodiscard]] TrimPointClassification classifyTrimPoint(std::span<const NativeTrimLoop> loops,
                                                        const ParameterPoint2& point, double tolerance,
                                                        const TrimLimits& limits, std::function<bool()> cancel,
                                                        TrimLoopCache* loopCache = nullptr);

// Throws unless the loops form a valid face boundary: non-empty loops,
// unique non-zero occurrence indexes, closed within the tolerance, exactly one
// outer loop.
void validateTrimLoops(std::span<const NativeTrimLoop> loops, TrimContext& context);

// The winding test along the five fixed rays in turn.
[[nodiscard]] bool windingInside(std::span<const NativeTrimLoop> loops, const ParameterPoint2& point,
                                 TrimContext& context);

// The winding test along the ray with parameter `s` (direction (1, -s)).
[[nodiscard]] bool trimWindingInside(std::span<const NativeTrimLoop> loops, const ParameterPoint2& point,
                                     TrimContext& context, double s);

}  // namespace morvi::geometry
