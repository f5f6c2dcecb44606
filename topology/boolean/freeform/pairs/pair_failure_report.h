#pragma once

// The report that replaces a failure of one face pair: the same code, the
// message extended with the pair and its surface kinds, the two faces as
// subjects and, unless the pair was stopped, a detail text computed only on
// demand (the closest sampled points of the two faces and what each face is).

#include <cstddef>
#include <memory>

#include "topology/boolean/freeform/freeform_failure.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::topology::freeform_detail {

struct FaceData;

// The detail callback owns copies of what it reads and stays valid after the
// engine is gone.
[[nodiscard]] Failure pairFailure(const Failure& failure, std::size_t faceA, std::size_t faceB,
                                  const std::shared_ptr<const Brep>& brep, const FaceData& first,
                                  const FaceData& second, double tolerance);

}  // namespace morvi::topology::freeform_detail
