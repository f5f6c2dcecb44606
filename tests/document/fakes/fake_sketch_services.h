#pragma once

// Stand-ins for the sketch solver and the planar dimension measurement,
// which later subsystems provide through the state's service slots.

#include <memory>
#include <optional>
#include <string>

#include "document/state/state_services.h"

namespace morvi::document::testing {

struct FakeSketchServiceSetup {
    // The solver answers with this; a refusal gives `reason`.
    bool solverSucceeds = true;
    std::string reason = "conflicting_constraints";
    int solves = 0;
    // The last temporary sketch the measurement was asked about.
    std::optional<SketchFeature> measuredSketch;
};

// Installs, for a test's lifetime, the installed services with these two
// slots replaced (and restores the previous set afterwards):
// - solveSketch (the sketch solver): counts the call; when it is to succeed,
//   satisfies each join relation of a 3-D sketch by moving its second
//   member's point onto its first's (and nothing else), then answers true.
// - measureSketchDimension (the planar measurement): two points give their
//   distance; a point and a line the point's distance from the line; two
//   lines their angle in degrees (0 to 180, between their directions) for
//   the kind "angle", else the distance of the second line's start from the
//   first line; one circle or arc its radius, or twice it for "diameter";
//   anything else throws "unsupported_dimension_pair". The kind text is the
//   dimension's.
class ScopedFakeSketchServices {
public:
    ScopedFakeSketchServices();
    ~ScopedFakeSketchServices();
    ScopedFakeSketchServices(const ScopedFakeSketchServices&) = delete;
    ScopedFakeSketchServices& operator=(const ScopedFakeSketchServices&) = delete;

    FakeSketchServiceSetup setup;

private:
    std::shared_ptr<const StateServices> previous_;
};

}  // namespace morvi::document::testing
