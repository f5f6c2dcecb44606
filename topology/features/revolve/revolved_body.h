#pragma once

// The B-rep of a profile turned about an axis in its sketch plane, from
// pieces already checked against the axis: exact analytic faces (planes,
// cylinders, cones, spheres, tori, surfaces of revolution), or rational
// B-spline faces closed around the axis for a full turn, or rational patches
// of at most a quarter turn each. Identities are issued in a fixed order of
// creation, which is the identity scheme of the result.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "topology/features/revolve/revolve_piece.h"

namespace morvi::topology {

class Brep;
struct BrepLimits;

// The behaviour switches of the construction (each on from some evaluator
// version of the feature).
struct RevolveConstructionSwitches {
    bool periodicFullTurn = false;     // full-turn solids may use closed spline faces
    bool planarFullTurnCaps = false;   // there, pieces across the axis become planar rings
    bool modelToleranceCaps = false;   // ... judged by the linear tolerance, not 1e-10 relative
    bool analyticFaces = false;        // exact elementary faces
    bool revolutionSurfaces = false;   // pieces fitting no elementary face get a surface of revolution
    bool partialTurnAnalytic = false;  // partial turns get exact faces too
};

struct RevolvedBodyRequest {
    geometry::AxisPlacement3 sketchFrame{geometry::Point3(0, 0, 0), geometry::Direction3(0, 0, 1),
                                         geometry::Direction3(1, 0, 0)};
    RevolveSketchAxis axis;
    double side = 1.0;  // +1 when the profile lies on the positive side of the axis
    std::vector<RevolvePiece> pieces;
    bool solid = true;
    bool closed = true;  // false for an open chain (sheets only)
    double turn = 0.0;   // radians
    bool fullTurn = false;
    bool reverse = false;
    double winding = 1.0;  // of the profile in the (radius, height) half-plane; 1 for a sheet
    geometry::GeometryTolerance tolerance;
    std::uint64_t idNamespace = 0;
    RevolveConstructionSwitches switches;
    // Asked before each face or patch; true ends the build ("revolve_cancelled").
    std::function<bool()> cancelled;
};

enum class RevolveConstruction : std::uint8_t { analytic = 0, periodicSpline = 1, segmentedSpline = 2 };

// The limits every revolve builder runs under.
[[nodiscard]] BrepLimits revolveBrepLimits() noexcept;

// Which construction the request takes: analytic where its switches allow it
// and every piece has a face class, else the closed spline faces for a full
// solid turn with that switch, else the segmented patches.
[[nodiscard]] RevolveConstruction chosenRevolveConstruction(const RevolvedBodyRequest& request);

// One shell, one body (a solid or a sheet), built and validated. Refusals are
// std::invalid_argument: "revolve_cancelled", "revolve_profile_orientation",
// "revolve_rational_trim_unsupported", "revolve_brep_invalid", the first
// build diagnostic's text, and the value types' sentences.
[[nodiscard]] std::shared_ptr<const Brep> buildRevolvedBody(const RevolvedBodyRequest& request);

}  // namespace morvi::topology
