#include "geometry/enclosures/enclosure_cache.h"

#include <bit>
#include <iterator>
#include <memory>

#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

constexpr std::size_t kSlots = 1024;

// One memo entry: the whole key it was filled for, and the value.
template <class Value, std::size_t N>
struct KeyedSlot {
    std::uint64_t generation = 0;
    std::uint64_t context = 0;
    std::uint64_t bounds[N] = {};
    Value value{};
};

using Slot = KeyedSlot<SurfaceEnclosure, 4>;
using ProfileSlot = KeyedSlot<ProfileEnclosure, 2>;
using RowSlot = KeyedSlot<SplineRowStage, 4>;

constexpr std::size_t kRowSlots = 256;

struct MemoState {
    const AnalyticSurface* first = nullptr;
    const AnalyticSurface* second = nullptr;
    const void* profiles[2] = {nullptr, nullptr};
    const void* splines[2] = {nullptr, nullptr};
    std::uint64_t generation = 0;  // 0: off
    std::uint64_t lastGeneration = 0;
    std::unique_ptr<Slot[]> slots;
    std::unique_ptr<ProfileSlot[]> profileSlots;
    std::unique_ptr<RowSlot[]> rowSlots;
};

MemoState& memo() {
    thread_local MemoState state;
    return state;
}

// Everything of the thread's context an enclosure may read, with the surface
// and the derivative request, in one word.
[[gnu::always_inline]] inline std::uint64_t contextWord(int surface, bool withDerivatives) {
    const topology::KernelContext& c = topology::kernelContext();
    using W = std::uint64_t;
    return W{c.revision} | W{c.revisionActive} << 32 | W{c.revisionFlag15a} << 33 | W{c.revisionFlag15b} << 34 |
           W{c.revisionFlag15c} << 35 | W{c.revisionFlag16a} << 36 | W{c.revisionFlag16b} << 37 |
           W{c.revisionFlag16c} << 38 | W{c.revisionFlag21} << 39 | W{c.revisionFlag18} << 40 |
           W{c.intersectionFlag} << 41 | W{c.ellipticalSecondRun} << 42 | W{c.junctionRetry} << 43 |
           W{c.deepPatchSeparation} << 44 | W{withDerivatives} << 45 | static_cast<W>(surface) << 46;
}

const void* profileOf(const AnalyticSurface& surface) {
    const auto* revolution = std::get_if<RevolutionSurface>(&surface.value());
    return revolution ? &revolution->profile() : nullptr;
}

const void* splineOf(const AnalyticSurface& surface) { return std::get_if<BSplineSurface>(&surface.value()); }

template <std::size_t N>
[[gnu::always_inline]] inline std::size_t slotIndex(std::uint64_t context, const std::uint64_t (&b)[N]) {
    std::uint64_t h = context * 0x9e3779b97f4a7c15ULL;
    for (std::uint64_t x : b) {
        h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
    }
    h = (h ^ (h >> 30)) * 0xbf58476d1ce4e5b9ULL;
    h = (h ^ (h >> 27)) * 0x94d049bb133111ebULL;
    return static_cast<std::size_t>((h ^ (h >> 31)) & (kSlots - 1));
}

// Points the lookup at its slot, and at the slot's value when the whole key
// matches.
template <class Lookup, class Value, std::size_t N>
[[gnu::always_inline]] inline void probeSlot(Lookup& lookup, KeyedSlot<Value, N>& slot) {
    lookup.slot = &slot;
    if (slot.generation != lookup.generation || slot.context != lookup.context) return;
    for (std::size_t k = 0; k < N; ++k) {
        if (slot.bounds[k] != lookup.bounds[k]) return;
    }
    lookup.hit = &slot.value;
}

// The whole key is written with the value: an evaluation may itself have used
// the slot for another key in the meantime.
template <class SlotT, class Lookup, class Value>
void fillSlot(const Lookup& lookup, const Value& value) {
    if (!lookup.slot) return;
    SlotT& slot = *static_cast<SlotT*>(lookup.slot);
    slot.generation = lookup.generation;
    slot.context = lookup.context;
    for (std::size_t k = 0; k < std::size(slot.bounds); ++k) slot.bounds[k] = lookup.bounds[k];
    slot.value = value;
}

}  // namespace

SurfaceEnclosureCacheScope::SurfaceEnclosureCacheScope(const AnalyticSurface& first, const AnalyticSurface& second) {
    MemoState& m = memo();
    savedFirst_ = m.first;
    savedSecond_ = m.second;
    savedGeneration_ = m.generation;
    savedProfiles_[0] = m.profiles[0];
    savedProfiles_[1] = m.profiles[1];
    savedSplines_[0] = m.splines[0];
    savedSplines_[1] = m.splines[1];
    m.first = &first;
    m.second = &second;
    m.profiles[0] = profileOf(first);
    m.profiles[1] = profileOf(second);
    m.splines[0] = splineOf(first);
    m.splines[1] = splineOf(second);
    // Short-lived parallel workers open scopes too: the profile and row
    // tables, only ever probed for a run surface of their kind, are made when
    // a run first has such a surface.
    if (!m.slots) m.slots = std::make_unique<Slot[]>(kSlots);
    if (!m.profileSlots && (m.profiles[0] || m.profiles[1])) m.profileSlots = std::make_unique<ProfileSlot[]>(kSlots);
    if (!m.rowSlots && (m.splines[0] || m.splines[1])) m.rowSlots = std::make_unique<RowSlot[]>(kRowSlots);
    m.generation = ++m.lastGeneration;
}

SurfaceEnclosureCacheScope::~SurfaceEnclosureCacheScope() {
    MemoState& m = memo();
    m.first = savedFirst_;
    m.second = savedSecond_;
    m.generation = savedGeneration_;
    m.profiles[0] = savedProfiles_[0];
    m.profiles[1] = savedProfiles_[1];
    m.splines[0] = savedSplines_[0];
    m.splines[1] = savedSplines_[1];
}

SurfaceEnclosureLookup findSurfaceEnclosure(const AnalyticSurface& surface, const PatchRectangle& r,
                                            bool withDerivatives) {
    MemoState& m = memo();
    if (m.generation == 0) return {};
    const int which = &surface == m.first ? 1 : &surface == m.second ? 2 : 0;
    if (which == 0) return {};
    SurfaceEnclosureLookup lookup;
    lookup.generation = m.generation;
    lookup.context = contextWord(which, withDerivatives);
    lookup.bounds[0] = std::bit_cast<std::uint64_t>(r.u.lo);
    lookup.bounds[1] = std::bit_cast<std::uint64_t>(r.u.hi);
    lookup.bounds[2] = std::bit_cast<std::uint64_t>(r.v.lo);
    lookup.bounds[3] = std::bit_cast<std::uint64_t>(r.v.hi);
    probeSlot(lookup, m.slots[slotIndex(lookup.context, lookup.bounds)]);
    return lookup;
}

void rememberSurfaceEnclosure(const SurfaceEnclosureLookup& lookup, const SurfaceEnclosure& enclosure) {
    fillSlot<Slot>(lookup, enclosure);
}

ProfileEnclosureLookup findProfileEnclosure(const void* profile, const PatchInterval& range) {
    MemoState& m = memo();
    if (m.generation == 0 || profile == nullptr) return {};
    const int which = profile == m.profiles[0] ? 1 : profile == m.profiles[1] ? 2 : 0;
    if (which == 0) return {};
    ProfileEnclosureLookup lookup;
    lookup.generation = m.generation;
    lookup.context = contextWord(which, false);
    lookup.bounds[0] = std::bit_cast<std::uint64_t>(range.lo);
    lookup.bounds[1] = std::bit_cast<std::uint64_t>(range.hi);
    probeSlot(lookup, m.profileSlots[slotIndex(lookup.context, lookup.bounds)]);
    return lookup;
}

void rememberProfileEnclosure(const ProfileEnclosureLookup& lookup, const ProfileEnclosure& enclosure) {
    fillSlot<ProfileSlot>(lookup, enclosure);
}

SplineRowLookup findSplineRowStage(const void* spline, std::size_t spanU, std::size_t spanV, const PatchInterval& v,
                                   bool withDerivatives) {
    MemoState& m = memo();
    if (m.generation == 0 || spline == nullptr) return {};
    const int which = spline == m.splines[0] ? 1 : spline == m.splines[1] ? 2 : 0;
    if (which == 0) return {};
    SplineRowLookup lookup;
    lookup.generation = m.generation;
    lookup.context = contextWord(which, withDerivatives);
    lookup.bounds[0] = std::bit_cast<std::uint64_t>(v.lo);
    lookup.bounds[1] = std::bit_cast<std::uint64_t>(v.hi);
    lookup.bounds[2] = spanU;
    lookup.bounds[3] = spanV;
    probeSlot(lookup, m.rowSlots[slotIndex(lookup.context, lookup.bounds) & (kRowSlots - 1)]);
    return lookup;
}

void rememberSplineRowStage(const SplineRowLookup& lookup, const SplineRowStage& stage) {
    fillSlot<RowSlot>(lookup, stage);
}

}  // namespace morvi::geometry
