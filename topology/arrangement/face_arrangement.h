#pragma once

// Rebuilds the split faces of a cut face from its boundary and cut fragments
// in the face's (u, v) plane: one region per split face, with its loops and a
// certified interior witness. Never throws.

#include <functional>
#include <span>

#include "geometry/trims/native_trim_loop.h"
#include "topology/arrangement/face_arrangement_records.h"

namespace morvi::topology {

[[nodiscard]] NativeFaceArrangement reconstructNativeFaceArrangement(
    std::span<const NativeFaceArrangementFragment> fragments, std::span<const geometry::NativeTrimLoop> faceTrims,
    double tolerance, FaceArrangementLimits limits, std::function<bool()> cancel);

}  // namespace morvi::topology
