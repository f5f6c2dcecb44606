#pragma once

// Certified crossings of two prepared trim curves: interval subdivision with
// a two-parameter Krawczyk existence and uniqueness test, cheap rejections
// first and closed-form seeds for lines and circles.

#include <optional>
#include <vector>

#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_context.h"

namespace morvi::geometry {

// One certified transverse crossing: a parameter interval on each curve.
struct TrimRootEnclosure {
    PatchInterval first;
    PatchInterval second;
};

// Every crossing of `a` with `b`, in acceptance order; throws Error
// ("trim_unresolved" for tangencies, overlaps and parameter resolution).
[[nodiscard]] std::vector<TrimRootEnclosure> trimRootEnclosures(Curve& a, Curve& b, TrimContext& context);

// Roots of two lines or circles from closed-form seeds; none when the closed
// form does not apply or is not safe.
[[nodiscard]] std::optional<std::vector<TrimRootEnclosure>> analyticTrimRoots(Curve& a, Curve& b, TrimContext& context);

// One Krawczyk step of A(s) - B(t) = 0 over `box`; none when it fails (and
// `provenEmpty`, when given, is set if the box holds no root).
[[nodiscard]] std::optional<TrimRootEnclosure> krawczykTrimStep(Curve& a, Curve& b, const TrimRootEnclosure& box,
                                                                bool certify, bool relaxed,
                                                                bool* provenEmpty = nullptr);

// Narrows a root cut at the knot spans inside it, piece pair by piece pair,
// while knot refinement is switched on for the calling thread.
[[nodiscard]] TrimRootEnclosure refineTrimRootAcrossKnots(Curve& a, Curve& b, const TrimRootEnclosure& root,
                                                          TrimContext& context);

// Switches knot refinement of certified trim roots on or off for the calling
// thread while it lives. The per-thread kernel context has no field for it,
// so the trim module keeps the flag itself.
class TrimKnotRefinementScope {
public:
    explicit TrimKnotRefinementScope(bool enabled) noexcept;
    ~TrimKnotRefinementScope();
    TrimKnotRefinementScope(const TrimKnotRefinementScope&) = delete;
    TrimKnotRefinementScope& operator=(const TrimKnotRefinementScope&) = delete;

private:
    bool previous_;
};

[[nodiscard]] bool trimKnotRefinementEnabled() noexcept;

}  // namespace morvi::geometry
