#pragma once

// A per-thread memo of surface enclosures for the two surfaces of one
// intersection run. The cover encloses the same rectangles again and again
// (bounds, contraction passes on each axis, the strict operator, probes), and
// an enclosure is a pure function of the surface, the rectangle, the
// derivative request and the thread's kernel context, so a remembered result
// is the one a new evaluation would give, bit for bit.

#include <cstddef>
#include <cstdint>

#include "geometry/enclosures/patch_enclosure_types.h"

namespace morvi::geometry {

class AnalyticSurface;

// Turns the memo on for `first` and `second` until the scope ends; both must
// outlive it and stay unchanged. Scopes nest: an inner run never sees the
// outer run's results, and the outer run's memo is back after it.
class SurfaceEnclosureCacheScope {
public:
    SurfaceEnclosureCacheScope(const AnalyticSurface& first, const AnalyticSurface& second);
    ~SurfaceEnclosureCacheScope();
    SurfaceEnclosureCacheScope(const SurfaceEnclosureCacheScope&) = delete;
    SurfaceEnclosureCacheScope& operator=(const SurfaceEnclosureCacheScope&) = delete;

private:
    const AnalyticSurface* savedFirst_;
    const AnalyticSurface* savedSecond_;
    const void* savedProfiles_[2];
    const void* savedSplines_[2];
    std::uint64_t savedGeneration_;
};

// The memo slot of one request and its key, resolved once so that a miss can
// be filled without hashing again. `slot` is null when the memo is off for
// the surface.
struct SurfaceEnclosureLookup {
    void* slot = nullptr;
    const SurfaceEnclosure* hit = nullptr;
    std::uint64_t generation = 0;
    std::uint64_t context = 0;
    std::uint64_t bounds[4] = {0, 0, 0, 0};
};

SurfaceEnclosureLookup findSurfaceEnclosure(const AnalyticSurface& surface, const PatchRectangle& rectangle,
                                            bool withDerivatives);
void rememberSurfaceEnclosure(const SurfaceEnclosureLookup& lookup, const SurfaceEnclosure& enclosure);

// The profile of a surface of revolution is enclosed over the v range alone,
// and the cover's rectangles share v ranges far more often than whole
// rectangles: the profile enclosures of the two run surfaces are remembered
// by range. `profile` is the surface's own profile curve.
struct ProfileEnclosureLookup {
    void* slot = nullptr;
    const ProfileEnclosure* hit = nullptr;
    std::uint64_t generation = 0;
    std::uint64_t context = 0;
    std::uint64_t bounds[2] = {0, 0};
};

ProfileEnclosureLookup findProfileEnclosure(const void* profile, const PatchInterval& range);
void rememberProfileEnclosure(const ProfileEnclosureLookup& lookup, const ProfileEnclosure& enclosure);

// A spline surface's enclosure first encloses each control row of its patch
// over the v range, then the row results over the u range. The row results
// of the run's spline surfaces are remembered by patch spans, v range and
// derivative request, for patches of at most kRememberedRows rows.
inline constexpr std::size_t kRememberedRows = 8;

struct SplineRowStage {
    std::size_t rows = 0;
    PatchPoint points[kRememberedRows];
    PatchPoint derivatives[kRememberedRows];
};

struct SplineRowLookup {
    void* slot = nullptr;
    const SplineRowStage* hit = nullptr;
    std::uint64_t generation = 0;
    std::uint64_t context = 0;
    std::uint64_t bounds[4] = {0, 0, 0, 0};  // v range, then the u and v spans
};

SplineRowLookup findSplineRowStage(const void* spline, std::size_t spanU, std::size_t spanV, const PatchInterval& v,
                                   bool withDerivatives);
void rememberSplineRowStage(const SplineRowLookup& lookup, const SplineRowStage& stage);

}  // namespace morvi::geometry
