#pragma once

// The two callbacks the special-curve operations of a sketch are handed: the
// frames of coordinate-system features, and a supply of fresh entity
// identities.

#include <functional>

#include "document/records/document_ids.h"
#include "geometry/primitives/axis_placement3.h"

namespace morvi::document {

// The frame of a coordinate-system feature, as equation-driven curves find
// theirs; throws std::invalid_argument for a feature that is none.
using CoordinateFrameLookup = std::function<geometry::AxisPlacement3(const FeatureId&)>;

// A fresh identity on every call; throws what the identity generator throws
// when it is exhausted.
using SketchEntityIdSource = std::function<SketchEntityId()>;

}  // namespace morvi::document
