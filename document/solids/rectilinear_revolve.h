#pragma once

// The revolve of a profile bounded only by lines parallel or perpendicular
// to the axis (stepped shafts, collars, bores, discs): the profile is cut
// into axial bands, each band's cross-section (a disc, an annulus or their
// sectors) is extruded along the axis by the band's height, and the bands are
// united into one solid. No surface of revolution is built.

#include <cstdint>
#include <memory>

#include "geometry/primitives/geometry_tolerance.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class SketchFeature;
class ExtrusionParameters;

// Band k (from 1) takes its section entities and its extruded solid from
// identity namespace N + k; the union and the result use N. Every refusal is
// a std::invalid_argument with a "revolve_..." text (the message catalogue
// holds a record of each), or a value type's sentence; a Boolean that does
// not give one body ends in "revolve_result_invalid: <code>: <message>".
// `periodicFullTurn` gives a full turn's bands circle topology and merges
// their collinear edges after the union.
[[nodiscard]] std::shared_ptr<const topology::Brep> revolveRectilinearProfile(
    const SketchFeature& sketch, const ExtrusionParameters& parameters, const geometry::GeometryTolerance& tolerance,
    std::uint64_t idNamespace, bool periodicFullTurn);

}  // namespace morvi::document
