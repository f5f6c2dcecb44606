#pragma once

// The prepared state behind a PreparedNativeSolid and the module's private
// failure type. Shared by the preparation and the ray casting only.

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "geometry/kernel/coded_failure.h"
#include "geometry/primitives/bounding_box3.h"
#include "topology/boolean/union_status_codes.h"
#include "topology/classification/solid_classification.h"
#include "topology/trims/native_face_trims.h"

namespace morvi::geometry {
class AnalyticSurface;
}

namespace morvi::topology {

// Failures inside the module carry a code and a sentence; every public entry
// turns them into an unresolved result.
class ClassificationFailure : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

inline constexpr const char* solidClassificationInvalidCode = "solid_classification_invalid";

[[noreturn]] inline void throwSolidCancelled() {
    throw ClassificationFailure(unionCancelledCode, "Native solid classification cancelled");
}

inline void checkSolidCancel(const SolidCancel& cancel) {
    if (cancel && cancel()) throwSolidCancelled();
}

struct PreparedFace {
    const geometry::AnalyticSurface* surface = nullptr;
    NativeFaceTrims trims;
    // u minimum, u maximum, v minimum, v maximum.
    std::array<double, 4> parameterBox{};
    double metricBound = 0.0;
    double uvTolerance = 0.0;
};

struct PreparedNativeSolid::Prepared {
    // Keeps the surfaces that `faces` point into alive.
    std::shared_ptr<const Brep> brep;
    std::vector<PreparedFace> faces;
    geometry::BoundingBox3 bounds;
    double linearTolerance = 0.0;
    SolidClassificationLimits limits;
    std::string failureCode;
    std::string failureMessage;
    SolidCancel cancel;
    // Sticky: set once a cancellation has been seen, never cleared.
    mutable std::atomic<bool> cancelled{false};

    [[nodiscard]] bool stickyCancel() const {
        if (cancelled.load(std::memory_order_acquire)) return true;
        const bool answer = cancel ? cancel() : false;
        if (answer) cancelled.store(true, std::memory_order_release);
        return answer;
    }
};

// Fills `state` from the body of its B-rep; throws ClassificationFailure or
// a standard exception, which the constructor stores.
void prepareNativeSolid(PreparedNativeSolid::Prepared& state, const BodyId& body, const BrepValidationPolicy& policy,
                        const SolidClassificationLimits& limits, const SolidCancel& cancel, bool requireSolid,
                        bool skipValidation);

// The ray casting of a prepared solid that has no failure.
[[nodiscard]] NativeSolidClassification castSolidRays(const PreparedNativeSolid::Prepared& state,
                                                      const geometry::Point3& point, const SolidCancel& cancel);

}  // namespace morvi::topology
