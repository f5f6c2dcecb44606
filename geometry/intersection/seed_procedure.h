#pragma once

// The procedure the closed-form seeds share: scan a graph parameter for
// stretches where the closed form has a continuous solution, refine the
// stretch ends, cut each stretch into pieces, and ask the graph operator to
// certify a box around each piece, halving pieces that do not certify.

#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/intersection/intersection_chart.h"
#include "geometry/kernel/cancel_latch.h"

namespace morvi::geometry {

// One solution of a closed form at a graph parameter value: the partner
// parameter on the graph surface, the angle that carries the continuity
// test, and the third dependent parameter.
struct SeedSample {
    double partner;
    double angle;
    double third;
};

struct SeedRange {
    double lo = 0;
    double hi = 0;
    void take(double x, bool first);
    // (max(|lo|, |hi|) + 1)·1e-7: the floating-point allowance of a range.
    double tolerance() const;
};

class SeedProcedure {
public:
    using Solver = std::function<std::optional<SeedSample>(double g, double branch, std::optional<double> reference)>;
    // The pieces of a closed run [a, b]; the angles are those sampled at its
    // first and last good parameters (before refinement).
    using Pieces =
        std::function<std::vector<std::pair<double, double>>(double a, double b, double firstAngle, double lastAngle)>;
    // Tries the ladder of boxes around a piece; true when a chart was taken.
    using Attempts = std::function<bool(double lo, double hi, const SeedRange& partner, const SeedRange& angle,
                                        const SeedRange& third)>;

    SeedProcedure(Solver solver, Pieces pieces, Attempts attempts, unsigned maxDepth,
                  const std::function<bool()>& cancel)
        : solver_(std::move(solver)),
          pieces_(std::move(pieces)),
          attempts_(std::move(attempts)),
          maxDepth_(maxDepth),
          stopped_(&cancel) {}

    // Both branches, +1 first, over `samples` + 1 equally spaced values of
    // [lo, hi] (exact ends).
    void scan(double lo, double hi, int samples);

    // Pieces no wider than π/8 of the graph parameter, overlapping by a
    // sixteenth of their width.
    static std::vector<std::pair<double, double>> overlappingPieces(double a, double b, int count);

private:
    struct State {
        bool open = false;
        double start = 0, startAngle = 0, previousAngle = 0, lastGood = 0, lastBad = 0;
        bool lastBadSet = false;
    };

    double refine(double good, double bad, double branch, double reference) const;
    void close(State& state, double branch, std::optional<double> bad);
    void emit(double lo, double hi, double branch, unsigned depth);
    bool stopped();

    Solver solver_;
    Pieces pieces_;
    Attempts attempts_;
    unsigned maxDepth_;
    CancelLatch stopped_;
};

}  // namespace morvi::geometry
