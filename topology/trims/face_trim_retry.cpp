#include "topology/trims/face_trim_retry.h"

#include <algorithm>
#include <cmath>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/features/coded_error.h"
#include "topology/trims/face_trim_resolution.h"

namespace morvi::topology {
namespace {

constexpr double strictLinearTolerance = 1e-5;
constexpr double strictProjectionBudget = strictLinearTolerance / 128.0;

double largestJunctionGap(const NativeFaceTrims& trims) {
    double largest = 0.0;
    for (const geometry::NativeTrimLoop& loop : trims.loops) {
        const std::size_t n = loop.occurrences.size();
        for (std::size_t i = 0; i < n; ++i) {
            const geometry::NativeTrimOccurrence& current = loop.occurrences[i];
            const geometry::NativeTrimOccurrence& next = loop.occurrences[(i + 1) % n];
            const geometry::ParameterPoint2 end = current.curve.evaluate(current.endParameter()).point;
            const geometry::ParameterPoint2 start = next.curve.evaluate(next.startParameter()).point;
            largest = std::max(largest, std::fabs(end.u - start.u) + std::fabs(end.v - start.v));
        }
    }
    return largest;
}

}  // namespace

NativeFaceTrims retryNativeFaceTrims(NativeFaceTrims first, const Brep& brep, const FaceId& face, double tolerance,
                                     double junctionTolerance, std::uint64_t occurrenceBudget,
                                     std::function<bool()> cancel, std::uint64_t workBudget,
                                     double projectionErrorBudget) {
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionTrimGapRetry) || !first.ready()) return first;
    double gap = 0.0;
    try {
        gap = largestJunctionGap(first);
    } catch (const std::exception&) {
        // A ready result holds p-curves evaluated at their own ends; should
        // that still fail, the strict result is all there is.
        return first;
    }
    if (!(gap > 0.5 * tolerance)) return first;
    return resolveNativeFaceTrims(brep, face, occurrenceBudget, std::move(cancel), workBudget, projectionErrorBudget,
                                  0.5 * tolerance, junctionTolerance);
}

namespace {

NativeFaceTrims preparedFaceTrims(const Brep& brep, const FaceId& face, double tolerance,
                                  const geometry::TrimLimits& limits, const std::function<bool()>& cancel) {
    NativeFaceTrims strict = resolveNativeFaceTrims(brep, face, limits.subdivisionBudget, cancel, limits.workBudget,
                                                    strictProjectionBudget, 0.0, 0.0);
    return retryNativeFaceTrims(std::move(strict), brep, face, tolerance, strictLinearTolerance,
                                limits.subdivisionBudget, cancel, limits.workBudget, strictProjectionBudget);
}

}  // namespace

geometry::TrimPointClassification classifyNativeFacePoint(const Brep& brep, const FaceId& face,
                                                          const geometry::ParameterPoint2& point, double tolerance,
                                                          const geometry::TrimLimits& limits,
                                                          std::function<bool()> cancel) {
    NativeFaceTrims trims = preparedFaceTrims(brep, face, tolerance, limits, cancel);
    if (!trims.ready()) return {geometry::TrimLocation::unresolved, trims.code, trims.message};
    return geometry::classifyTrimPoint(trims.loops, point, tolerance, limits, std::move(cancel));
}

geometry::TrimPointClassification prepareNativeFaceTrims(const Brep& brep, const FaceId& face,
                                                         const geometry::ParameterPoint2& point, double tolerance,
                                                         const geometry::TrimLimits& limits,
                                                         std::function<bool()> cancel) {
    NativeFaceTrims trims = preparedFaceTrims(brep, face, tolerance, limits, cancel);
    if (!trims.ready()) return {geometry::TrimLocation::unresolved, trims.code, trims.message};
    geometry::TrimPointClassification found =
        geometry::classifyTrimPoint(trims.loops, point, tolerance, limits, std::move(cancel));
    if (found.location == geometry::TrimLocation::unresolved) raiseCodedError(found.code, found.message);
    return found;
}

}  // namespace morvi::topology
