#pragma once

#include <cstdint>
#include <memory>

#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::testing {

// Identities of the closed cylinder fixture: a band on a full cylinder with
// one seam edge, closed by two planar discs.
struct CylinderFixture {
    std::shared_ptr<const Brep> brep;
    BodyId body;
    FaceId band;
    FaceId bottomCap;
    FaceId topCap;
    EdgeId seam;
    SurfaceId cylinder;
};

struct BoxFixture {
    std::shared_ptr<const Brep> brep;
    BodyId body;
    ShellId shell;
};

[[nodiscard]] BrepLimits generousLimits();

// The box and the cylinder are valid solids and are published through the
// builder's validation.
// A box of six planar faces over [0, sx] x [0, sy] x [0, sz]; every record
// gets the instance number of its identity value when `withInstances` is set.
[[nodiscard]] BoxFixture makeBox(std::uint64_t idNamespace = 7, double sx = 2.0, double sy = 3.0, double sz = 4.0,
                                 bool withInstances = false);
// A closed cylinder of radius r and height h about the z axis.
[[nodiscard]] CylinderFixture makeClosedCylinder(std::uint64_t idNamespace = 9, double radius = 2.0,
                                                 double height = 5.0);
// A sphere face bounded by its seam meridian used twice, published without
// validation: it serves the copies' seam handling, not the checks.
[[nodiscard]] std::shared_ptr<const Brep> makeSphere(std::uint64_t idNamespace = 11, double radius = 3.0);

// Adds the box's entities to `builder` and returns its body (shared by the
// fixtures above and the builder tests).
BodyId addBox(BrepBuilder& builder, double sx, double sy, double sz, bool withInstances);

// The tables of both, concatenated (their identity namespaces must differ):
// one B-rep holding the bodies of each.
[[nodiscard]] std::shared_ptr<const Brep> joinBreps(const Brep& first, const Brep& second);

}  // namespace morvi::topology::testing
