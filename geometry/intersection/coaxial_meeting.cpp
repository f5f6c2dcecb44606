// Circles shared by two coaxial surfaces of revolution, cut at both seams.

#include <algorithm>
#include <cmath>
#include <functional>
#include <numeric>

#include "geometry/intersection/closed_form_meeting.h"
#include "geometry/intersection/closed_form_support.h"
#include "geometry/intersection/coaxial_profile.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using namespace closed_form;

struct SeamEvent {
    double angle;
    bool fromB;
    bool twin;
};

const AxisPlacement3* placementOf(const AnalyticSurface& s) {
    return std::visit(
        [](const auto& kind) -> const AxisPlacement3* {
            if constexpr (requires {
                              kind.placement().axis();
                              kind.domain();
                          }) {
                return &kind.placement();
            } else {
                return nullptr;
            }
        },
        s.value());
}

// The circle's v on one surface placed in its working interval: nullopt to
// skip the point, and `onEdge` when the circle lies on the interval's edge.
std::optional<double> placedMeridian(const Profile& profile, double v, const PatchInterval& working, bool& onEdge) {
    const double V0 = working.lo;
    const double V1 = working.hi;
    const double W = (std::fabs(V0) + 1 + std::fabs(V1)) * 1e-9;
    if (profile.meridianIsPeriodic) v += twoPi * std::ceil((V0 - W - v) / twoPi);
    if (v < V0 - W || v > V1 + W) return std::nullopt;
    if (v < V0 + W || v > V1 - W) onEdge = true;
    return v;
}

}  // namespace

OptionalCharts coaxialMeetingCharts(const AnalyticSurface& a, const PatchRectangle& ra, const AnalyticSurface& b,
                                    const PatchRectangle& rb, bool& seamConflict) {
    const SurfaceKind kind = a.kind();
    if (kind != SurfaceKind::cylindrical && kind != SurfaceKind::conical && kind != SurfaceKind::spherical &&
        kind != SurfaceKind::toroidal) {
        return std::nullopt;
    }
    const AxisPlacement3* frameA = placementOf(a);
    const std::optional<Profile> pa = profileAbout(a, frameA->origin(), frameA->axis().vector());
    if (!pa) return std::nullopt;
    const std::optional<Profile> pb = profileAbout(b, frameA->origin(), frameA->axis().vector());
    if (!pb) return std::nullopt;
    const double tolerance = (std::max(pa->circleRadius, pb->circleRadius) + 1) * 1e-9;
    const ProfileMeeting meeting = profileMeeting(*pa, *pb, tolerance);
    if (meeting.kind == ProfileMeetingKind::apart) return std::vector<SurfaceIntersectionChart>{};
    if (meeting.kind != ProfileMeetingKind::crossing) return std::nullopt;

    const PatchRectangle workA{intersectionOf(ra.u, pa->uDomain), intersectionOf(ra.v, pa->vDomain)};
    const PatchRectangle workB{intersectionOf(rb.u, pb->uDomain), intersectionOf(rb.v, pb->vDomain)};
    const double U0 = workA.u.lo, U1 = workA.u.hi, B0 = workB.u.lo, B1 = workB.u.hi;
    const bool fullA = U1 - U0 >= twoPi - 1e-9;
    const bool fullB = B1 - B0 >= twoPi - 1e-9;
    const Frame fa = frameOf(pa->placement);
    const Frame fb = frameOf(pb->placement);
    const double w = dot(fb.axis, fa.axis) > 0 ? 1.0 : -1.0;
    const double omega = std::atan2(dot(fb.y, fa.x), dot(fb.x, fa.x));
    const bool seamTwins = storedGeometryRevisionAtLeast(kRevisionCoaxialSeamTwins);

    std::vector<SurfaceIntersectionChart> charts;
    for (const auto& meetingPoint : meeting.points) {
        const double rho = meetingPoint.first;
        const double z = meetingPoint.second;
        if (rho < -1e-9) continue;
        if (rho < 1e-6) return std::nullopt;
        bool onEdge = false;
        const std::optional<double> vA = placedMeridian(*pa, pa->meridianParameter(rho, z), workA.v, onEdge);
        if (!vA) continue;
        if (onEdge) return std::nullopt;
        const std::optional<double> vB = placedMeridian(*pb, pb->meridianParameter(rho, z), workB.v, onEdge);
        if (!vB) continue;
        if (onEdge) return std::nullopt;

        std::vector<SeamEvent> events{{U0, false, false}, {U1, false, false}};
        for (double end : {B0, B1}) {
            const double alpha = w * (end - omega);
            for (double copy : angleCopies(alpha, U0 - 1e-9, U1 + 1e-9)) {
                if (copy < U0 - 1e-9 || copy > U1 + 1e-9) continue;
                events.push_back({std::clamp(copy, U0, U1), true, false});
            }
        }
        std::sort(events.begin(), events.end(),
                  [](const SeamEvent& x, const SeamEvent& y) { return x.angle < y.angle; });
        if (fullA && fullB) {
            if (seamTwins) {
                for (SeamEvent& e : events) {
                    if (e.fromB) continue;
                    for (const SeamEvent& o : events) {
                        if (o.fromB && std::fabs(o.angle - e.angle) <= (std::fabs(e.angle) + 1) * 1e-12) e.twin = true;
                    }
                }
                std::vector<SeamEvent> kept;
                for (const SeamEvent& e : events) {
                    bool nearTwin = false;
                    for (const SeamEvent& o : events) {
                        nearTwin = nearTwin || (!o.fromB && o.twin && e.fromB &&
                                                std::fabs(e.angle - o.angle) <= (std::fabs(o.angle) + 1) * 1e-12);
                    }
                    if (!nearTwin) kept.push_back(e);
                }
                events = std::move(kept);
            }
            for (std::size_t i = 0; i + 1 < events.size(); ++i) {
                if (events[i].fromB != events[i + 1].fromB && events[i + 1].angle - events[i].angle <= 1e-6) {
                    seamConflict = true;
                    return std::nullopt;
                }
            }
        }

        const auto spanOf = [&](const SeamEvent& e) { return e.fromB ? fullB : fullA; };
        for (std::size_t i = 0; i + 1 < events.size(); ++i) {
            const SeamEvent& ea = events[i];
            const SeamEvent& eb = events[i + 1];
            if (!(eb.angle - ea.angle > 1e-9)) continue;
            const double thetaM = std::midpoint(ea.angle, eb.angle);
            const double beta = w * thetaM + omega;
            const double k2 = std::ceil((B0 - beta) / twoPi) * twoPi;
            if (beta + k2 > B1) continue;
            const double q = (eb.angle - ea.angle) / 16;

            const std::function<bool(double, double, bool, unsigned, bool)> chart =
                [&](double f, double h, bool bSeam, unsigned depth, bool twin) -> bool {
                const double delta = h - f;
                const double o = std::min(w * f + omega + k2, w * h + omega + k2);
                const double m = std::max(w * f + omega + k2, w * h + omega + k2);
                const PatchInterval aU =
                    bSeam ? PatchInterval{std::max(U0, f - (delta / 4 + 1e-9)), std::min(U1, h + delta / 4 + 1e-9)}
                          : PatchInterval{f, h};
                const auto vBox = [&](const Profile& profile, double v, const PatchInterval& working) {
                    double slack = 4 * rho * delta * delta;
                    if (profile.meridianIsAngle) slack /= profile.circleRadius;
                    const double D = (std::fabs(v) + 1) * 1e-7 + slack;
                    return PatchInterval{std::max(working.lo, v - D), std::min(working.hi, v + D)};
                };
                PatchInterval bU{o, m};
                if (!bSeam) {
                    const double grow = (m - o) / 4 + 1e-9;
                    bU = {o - grow, m + grow};
                }
                if (bSeam || !twin) bU = clipped(bU.lo, bU.hi, workB.u);
                SurfaceIntersectionChart c = certifyGraphChart(a, {aU, vBox(*pa, *vA, workA.v)}, b,
                                                               {bU, vBox(*pb, *vB, workB.v)}, bSeam ? 2 : 0);
                if (c.certified && !c.excluded) {
                    charts.push_back(std::move(c));
                    return true;
                }
                if (depth >= 7) return false;
                const double mid = std::midpoint(f, h);
                const double quarter = delta / 16;
                return chart(f, mid + quarter, bSeam, depth + 1, twin) &&
                       chart(mid - quarter, h, bSeam, depth + 1, twin);
            };

            double lo = ea.angle;
            double hi = thetaM + q;
            if (!spanOf(ea)) lo += 1e-7 / rho;
            if (!(lo < hi)) return std::nullopt;
            if (!chart(lo, hi, ea.fromB && fullB, 0, ea.twin)) return std::nullopt;
            lo = thetaM - q;
            hi = eb.angle;
            if (!spanOf(eb)) hi -= 1e-7 / rho;
            if (!(lo < hi)) return std::nullopt;
            if (!chart(lo, hi, eb.fromB && fullB, 0, eb.twin)) return std::nullopt;
        }
    }
    return charts;
}

}  // namespace morvi::geometry
