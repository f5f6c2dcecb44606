#pragma once

// Point-in-solid classification: a solid (or one closed shell) is prepared
// once and then asked, from any number of threads, whether points lie inside
// its material, outside it, or cannot be decided with certainty. Points on
// the boundary, grazing rays and uncertified hits never yield an answer.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

class Brep;
struct BrepValidationPolicy;

enum class SolidPointLocation : std::uint32_t { outside = 0, inside = 1, unresolved = 2 };

inline constexpr const char* solidPointClassifiedCode = "solid_point_classified";

struct NativeSolidClassification {
    SolidPointLocation location = SolidPointLocation::unresolved;
    std::string code;
    std::string message;

    [[nodiscard]] bool isResolved() const noexcept { return static_cast<std::uint32_t>(location) < 2; }
};

struct SolidClassificationLimits {
    std::uint64_t maxFaces = 256;
    std::uint64_t rayWorkBudget = 200000;
    std::uint64_t maxRayCharts = 512;
    std::uint64_t trimWorkBudget = 200000;

    // `maxFaces`, raised to 2048 from kRevisionLargerClassificationFaceBudget on.
    [[nodiscard]] std::uint64_t effectiveMaxFaces() const noexcept;
};

using SolidCancel = std::function<bool()>;

// A small handle on an immutable prepared state; copies share it. The state
// holds the B-rep it was prepared from, so the B-rep lives as long as any
// copy, whatever the caller does with its own pointer.
class PreparedNativeSolid {
public:
    struct Prepared;

    // Never throws for bad input: a failed preparation is stored and every
    // later `classify` returns it.
    PreparedNativeSolid(std::shared_ptr<const Brep> brep, const BodyId& body, const BrepValidationPolicy& policy,
                        const SolidClassificationLimits& limits, SolidCancel cancel, bool requireSolid,
                        bool skipValidation);

    // Safe to call concurrently on copies of one prepared solid when each
    // caller passes its own cancel callback (or none).
    [[nodiscard]] NativeSolidClassification classify(const geometry::Point3& point, const SolidCancel& cancel) const;

    // Empty when preparation succeeded.
    [[nodiscard]] const std::string& failureCode() const noexcept;
    [[nodiscard]] const std::string& failureMessage() const noexcept;
    [[nodiscard]] const Prepared& state() const noexcept { return *state_; }
    // The cancel check that, once it has answered true, keeps answering true.
    [[nodiscard]] SolidCancel stickyCancel() const;

private:
    std::shared_ptr<const Prepared> state_;
};

[[nodiscard]] std::vector<NativeSolidClassification> classifyNativeBodyPoints(const Brep& brep, const BodyId& body,
                                                                              std::span<const geometry::Point3> points,
                                                                              const BrepValidationPolicy& policy,
                                                                              const SolidClassificationLimits& limits,
                                                                              SolidCancel cancel);

[[nodiscard]] NativeSolidClassification classifyNativeBodyPoint(const Brep& brep, const BodyId& body,
                                                                const geometry::Point3& point,
                                                                const BrepValidationPolicy& policy,
                                                                const SolidClassificationLimits& limits,
                                                                SolidCancel cancel);

// Classifies against the volume that one closed shell bounds, whatever body
// owns it.
[[nodiscard]] NativeSolidClassification classifyNativeClosedShellPoint(const Brep& brep, const ShellId& shell,
                                                                       const geometry::Point3& point,
                                                                       const BrepValidationPolicy& policy,
                                                                       const SolidClassificationLimits& limits,
                                                                       SolidCancel cancel);

}  // namespace morvi::topology
