#pragma once

// Where an end of an intersection curve lies on the native topology, and the
// certified events the engine keeps per native edge so that every later end
// on the same edge is matched to them and stays in a consistent order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "geometry/primitives/parameter_domain.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::topology::freeform_detail {

// One end of a cut: its junction (not necessarily a root), its point in both
// faces' parameter spaces, and per face the trim occurrence the end lies on
// with the edge-curve parameter there. Index 0 is the pair's first face.
struct Endpoint {
    std::size_t junction = 0;
    std::array<geometry::ParameterPoint2, 2> uv{geometry::ParameterPoint2{0.0, 0.0},
                                                geometry::ParameterPoint2{0.0, 0.0}};
    std::array<std::optional<std::uint64_t>, 2> trimOccurrence;
    std::array<std::optional<double>, 2> trimParameter;
};

// The contracted edge-parameter enclosure of a certified event on an edge.
struct EdgeEventInterval {
    double lower = 0.0;
    double upper = 0.0;
    std::size_t junction = 0;
};

// A certified root of an edge curve with an opposing face's surface: its
// contracted enclosure (edge parameter t, surface u and v), the windows in
// which it was proved unique, and its junction.
struct EdgeEventCertificate {
    geometry::ParameterDomain t;
    geometry::ParameterDomain u;
    geometry::ParameterDomain v;
    geometry::ParameterDomain tWindow;
    geometry::ParameterDomain uWindow;
    geometry::ParameterDomain vWindow;
    std::size_t junction = 0;
};

}  // namespace morvi::topology::freeform_detail
