#pragma once

// The body that one closed shell bounds on its own, so that a point can be
// classified against that shell whatever body owns it.

#include "topology/brep/brep_builder.h"

namespace morvi::topology {

struct ShellOnlyBody {
    // The validated B-rep, or null with the reasons in the report.
    BrepBuildResult built;
    BodyId body;
};

// Copies every entity table of `brep` except shells and bodies, keeps only
// `shell` and adds a non-solid body holding it, then validates the candidate
// under `policy`. Unlike an edit builder it accepts records whose identities
// lie in several namespaces: the new body takes the shell's namespace and the
// next value free in it. Throws what the policy's checks throw.
[[nodiscard]] ShellOnlyBody buildShellOnlyBody(const Brep& brep, const Shell& shell,
                                               const BrepValidationPolicy& policy);

}  // namespace morvi::topology
