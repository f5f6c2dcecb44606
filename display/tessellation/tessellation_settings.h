#pragma once
// What a display tessellation is asked for: how close, and how much at most.

#include <cstdint>

namespace morvi::display {

struct TessellationTolerances {
    // Largest distance between the mesh and the exact geometry, millimetres.
    double chord = 0.0;
    // Largest turn between successive samples or across a triangle, radians.
    double normalAngle = 0.0;

    // Throws std::invalid_argument "Tessellation tolerances are invalid"
    // unless the chord is finite and positive and the angle finite, positive
    // and below pi.
    void validate() const;
};

// A limit is reached, not exceeded, when a count equals it.
struct TessellationLimits {
    std::uint64_t maxVertices = 1'000'000;
    std::uint64_t maxTriangles = 1'000'000;
    std::uint64_t maxEdgeSegments = 1'000'000;
    std::uint64_t maxEdgeSamples = 2'000'000;
};

}  // namespace morvi::display
