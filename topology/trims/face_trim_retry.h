#pragma once

// The second, gap-closing resolution pass of a face's trims and the one-call
// classification of a (u, v) point on a B-rep face.

#include <cstdint>
#include <functional>

#include "geometry/primitives/parameter_point2.h"
#include "geometry/trims/trim_context.h"
#include "topology/trims/native_face_trims.h"

namespace morvi::topology {

class Brep;

// From kRevisionTrimGapRetry on, resolves the face once more with the collapsed-
// junction test on when the strict result has an L1 gap above half the
// tolerance; otherwise returns `first` unchanged.
[[nodiscard]] NativeFaceTrims retryNativeFaceTrims(NativeFaceTrims first, const Brep& brep, const FaceId& face,
                                                   double tolerance, double junctionTolerance,
                                                   std::uint64_t occurrenceBudget, std::function<bool()> cancel,
                                                   std::uint64_t workBudget, double projectionErrorBudget);

// Strict resolution, retry, then trim point classification; never throws.
[[nodiscard]] geometry::TrimPointClassification classifyNativeFacePoint(const Brep& brep, const FaceId& face,
                                                                        const geometry::ParameterPoint2& point,
                                                                        double tolerance,
                                                                        const geometry::TrimLimits& limits,
                                                                        std::function<bool()> cancel);

// The same, except that a point no winding ray can decide on prepared trims
// throws its code and sentence (std::invalid_argument, "trim_point_ambiguous:
// ..."): `unresolved` then means only that the trims could not be prepared,
// with their failure as code and message.
[[nodiscard]] geometry::TrimPointClassification prepareNativeFaceTrims(const Brep& brep, const FaceId& face,
                                                                       const geometry::ParameterPoint2& point,
                                                                       double tolerance,
                                                                       const geometry::TrimLimits& limits,
                                                                       std::function<bool()> cancel);

}  // namespace morvi::topology
