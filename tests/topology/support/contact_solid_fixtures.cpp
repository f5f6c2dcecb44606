#include "tests/topology/support/contact_solid_fixtures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/pcurves/parameter_line.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::testing {

namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::twoPi;
using geometry::Vector3;

double signedPolygonArea(const std::vector<XY>& polygon) { return polygonArea(polygon); }

// One ring of an extrusion at two heights: its vertices and ring edges at
// the bottom and the top.
struct Ring {
    Outline outline;
    bool hole = false;
    double zBottom = 0.0;
    double zTop = 0.0;
    std::vector<VertexId> bottom;
    std::vector<VertexId> top;
    std::vector<EdgeId> bottomEdges;  // polygon: edge i from vertex i to i + 1; circle: the one circle
    std::vector<EdgeId> topEdges;
    EdgeId seam;  // circles only
};

class ExtrusionBuilder {
public:
    explicit ExtrusionBuilder(std::uint64_t idNamespace) : builder_(idNamespace, {}, standardBrepLimits()) {}

    // Polygons turn counter-clockwise seen from +z for outlines and
    // clockwise for holes, so that one rule orients every face.
    Ring ring(Outline outline, bool hole, double zBottom, double zTop) {
        Ring r{std::move(outline), hole, zBottom, zTop, {}, {}, {}, {}, {}};
        if (r.outline.isCircle()) {
            circleRing(r);
        } else {
            if ((signedPolygonArea(r.outline.polygon) < 0) != hole)
                std::reverse(r.outline.polygon.begin(), r.outline.polygon.end());
            polygonRing(r);
        }
        return r;
    }

    // The loop of a ring in a horizontal face: `upward` faces see outlines
    // counter-clockwise and holes clockwise (the ring's own order).
    LoopId capLoop(const Ring& r, bool atTop, bool upward) {
        const std::vector<EdgeId>& edges = atTop ? r.topEdges : r.bottomEdges;
        std::vector<EdgeUseId> uses;
        if (r.outline.isCircle()) {
            // The circle turns counter-clockwise about +z.
            uses.push_back(builder_.addEdgeUse(edges.front(), upward != r.hole));
        } else if (upward) {
            for (const EdgeId& edge : edges) uses.push_back(builder_.addEdgeUse(edge, true));
        } else {
            for (auto edge = edges.rbegin(); edge != edges.rend(); ++edge)
                uses.push_back(builder_.addEdgeUse(*edge, false));
        }
        return builder_.addLoop(std::move(uses));
    }

    FaceId horizontalFace(const std::vector<std::pair<const Ring*, bool>>& rings, double z, bool upward) {
        std::vector<FaceBoundId> bounds;
        for (std::size_t i = 0; i < rings.size(); ++i) {
            const LoopId loop = capLoop(*rings[i].first, rings[i].second, upward);
            bounds.push_back(builder_.addFaceBound(loop, i == 0 ? FaceBoundRole::outer : FaceBoundRole::inner, true));
        }
        const SurfaceId plane =
            builder_.addPlane(Point3(0, 0, z), Direction3(0, 0, upward ? 1 : -1), Direction3(1, 0, 0));
        faces_.push_back(builder_.addFace(plane, std::move(bounds), true));
        return faces_.back();
    }

    void walls(const Ring& r) {
        if (r.outline.isCircle()) {
            band(r);
            return;
        }
        const std::size_t n = r.outline.polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            const EdgeId left = vertical(r, i);
            const EdgeId right = vertical(r, j);
            const LoopId loop =
                builder_.addLoop({builder_.addEdgeUse(r.bottomEdges[i], true), builder_.addEdgeUse(right, true),
                                  builder_.addEdgeUse(r.topEdges[i], false), builder_.addEdgeUse(left, false)});
            const XY& a = r.outline.polygon[i];
            const XY& b = r.outline.polygon[j];
            const SurfaceId plane = builder_.addPlane(Point3(a.x, a.y, r.zBottom), Direction3(b.y - a.y, a.x - b.x, 0),
                                                      Direction3(b.x - a.x, b.y - a.y, 0));
            faces_.push_back(builder_.addFace(plane, {builder_.addFaceBound(loop, FaceBoundRole::outer, true)}, true));
        }
    }

    PlanarSolid build() {
        const ShellId shell = builder_.addShell(faces_, std::nullopt, ShellRole::outer, true);
        const BodyId body = builder_.addBody({shell}, true);
        BrepBuildResult built = builder_.build();
        if (built.brep == nullptr) {
            std::string reasons;
            for (const BrepDiagnostic& d : built.report.diagnostics) reasons += d.detail + "; ";
            for (const BrepDiagnostic& d : builder_.diagnostics()) reasons += d.detail + "; ";
            throw std::runtime_error("extrusion fixture failed to build: " + reasons);
        }
        return {std::move(built.brep), body};
    }

private:
    void polygonRing(Ring& r) {
        for (const XY& p : r.outline.polygon) {
            r.bottom.push_back(builder_.addVertex(Point3(p.x, p.y, r.zBottom)));
            r.top.push_back(builder_.addVertex(Point3(p.x, p.y, r.zTop)));
        }
        const std::size_t n = r.outline.polygon.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::size_t j = (i + 1) % n;
            r.bottomEdges.push_back(
                line(r.bottom[i], r.bottom[j], r.outline.polygon[i], r.outline.polygon[j], r.zBottom));
            r.topEdges.push_back(line(r.top[i], r.top[j], r.outline.polygon[i], r.outline.polygon[j], r.zTop));
        }
    }

    void circleRing(Ring& r) {
        const XY c = r.outline.centre;
        const double radius = r.outline.radius;
        for (const double z : {r.zBottom, r.zTop}) {
            const VertexId v = builder_.addVertex(Point3(c.x + radius, c.y, z));
            const AxisPlacement3 frame(Point3(c.x, c.y, z), Direction3(0, 0, 1), Direction3(1, 0, 0));
            const EdgeId circle = builder_.addEdge(builder_.addCircle(frame, radius, {0.0, twoPi}), v, v);
            (z == r.zBottom ? r.bottom : r.top).push_back(v);
            (z == r.zBottom ? r.bottomEdges : r.topEdges).push_back(circle);
        }
        const double height = r.zTop - r.zBottom;
        r.seam =
            builder_.addEdge(builder_.addLine(Point3(c.x + radius, c.y, r.zBottom), Direction3(0, 0, 1), {0.0, height}),
                             r.bottom.front(), r.top.front());
    }

    EdgeId line(VertexId a, VertexId b, const XY& pa, const XY& pb, double z) {
        const Vector3 span(pb.x - pa.x, pb.y - pa.y, 0);
        return builder_.addEdge(builder_.addLine(Point3(pa.x, pa.y, z), Direction3(span), {0.0, span.length()}), a, b);
    }

    EdgeId vertical(const Ring& r, std::size_t i) {
        const auto key = std::make_pair(r.bottom[i], r.top[i]);
        if (const auto found = verticals_.find(key); found != verticals_.end()) return found->second;
        const XY& p = r.outline.polygon[i];
        const EdgeId edge = builder_.addEdge(
            builder_.addLine(Point3(p.x, p.y, r.zBottom), Direction3(0, 0, 1), {0.0, r.zTop - r.zBottom}), r.bottom[i],
            r.top[i]);
        verticals_.emplace(key, edge);
        return edge;
    }

    // The cylinder of a circular ring. An outline's band faces away from the
    // axis and runs bottom, up the seam at u = 2 pi, top back, down at u = 0;
    // a hole's band faces the axis and runs the other way round.
    void band(const Ring& r) {
        const XY c = r.outline.centre;
        const double height = r.zTop - r.zBottom;
        const AxisPlacement3 frame(Point3(c.x, c.y, r.zBottom), Direction3(0, 0, 1), Direction3(1, 0, 0));
        const SurfaceId cylinder = builder_.addCylinder(frame, r.outline.radius, {{0.0, twoPi}, {0.0, height}});
        const EdgeId bottom = r.bottomEdges.front();
        const EdgeId top = r.topEdges.front();
        builder_.addPCurve(bottom, cylinder, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, twoPi}));
        builder_.addPCurve(top, cylinder, ParameterLine(ParameterPoint2(0, height), {1, 0}, {0.0, twoPi}));
        const double firstSeam = r.hole ? 0.0 : twoPi;
        builder_.addPCurve(r.seam, cylinder, ParameterLine(ParameterPoint2(firstSeam, 0), {0, 1}, {0.0, height}));
        builder_.addPCurve(r.seam, cylinder,
                           ParameterLine(ParameterPoint2(twoPi - firstSeam, 0), {0, 1}, {0.0, height}));
        const LoopId loop = builder_.addLoop({builder_.addEdgeUse(bottom, !r.hole), builder_.addEdgeUse(r.seam, true),
                                              builder_.addEdgeUse(top, r.hole), builder_.addEdgeUse(r.seam, false)});
        faces_.push_back(
            builder_.addFace(cylinder, {builder_.addFaceBound(loop, FaceBoundRole::outer, true)}, !r.hole));
    }

    BrepBuilder builder_;
    std::vector<FaceId> faces_;
    std::map<std::pair<VertexId, VertexId>, EdgeId> verticals_;
};

// Twice the signed area swept by an edge use, (x dy - y dx) along it, about
// the world origin in the xy plane.
double doubledSweep(const Brep& brep, const EdgeUse& use) {
    const Edge& edge = *brep.findEdge(use.edge);
    const Point3& a = brep.findVertex(use.orientation ? edge.start : edge.end)->position;
    const Point3& b = brep.findVertex(use.orientation ? edge.end : edge.start)->position;
    const geometry::AnalyticCurve& curve = *brep.findCurve(edge.curve);
    if (curve.kind() == geometry::CurveKind::straightLine) return a.x() * b.y() - b.x() * a.y();
    const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
    if (circle == nullptr) throw std::invalid_argument("volume oracle: edge is neither a line nor a circle");
    const AxisPlacement3& frame = circle->placement();
    if (std::abs(std::abs(frame.axis().z()) - 1.0) > 1e-12)
        throw std::invalid_argument("volume oracle: circle is not horizontal");
    const double cx = frame.origin().x();
    const double cy = frame.origin().y();
    const double r = circle->radius();
    // The use's turn about +z: the curve turns about its axis, the edge and
    // the use may each reverse it.
    const bool forward = edge.sameSense == use.orientation;
    const double about = frame.axis().z() > 0 ? 1.0 : -1.0;
    const double turnSign = (forward ? 1.0 : -1.0) * about;
    const double theta0 = std::atan2(a.y() - cy, a.x() - cx);
    double sweep = twoPi;
    if (edge.start != edge.end) {
        const double theta1 = std::atan2(b.y() - cy, b.x() - cx);
        sweep = std::fmod(turnSign * (theta1 - theta0) + 2 * twoPi, twoPi);
    }
    const double phi = turnSign * sweep;
    const double theta1 = theta0 + phi;
    return r * r * phi + r * cx * (std::sin(theta1) - std::sin(theta0)) -
           r * cy * (std::cos(theta1) - std::cos(theta0));
}

double loopArea(const Brep& brep, const Loop& loop) {
    double doubled = 0.0;
    for (const EdgeUseId& id : loop.edgeUses) doubled += doubledSweep(brep, *brep.findEdgeUse(id));
    return std::abs(doubled) * 0.5;
}

}  // namespace

double Outline::area() const {
    return isCircle() ? std::numbers::pi * radius * radius : std::abs(polygonArea(polygon));
}

Outline circleOutline(double cx, double cy, double radius) { return Outline{{}, {cx, cy}, radius}; }

Outline rectangleOutline(double x0, double y0, double x1, double y1) {
    return Outline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, {0, 0}, 0.0};
}

PlanarSolid makeExtrusion(std::uint64_t idNamespace, const Outline& outer, double z0, double z1,
                          const std::vector<Outline>& throughHoles, const std::vector<BlindHole>& blindHoles) {
    ExtrusionBuilder builder(idNamespace);
    std::vector<Ring> rings{builder.ring(outer, false, z0, z1)};
    for (const Outline& hole : throughHoles) rings.push_back(builder.ring(hole, true, z0, z1));
    std::vector<Ring> blind;
    for (const BlindHole& hole : blindHoles)
        blind.push_back(
            builder.ring(circleOutline(hole.centre.x, hole.centre.y, hole.radius), true, z1 - hole.depth, z1));
    std::vector<std::pair<const Ring*, bool>> bottom;
    std::vector<std::pair<const Ring*, bool>> top;
    for (const Ring& r : rings) {
        bottom.emplace_back(&r, false);
        top.emplace_back(&r, true);
    }
    for (const Ring& r : blind) top.emplace_back(&r, true);
    builder.horizontalFace(bottom, z0, false);
    builder.horizontalFace(top, z1, true);
    for (const Ring& r : rings) builder.walls(r);
    for (const Ring& r : blind) {
        builder.walls(r);
        // The hole's floor faces up, into the hole; its circle turns
        // counter-clockwise about +z as an outline's does.
        Ring floor = r;
        floor.hole = false;
        builder.horizontalFace({{&floor, false}}, r.zBottom, true);
    }
    return builder.build();
}

double verticalPrismaticVolume(const Brep& brep) {
    double volume = 0.0;
    for (const Shell& shell : brep.storage.shells) {
        for (const FaceId& faceId : shell.faces) {
            const Face& face = *brep.findFace(faceId);
            const geometry::AnalyticSurface& surface = *brep.findSurface(face.surface);
            if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
                if (std::abs(std::abs(cylinder->placement().axis().z()) - 1.0) > 1e-12)
                    throw std::invalid_argument("volume oracle: cylinder is not vertical");
                continue;
            }
            const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value());
            if (plane == nullptr) throw std::invalid_argument("volume oracle: face is neither a plane nor a cylinder");
            const double nz = plane->placement().axis().z() * (face.sameSense == shell.outward ? 1.0 : -1.0);
            if (std::abs(nz) < 1e-12) continue;
            if (std::abs(std::abs(nz) - 1.0) > 1e-12) throw std::invalid_argument("volume oracle: slanted plane");
            double area = 0.0;
            for (const FaceBoundId& boundId : face.bounds) {
                const FaceBound& bound = *brep.findFaceBound(boundId);
                const double loop = loopArea(brep, *brep.findLoop(bound.loop));
                area += bound.role == FaceBoundRole::outer ? loop : -loop;
            }
            volume += nz * plane->placement().origin().z() * area;
        }
    }
    return volume;
}

}  // namespace morvi::topology::testing
