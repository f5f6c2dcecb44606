#include "geometry/intersection/revolution_plane_seed.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "geometry/intersection/closed_form_support.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/intersection/revolution_form.h"
#include "geometry/kernel/cancel_latch.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using namespace closed_form;

// One intersection point: the graph parameter's partner on the revolution
// (u, or the tube angle for the tangency scan) and the plane coordinates.
struct Sample {
    double angle;
    double s;
    double t;
};

struct Range {
    double lo = 0;
    double hi = 0;
    void take(double x, bool first) {
        if (first) {
            lo = hi = x;
            return;
        }
        lo = std::min(lo, x);
        hi = std::max(hi, x);
    }
};

double tolerance(const Range& r) { return (std::max(std::fabs(r.lo), std::fabs(r.hi)) + 1) * 1e-7; }

double midpointOf(double a, double b) { return intervalMidpoint(PatchInterval{std::min(a, b), std::max(a, b)}); }

class RevolutionPlaneSeed {
public:
    RevolutionPlaneSeed(const AnalyticSurface& s1, const PatchRectangle& r1, const AnalyticSurface& s2,
                        const PatchRectangle& r2, const PlanarSurface& plane, bool planeFirst, Revolution form,
                        PatchRectangle window, const std::function<bool()>& cancel)
        : stopped_(&cancel),
          s1_(s1),
          r1_(r1),
          s2_(s2),
          r2_(r2),
          planeFirst_(planeFirst),
          planeRect_(planeFirst ? r1 : r2),
          form_(std::move(form)),
          window_(window),
          plane_(frameOf(plane.placement())),
          axis_(form_.frame.axis().vector()),
          revision_(storedGeometryRevision()) {}

    // False when the plane is not parallel to the axis or meets it too steeply.
    bool recognise() {
        const Vector3& n = plane_.axis;
        if (std::fabs(dot(n, axis_)) > 1e-6) return false;
        const double x = dot(form_.frame.xDirection().vector(), n);
        const double y = dot(form_.frame.yDirection().vector(), n);
        w_ = std::hypot(x, y);
        if (w_ <= 0.5) return false;
        phi_ = std::atan2(y, x);
        d_ = dot(n, toVector(form_.frame.origin()) - plane_.origin);
        return true;
    }

    std::vector<SurfaceIntersectionChart> run() {
        for (double branch : {1.0, -1.0}) scanBranch(branch);
        const bool torus = std::holds_alternative<ToroidalSurface>(revolutionSurface().value());
        if (revision_ >= kRevisionTorusTangencyCharts && torus) tangencyCharts();
        return std::move(charts_);
    }

private:
    const AnalyticSurface& revolutionSurface() const { return planeFirst_ ? s2_ : s1_; }

    // Latched: once asked to stop, every later emission returns at once.
    bool stopped() { return stopped_(); }

    bool planeCoordinates(double u, double v, double& s, double& t) const {
        const Vector3 offset = toVector(form_.pointAt(u, v)) - plane_.origin;
        s = dot(offset, plane_.x);
        t = dot(offset, plane_.y);
        return within(s, planeRect_.u) && within(t, planeRect_.v);
    }

    std::optional<Sample> solve(double v, double branch, std::optional<double> reference) const {
        const double R = form_.radiusAt(v);
        if (!(R > 0)) return std::nullopt;
        const double c = -d_ / (R * w_);
        if (!(std::fabs(c) < 0.999999999)) return std::nullopt;
        double u = phi_ + branch * std::acos(c);
        if (reference) {
            u += twoPi * std::round((*reference - u) / twoPi);
        } else {
            u += twoPi * std::floor((window_.u.hi - u) / twoPi);
        }
        if (!within(u, window_.u)) return std::nullopt;
        Sample sample{u, 0, 0};
        if (!planeCoordinates(u, v, sample.s, sample.t)) return std::nullopt;
        return sample;
    }

    double refineEnd(double good, double bad, double branch, double reference) const {
        for (int i = 0; i < 60; ++i) {
            const double m = midpointOf(good, bad);
            const std::optional<Sample> sample = solve(m, branch, reference);
            if (sample && std::fabs(sample->angle - reference) <= 0.5) {
                good = m;
            } else {
                bad = m;
            }
        }
        return good;
    }

    struct ScanState {
        bool runOpen = false;
        double runStart = 0, startAngle = 0, previousU = 0, lastGood = 0, lastBad = 0;
        bool lastBadSet = false;
    };

    void closeRun(ScanState& state, double branch, std::optional<double> bad) {
        if (state.runOpen && state.runStart < state.lastGood) {
            double a = state.runStart;
            double b = state.lastGood;
            if (revision_ >= kRevisionRefinedSeedRuns && state.lastBadSet && a > state.lastBad) {
                a = refineEnd(a, state.lastBad, branch, state.startAngle);
            }
            if (revision_ >= kRevisionRefinedSeedRuns && bad) b = refineEnd(b, *bad, branch, state.previousU);
            double pieceStart = a;
            for (double breakValue : form_.profileBreaks) {
                if (breakValue <= pieceStart || breakValue >= b) continue;
                emit(pieceStart, breakValue, branch, 0);
                pieceStart = breakValue;
            }
            emit(pieceStart, b, branch, 0);
        }
        state.runOpen = false;
    }

    void scanBranch(double branch) {
        ScanState state;
        for (int i = 0; i <= 256; ++i) {
            const double v = std::lerp(window_.v.lo, window_.v.hi, i / 256.0);
            const std::optional<double> reference =
                state.runOpen ? std::optional<double>(state.previousU) : std::nullopt;
            const std::optional<Sample> sample = solve(v, branch, reference);
            const bool good = sample && !(state.runOpen && std::fabs(sample->angle - state.previousU) > 0.5);
            if (good) {
                if (!state.runOpen) {
                    state.runOpen = true;
                    state.runStart = v;
                    state.startAngle = sample->angle;
                }
                state.previousU = sample->angle;
                state.lastGood = v;
            } else {
                closeRun(state, branch, v);
                state.lastBad = v;
                state.lastBadSet = true;
            }
        }
        closeRun(state, branch, std::nullopt);
    }

    bool tryChart(const PatchRectangle& revolutionBox, const PatchRectangle& planeBox, std::uint32_t axis) {
        SurfaceIntersectionChart chart = planeFirst_ ? certifyGraphChart(s1_, planeBox, s2_, revolutionBox, axis)
                                                     : certifyGraphChart(s1_, revolutionBox, s2_, planeBox, axis);
        if (!chart.certified || chart.excluded) return false;
        charts_.push_back(std::move(chart));
        return true;
    }

    // A meridian on the seam of a full turn of the angle is enclosed across
    // the seam: a box clipped at the seam would hold it only on its edge.
    bool onFullTurnSeam(const Range& u) const {
        const double lo = form_.domain.u.lower;
        const double hi = form_.domain.u.upper;
        if (revision_ < kRevisionFullTurnAnyAngle || !(hi - lo >= twoPi - 1e-9)) return false;
        const double near = (std::fabs(lo) + std::fabs(hi) + 1) * 1e-9;
        return (std::fabs(u.lo - lo) <= near && std::fabs(u.hi - lo) <= near) ||
               (std::fabs(u.lo - hi) <= near && std::fabs(u.hi - hi) <= near);
    }

    void emit(double lo, double hi, double branch, unsigned depth) {
        if (stopped()) return;
        Range u, s, t;
        std::optional<double> previous;
        for (int j = 0; j <= 8; ++j) {
            const std::optional<Sample> sample = solve(std::lerp(lo, hi, j / 8.0), branch, previous);
            if (!sample || (previous && std::fabs(sample->angle - *previous) > 0.5)) return;
            u.take(sample->angle, j == 0);
            s.take(sample->s, j == 0);
            t.take(sample->t, j == 0);
            previous = sample->angle;
        }
        const double rLo = form_.radiusAt(lo);
        const double rHi = form_.radiusAt(hi);
        const double rho = std::fabs(rHi - rLo) / std::max(std::min(rLo, rHi), 1e-300);
        const double epsilon = revision_ >= kRevisionRefinedSeedRuns ? 1e-5 : 0.0;
        const double length = std::max(rLo, rHi) * epsilon;
        static constexpr double kShort[] = {1, 8, 64};
        static constexpr double kWideFirst[] = {64, 8, 1};
        static constexpr double kWidest[] = {16384, 4096, 1024, 256, 64, 8, 1};
        const double* ladder = kShort;
        std::size_t steps = 3;
        if (revision_ >= kRevisionWideFirstCylinderMargins && rho == 0) {
            ladder = revision_ >= kRevisionWidestCylinderMargins ? kWidest : kWideFirst;
            steps = revision_ >= kRevisionWidestCylinderMargins ? 7 : 3;
        }
        const std::uint32_t graphAxis = planeFirst_ ? 3 : 1;
        for (std::size_t i = 0; i < steps; ++i) {
            const double f = ladder[i];
            const double mu = 2 * rho * f + epsilon * f + (u.hi - u.lo) / 8 + tolerance(u);
            const double ms = (s.hi - s.lo) / 8 + length * f + tolerance(s);
            const double mt = (t.hi - t.lo) / 8 + length * f + tolerance(t);
            const bool acrossSeam = onFullTurnSeam(u);
            const PatchInterval uBox =
                acrossSeam ? PatchInterval{u.lo - mu, u.hi + mu} : clipped(u.lo - mu, u.hi + mu, window_.u);
            const PatchInterval sBox = clipped(s.lo - ms, s.hi + ms, planeRect_.u);
            const PatchInterval tBox = clipped(t.lo - mt, t.hi + mt, planeRect_.v);
            if (tryChart({uBox, {lo, hi}}, {sBox, tBox}, graphAxis)) {
                // The cells beside the seam at the other end of the turn see
                // the same meridian a turn away.
                if (acrossSeam) {
                    const double shift = u.lo > form_.domain.u.lower + 1 ? -twoPi : twoPi;
                    (void)tryChart({{uBox.lo + shift, uBox.hi + shift}, {lo, hi}}, {sBox, tBox}, graphAxis);
                }
                return;
            }
            if (revision_ < kRevisionRefinedSeedRuns) continue;
            // Second attempt: a graph over the plane coordinate most aligned with the axis.
            const bool overV = std::fabs(dot(axis_, plane_.y)) > std::fabs(dot(axis_, plane_.x));
            const double h = (hi - lo) / 8 + (std::max(std::fabs(lo), std::fabs(hi)) + 1) * 1e-7;
            const PatchInterval vBox = clipped(lo - h, hi + h, window_.v);
            const PatchInterval& side = overV ? planeRect_.v : planeRect_.u;
            const Range& sampled = overV ? t : s;
            PatchInterval graphBox = clipped(sampled.lo, sampled.hi, side);
            if (revision_ >= kRevisionWidestCylinderMargins) {
                const double near = (std::max(std::fabs(side.lo), std::fabs(side.hi)) + 1) * 1e-9;
                if (std::fabs(graphBox.lo - side.lo) <= near) graphBox.lo = side.lo;
                if (std::fabs(graphBox.hi - side.hi) <= near) graphBox.hi = side.hi;
            }
            const PatchRectangle planeBox = overV ? PatchRectangle{sBox, graphBox} : PatchRectangle{graphBox, tBox};
            const std::uint32_t axis = (overV ? 1u : 0u) + (planeFirst_ ? 0u : 2u);
            if (tryChart({uBox, vBox}, planeBox, axis)) return;
        }
        if (depth >= 12) return;
        const double m = midpointOf(lo, hi);
        const double overlap = revision_ >= kRevisionRefinedSeedRuns ? (hi - lo) / 16 : 0.0;
        emit(lo, m + overlap, branch, depth + 1);
        emit(m - overlap, hi, branch, depth + 1);
    }

    // --- the torus's latitude circles touched by the plane ---

    std::optional<Sample> solveTube(double u, double reference) const {
        const auto& torus = std::get<ToroidalSurface>(revolutionSurface().value());
        const double c = std::cos(u - phi_);
        if (!(std::fabs(c) > 1e-12)) return std::nullopt;
        const double x = (-d_ / (c * w_) - torus.majorRadius()) / torus.minorRadius();
        if (!(std::fabs(x) <= 1)) return std::nullopt;
        const double q = std::remainder(reference, twoPi);
        const double v = q >= 0 ? reference - q + std::acos(x) : reference - q - std::acos(x);
        if (!within(v, window_.v)) return std::nullopt;
        Sample sample{v, 0, 0};
        if (!planeCoordinates(u, v, sample.s, sample.t)) return std::nullopt;
        return sample;
    }

    double refineTube(double good, double bad, double reference) const {
        for (int i = 0; i < 60; ++i) {
            const double m = midpointOf(good, bad);
            if (solveTube(m, reference)) {
                good = m;
            } else {
                bad = m;
            }
        }
        return good;
    }

    void emitTube(double lo, double hi, double reference, unsigned depth) {
        if (stopped()) return;
        const auto& torus = std::get<ToroidalSurface>(revolutionSurface().value());
        Range v, s, t;
        for (int j = 0; j <= 8; ++j) {
            const std::optional<Sample> sample = solveTube(std::lerp(lo, hi, j / 8.0), reference);
            if (!sample) return;
            v.take(sample->angle, j == 0);
            s.take(sample->s, j == 0);
            t.take(sample->t, j == 0);
        }
        const double rm = torus.majorRadius();
        for (double f : {1.0, 8.0, 64.0}) {
            const double gamma = f * 1e-6;
            const double mv = (v.hi - v.lo) / 8 + gamma + tolerance(v);
            const double ms = (s.hi - s.lo) / 8 + gamma * rm + tolerance(s);
            const double mt = (t.hi - t.lo) / 8 + gamma * rm + tolerance(t);
            const PatchRectangle torusBox{{lo, hi}, clipped(v.lo - mv, v.hi + mv, window_.v)};
            const PatchRectangle planeBox{clipped(s.lo - ms, s.hi + ms, planeRect_.u),
                                          clipped(t.lo - mt, t.hi + mt, planeRect_.v)};
            if (tryChart(torusBox, planeBox, planeFirst_ ? 2 : 0)) return;
        }
        if (depth >= 4) return;
        const double m = midpointOf(lo, hi);
        const double overlap = (hi - lo) / 16;
        emitTube(lo, m + overlap, reference, depth + 1);
        emitTube(m - overlap, hi, reference, depth + 1);
    }

    void scanAngles(double lo, double hi, double reference) {
        bool open = false, badSeen = false;
        double start = 0, lastGood = 0, lastBad = 0;
        const auto close = [&](std::optional<double> bad) {
            if (open && lastGood > start) {
                double a = start;
                double b = lastGood;
                if (bad) b = refineTube(b, *bad, reference);
                if (badSeen && a > lastBad) a = refineTube(a, lastBad, reference);
                emitTube(a, b, reference, 0);
            }
            open = false;
        };
        for (int i = 0; i <= 256; ++i) {
            const double u = std::lerp(lo, hi, i / 256.0);
            if (solveTube(u, reference)) {
                if (!open) {
                    open = true;
                    start = u;
                }
                lastGood = u;
            } else {
                close(u);
                lastBad = u;
                badSeen = true;
            }
        }
        close(std::nullopt);
    }

    void tangencyCharts() {
        const auto& torus = std::get<ToroidalSurface>(revolutionSurface().value());
        const double rm = torus.majorRadius();
        const double r = torus.minorRadius();
        const double P = (std::fabs(d_) / w_ - rm) / r;
        if (!(std::fabs(P) < 0.999999)) return;
        const double Q = d_ >= 0 ? phi_ + std::numbers::pi : phi_;
        const double S = std::clamp(-d_ / ((rm + r) * w_), -1.0, 1.0);
        const double alpha = 0.75 * std::fabs(std::remainder(std::acos(S) - (Q - phi_), twoPi));
        if (!(alpha > 0)) return;
        for (double W : {std::acos(P), -std::acos(P)}) {
            for (double Y : angleCopies(W, window_.v.lo, window_.v.hi)) {
                if (Y < window_.v.lo || Y > window_.v.hi) continue;
                for (double Z : angleCopies(Q, window_.u.lo - alpha, window_.u.hi + alpha)) {
                    if (Z + alpha < window_.u.lo || Z - alpha > window_.u.hi) continue;
                    scanAngles(std::max(Z - alpha, window_.u.lo), std::min(Z + alpha, window_.u.hi), Y);
                }
            }
        }
    }

    CancelLatch stopped_;
    const AnalyticSurface& s1_;
    const PatchRectangle r1_;
    const AnalyticSurface& s2_;
    const PatchRectangle r2_;
    const bool planeFirst_;
    const PatchRectangle planeRect_;
    const Revolution form_;
    const PatchRectangle window_;
    const Frame plane_;
    const Vector3 axis_;
    const std::uint32_t revision_;
    double w_ = 0, phi_ = 0, d_ = 0;
    std::vector<SurfaceIntersectionChart> charts_;
};

}  // namespace

std::vector<SurfaceIntersectionChart> seedRevolutionPlaneCharts(const AnalyticSurface& surface1,
                                                                const PatchRectangle& rectangle1,
                                                                const AnalyticSurface& surface2,
                                                                const PatchRectangle& rectangle2,
                                                                const std::function<bool()>& cancel) {
    const PlanarSurface* plane = std::get_if<PlanarSurface>(&surface1.value());
    const bool planeFirst = plane != nullptr;
    if (!plane) plane = std::get_if<PlanarSurface>(&surface2.value());
    if (!plane) return {};
    std::optional<Revolution> form = revolution(planeFirst ? surface2 : surface1);
    if (!form) return {};
    const PatchRectangle& given = planeFirst ? rectangle2 : rectangle1;
    const PatchRectangle window{intersectionOf(given.u, form->domain.u), intersectionOf(given.v, form->domain.v)};
    if (!(window.u.lo < window.u.hi) || !(window.v.lo < window.v.hi)) return {};
    RevolutionPlaneSeed seed(surface1, rectangle1, surface2, rectangle2, *plane, planeFirst, std::move(*form), window,
                             cancel);
    if (!seed.recognise()) return {};
    return seed.run();
}

}  // namespace morvi::geometry
