#pragma once

// The values that pass between the Boolean engine, the face arrangement and
// the assembly of retained regions: the fragments a cut face is split into,
// the arrangement's limits, and its split-face regions with their loops.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/parameter_point2.h"
#include "geometry/trims/trim_context.h"

namespace morvi::topology {

// The split edge's identity (namespace, value) followed by its p-curve's;
// ordered word by word as unsigned numbers.
using FragmentIdentity = std::array<std::uint64_t, 4>;

struct NativeFaceArrangementFragment {
    FragmentIdentity identity{};
    // Start-to-end junction follows the split edge from its start vertex.
    bool direction = true;
    std::uint64_t startJunction = 0;
    std::uint64_t endJunction = 0;
    geometry::ParametricCurve pcurve;
    double first = 0.0;
    double last = 0.0;
    // The parameter increases from the start junction to the end junction.
    bool sameSense = true;
    // A piece of the face's trim boundary before the cut, not of a cut.
    bool faceBoundary = false;
};

struct FaceArrangementLimits {
    std::uint64_t maxFragments = 0;
    std::uint64_t maxRegions = 0;
    std::uint64_t maxWork = 0;
    geometry::TrimLimits trim;
};

struct FaceArrangementLoopEdge {
    FragmentIdentity identity{};
    bool direction = true;
    std::uint64_t fromOccurrence = 0;
    std::uint64_t toOccurrence = 0;
};

struct FaceArrangementLoop {
    // 0 for the outer loop, 1 for a hole.
    std::uint32_t role = 0;
    bool orientation = true;
    std::vector<FaceArrangementLoopEdge> edges;
};

struct FaceArrangementRegion {
    // The outer loop first, then its holes.
    std::vector<FaceArrangementLoop> loops;
    geometry::ParameterPoint2 witness{0.0, 0.0};
};

struct NativeFaceArrangement {
    std::vector<FaceArrangementRegion> regions;
    std::string code;
    std::string message;
};

}  // namespace morvi::topology
