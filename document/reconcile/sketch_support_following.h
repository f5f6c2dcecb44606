#pragma once

namespace morvi::document {

class DocumentState;
class SketchFeature;

// Keeps a sketch's plane on its support when something before it changed. A
// sketch on a datum takes the datum's placement whenever it differs. A sketch
// on a face or a coordinate system moves by the rigid motion its support made
// since the reference state, provided the sketch stood there unchanged;
// without a reference state, or when the user moved the sketch, nothing
// happens. Throws "Geometry coordinates must be finite" for a moved origin
// that is not finite, and whatever the support placement throws.
void followSketchSupport(const DocumentState& state, const DocumentState* reference, SketchFeature& sketch);

}  // namespace morvi::document
