#pragma once

// A part state whose bodies are kernel solids or sheets from the topology
// fixtures, each held by its own body feature and placed by a translation.

#include <memory>

#include "document/features/feature_record.h"
#include "document/measurement/measurement_session.h"
#include "tests/document/fixtures/regeneration_state.h"
#include "tests/topology/support/planar_solid_fixtures.h"

namespace morvi::measurement::testing {

struct SolidModel {
    document::testing::RegenerationState s;
    document::FeatureId sketch = s.addSketch(document::testing::rectangleSketch(0, 0, 1, 1));

    document::BodyId add(const topology::testing::PlanarSolid& solid, double dx = 0, double dy = 0, double dz = 0) {
        const document::FeatureId id = s.nextFeatureId();
        s.addBodyFeature(id, sketch, solid.brep);
        document::asBodyFeature(s.state.findFeature(id))->placement =
            geometry::Transform3::fromMatrix({1, 0, 0, dx, 0, 1, 0, dy, 0, 0, 1, dz, 0, 0, 0, 1});
        return s.bodyOf(id);
    }
    [[nodiscard]] MeasurementSession session() const {
        return MeasurementSession(std::make_shared<const document::DocumentState>(s.state), nullptr);
    }
};

}  // namespace morvi::measurement::testing
