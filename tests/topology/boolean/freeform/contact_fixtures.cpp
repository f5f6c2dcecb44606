#include "tests/topology/boolean/freeform/contact_fixtures.h"

#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/two_pi.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::testing {

namespace {

using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

std::shared_ptr<const Brep> publishedContactFixture(BrepBuilder& builder, const char* name) {
    BrepBuildResult built = builder.build();
    if (built.brep == nullptr)
        throw std::runtime_error(
            std::string(name) + " fixture failed to build: " +
            (built.report.diagnostics.empty() ? std::string("?") : built.report.diagnostics.front().detail));
    return std::move(built.brep);
}

double bernsteinMiddle(double t) { return 2.0 * t * (1.0 - t); }

// The integral of 2 t (1 - t) over [a, b].
double bernsteinMiddleIntegral(double a, double b) {
    auto antiderivative = [](double t) { return t * t - 2.0 * t * t * t / 3.0; };
    return antiderivative(b) - antiderivative(a);
}

// The quadratic Bezier curve through the control points q over [a, b]: the
// sub-curve's control points are the blossoms (a, a), (a, b) and (b, b).
std::vector<Point3> quadraticPiece(const std::array<Point3, 3>& q, double a, double b) {
    auto blossom = [&](double s, double t) {
        const double w0 = (1 - s) * (1 - t);
        const double w1 = (1 - s) * t + s * (1 - t);
        const double w2 = s * t;
        return Point3(w0 * q[0].x() + w1 * q[1].x() + w2 * q[2].x(), w0 * q[0].y() + w1 * q[1].y() + w2 * q[2].y(),
                      w0 * q[0].z() + w1 * q[1].z() + w2 * q[2].z());
    };
    return {blossom(a, a), blossom(a, b), blossom(b, b)};
}

// Edges between numbered vertices of one builder; a line unless a curve is
// given, always running from the first vertex to the second.
class ContactFixtureEdges {
public:
    explicit ContactFixtureEdges(BrepBuilder& builder) : builder_(builder) {}

    std::size_t vertex(const Point3& p) {
        points_.push_back(p);
        vertices_.push_back(builder_.addVertex(p));
        return points_.size() - 1;
    }

    EdgeId line(std::size_t a, std::size_t b) {
        if (auto found = edges_.find({a, b}); found != edges_.end()) return found->second;
        const Vector3 span = points_[b] - points_[a];
        const CurveId curve = builder_.addLine(points_[a], Direction3(span), {0.0, span.length()});
        return edges_[{a, b}] = builder_.addEdge(curve, vertices_[a], vertices_[b]);
    }

    EdgeId curved(std::size_t a, std::size_t b, const CurveId& curve) {
        return edges_[{a, b}] = builder_.addEdge(curve, vertices_[a], vertices_[b]);
    }

    // The use of the edge between a and b, whichever way it was made.
    EdgeUseId use(std::size_t a, std::size_t b) {
        if (auto found = edges_.find({a, b}); found != edges_.end()) return builder_.addEdgeUse(found->second, true);
        if (auto found = edges_.find({b, a}); found != edges_.end()) return builder_.addEdgeUse(found->second, false);
        return builder_.addEdgeUse(line(a, b), true);
    }

    FaceId planarFace(const std::vector<std::vector<std::size_t>>& cycles, const Vector3& normal) {
        std::vector<FaceBoundId> bounds;
        for (std::size_t c = 0; c < cycles.size(); ++c) {
            std::vector<EdgeUseId> uses;
            for (std::size_t k = 0; k < cycles[c].size(); ++k)
                uses.push_back(use(cycles[c][k], cycles[c][(k + 1) % cycles[c].size()]));
            bounds.push_back(builder_.addFaceBound(builder_.addLoop(std::move(uses)),
                                                   c == 0 ? FaceBoundRole::outer : FaceBoundRole::inner, true));
        }
        const Direction3 axis(normal);
        const Direction3 reference = std::abs(axis.x()) > 0.5 ? Direction3(0, 1, 0) : Direction3(1, 0, 0);
        return builder_.addFace(builder_.addPlane(points_[cycles[0][0]], axis, reference), std::move(bounds), true);
    }

    [[nodiscard]] const Point3& point(std::size_t k) const { return points_[k]; }
    [[nodiscard]] const VertexId& vertexId(std::size_t k) const { return vertices_[k]; }

private:
    BrepBuilder& builder_;
    std::vector<Point3> points_;
    std::vector<VertexId> vertices_;
    std::map<std::pair<std::size_t, std::size_t>, EdgeId> edges_;
};

}  // namespace

double SplineLid::height(double x, double y) const {
    return lidZ + bump * bernsteinMiddle(x / lidX) * bernsteinMiddle(y / lidY);
}

double SplineLid::volumeOver(double x0, double x1, double y0, double y1, double z0) const {
    return (lidZ - z0) * (x1 - x0) * (y1 - y0) + bump * lidX * lidY * bernsteinMiddleIntegral(x0 / lidX, x1 / lidX) *
                                                     bernsteinMiddleIntegral(y0 / lidY, y1 / lidY);
}

LidBlock makeLidBlock(std::uint64_t idNamespace, const SplineLid& lid, double x0, double x1, double y0, double y1,
                      double z0) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    ContactFixtureEdges edges(builder);
    std::vector<std::vector<Point3>> net(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net[static_cast<std::size_t>(i)].emplace_back(lid.lidX * i / 2.0, lid.lidY * j / 2.0,
                                                          lid.lidZ + (i == 1 && j == 1 ? lid.bump : 0.0));
    // Corners: bottom 0..3 and top 4..7, counter-clockwise from (x0, y0).
    const std::array<std::pair<double, double>, 4> corners{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}};
    for (const auto& [x, y] : corners) edges.vertex(Point3(x, y, z0));
    for (const auto& [x, y] : corners) edges.vertex(Point3(x, y, lid.height(x, y)));
    const SurfaceId lidSurface =
        builder.addBSplineSurface(2, 2, net, {0.0, 1.0}, {3, 3}, {0.0, 1.0}, {3, 3}, false, false, false, false);
    const double u0 = x0 / lid.lidX;
    const double u1 = x1 / lid.lidX;
    const double v0 = y0 / lid.lidY;
    const double v1 = y1 / lid.lidY;
    // The lid's iso-curve at fixed u (running in v) or fixed v (running in u).
    auto isoCurve = [&](bool fixedU, double level, double from, double to) {
        std::array<Point3, 3> q{Point3(0, 0, 0), Point3(0, 0, 0), Point3(0, 0, 0)};
        const std::array<double, 3> b{(1 - level) * (1 - level), 2 * level * (1 - level), level * level};
        for (std::size_t k = 0; k < 3; ++k) {
            double x = 0, y = 0, z = 0;
            for (std::size_t m = 0; m < 3; ++m) {
                const Point3& p = fixedU ? net[m][k] : net[k][m];
                x += b[m] * p.x();
                y += b[m] * p.y();
                z += b[m] * p.z();
            }
            q[k] = Point3(x, y, z);
        }
        return builder.addBSplineCurve(2, quadraticPiece(q, from, to), {from, to}, {3, 3}, false, false);
    };
    const EdgeId bottomSouth = edges.curved(4, 5, isoCurve(false, v0, u0, u1));
    const EdgeId eastSide = edges.curved(5, 6, isoCurve(true, u1, v0, v1));
    const EdgeId northSide = edges.curved(7, 6, isoCurve(false, v1, u0, u1));
    const EdgeId westSide = edges.curved(4, 7, isoCurve(true, u0, v0, v1));
    builder.addPCurve(bottomSouth, lidSurface, ParameterLine(ParameterPoint2(0, v0), {1, 0}, {u0, u1}));
    builder.addPCurve(eastSide, lidSurface, ParameterLine(ParameterPoint2(u1, 0), {0, 1}, {v0, v1}));
    builder.addPCurve(northSide, lidSurface, ParameterLine(ParameterPoint2(0, v1), {1, 0}, {u0, u1}));
    builder.addPCurve(westSide, lidSurface, ParameterLine(ParameterPoint2(u0, 0), {0, 1}, {v0, v1}));

    std::vector<FaceId> faces;
    faces.push_back(edges.planarFace({{0, 3, 2, 1}}, Vector3(0, 0, -1)));
    faces.push_back(edges.planarFace({{0, 1, 5, 4}}, Vector3(0, -1, 0)));
    faces.push_back(edges.planarFace({{1, 2, 6, 5}}, Vector3(1, 0, 0)));
    faces.push_back(edges.planarFace({{2, 3, 7, 6}}, Vector3(0, 1, 0)));
    faces.push_back(edges.planarFace({{3, 0, 4, 7}}, Vector3(-1, 0, 0)));
    const LoopId top = builder.addLoop({edges.use(4, 5), edges.use(5, 6), edges.use(6, 7), edges.use(7, 4)});
    const FaceId lidFace = builder.addFace(lidSurface, {builder.addFaceBound(top, FaceBoundRole::outer, true)}, true);
    faces.push_back(lidFace);
    const ShellId shell = builder.addShell(std::move(faces), std::nullopt, ShellRole::outer, true);
    const BodyId body = builder.addBody({shell}, true);
    return {publishedContactFixture(builder, "lid block"), body, lidFace};
}

TwoSquareSheet makeTwoSquareSheet(std::uint64_t idNamespace, double x0, double y0, double height) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    ContactFixtureEdges edges(builder);
    // 0 1 2 along y0, 3 4 5 along y0 + 1.
    for (double y : {y0, y0 + 1})
        for (double x : {x0, x0 + 1, x0 + 2}) edges.vertex(Point3(x, y, height));
    const EdgeId shared = edges.line(1, 4);
    const FaceId left = edges.planarFace({{0, 1, 4, 3}}, Vector3(0, 0, 1));
    const FaceId right = edges.planarFace({{1, 2, 5, 4}}, Vector3(0, 0, 1));
    const ShellId shell = builder.addShell({left, right}, std::nullopt, ShellRole::outer, true);
    const BodyId body = builder.addBody({shell}, false);
    return {publishedContactFixture(builder, "two-square sheet"), body, shared};
}

SeatedHemisphere makeSeatedHemisphere(std::uint64_t idNamespace, double radius, double half, double depth) {
    const double halfPi = std::numbers::pi / 2;
    const geometry::AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    // pole -> equator in the plane y = 0.
    const geometry::AxisPlacement3 meridianFrame(Point3(0, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const ParameterLine equatorLine(ParameterPoint2(0, 0), {1, 0}, {0, geometry::twoPi});
    const ParameterLine seamAtZero(ParameterPoint2(0, 0), {0, 1}, {-halfPi, 0});
    const ParameterLine seamAtTurn(ParameterPoint2(geometry::twoPi, 0), {0, 1}, {-halfPi, 0});
    SeatedHemisphere result;
    {
        BrepBuilder builder(idNamespace, {}, standardBrepLimits());
        const VertexId rim = builder.addVertex(Point3(radius, 0, 0));
        const VertexId pole = builder.addVertex(Point3(0, 0, -radius));
        const EdgeId equator = builder.addEdge(builder.addCircle(frame, radius, {0.0, geometry::twoPi}), rim, rim);
        const EdgeId seam = builder.addEdge(builder.addCircle(meridianFrame, radius, {-halfPi, 0.0}), pole, rim);
        const SurfaceId sphere = builder.addSphere(frame, radius, {{0.0, geometry::twoPi}, {-halfPi, 0.0}});
        builder.addPCurve(equator, sphere, equatorLine);
        builder.addPCurve(seam, sphere, seamAtTurn);
        builder.addPCurve(seam, sphere, seamAtZero);
        const LoopId loop = builder.addLoop(
            {builder.addEdgeUse(seam, true), builder.addEdgeUse(equator, false), builder.addEdgeUse(seam, false)});
        const FaceId bowl = builder.addFace(sphere, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
        const SurfaceId plane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
        const FaceId disc = builder.addFace(
            plane,
            {builder.addFaceBound(builder.addLoop({builder.addEdgeUse(equator, true)}), FaceBoundRole::outer, true)},
            true);
        const ShellId shell = builder.addShell({bowl, disc}, std::nullopt, ShellRole::outer, true);
        result.ballBody = builder.addBody({shell}, true);
        result.ball = publishedContactFixture(builder, "hemisphere");
    }
    {
        BrepBuilder builder(idNamespace + 1, {}, standardBrepLimits());
        ContactFixtureEdges edges(builder);
        // Bottom corners 0..3, top corners 4..7, counter-clockwise seen from +z.
        for (double z : {-depth, 0.0})
            for (const auto& [x, y] :
                 std::array<std::pair<double, double>, 4>{{{-half, -half}, {half, -half}, {half, half}, {-half, half}}})
                edges.vertex(Point3(x, y, z));
        const std::size_t rimIndex = edges.vertex(Point3(radius, 0, 0));
        const std::size_t poleIndex = edges.vertex(Point3(0, 0, -radius));
        const EdgeId equator =
            edges.curved(rimIndex, rimIndex, builder.addCircle(frame, radius, {0.0, geometry::twoPi}));
        const EdgeId seam = edges.curved(poleIndex, rimIndex, builder.addCircle(meridianFrame, radius, {-halfPi, 0.0}));
        const SurfaceId sphere = builder.addSphere(frame, radius, {{0.0, geometry::twoPi}, {-halfPi, 0.0}});
        builder.addPCurve(equator, sphere, equatorLine);
        builder.addPCurve(seam, sphere, seamAtZero);
        builder.addPCurve(seam, sphere, seamAtTurn);
        std::vector<FaceId> faces;
        faces.push_back(edges.planarFace({{0, 3, 2, 1}}, Vector3(0, 0, -1)));
        faces.push_back(edges.planarFace({{0, 1, 5, 4}}, Vector3(0, -1, 0)));
        faces.push_back(edges.planarFace({{1, 2, 6, 5}}, Vector3(1, 0, 0)));
        faces.push_back(edges.planarFace({{2, 3, 7, 6}}, Vector3(0, 1, 0)));
        faces.push_back(edges.planarFace({{3, 0, 4, 7}}, Vector3(-1, 0, 0)));
        // The top face with the seat's rim as its hole.
        const LoopId outer = builder.addLoop({edges.use(4, 5), edges.use(5, 6), edges.use(6, 7), edges.use(7, 4)});
        const LoopId hole = builder.addLoop({builder.addEdgeUse(equator, false)});
        const SurfaceId top = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
        faces.push_back(builder.addFace(top,
                                        {builder.addFaceBound(outer, FaceBoundRole::outer, true),
                                         builder.addFaceBound(hole, FaceBoundRole::inner, true)},
                                        true));
        const LoopId seatLoop = builder.addLoop(
            {builder.addEdgeUse(seam, true), builder.addEdgeUse(equator, true), builder.addEdgeUse(seam, false)});
        faces.push_back(builder.addFace(sphere, {builder.addFaceBound(seatLoop, FaceBoundRole::outer, true)}, false));
        const ShellId shell = builder.addShell(std::move(faces), std::nullopt, ShellRole::outer, true);
        result.seatBody = builder.addBody({shell}, true);
        result.seat = publishedContactFixture(builder, "hemispherical seat");
    }
    return result;
}

}  // namespace morvi::topology::testing
