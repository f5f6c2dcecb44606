#pragma once

// The display tessellation as the masses of a bill of materials take it: one
// triangle mesh per body of a B-rep, and the tolerances and limits it is made
// under.

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

struct TessellatedBody {
    topology::BodyId body;  // the body's identity inside its B-rep
    std::vector<geometry::Point3> vertices;
    std::vector<std::array<std::uint32_t, 3>> triangles;  // vertex indices
    std::optional<geometry::Point3> referencePoint;
};

struct TessellationSettings {
    double chordTolerance = 0.05;              // mm
    double normalAngle = 0.08726646259971647;  // radians (5 degrees)
    std::uint64_t vertexLimit = 1'000'000;     // shared by all bodies
    std::uint64_t triangleLimit = 1'000'000;
    std::uint64_t featureEdgeLimit = 1'000'000;
    std::uint64_t edgeSampleLimit = 2'000'000;
};

}  // namespace morvi::document
