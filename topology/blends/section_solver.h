#pragma once

// The blend section at a parameter of the blend's guide, in the plane
// through the guide point square to the guide: the true edge point in that
// plane first, then the fillet arc or chamfer line across it.

#include "topology/blends/blend_section.h"

namespace morvi::topology::edge_blend_detail {

struct BlendSpec;
struct Guide;

// Focuses the sides' evaluators on x, then solves; every failure arrives as
// a BlendFailure.
[[nodiscard]] BlendSection sectionAt(const BlendSpec& setup, const Guide& guide, double x);

// The solver itself; lets geometry and evaluator exceptions through.
[[nodiscard]] BlendSection solveSection(const BlendSpec& setup, const Guide& guide, double x);

// Pins both sides' evaluators to their focus while the edge point is
// searched, and releases them on every exit.
class HintScope {
public:
    explicit HintScope(const BlendSpec& setup);
    ~HintScope();
    HintScope(const HintScope&) = delete;
    HintScope& operator=(const HintScope&) = delete;
    void end();

private:
    const BlendSpec* spec_;
    bool active_ = true;
};

}  // namespace morvi::topology::edge_blend_detail
