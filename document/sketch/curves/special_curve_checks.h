#pragma once

// The consistency checks of a sketch's special curves, as the document's
// invariant check and the file reader run them.

namespace morvi::document {

class SketchFeature;

// The equation-driven curves, then the Helical Curve, the Text and the
// Curve through points; throws the first failure's coded message and
// passes a sketch that holds none of them.
void validateSketchSpecialCurves(const SketchFeature& sketch);

}  // namespace morvi::document
