#include "geometry/intersection/seed_procedure.h"

#include <algorithm>
#include <cmath>

namespace morvi::geometry {

void SeedRange::take(double x, bool first) {
    if (first) {
        lo = hi = x;
        return;
    }
    lo = std::min(lo, x);
    hi = std::max(hi, x);
}

double SeedRange::tolerance() const { return (std::max(std::fabs(lo), std::fabs(hi)) + 1) * 1e-7; }

bool SeedProcedure::stopped() { return stopped_(); }

double SeedProcedure::refine(double good, double bad, double branch, double reference) const {
    for (int i = 0; i < 60; ++i) {
        const double m = intervalMidpoint({std::min(good, bad), std::max(good, bad)});
        const std::optional<SeedSample> s = solver_(m, branch, reference);
        if (s && std::fabs(s->angle - reference) <= 0.5) {
            good = m;
        } else {
            bad = m;
        }
    }
    return good;
}

void SeedProcedure::close(State& state, double branch, std::optional<double> bad) {
    if (state.open && state.start < state.lastGood) {
        double a = state.start;
        double b = state.lastGood;
        if (bad) b = refine(b, *bad, branch, state.previousAngle);
        if (state.lastBadSet && a > state.lastBad) a = refine(a, state.lastBad, branch, state.startAngle);
        for (const auto& [lo, hi] : pieces_(a, b, state.startAngle, state.previousAngle)) emit(lo, hi, branch, 0);
    }
    state.open = false;
}

void SeedProcedure::scan(double lo, double hi, int samples) {
    for (double branch : {1.0, -1.0}) {
        State state;
        for (int i = 0; i <= samples; ++i) {
            if (stopped()) return;
            const double g = std::lerp(lo, hi, static_cast<double>(i) / samples);
            const std::optional<double> reference =
                state.open ? std::optional<double>(state.previousAngle) : std::nullopt;
            const std::optional<SeedSample> s = solver_(g, branch, reference);
            const bool good = s && !(state.open && std::fabs(s->angle - state.previousAngle) > 0.5);
            if (good) {
                if (!state.open) {
                    state.open = true;
                    state.start = g;
                    state.startAngle = s->angle;
                }
                state.previousAngle = s->angle;
                state.lastGood = g;
            } else {
                close(state, branch, g);
                state.lastBad = g;
                state.lastBadSet = true;
            }
        }
        close(state, branch, std::nullopt);
    }
}

void SeedProcedure::emit(double lo, double hi, double branch, unsigned depth) {
    if (stopped()) return;
    SeedRange partner, angle, third;
    std::optional<double> previous;
    for (int j = 0; j <= 8; ++j) {
        const std::optional<SeedSample> s = solver_(std::lerp(lo, hi, j / 8.0), branch, previous);
        if (!s || (previous && std::fabs(s->angle - *previous) > 0.5)) return;
        partner.take(s->partner, j == 0);
        angle.take(s->angle, j == 0);
        third.take(s->third, j == 0);
        previous = s->angle;
    }
    if (attempts_(lo, hi, partner, angle, third)) return;
    if (depth >= maxDepth_) return;
    const double m = intervalMidpoint({lo, hi});
    const double overlap = (hi - lo) / 16;
    emit(lo, m + overlap, branch, depth + 1);
    emit(m - overlap, hi, branch, depth + 1);
}

std::vector<std::pair<double, double>> SeedProcedure::overlappingPieces(double a, double b, int count) {
    std::vector<std::pair<double, double>> pieces;
    const double h = (b - a) / count;
    for (int i = 0; i < count; ++i) {
        const double o = i == 0 ? 0.0 : h / 16;
        const double o2 = i == count - 1 ? 0.0 : h / 16;
        pieces.emplace_back(a + i * h - o, i == count - 1 ? b : a + (i + 1) * h + o2);
    }
    return pieces;
}

}  // namespace morvi::geometry
