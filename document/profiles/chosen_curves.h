#pragma once

// Curves a person or the agent picked in a sketch, stored as a curve-chain
// key: "run-v1/" for a connected run (a path or guide) or "loop-v1/" for a
// closed loop around one area (a profile or section), then the sketch's
// identity and each chosen curve's identity in ascending order. Checking a
// key against the current sketch gives a copy in which only the chosen
// curves are profile geometry, and the chain or profile reference under
// which the run or loop is found in that copy.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/profiles/sketch_diagnostic.h"
#include "document/sketch/sketch_feature.h"

namespace morvi::document {

struct ChosenCurvesCheck {
    // On success: the sketch with every other curve made construction
    // geometry.
    std::optional<SketchFeature> sketch;
    // On success: a "chain-v1/" key for a run, a "profile-v1/" reference for
    // a loop.
    std::string reference;
    bool curveMissing = false;  // a chosen curve is gone, a point or construction geometry
    std::string problem;        // empty on success
};

// The same set of curves gives the same key whatever order they were picked
// in; repeats count once.
[[nodiscard]] std::string curveChainKey(const SketchFeature& sketch, std::vector<SketchEntityId> curves, bool loop);

[[nodiscard]] bool isCurveChainKey(std::string_view text) noexcept;

// The chosen curves in key order; empty for a text that is not a
// well-formed key. Numbers are plain unsigned decimal digits: a sign,
// white space or anything else makes the key malformed. The sketch part is
// not examined.
[[nodiscard]] std::vector<SketchEntityId> parseCurveChainKey(std::string_view text);

// Never throws for a malformed key or a bad choice: `problem` says what is
// wrong. Failures of the sketch's own geometry propagate.
[[nodiscard]] ChosenCurvesCheck checkChosenCurves(const SketchFeature& sketch, std::string_view key, double tolerance);

// Every entity that is not construction geometry, not a point and not
// chosen becomes construction geometry; nothing else changes.
[[nodiscard]] SketchFeature keepOnlyChosenCurves(const SketchFeature& sketch,
                                                 const std::vector<SketchEntityId>& curves);

// As many members as chosen curves, each member's entity chosen.
[[nodiscard]] bool chainMatchesChosen(const std::vector<SketchChainMember>& members,
                                      const std::vector<SketchEntityId>& curves);

}  // namespace morvi::document
