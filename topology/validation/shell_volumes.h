#pragma once

#include <vector>

#include "topology/brep/brep.h"
#include "topology/trims/face_volume_terms.h"
#include "topology/validation/brep_validation_report.h"
#include "topology/validation/validation_support.h"

namespace morvi::topology {

struct ShellVolume {
    double volume = 0.0;
    bool ok = false;
};

// One piece of a bound in traversal order: its curve and the curve
// parameters where the walk enters and leaves it.
using BoundCurvePiece = CurvePiece;
// The same piece in the face's parameter space: the p-curve of this use when
// the face's surface has one, else only the 3-D curve.
using BoundParameterPiece = TrimPiece;

[[nodiscard]] std::vector<BoundCurvePiece> faceBoundCurvePieces(const Brep& brep, const FaceBound& bound, bool& ok);
[[nodiscard]] std::vector<BoundParameterPiece> faceBoundParameterPieces(const Brep& brep, const Face& face,
                                                                        const FaceBound& bound,
                                                                        const PCurveGroups& groups, bool& ok);

// The volume the shell's faces enclose, integrated over the faces as their
// bounds cut them (not over their surfaces' domains); not yet multiplied by
// the shell sign. Not ok when a face's bounds cannot be followed in its
// surface's parameters.
[[nodiscard]] ShellVolume refinedShellVolume(const Brep& brep, const Shell& shell);

// The signed volume enclosed by the shell, times the shell sign.
[[nodiscard]] double shellSignedVolume(const Brep& brep, const Shell& shell);

// Stage 7: shell roles, voids inside planar outer shells, body volumes.
bool checkShellVolumes(const Brep& brep, BrepValidationReport& report);

}  // namespace morvi::topology
