#pragma once

// A Fill whose source is a sketch: the one closed chain its parameters name,
// or the regions they select, each group of joined regions one sheet body.
// Both build and validate under the Fill's pinned kernel rules.

#include <cstdint>
#include <memory>

namespace morvi::geometry {
struct GeometryTolerance;
}  // namespace morvi::geometry

namespace morvi::topology {
class Brep;
}  // namespace morvi::topology

namespace morvi::document {

class SketchFeature;
class ExtrusionParameters;

// Throws "fill_source_invalid: ...", "fill_loop_invalid: ...", those of
// evaluateRegionFill when region keys are given, and those of the fill body.
[[nodiscard]] std::shared_ptr<const topology::Brep> evaluateSketchFill(const SketchFeature& sketch,
                                                                       const ExtrusionParameters& parameters,
                                                                       const geometry::GeometryTolerance& tolerance,
                                                                       std::uint64_t idNamespace);

// Throws "fill_source_invalid: ...", "fill_regions_invalid: ...",
// "fill_region_missing: ...", "fill_brep_invalid: ..." and the failures of
// the region services and the faces.
[[nodiscard]] std::shared_ptr<const topology::Brep> evaluateRegionFill(const SketchFeature& sketch,
                                                                       const ExtrusionParameters& parameters,
                                                                       const geometry::GeometryTolerance& tolerance,
                                                                       std::uint64_t idNamespace);

}  // namespace morvi::document
