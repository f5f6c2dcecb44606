#include "geometry/intersection/enclosure_cache.h"

#include <bit>
#include <memory>

#include "geometry/analytic_surface.h"
#include "geometry/kernel_context.h"

namespace morvi::geometry {
namespace {

constexpr std::size_t kSlots = 1024;

struct Slot {
  std::uint64_t generation = 0;
  std::uint64_t context = 0;
  std::uint64_t bounds[4] = {0, 0, 0, 0};
  SurfaceEnclosure value{};
};

struct ProfileSlot {
  std::uint64_t generation = 0;
  std::uint64_t context = 0;
  std::uint64_t bounds[2] = {0, 0};
  ProfileEnclosure value{};
};

struct RowSlot {
  std::uint64_t generation = 0;
  std::uint64_t context = 0;
  std::uint64_t bounds[4] = {0, 0, 0, 0};
  SplineRowStage value{};
};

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

const void* splineOf(const AnalyticSurface& surface) {
  return std::get_if<BSplineSurface>(&surface.value());
}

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
  if (!m.slots) m.slots = std::make_unique<Slot[]>(kSlots);
  if (!m.profileSlots) m.profileSlots = std::make_unique<ProfileSlot[]>(kSlots);
  if (!m.rowSlots) m.rowSlots = std::make_unique<RowSlot[]>(kRowSlots);
  m.first = &first;
  m.second = &second;
  m.profiles[0] = profileOf(first);
  m.profiles[1] = profileOf(second);
  m.splines[0] = splineOf(first);
  m.splines[1] = splineOf(second);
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
  Slot& slot = m.slots[slotIndex(lookup.context, lookup.bounds)];
  lookup.slot = &slot;
  const bool same = slot.generation == lookup.generation && slot.context == lookup.context &&
                    slot.bounds[0] == lookup.bounds[0] && slot.bounds[1] == lookup.bounds[1] &&
                    slot.bounds[2] == lookup.bounds[2] && slot.bounds[3] == lookup.bounds[3];
  if (same) lookup.hit = &slot.value;
  return lookup;
}

// The whole key is written with the value: an evaluation may itself have used
// the slot for another rectangle in the meantime.
void rememberSurfaceEnclosure(const SurfaceEnclosureLookup& lookup, const SurfaceEnclosure& enclosure) {
  if (!lookup.slot) return;
  Slot& slot = *static_cast<Slot*>(lookup.slot);
  slot.generation = lookup.generation;
  slot.context = lookup.context;
  for (int k = 0; k < 4; ++k) slot.bounds[k] = lookup.bounds[k];
  slot.value = enclosure;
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
  ProfileSlot& slot = m.profileSlots[slotIndex(lookup.context, lookup.bounds)];
  lookup.slot = &slot;
  const bool same = slot.generation == lookup.generation && slot.context == lookup.context &&
                    slot.bounds[0] == lookup.bounds[0] && slot.bounds[1] == lookup.bounds[1];
  if (same) lookup.hit = &slot.value;
  return lookup;
}

void rememberProfileEnclosure(const ProfileEnclosureLookup& lookup, const ProfileEnclosure& enclosure) {
  if (!lookup.slot) return;
  ProfileSlot& slot = *static_cast<ProfileSlot*>(lookup.slot);
  slot.generation = lookup.generation;
  slot.context = lookup.context;
  slot.bounds[0] = lookup.bounds[0];
  slot.bounds[1] = lookup.bounds[1];
  slot.value = enclosure;
}

SplineRowLookup findSplineRowStage(const void* spline, std::size_t spanU, std::size_t spanV,
                                   const PatchInterval& v, bool withDerivatives) {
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
  RowSlot& slot = m.rowSlots[slotIndex(lookup.context, lookup.bounds) & (kRowSlots - 1)];
  lookup.slot = &slot;
  const bool same = slot.generation == lookup.generation && slot.context == lookup.context &&
                    slot.bounds[0] == lookup.bounds[0] && slot.bounds[1] == lookup.bounds[1] &&
                    slot.bounds[2] == lookup.bounds[2] && slot.bounds[3] == lookup.bounds[3];
  if (same) lookup.hit = &slot.value;
  return lookup;
}

void rememberSplineRowStage(const SplineRowLookup& lookup, const SplineRowStage& stage) {
  if (!lookup.slot) return;
  RowSlot& slot = *static_cast<RowSlot*>(lookup.slot);
  slot.generation = lookup.generation;
  slot.context = lookup.context;
  for (int k = 0; k < 4; ++k) slot.bounds[k] = lookup.bounds[k];
  slot.value = stage;
}

}  // namespace morvi::geometry
