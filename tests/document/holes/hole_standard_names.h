#pragma once
// The short names the hole tests give the three standards.

#include "document/holes/hole_callout.h"

namespace morvi::document::hole_test {

inline constexpr HoleStandard iso = HoleStandard::isoMetric;
inline constexpr HoleStandard inch = HoleStandard::unifiedInch;
inline constexpr HoleStandard custom = HoleStandard::custom;

}  // namespace morvi::document::hole_test
