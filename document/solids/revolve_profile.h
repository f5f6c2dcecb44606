#pragma once

// Revolve and Surface Revolve: a profile of a planar sketch turned about an
// axis in the sketch plane into a solid (one closed region named by its
// profile reference) or a sheet (one curve chain named by its chain key).
// The request is checked, the profile cut into pieces and tested against the
// axis; then a profile of axis-parallel and axis-perpendicular lines goes the
// rectilinear way, and any other is built with exact analytic faces or with
// rational spline faces, as the evaluator switches allow.

#include <cstdint>
#include <memory>

#include "geometry/primitives/geometry_tolerance.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class SketchFeature;
class ExtrusionParameters;
struct SketchChain;

// One switch per behaviour change of the Revolve evaluator; the caller turns
// a feature's stored evaluator version into them (revolveSwitchesOfEvaluator)
// so that old documents rebuild the same bodies.
struct RevolveSwitches {
    bool periodicFullTurn = false;      // from version 3
    bool planarFullTurnCaps = false;    // 4
    bool modelToleranceCaps = false;    // 7
    bool analyticFaces = false;         // 8
    bool piecesAlongLoop = false;       // 11
    bool revolutionSurfaces = false;    // 12
    bool partialTurnAnalytic = false;   // 17
    bool rectilinearStackTest = false;  // 22
    bool halfCircleToSphere = false;    // 25
    // Sheets only: an open chain may end on the axis.
    bool touchAxisAtEnds = false;
};

[[nodiscard]] RevolveSwitches revolveSwitchesOfEvaluator(std::uint32_t evaluatorVersion) noexcept;
// Every switch on: the hole cutter and new features.
[[nodiscard]] RevolveSwitches allRevolveSwitches() noexcept;

// The solid revolve of the region whose reference is the feature's profile.
// Refusals are std::invalid_argument with the revolve's code texts (each has
// a message catalogue record) or the value types' sentences.
[[nodiscard]] std::shared_ptr<const topology::Brep> revolveSketchProfile(const SketchFeature& sketch,
                                                                         const ExtrusionParameters& feature,
                                                                         const geometry::GeometryTolerance& tolerance,
                                                                         std::uint64_t idNamespace,
                                                                         const RevolveSwitches& switches);

// The Surface Revolve's two switches, from its evaluator triple (parameter
// schema, evaluator, topology naming): exact faces from (1, 2, 1), (2, 2, 1)
// and (2, 3, 1); an open chain may end on the axis only from (2, 3, 1). Any
// other triple has both off.
struct SurfaceRevolveSwitches {
    bool analyticFaces = false;
    bool touchAxisAtEnds = false;
};

[[nodiscard]] SurfaceRevolveSwitches surfaceRevolveSwitchesOfEvaluator(std::uint32_t parameterSchema,
                                                                       std::uint32_t evaluator,
                                                                       std::uint32_t topologyNaming) noexcept;

// The sheet revolve of the chain the feature's chain key finds
// (sketchSurfaceChain); pieces run along the chain and revolution surfaces
// are always allowed.
[[nodiscard]] std::shared_ptr<const topology::Brep> revolveSurfaceChain(const SketchFeature& sketch,
                                                                        const ExtrusionParameters& feature,
                                                                        const geometry::GeometryTolerance& tolerance,
                                                                        std::uint64_t idNamespace, bool analyticFaces,
                                                                        bool touchAxisAtEnds);

// The general routine: a solid when `chain` is null, else a sheet of the chain.
[[nodiscard]] std::shared_ptr<const topology::Brep> revolveProfile(
    const SketchFeature& sketch, const ExtrusionParameters& feature, const geometry::GeometryTolerance& tolerance,
    std::uint64_t idNamespace, const RevolveSwitches& switches, const SketchChain* chain);

}  // namespace morvi::document
