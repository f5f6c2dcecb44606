#include "tests/topology/support/curved_solid_fixtures.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>
#include <vector>

#include "geometry/pcurves/parameter_line.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/support/gauss_legendre.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::testing {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

namespace {

constexpr double fullTurn = 2.0 * std::numbers::pi;
constexpr double quarterTurn = 0.5 * std::numbers::pi;

PlanarSolid publishCurvedSolid(BrepBuilder& builder, const BodyId& body) {
    BrepBuildResult built = builder.build();
    if (!built.brep) {
        throw std::runtime_error("curved fixture did not build: " + (built.report.diagnostics.empty()
                                                                         ? std::string()
                                                                         : built.report.diagnostics.front().detail));
    }
    return {built.brep, body};
}

// Integrates f over [a, b] in `pieces` equal parts.
template <class F>
double integrate(double a, double b, int pieces, F&& f) {
    double sum = 0.0;
    const double h = (b - a) / pieces;
    for (int p = 0; p < pieces; ++p) {
        const double lo = a + p * h;
        for (const test::GaussNode& g : test::gaussLegendre24()) sum += g.weight * 0.5 * h * f(lo + 0.5 * h * (g.node + 1.0));
    }
    return sum;
}

Vector3 crossOf(const Vector3& a, const Vector3& b) { return geometry::cross(a, b); }

// (1/2) the integral of P x dP along the edge as the use runs.
Vector3 sweptVectorArea(const Brep& brep, const EdgeUse& use) {
    const Edge& edge = *brep.findEdge(use.edge);
    const geometry::AnalyticCurve& curve = *brep.findCurve(edge.curve);
    const geometry::ParameterDomain domain = curve.domain();
    const double sign = use.orientation == edge.sameSense ? 1.0 : -1.0;
    Vector3 sum(0, 0, 0);
    for (int axis = 0; axis < 3; ++axis) {
        const double component = integrate(domain.lower, domain.upper, 8, [&](double t) {
            const geometry::CurveEvaluation e = curve.evaluate(t);
            const Vector3 c = crossOf(geometry::toVector(e.point), e.derivative);
            return axis == 0 ? c.x() : axis == 1 ? c.y() : c.z();
        });
        sum = sum + Vector3(axis == 0 ? component : 0, axis == 1 ? component : 0, axis == 2 ? component : 0);
    }
    return sum * (0.5 * sign);
}

double planarFaceFlux(const Brep& brep, const Face& face, const geometry::PlanarSurface& plane) {
    Vector3 area(0, 0, 0);
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound& bound = *brep.findFaceBound(boundId);
        Vector3 loopArea(0, 0, 0);
        for (const EdgeUseId& useId : brep.findLoop(bound.loop)->edgeUses)
            loopArea = loopArea + sweptVectorArea(brep, *brep.findEdgeUse(useId));
        area = area + (bound.orientation ? loopArea : -loopArea);
    }
    return geometry::dot(geometry::toVector(plane.placement().origin()), area) / 3.0;
}

double curvedFaceFlux(const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface) {
    const std::optional<geometry::SurfaceParameterDomain> domain = geometry::surfaceDomainOf(surface);
    if (!domain) throw std::invalid_argument("fluxVolume: curved face without a domain");
    for (const PCurve& p : brep.storage.pCurves) {
        if (p.surface != face.surface) continue;
        const geometry::ParameterDomain range = p.curve.domain();
        for (const double t : {range.lower, range.upper}) {
            const ParameterPoint2 q = p.curve.evaluate(t).point;
            const double tol = 1e-9;
            const bool onBoundary = std::abs(q.u - domain->u.lower) < tol || std::abs(q.u - domain->u.upper) < tol ||
                                    std::abs(q.v - domain->v.lower) < tol || std::abs(q.v - domain->v.upper) < tol;
            if (!onBoundary) throw std::invalid_argument("fluxVolume: curved face does not cover its domain");
        }
    }
    const double sense = face.sameSense ? 1.0 : -1.0;
    return sense * integrate(domain->u.lower, domain->u.upper, 8, [&](double u) {
               return integrate(domain->v.lower, domain->v.upper, 8, [&](double v) {
                   const geometry::SurfaceDerivatives d = geometry::surfaceDerivativesAt(surface, u, v);
                   return geometry::dot(geometry::toVector(d.point), crossOf(d.derivativeU, d.derivativeV)) / 3.0;
               });
           });
}

}  // namespace

PlanarSolid makeSphereSolid(std::uint64_t idNamespace, double radius) {
    BrepBuilder builder(idNamespace, {}, generousLimits());
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId south = builder.addVertex(Point3(0, 0, -radius));
    const VertexId north = builder.addVertex(Point3(0, 0, radius));
    const AxisPlacement3 meridianFrame(Point3(0, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const EdgeId seam =
        builder.addEdge(builder.addCircle(meridianFrame, radius, {-quarterTurn, quarterTurn}), south, north);
    const SurfaceId sphere = builder.addSphere(frame, radius, {{0.0, fullTurn}, {-quarterTurn, quarterTurn}});
    builder.addPCurve(seam, sphere, ParameterLine(ParameterPoint2(fullTurn, 0), {0, 1}, {-quarterTurn, quarterTurn}));
    builder.addPCurve(seam, sphere, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {-quarterTurn, quarterTurn}));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(seam, true), builder.addEdgeUse(seam, false)});
    const FaceId face = builder.addFace(sphere, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    const BodyId body = builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, true);
    return publishCurvedSolid(builder, body);
}

PlanarSolid makeTorusSolid(std::uint64_t idNamespace, double majorRadius, double minorRadius) {
    BrepBuilder builder(idNamespace, {}, generousLimits());
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId corner = builder.addVertex(Point3(majorRadius + minorRadius, 0, 0));
    const EdgeId equator =
        builder.addEdge(builder.addCircle(frame, majorRadius + minorRadius, {0.0, fullTurn}), corner, corner);
    const AxisPlacement3 tubeFrame(Point3(majorRadius, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const EdgeId tube = builder.addEdge(builder.addCircle(tubeFrame, minorRadius, {0.0, fullTurn}), corner, corner);
    const SurfaceId torus = builder.addTorus(frame, majorRadius, minorRadius, {{0.0, fullTurn}, {0.0, fullTurn}});
    builder.addPCurve(equator, torus, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, fullTurn}));
    builder.addPCurve(tube, torus, ParameterLine(ParameterPoint2(fullTurn, 0), {0, 1}, {0.0, fullTurn}));
    builder.addPCurve(equator, torus, ParameterLine(ParameterPoint2(0, fullTurn), {1, 0}, {0.0, fullTurn}));
    builder.addPCurve(tube, torus, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, fullTurn}));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(equator, true), builder.addEdgeUse(tube, true),
                                         builder.addEdgeUse(equator, false), builder.addEdgeUse(tube, false)});
    const FaceId face = builder.addFace(torus, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    const BodyId body = builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, true);
    return publishCurvedSolid(builder, body);
}

PlanarSolid makeCylinderSolid(std::uint64_t idNamespace, double radius, double height) {
    const CylinderFixture cylinder = makeClosedCylinder(idNamespace, radius, height);
    return {cylinder.brep, cylinder.body};
}

PlanarSolid makeQuarterRoundBar(std::uint64_t idNamespace, double radius, double length) {
    BrepBuilder builder(idNamespace, {}, generousLimits());
    const double r = radius;
    const double l = length;
    const VertexId a0 = builder.addVertex(Point3(0, 0, 0)), a1 = builder.addVertex(Point3(l, 0, 0));
    const VertexId b0 = builder.addVertex(Point3(0, r, 0)), b1 = builder.addVertex(Point3(l, r, 0));
    const VertexId c0 = builder.addVertex(Point3(0, 0, r)), c1 = builder.addVertex(Point3(l, 0, r));
    auto line = [&](const VertexId& from, const VertexId& to) {
        const Point3 p = builder.brep().findVertex(from)->position;
        const Point3 q = builder.brep().findVertex(to)->position;
        return builder.addEdge(builder.addLine(p, Direction3(q - p), {0.0, (q - p).length()}), from, to);
    };
    const EdgeId a0b0 = line(a0, b0), a0c0 = line(a0, c0), a1b1 = line(a1, b1), a1c1 = line(a1, c1);
    const EdgeId a0a1 = line(a0, a1), b0b1 = line(b0, b1), c0c1 = line(c0, c1);
    const AxisPlacement3 frame0(Point3(0, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const AxisPlacement3 frame1(Point3(l, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0));
    const EdgeId arc0 = builder.addEdge(builder.addCircle(frame0, r, {0.0, quarterTurn}), b0, c0);
    const EdgeId arc1 = builder.addEdge(builder.addCircle(frame1, r, {0.0, quarterTurn}), b1, c1);
    // S(u, v) = (v, r cos u, r sin u): the band's natural normal points out.
    const SurfaceId cylinder = builder.addCylinder(frame0, r, {{0.0, quarterTurn}, {0.0, l}});
    builder.addPCurve(arc0, cylinder, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, quarterTurn}));
    builder.addPCurve(arc1, cylinder, ParameterLine(ParameterPoint2(0, l), {1, 0}, {0.0, quarterTurn}));
    builder.addPCurve(c0c1, cylinder, ParameterLine(ParameterPoint2(quarterTurn, 0), {0, 1}, {0.0, l}));
    builder.addPCurve(b0b1, cylinder, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, l}));
    auto face = [&](const SurfaceId& surface, std::vector<std::pair<EdgeId, bool>> uses) {
        std::vector<EdgeUseId> list;
        for (const auto& [edge, forward] : uses) list.push_back(builder.addEdgeUse(edge, forward));
        return builder.addFace(
            surface, {builder.addFaceBound(builder.addLoop(std::move(list)), FaceBoundRole::outer, true)}, true);
    };
    const FaceId band = face(cylinder, {{arc0, true}, {c0c1, true}, {arc1, false}, {b0b1, false}});
    const FaceId floor = face(builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0)),
                              {{a0b0, true}, {b0b1, true}, {a1b1, false}, {a0a1, false}});
    const FaceId wall = face(builder.addPlane(Point3(0, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0)),
                             {{a0a1, true}, {a1c1, true}, {c0c1, false}, {a0c0, false}});
    const FaceId start = face(builder.addPlane(Point3(0, 0, 0), Direction3(-1, 0, 0), Direction3(0, 0, 1)),
                              {{a0c0, true}, {arc0, false}, {a0b0, false}});
    const FaceId end = face(builder.addPlane(Point3(l, 0, 0), Direction3(1, 0, 0), Direction3(0, 1, 0)),
                            {{a1b1, true}, {arc1, true}, {a1c1, false}});
    const BodyId body = builder.addBody(
        {builder.addShell({band, floor, wall, start, end}, std::nullopt, ShellRole::outer, true)}, true);
    return publishCurvedSolid(builder, body);
}

WindowedBand makeWindowedBand(std::uint64_t idNamespace) {
    BrepBuilder builder(idNamespace, {}, generousLimits());
    const AxisPlacement3 axis(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double w = 0.3;
    auto at = [](double u, double z) { return Point3(std::cos(u), std::sin(u), z); };
    const VertexId a = builder.addVertex(at(0, 0)), b = builder.addVertex(at(0, 4));
    const VertexId m1 = builder.addVertex(at(0, 1)), m2 = builder.addVertex(at(0, 3));
    const VertexId w1 = builder.addVertex(at(-w, 1)), w2 = builder.addVertex(at(w, 1));
    const VertexId w3 = builder.addVertex(at(w, 3)), w4 = builder.addVertex(at(-w, 3));
    auto frameAt = [](double z) { return AxisPlacement3(Point3(0, 0, z), Direction3(0, 0, 1), Direction3(1, 0, 0)); };
    auto arc = [&](double z, double u0, double u1, const VertexId& from, const VertexId& to) {
        return builder.addEdge(builder.addCircle(frameAt(z), 1.0, {u0, u1}), from, to);
    };
    auto riser = [&](const Point3& from, double length, const VertexId& v0, const VertexId& v1) {
        return builder.addEdge(builder.addLine(from, Direction3(0, 0, 1), {0.0, length}), v0, v1);
    };
    const EdgeId bottom = arc(0, 0, fullTurn, a, a), top = arc(4, 0, fullTurn, b, b);
    const EdgeId p0 = riser(at(0, 0), 1, a, m1), p1 = riser(at(0, 3), 1, m2, b);
    const EdgeId ba = arc(1, 0, w, m1, w2), bb = arc(1, fullTurn - w, fullTurn, w1, m1);
    const EdgeId ta = arc(3, 0, w, m2, w3), tb = arc(3, fullTurn - w, fullTurn, w4, m2);
    const EdgeId r1 = riser(at(w, 1), 2, w2, w3), r2 = riser(at(-w, 1), 2, w1, w4);
    const SurfaceId cylinder = builder.addCylinder(axis, 1.0, {{0.0, fullTurn}, {0.0, 4.0}});
    auto pline = [&](const EdgeId& e, double u, double v, double du, double dv, double t0, double t1) {
        builder.addPCurve(e, cylinder, ParameterLine(ParameterPoint2(u, v), {du, dv}, {t0, t1}));
    };
    pline(bottom, 0, 0, 1, 0, 0, fullTurn);
    pline(top, 0, 4, 1, 0, 0, fullTurn);
    pline(p0, fullTurn, 0, 0, 1, 0, 1);  // the first use runs up at u = 2 pi
    pline(p0, 0, 0, 0, 1, 0, 1);
    pline(p1, fullTurn, 3, 0, 1, 0, 1);
    pline(p1, 0, 3, 0, 1, 0, 1);
    pline(ba, 0, 1, 1, 0, 0, w);
    pline(bb, 0, 1, 1, 0, fullTurn - w, fullTurn);
    pline(ta, 0, 3, 1, 0, 0, w);
    pline(tb, 0, 3, 1, 0, fullTurn - w, fullTurn);
    pline(r1, w, 1, 0, 1, 0, 2);
    pline(r2, fullTurn - w, 1, 0, 1, 0, 2);
    const std::vector<std::pair<EdgeId, bool>> uses{{bottom, true}, {p0, true},  {bb, false},  {r2, true},
                                                    {tb, true},     {p1, true},  {top, false}, {p1, false},
                                                    {ta, true},     {r1, false}, {ba, false},  {p0, false}};
    std::vector<EdgeUseId> list;
    for (const auto& [edge, forward] : uses) list.push_back(builder.addEdgeUse(edge, forward));
    const FaceId face = builder.addFace(
        cylinder, {builder.addFaceBound(builder.addLoop(std::move(list)), FaceBoundRole::outer, true)}, true);
    const BodyId body = builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    return {publishCurvedSolid(builder, body), p0, p1};
}

double fluxVolume(const Brep& brep) {
    double volume = 0.0;
    for (const Face& face : brep.storage.faces) {
        const geometry::AnalyticSurface& surface = *brep.findSurface(face.surface);
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value())) {
            volume += planarFaceFlux(brep, face, *plane);
        } else {
            volume += curvedFaceFlux(brep, face, surface);
        }
    }
    return volume;
}

geometry::Transform3 rotationX(double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    return geometry::Transform3::fromMatrix({1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1});
}

}  // namespace morvi::topology::testing
