#pragma once

// The p-curve record: an edge's curve in the parameter plane of one surface.
// It holds the p-curve itself, so it has its own header.

#include <cstdint>
#include <optional>

#include "geometry/pcurves/parametric_curve.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

struct PCurve {
    PCurveId id;
    EdgeId edge;
    SurfaceId surface;
    std::uint64_t occurrence = 0;
    geometry::ParametricCurve curve;
    std::optional<StepInstanceId> stepInstance;
};

[[nodiscard]] std::uint64_t referenceCount(const PCurve&) noexcept;

}  // namespace morvi::topology
