#pragma once

// Booleans whose results arrive split where the operands met, for the
// finishing tests and the benchmark: blocks and upright cylinders cut and
// joined with flush faces, so that the exact prismatic engine leaves
// coplanar pieces and cylinder bands behind.

#include <cstddef>
#include <functional>
#include <vector>

#include "tests/topology/boolean/prismatic/prismatic_cases.h"
#include "topology/boolean/solid_boolean.h"

namespace morvi::topology::testing {

[[nodiscard]] CurvedOperand block(double x0, double y0, double z0, double x1, double y1, double z1);
// An upright cylinder about (cx, cy) from z0 to z1, its side one band face.
[[nodiscard]] CurvedOperand post(double cx, double cy, double r, double z0, double z1);

struct FinishingCase {
    const char* name;
    SolidBooleanOperation operation;
    std::vector<CurvedOperand> operands;
    double volume;  // exact
    // Faces once every piece is merged, and how many of them are planar.
    std::size_t mergedFaces;
    std::size_t planarFaces;
    SolidUnionLimits limits{};
};

// A plate with a round pocket, two overlapping posts, a block with a post
// half sunk into one side, a plate with nine round pockets.
[[nodiscard]] std::vector<FinishingCase> coplanarFinishingCases();

// A perSide x perSide grid of round blind pockets in one plate.
[[nodiscard]] FinishingCase pocketedPlate(std::size_t perSide);

// A post made of `count` stacked posts joined face to face.
[[nodiscard]] FinishingCase stackedPosts(std::size_t count);
// A block with a round through hole cut by `count` stacked posts.
[[nodiscard]] FinishingCase boredByStackedPosts(std::size_t count);

// The Boolean through the entry at the newest revision, as features run it.
[[nodiscard]] SolidUnionResult runFinishingCase(
    const FinishingCase& c, SolidUnionCanonicalization canonicalization = newestSolidUnionCanonicalization(),
    std::function<bool()> cancel = {});

}  // namespace morvi::topology::testing
