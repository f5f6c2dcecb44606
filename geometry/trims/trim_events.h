#pragma once

// The transverse crossings of a parameter-space curve with a face's trim
// loops, ordered along the curve, with the stretches between them
// optionally classified inside or outside.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "geometry/trims/native_trim_loop.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_context.h"
#include "geometry/trims/trim_root_enclosures.h"

namespace morvi::geometry {

struct TrimCrossingHit {
    std::uint64_t occurrence = 0;
    PatchInterval trimParameter;
};

struct NativeTrimCrossing {
    std::uint64_t occurrence = 0;
    PatchInterval curveParameter;
    PatchInterval trimParameter;
    std::vector<TrimCrossingHit> hits;
};

// The open stretch of the curve between two consecutive events.
struct ClassifiedTrimInterval {
    PatchInterval previous;
    PatchInterval next;
    bool inside = false;
};

struct OrderedTrimEvents {
    std::vector<NativeTrimCrossing> events;
    std::vector<ClassifiedTrimInterval> intervals;
    std::string code;
    std::string message;
    std::vector<NativeTrimCrossing> touches;
};

// A trim occurrence seen as a straight segment; lower and upper are line
// parameters along `direction` from `origin`.
struct StraightOccurrence {
    ParameterPoint2 origin{0.0, 0.0};
    ParameterVector2 direction;
    double lower = 0.0;
    double upper = 0.0;
    bool isLine = false;
    bool valid = false;
};

// Where the curve touches a straight trim without crossing it, and the curve
// range excluded around the touch.
struct StraightTrimTouch {
    double curveParameter;
    double trimParameter;
    double excludedLower;
    double excludedUpper;
};

// Never throws; failures come back as a code and a sentence with empty lists.
// `loopCache`, when given, keeps what the call learns about the loops for
// later calls on the same loops (see TrimLoopCache); the answer is the same.
[[nodiscard]] OrderedTrimEvents orderedTrimEvents(const ParametricCurve& curve, std::span<const NativeTrimLoop> loops,
                                                  double tolerance, const TrimLimits& limits,
                                                  std::function<bool()> cancel, bool classifyIntervals,
                                                  const std::optional<ParameterDomain>& range = std::nullopt,
                                                  TrimLoopCache* loopCache = nullptr);

[[nodiscard]] StraightOccurrence straightOccurrence(const NativeTrimOccurrence& occurrence);
[[nodiscard]] bool runsAlongStraightTrim(const ParametricCurve& curve, const ParameterDomain& range,
                                         const NativeTrimOccurrence& occurrence, double tolerance);
[[nodiscard]] std::vector<StraightTrimTouch> straightTrimTouches(const ParametricCurve& curve,
                                                                 const ParameterDomain& range,
                                                                 const NativeTrimOccurrence& occurrence,
                                                                 double tolerance);
// Ends of an overlap with a straight trim beyond which the curve lies inside
// the face; appends (curve parameter, trim parameter) pairs.
[[nodiscard]] bool straightTrimEndEvents(const ParametricCurve& curve, const ParameterDomain& range,
                                         const NativeTrimOccurrence& occurrence, std::span<const NativeTrimLoop> loops,
                                         double tolerance, TrimContext& context,
                                         std::vector<std::pair<double, double>>& pairs);

// Checks that the events with enclosures `previous` and `next` are ordered
// and, when asked, appends the classified stretch between them.
void classifyTrimEventInterval(const PatchInterval& previous, const PatchInterval& next, bool classifyIntervals,
                               Curve& curve, double tolerance, std::span<const NativeTrimLoop> loops,
                               TrimContext& context, std::vector<ClassifiedTrimInterval>& intervals);

// Crossing roots of the curve's sub-range (lower, upper) with `other`.
void appendSubrangeCrossings(double lower, double upper, TrimContext& context, const ParametricCurve& curve,
                             Curve& other, std::vector<TrimRootEnclosure>& roots);

// Empties the result's lists, stores the failure, and hands out a copy.
OrderedTrimEvents failTrimEvents(OrderedTrimEvents& result, std::string code, std::string message);

}  // namespace morvi::geometry
