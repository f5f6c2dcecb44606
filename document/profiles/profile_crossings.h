#pragma once

// The crossing search of the profile: which polyline segments of the
// accepted curves touch or cross away from the ends the curves share.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/profiles/profile_records.h"

namespace morvi::document {

// The place of the pair (hi, lo), hi > lo, in the list of all segment pairs
// ordered by (hi, lo), counted from 1.
[[nodiscard]] constexpr std::uint64_t segmentPairRank(std::uint64_t hi, std::uint64_t lo) noexcept {
    return hi * (hi - 1) / 2 + lo + 1;
}

// Whether segment a0-a1 crosses b0-b1 or comes within `margin` of it.
[[nodiscard]] bool profileSegmentsTouch(const geometry::ParameterPoint2& a0, const geometry::ParameterPoint2& a1,
                                        const geometry::ParameterPoint2& b0, const geometry::ParameterPoint2& b1,
                                        double margin) noexcept;

// Whether segments a (the higher number) and b of the curves touch other
// than where their curves meet end to end or where one curve's consecutive
// segments join.
[[nodiscard]] bool testProfileSegmentPair(const std::vector<profile_detail::ProfileCurve>& curves,
                                          const profile_detail::ProfileSegment& a,
                                          const profile_detail::ProfileSegment& b, double tolerance) noexcept;

}  // namespace morvi::document
