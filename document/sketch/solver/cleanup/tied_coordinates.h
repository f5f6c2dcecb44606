#pragma once

// Making the coordinates that a solved sketch's relations tie together
// exactly equal: the solver leaves them equal only within its tolerance.

namespace morvi::document {

class SketchFeature;

// Replaces the sketch by a cleaned copy and returns true when the copy
// differs and still satisfies every constraint; false otherwise, the sketch
// untouched. Planar sketches are cleaned here, every other kind by the 3-D
// clean-up. Never throws.
bool cleanUpTiedCoordinates(SketchFeature& sketch);

// The same for a 3-D sketch of schema 26 or later (whose lines keep their
// exact ends); false at once for anything else. Never throws.
bool cleanUpSpatialTiedCoordinates(SketchFeature& sketch);

}  // namespace morvi::document
