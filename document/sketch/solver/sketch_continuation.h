#pragma once

// The entries through which sketch edits are solved: a solve that falls back
// to stepping changed dimensions towards their values, and drags of one named
// point with the sketch solved around it.

#include <optional>
#include <string>

#include "document/sketch/solver/solve_targets.h"

namespace morvi::document {

class SketchFeature;

// Solves the sketch; when that fails for an ordinary edit (no drag target,
// not in drag mode), walks every changed driving dimension from its measured
// to its stored value in 4 and then in 16 equal steps. The error text is the
// first solve's, emptied when stepping succeeds.
bool solveSketch(SketchFeature& sketch, std::optional<sketch_solver::EndpointTarget> drag = std::nullopt,
                 std::string* error = nullptr, bool dragMode = false);

// Moves a control point, centre or endpoint of a planar sketch to the target
// and solves the sketch around it, the point held exactly there.
bool dragSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference,
                       const geometry::ParameterPoint2& target, std::string* error = nullptr);

// The same for a point of a 3-D sketch; false at once for a planar sketch.
bool dragSpatialSketchControl(SketchFeature& sketch, const SketchSelectionReference& reference,
                              const geometry::Point3& target, std::string* error = nullptr);

}  // namespace morvi::document
