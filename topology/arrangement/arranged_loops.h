#pragma once

// Reads and edits of arranged loops that every assembly of split faces
// shares: the edge and p-curve a loop edge names, and a loop run backwards.

#include "topology/arrangement/face_arrangement_records.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {

// The identity a fragment of `edge` with p-curve `pcurve` is arranged by.
[[nodiscard]] FragmentIdentity arrangedIdentity(const EdgeId& edge, const PCurveId& pcurve) noexcept;
[[nodiscard]] EdgeId arrangedEdge(const FaceArrangementLoopEdge& edge) noexcept;
[[nodiscard]] PCurveId arrangedPCurve(const FaceArrangementLoopEdge& edge) noexcept;

// The loop run the other way round, for a face turned against the sense it
// was arranged in: edges in reverse order, each used the other way.
void reverseArrangedLoop(FaceArrangementLoop& loop);

}  // namespace morvi::topology
