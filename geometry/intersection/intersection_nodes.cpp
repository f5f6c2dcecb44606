#include "geometry/intersection/intersection_nodes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "geometry/intersection/closed_form_support.h"
#include "geometry/intersection/graph_operator.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"

namespace morvi::geometry {
namespace {

using namespace closed_form;

// The two surfaces seen as (role A, role B) with their ranges; boxes are
// always handed to the operator in surface order.
struct Roles {
    bool aIsFirst = true;
    PatchRectangle rangeA;
    PatchRectangle rangeB;

    ParameterBox box(const PatchInterval& aU, const PatchInterval& aV, const PatchInterval& bU,
                     const PatchInterval& bV) const {
        return aIsFirst ? ParameterBox{aU, aV, bU, bV} : ParameterBox{bU, bV, aU, aV};
    }
    std::uint32_t axisOf(int roleAxis) const {
        // roleAxis: 0 A's u, 1 A's v, 2 B's u, 3 B's v.
        return static_cast<std::uint32_t>(aIsFirst ? roleAxis : (roleAxis + 2) % 4);
    }
};

// The torus takes role A, its v range cut to the torus's own domain.
Roles torusRoles(const ToroidalSurface& torus, bool torusFirst, const PatchRectangle& r1, const PatchRectangle& r2) {
    Roles roles;
    roles.aIsFirst = torusFirst;
    const PatchRectangle& torusRect = torusFirst ? r1 : r2;
    roles.rangeA = {torusRect.u, intersectionOf(torusRect.v, torus.domain().v)};
    roles.rangeB = torusFirst ? r2 : r1;
    return roles;
}

void requireFiniteParameters(double a, double b, double c, double d) {
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d)) {
        throw std::invalid_argument("Parameter-space point must be finite");
    }
}

SurfaceIntersectionNode makeNode(const Roles& roles, double aU, double aV, double bU, double bV, const Vector3& p) {
    requireFiniteParameters(aU, aV, bU, bV);
    SurfaceIntersectionNode node;
    if (roles.aIsFirst) {
        node.u1 = aU, node.v1 = aV, node.u2 = bU, node.v2 = bV;
    } else {
        node.u1 = bU, node.v1 = bV, node.u2 = aU, node.v2 = aV;
    }
    node.x = p.x();
    node.y = p.y();
    node.z = p.z();
    return node;
}

bool acceptChart(const AnalyticSurface& s1, const AnalyticSurface& s2, const ParameterBox& box, std::uint32_t axis,
                 std::vector<SurfaceIntersectionChart>& charts, const std::function<bool()>& cancel) {
    if (cancel && cancel()) return false;
    SurfaceIntersectionChart chart = certifyGraphChart(s1, {box[0], box[1]}, s2, {box[2], box[3]}, axis);
    if (!chart.certified || chart.excluded) return false;
    charts.push_back(std::move(chart));
    return true;
}

// --- plane tangent to a torus's inner equator ---

std::vector<SurfaceIntersectionNode> planeTorusNodes(const AnalyticSurface& s1, const PatchRectangle& r1,
                                                     const AnalyticSurface& s2, const PatchRectangle& r2,
                                                     std::vector<SurfaceIntersectionChart>& charts,
                                                     const std::function<bool()>& cancel) {
    const bool torusFirst = s1.kind() == SurfaceKind::toroidal;
    const ToroidalSurface* torus = std::get_if<ToroidalSurface>(torusFirst ? &s1.value() : &s2.value());
    const PlanarSurface* plane = std::get_if<PlanarSurface>(torusFirst ? &s2.value() : &s1.value());
    if (!torus || !plane) return {};
    const double R = torus->majorRadius();
    const double r = torus->minorRadius();
    if (!(R > r)) return {};
    const Frame t = frameOf(torus->placement());
    const Frame p = frameOf(plane->placement());
    const Vector3& n = p.axis;
    if (std::fabs(dot(n, t.axis)) > 1e-12) return {};
    const double offset = dot(n, t.origin - p.origin);
    const double d0 = R - r;
    if (std::fabs(std::fabs(offset) - d0) > R * 1e-12) return {};

    const Roles roles = torusRoles(*torus, torusFirst, r1, r2);
    const PatchRectangle& A = roles.rangeA;
    const PatchRectangle& B = roles.rangeB;

    const double phi = std::atan2(dot(n, t.y), dot(n, t.x));
    const double nodeAngle = offset < 0 ? phi : phi + std::numbers::pi;
    const double k = std::sqrt(r / d0);
    const double K = 0.1 * (R + r);
    const auto planeParameters = [&](double u, double v, double& e, double& f) {
        const Vector3 point = toVector(torus->evaluatePeriodic(u, v).point);
        e = dot(point - p.origin, p.x);
        f = dot(point - p.origin, p.y);
        return point;
    };

    std::vector<SurfaceIntersectionNode> nodes;
    for (double vn : angleCopies(std::numbers::pi, A.v.lo, A.v.hi)) {
        for (double un : angleCopies(nodeAngle, A.u.lo, A.u.hi)) {
            double e = 0, f = 0;
            const Vector3 point = planeParameters(un, vn, e, f);
            if (!within(e, B.u) || !within(f, B.v)) continue;
            SurfaceIntersectionNode node = makeNode(roles, un, vn, e, f, point);
            node.coveredBox = roles.box(clipped(un - 0.1, un + 0.1, A.u), clipped(vn - 0.5, vn + 0.5, A.v),
                                        clipped(e - K, e + K, B.u), clipped(f - K, f + K, B.v));
            const double core = 2e-4 * (R + r);
            node.coreBox = roles.box(clipped(un - 2e-4, un + 2e-4, A.u), clipped(vn - 2e-4, vn + 2e-4, A.v),
                                     clipped(e - core, e + core, B.u), clipped(f - core, f + core, B.v));
            nodes.push_back(node);

            for (double sigma : {1.0, -1.0}) {
                for (double side : {1.0, -1.0}) {
                    for (double Q = 1e-4; Q < 1.0; Q *= 1.25) {
                        const double vNear = vn + side * Q;
                        const double vFar = vn + side * 1.3 * Q;
                        const PatchInterval vBox{std::min(vNear, vFar), std::max(vNear, vFar)};
                        if (vBox.lo < A.v.lo || vBox.hi > A.v.hi) break;
                        const auto uAt = [&](double v) {
                            return un + sigma * std::acos(std::min(d0 / (R + r * std::cos(v)), 1.0));
                        };
                        const double uNear = uAt(vNear);
                        const double uFar = uAt(vFar);
                        if (!within(uNear, A.u) || !within(uFar, A.u)) break;
                        double e0 = 0, f0 = 0, e1 = 0, f1 = 0;
                        planeParameters(uNear, vNear, e0, f0);
                        planeParameters(uFar, vFar, e1, f1);
                        if (!within(e0, B.u) || !within(f0, B.v) || !within(e1, B.u) || !within(f1, B.v)) break;
                        const double su = 0.1 * k * Q;
                        const double sp = d0 * 0.1 * k * Q;
                        const ParameterBox box =
                            roles.box(clipped(std::min(uNear, uFar) - su, std::max(uNear, uFar) + su, A.u), vBox,
                                      clipped(std::min(e0, e1) - sp, std::max(e0, e1) + sp, B.u),
                                      clipped(std::min(f0, f1) - sp, std::max(f0, f1) + sp, B.v));
                        if (!acceptChart(s1, s2, box, roles.axisOf(1), charts, cancel)) break;
                    }
                }
            }
        }
    }
    return nodes;
}

}  // namespace

// --- two cylinders of equal radius with crossing axes ---

std::vector<SurfaceIntersectionNode> equalCylinderNodes(const AnalyticSurface& s1, const PatchRectangle& r1,
                                                        const AnalyticSurface& s2, const PatchRectangle& r2,
                                                        std::vector<SurfaceIntersectionChart>& charts,
                                                        const std::function<bool()>& cancel) {
    const CylindricalSurface* a = std::get_if<CylindricalSurface>(&s1.value());
    const CylindricalSurface* b = std::get_if<CylindricalSurface>(&s2.value());
    if (!a || !b) return {};
    const double R = a->radius();
    if (std::fabs(R - b->radius()) > R * 1e-12) return {};
    const Frame fa = frameOf(a->placement());
    const Frame fb = frameOf(b->placement());
    const Vector3 normal = cross(fa.axis, fb.axis);
    const double sine = normal.length();
    if (sine < 1e-6) return {};
    const Vector3 nHat = normal / sine;
    const Vector3 delta = fb.origin - fa.origin;
    if (std::fabs(dot(nHat, delta)) > R * 1e-12) return {};

    Roles roles;
    roles.rangeA = {r1.u, intersectionOf(r1.v, a->domain().v)};
    roles.rangeB = {r2.u, intersectionOf(r2.v, b->domain().v)};
    const PatchRectangle& A = roles.rangeA;
    const PatchRectangle& B = roles.rangeB;

    const double c = dot(fa.axis, fb.axis);
    const double lambda = (dot(fa.axis, delta) - dot(fb.axis, delta) * c) / (1 - c * c);
    const Vector3 P = fa.origin + lambda * fa.axis;
    const Vector3 planes[2] = {fa.axis - fb.axis, fa.axis + fb.axis};
    const auto vOnA = [&](const Vector3& m, double theta) {
        return -(dot(m, fa.origin - P) + R * (std::cos(theta) * dot(m, fa.x) + std::sin(theta) * dot(m, fa.y))) /
               dot(m, fa.axis);
    };
    const auto slopeOnA = [&](const Vector3& m, double theta) {
        return R * (std::sin(theta) * dot(m, fa.x) - std::cos(theta) * dot(m, fa.y)) / dot(m, fa.axis);
    };
    const auto pointOnA = [&](double theta, double v) {
        return fa.origin + v * fa.axis + R * (std::cos(theta) * fa.x + std::sin(theta) * fa.y);
    };

    std::vector<SurfaceIntersectionNode> nodes;
    for (double sign : {1.0, -1.0}) {
        const Vector3 N = P + sign * R * nHat;
        const double nodeVA = dot(N - fa.origin, fa.axis);
        const double nodeVB = dot(N - fb.origin, fb.axis);
        if (!within(nodeVA, A.v) || !within(nodeVB, B.v)) continue;
        for (double thetaN : angleCopies(angleAbout(fa, N), A.u.lo, A.u.hi)) {
            for (double betaCopy : angleCopies(angleAbout(fb, N), B.u.lo, B.u.hi)) {
                const double betaN = clampTo(betaCopy, B.u);
                const double slope1 = slopeOnA(planes[0], thetaN);
                const double slope2 = slopeOnA(planes[1], thetaN);
                const double split = std::fabs(slope1 - slope2);
                if (split <= R * 1e-9) continue;
                const double q = std::min(split / std::max(std::fabs(slope1), std::fabs(slope2)), 1.0);
                const double growth = 1 + 0.25 * q;
                const double reachFactor = 1 + 0.3 * q;
                double reach = std::numbers::pi / 2;

                const auto onB = [&](double theta, const Vector3& m, double& bu, double& bv) {
                    const Vector3 point = pointOnA(theta, vOnA(m, theta));
                    bu = nearestCopy(angleAbout(fb, point), betaN);
                    bv = dot(point - fb.origin, fb.axis);
                };
                for (const Vector3& m : planes) {
                    const double ma = std::fabs(dot(m, fa.axis));
                    for (double side : {1.0, -1.0}) {
                        double lastOuter = 0.0;
                        bool first = true;
                        for (double S = 1e-4; S < std::numbers::pi / 2;) {
                            const double T = std::min({reachFactor * S, S + 0.1, std::numbers::pi / 2});
                            const double t0 = thetaN + side * S;
                            const double t1 = thetaN + side * T;
                            const double va0 = vOnA(m, t0), va1 = vOnA(m, t1);
                            double bu0 = 0, bv0 = 0, bu1 = 0, bv1 = 0;
                            onB(t0, m, bu0, bv0);
                            onB(t1, m, bu1, bv1);
                            const bool inside = within(t0, A.u) && within(t1, A.u) && within(va0, A.v) &&
                                                within(va1, A.v) && within(bu0, B.u) && within(bu1, B.u) &&
                                                within(bv0, B.v) && within(bv1, B.v);
                            if (!inside) {
                                if (!first) reach = std::min(reach, lastOuter);
                                break;
                            }
                            const double e = (T - S) * (T - S) * (R / 2) / ma + 0.1 * split * S;
                            const ParameterBox box =
                                roles.box({std::min(t0, t1), std::max(t0, t1)},
                                          clipped(std::min(va0, va1) - e, std::max(va0, va1) + e, A.v),
                                          clipped(std::min(bu0, bu1) - e / R, std::max(bu0, bu1) + e / R, B.u),
                                          clipped(std::min(bv0, bv1) - e, std::max(bv0, bv1) + e, B.v));
                            if (!acceptChart(s1, s2, box, 0, charts, cancel)) {
                                reach = std::min(reach, lastOuter);
                                break;
                            }
                            lastOuter = T;
                            first = false;
                            S = std::min(S + 0.08, growth * S);
                        }
                    }
                }

                SurfaceIntersectionNode node = makeNode(roles, thetaN, nodeVA, betaN, nodeVB, N);
                const double w = std::min(0.25, reach);
                PatchInterval av{nodeVA, nodeVA}, bu{betaN, betaN}, bv{nodeVB, nodeVB};
                for (const Vector3& m : planes) {
                    for (int j = -16; j <= 16; ++j) {
                        const double theta = thetaN + j * w / 16;
                        const double va = vOnA(m, theta);
                        double u2 = 0, v2 = 0;
                        onB(theta, m, u2, v2);
                        av = hull(av, {va, va});
                        bu = hull(bu, {u2, u2});
                        bv = hull(bv, {v2, v2});
                    }
                }
                const double x = 0.1 * split * w + R * 1e-9;
                node.coveredBox =
                    roles.box(clipped(thetaN - w, thetaN + w, A.u), clipped(av.lo - x, av.hi + x, A.v),
                              clipped(bu.lo - x / R, bu.hi + x / R, B.u), clipped(bv.lo - x, bv.hi + x, B.v));
                const double W = (std::fabs(slope1) + R + std::fabs(slope2)) * 2e-4;
                node.coreBox =
                    roles.box(clipped(thetaN - 2e-4, thetaN + 2e-4, A.u), clipped(nodeVA - W, nodeVA + W, A.v),
                              clipped(betaN - W / R, betaN + W / R, B.u), clipped(nodeVB - W, nodeVB + W, B.v));
                nodes.push_back(node);
            }
        }
    }
    return nodes;
}

// --- a ring torus and a cylinder of its tube's radius along its core circle ---

std::vector<SurfaceIntersectionNode> torusCylinderNodes(const AnalyticSurface& s1, const PatchRectangle& r1,
                                                        const AnalyticSurface& s2, const PatchRectangle& r2,
                                                        std::vector<SurfaceIntersectionChart>& charts,
                                                        const std::function<bool()>& cancel) {
    const bool torusFirst = s1.kind() == SurfaceKind::toroidal;
    const ToroidalSurface* torus = std::get_if<ToroidalSurface>(torusFirst ? &s1.value() : &s2.value());
    const CylindricalSurface* cylinder = std::get_if<CylindricalSurface>(torusFirst ? &s2.value() : &s1.value());
    if (!torus || !cylinder) return {};
    const double R = torus->majorRadius();
    const double r = torus->minorRadius();
    const Frame t = frameOf(torus->placement());
    const Frame c = frameOf(cylinder->placement());
    if (cross(t.axis, c.axis).length() > 1e-12) return {};
    if (std::fabs(cylinder->radius() - r) > R * 1e-12) return {};
    const Vector3 toAxis = c.origin - t.origin;
    const Vector3 across = toAxis - dot(toAxis, t.axis) * t.axis;
    if (std::fabs(across.length() - R) > R * 1e-12) return {};

    const Roles roles = torusRoles(*torus, torusFirst, r1, r2);
    const PatchRectangle& A = roles.rangeA;
    const PatchRectangle& B = roles.rangeB;
    const double psi = std::atan2(dot(across, t.y), dot(across, t.x));

    std::vector<SurfaceIntersectionNode> nodes;
    for (double vBase : {0.0, std::numbers::pi}) {
        for (double vCopy : angleCopies(vBase, A.v.lo, A.v.hi)) {
            const double vn = clampTo(vCopy, A.v);
            for (double un : angleCopies(psi, A.u.lo, A.u.hi)) {
                const Vector3 N = toVector(torus->evaluatePeriodic(un, vn).point);
                const double cylinderV = dot(N - c.origin, c.axis);
                if (!within(cylinderV, B.v)) continue;
                for (double cuCopy : angleCopies(angleAbout(c, N), B.u.lo, B.u.hi)) {
                    const double cu = clampTo(cuCopy, B.u);
                    if (!within(cu, B.u)) continue;
                    const double rhoN = R + r * std::cos(vn);
                    double reach = 0.5;
                    const auto onCylinder = [&](double u, double v, double& bu, double& bv) {
                        const Vector3 point = toVector(torus->evaluatePeriodic(u, v).point);
                        bu = nearestCopy(angleAbout(c, point), cu);
                        bv = dot(point - c.origin, c.axis);
                    };
                    for (double sigma : {1.0, -1.0}) {
                        for (double side : {1.0, -1.0}) {
                            double lastOuter = 0.0;
                            bool first = true;
                            for (double Q = 1e-4; Q < 1.0; Q *= 1.25) {
                                const double vNear = vn + side * Q;
                                const double vFar = vn + side * 1.3 * Q;
                                const auto uAt = [&](double v) {
                                    const double s = r * std::sin(v) / (2 * std::sqrt(R * (R + r * std::cos(v))));
                                    return un + sigma * 2 * std::asin(std::clamp(s, -1.0, 1.0));
                                };
                                const double uNear = uAt(vNear), uFar = uAt(vFar);
                                double bu0 = 0, bv0 = 0, bu1 = 0, bv1 = 0;
                                onCylinder(uNear, vNear, bu0, bv0);
                                onCylinder(uFar, vFar, bu1, bv1);
                                const bool inside = within(vNear, A.v) && within(vFar, A.v) && within(uNear, A.u) &&
                                                    within(uFar, A.u) && within(bu0, B.u) && within(bu1, B.u) &&
                                                    within(bv0, B.v) && within(bv1, B.v);
                                if (!inside) {
                                    if (!first) reach = std::min(reach, lastOuter);
                                    break;
                                }
                                const double slack = 0.1 * r / std::sqrt(R * rhoN) * Q;
                                const ParameterBox box = roles.box(
                                    clipped(std::min(uNear, uFar) - slack, std::max(uNear, uFar) + slack, A.u),
                                    {std::min(vNear, vFar), std::max(vNear, vFar)},
                                    clipped(std::min(bu0, bu1) - slack * rhoN / r,
                                            std::max(bu0, bu1) + slack * rhoN / r, B.u),
                                    clipped(std::min(bv0, bv1) - slack * rhoN, std::max(bv0, bv1) + slack * rhoN, B.v));
                                if (!acceptChart(s1, s2, box, roles.axisOf(1), charts, cancel)) {
                                    reach = std::min(reach, lastOuter);
                                    break;
                                }
                                lastOuter = 1.3 * Q;
                                first = false;
                            }
                        }
                    }
                    SurfaceIntersectionNode node = makeNode(roles, un, vn, cu, cylinderV, N);
                    const double pReach = std::max(0.5 * r, 0.1 * rhoN);
                    node.coveredBox = roles.box(clipped(un - 0.1, un + 0.1, A.u), clipped(vn - reach, vn + reach, A.v),
                                                clipped(cu - pReach / r, cu + pReach / r, B.u),
                                                clipped(cylinderV - pReach, cylinderV + pReach, B.v));
                    const double core = (R + r) * 2e-4;
                    node.coreBox = roles.box(clipped(un - 2e-4, un + 2e-4, A.u), clipped(vn - 2e-4, vn + 2e-4, A.v),
                                             clipped(cu - core / r, cu + core / r, B.u),
                                             clipped(cylinderV - core, cylinderV + core, B.v));
                    nodes.push_back(node);
                }
            }
        }
    }
    return nodes;
}

std::vector<SurfaceIntersectionNode> seedIntersectionNodes(const AnalyticSurface& s1, const PatchRectangle& r1,
                                                           const AnalyticSurface& s2, const PatchRectangle& r2,
                                                           std::vector<SurfaceIntersectionChart>& charts,
                                                           const std::function<bool()>& cancel) {
    if (!storedGeometryRevisionAtLeast(kRevisionIntersectionNodes)) return {};
    if (s1.kind() == SurfaceKind::planar || s2.kind() == SurfaceKind::planar) {
        return planeTorusNodes(s1, r1, s2, r2, charts, cancel);
    }
    if (s1.kind() == SurfaceKind::cylindrical && s2.kind() == SurfaceKind::cylindrical) {
        return equalCylinderNodes(s1, r1, s2, r2, charts, cancel);
    }
    return torusCylinderNodes(s1, r1, s2, r2, charts, cancel);
}

}  // namespace morvi::geometry
