#pragma once

#include <cstdint>

#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation_policy.h"

// Bodies whose periodic faces carry seams in the shapes the seam passes
// handle. Published through makeBrep by the tests themselves.
namespace morvi::topology::seams_testing {

// The policy the seam tests validate and place seams with.
inline const BrepValidationPolicy defaultPolicy{};

// A cylinder of radius 2 and height 3 about z with a flat between the
// angles 1 and 2: the curved part is two faces on two equal cylinder
// surfaces, F1 over u in [0, 1] and F2 over u in [2, 2 pi], meeting along the
// generator at angle 0 (p-curves at u = 0 and u = 2 pi). `secondNamespace`
// gives F2 and its own records another identity namespace; `turn` turns F2's
// surface frame about the axis by that angle (its p-curves stay).
struct FlattedCylinder {
    BrepStorage storage;
    FaceId first;
    FaceId second;
    FaceId flat;
    EdgeId splitSeam;
    EdgeId generator1;
    EdgeId generator2;
    VertexId seamBottom;
    VertexId seamTop;
};
[[nodiscard]] FlattedCylinder flattedCylinder(std::uint64_t idNamespace = 41, std::uint64_t secondNamespace = 0,
                                              double turn = 0.0);

// A full cylinder band (radius 2, height 3) closed by two discs, bounded only
// by its two rim circles (no seam edge). The bottom circle's vertex sits at
// angle `bottomAngle`, the top one's at `topAngle`; `height` replaces the
// height 3 when given.
struct SeamlessBand {
    BrepStorage storage;
    FaceId band;
    EdgeId bottom;
    EdgeId top;
};
[[nodiscard]] SeamlessBand seamlessBand(double bottomAngle, double topAngle, std::uint64_t idNamespace = 51,
                                        double height = 3.0);

// A closed cylinder (radius 2, height 3) whose seam is cut in two at mid
// height: the band's loop runs bottom circle, lower seam up, upper seam up,
// top circle back, upper seam down, lower seam down.
struct DoubleSeamCylinder {
    BrepStorage storage;
    FaceId band;
    EdgeId lowerSeam;
    EdgeId upperSeam;
    VertexId low;
    VertexId middle;
    VertexId high;
};
[[nodiscard]] DoubleSeamCylinder doubleSeamCylinder(std::uint64_t idNamespace = 61);

// A closed cylinder of radius 2 and height 3 about the vertical line through
// (10, 0, 0) whose curved part is two faces on two equal surfaces, over
// u in [0, pi] and [pi, 2 pi]; they meet along generators at 0 (a split
// seam) and at pi (not one).
struct HalvedCylinder {
    BrepStorage storage;
    FaceId first;
    FaceId second;
    EdgeId splitSeam;
};
[[nodiscard]] HalvedCylinder halvedCylinder(std::uint64_t idNamespace = 71);

// `storage` with a rectangular hole cut into the face `band` (on a cylinder
// of radius 2 about z): its own edges, circles and p-curves over the angles
// [a, b] and the heights [1, 2], bounded as an inner bound. Not a sound
// solid: nothing fills the hole.
[[nodiscard]] BrepStorage withHole(const BrepStorage& storage, const FaceId& band, double a, double b);

// Every table of `b` appended to those of `a` (their identities must differ).
[[nodiscard]] BrepStorage joinedStorage(BrepStorage a, const BrepStorage& b);

}  // namespace morvi::topology::seams_testing
