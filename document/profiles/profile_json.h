#pragma once

// A planar sketch's profile and curve chains as one JSON object for the
// agent's sketch inspection: regions with their loops and references, open
// chains, chains with their keys, diagnostics and the tolerances used.
// Objects list their members in byte order of their keys.

namespace morvi::ai::json {
class Value;
}

namespace morvi::document {

class SketchFeature;
struct SketchProfileOptions;
struct ProfileLoop;

// Refuses options whose tolerances are not finite numbers, which JSON cannot
// carry ("invalid_profile_options: the tolerances must be finite"); every
// other problem of the sketch or the options shows as "complete" false and
// its diagnostics.
[[nodiscard]] ai::json::Value sketchProfileJson(const SketchFeature& sketch, const SketchProfileOptions& options);

// {"reference", "members": [{"entity", "first", "last", "reversed"}], "area"}.
[[nodiscard]] ai::json::Value profileLoopJson(const ProfileLoop& loop);

}  // namespace morvi::document
