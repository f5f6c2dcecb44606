#pragma once

// The version predicates that tell the named-region extrude generations
// apart, and the version a new extrusion-family feature takes from its
// parameters. The gates compare the numbers directly; each accepts exactly
// the extrude rows of the version table with its parameter schema.

#include "document/features/feature_version.h"

namespace morvi::document {

class ExtrusionParameters;

// Parameter schema 4: plain named regions.
[[nodiscard]] bool isPlainRegionExtrudeVersion(const FeatureVersion& version) noexcept;
// Parameter schema 5: tapered.
[[nodiscard]] bool isTaperedRegionExtrudeVersion(const FeatureVersion& version) noexcept;
// Parameter schema 6: from an offset start plane.
[[nodiscard]] bool isOffsetRegionExtrudeVersion(const FeatureVersion& version) noexcept;
// Parameter schema 7: two-sided with an extent for each side.
[[nodiscard]] bool isTwoSidedRegionExtrudeVersion(const FeatureVersion& version) noexcept;
// Any of the four.
[[nodiscard]] bool isRegionExtrudeVersion(const FeatureVersion& version) noexcept;

// The version a feature with these parameters is created with: the variant
// row its options call for, else the current version of its kind.
[[nodiscard]] FeatureVersion extrusionFeatureVersion(const ExtrusionParameters& parameters);

}  // namespace morvi::document
