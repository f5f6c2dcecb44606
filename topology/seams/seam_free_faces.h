#pragma once

// The exchange form of periodic faces: a band bounded by its boundary cycles
// alone, one bound per cycle, without the seam edge the kernel's own B-reps
// carry.

#include <memory>

namespace morvi::topology {

class Brep;

// Null when no face changed. Throws "Seam placement exhausted its
// identities" and lets the band analysis and value types throw; the result
// is not validated.
[[nodiscard]] std::shared_ptr<const Brep> unseamPeriodicFaces(const Brep& brep);

}  // namespace morvi::topology
