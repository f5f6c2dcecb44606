#pragma once

// Small stand-ins for the services of later subsystems that the document
// state model calls through its service slots. Each says which real service
// it stands for; none is more than a test needs.

#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "document/state/state_services.h"
#include "tests/document/fakes/fake_gate_services.h"

namespace morvi::document::testing {

struct FakeServiceSetup {
    // hasMissingInputs answers true for these features.
    std::set<FeatureId> missingInputs;
    // The regions of each sketch version, found by sketch equality; a sketch
    // without an entry cannot be arranged (the region service throws).
    std::vector<std::pair<SketchFeature, SketchRegionResult>> regions;
    // Placements of datum supports.
    std::map<EntityId, geometry::AxisPlacement3> datumPlacements;
    // Counts calls of the graph builder.
    int graphBuilds = 0;

    // The current Sweep row of the feature version table.
    FeatureVersion currentSweepVersion{4, 5, 1};
    // The stand-ins of the invariant gate, reconcile, restore, masses and
    // checkpoints (fake_gate_services.h).
    FakeGateSetup gate;
};

// The fake services, reading `setup` (which must outlive them):
// - buildFeatureDependencyGraph (the feature refresh services' graph): a
//   feature depends on the producers of its input bodies and limit faces,
//   its profile, path, guide and section sketches, and for a sketch the
//   producer of its support face or its coordinate system; the order is the
//   list order among ready features. Missing targets are ignored; a feature
//   depending on itself or a later feature throws "feature_dependency_cycle".
// - hasMissingInputs (regeneration's input check): the set above.
// - sketchExternalReferences (the sketch reference refresh): the external
//   members of the sketch's relations, an edge for reference kind 2 and a
//   vertex otherwise.
// - sketchSupportPlacement (the model services): datums from the table; a
//   face of an Extrude's body lies at the Extrude's depth above the XY plane;
//   a coordinate system gives its placement.
// - the sketch region services: regions from the table; containment by the
//   even-odd rule; interior points on a grid inside the outer boundary and
//   outside the holes; regions that share a corner point form one group.
// - currentFeatureVersion (the feature version table): the Sweep row above;
//   every other kind has none.
// - checkBodyOperationParameters (body-operation evaluation): a linear
//   pattern needs a positive spacing, a circular one a total angle of 1 to
//   360 degrees, a scale a positive factor.
// - rebuildHelicalCurve, refitEquationCurves and validateSketchSpecialCurves:
//   the real ones (addSpecialCurveServices).
// - the services of the gate, reconcile, restore, masses and checkpoints:
//   addFakeGateServices over `gate`.
[[nodiscard]] std::shared_ptr<const StateServices> makeFakeStateServices(FakeServiceSetup& setup);

// Installs the fake services for a test's lifetime and restores the previous
// ones afterwards.
class ScopedFakeServices {
public:
    ScopedFakeServices();
    ~ScopedFakeServices();
    ScopedFakeServices(const ScopedFakeServices&) = delete;
    ScopedFakeServices& operator=(const ScopedFakeServices&) = delete;

    FakeServiceSetup setup;

private:
    std::shared_ptr<const StateServices> previous_;
};

}  // namespace morvi::document::testing
