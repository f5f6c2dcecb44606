#include "tests/topology/validation/validation_fixtures.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/two_pi.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::validation_testing {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;

namespace {

using geometry::twoPi;
constexpr double halfPi = std::numbers::pi / 2.0;

BrepBuilder newBuilder() { return BrepBuilder(21, {}, standardBrepLimits()); }

ShellId addBlock(BrepBuilder& builder, const Point3& lo, const Point3& hi, ShellRole role, bool outward) {
    std::array<VertexId, 8> v;
    std::array<Point3, 8> p{lo, lo, lo, lo, lo, lo, lo, lo};
    for (int i = 0; i < 8; ++i) {
        p[static_cast<std::size_t>(i)] =
            Point3((i & 1) ? hi.x() : lo.x(), (i & 2) ? hi.y() : lo.y(), (i & 4) ? hi.z() : lo.z());
        v[static_cast<std::size_t>(i)] = builder.addVertex(p[static_cast<std::size_t>(i)]);
    }
    std::array<std::array<EdgeId, 8>, 8> edge{};
    for (int a = 0; a < 8; ++a) {
        for (int bit : {1, 2, 4}) {
            const int b = a | bit;
            if (b == a) continue;
            const Point3& pa = p[static_cast<std::size_t>(a)];
            const Point3& pb = p[static_cast<std::size_t>(b)];
            const CurveId line = builder.addLine(pa, Direction3(pb - pa), {0.0, (pb - pa).length()});
            edge[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] =
                builder.addEdge(line, v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)]);
        }
    }
    const std::array<std::array<int, 4>, 6> cycles{
        {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}}};
    const std::array<Direction3, 6> normals{Direction3(0, 0, -1), Direction3(0, 0, 1),  Direction3(0, -1, 0),
                                            Direction3(0, 1, 0),  Direction3(-1, 0, 0), Direction3(1, 0, 0)};
    std::vector<FaceId> faces;
    for (std::size_t f = 0; f < 6; ++f) {
        std::vector<EdgeUseId> uses;
        for (std::size_t k = 0; k < 4; ++k) {
            const int a = cycles[f][k];
            const int b = cycles[f][(k + 1) % 4];
            const bool forward = a < b;
            const EdgeId e = forward ? edge[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)]
                                     : edge[static_cast<std::size_t>(b)][static_cast<std::size_t>(a)];
            uses.push_back(builder.addEdgeUse(e, forward));
        }
        const LoopId loop = builder.addLoop(std::move(uses));
        const FaceBoundId bound = builder.addFaceBound(loop, FaceBoundRole::outer, true);
        const Direction3 reference = std::abs(normals[f].x()) > 0.5 ? Direction3(0, 1, 0) : Direction3(1, 0, 0);
        const SurfaceId plane = builder.addPlane(p[static_cast<std::size_t>(cycles[f][0])], normals[f], reference);
        faces.push_back(builder.addFace(plane, {bound}, true));
    }
    return builder.addShell(std::move(faces), std::nullopt, role, outward);
}

// A planar disc face bounded by one closed conic edge used once; `forward`
// runs the edge along its parameter.
FaceId addDisc(BrepBuilder& builder, EdgeId rim, const Point3& origin, const Direction3& normal, bool forward) {
    const SurfaceId plane = builder.addPlane(origin, normal, Direction3(0, 1, 0));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(rim, forward)});
    return builder.addFace(plane, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
}

struct Band {
    FaceId face;
    EdgeId bottom;
    EdgeId top;
};

// A band between two closed rim edges through vertices on the seam at
// angle 0, joined by a straight seam edge, looped bottom, up, top back, down.
Band addBand(BrepBuilder& builder, SurfaceId surface, EdgeId bottom, EdgeId top, VertexId low, VertexId high,
             const Point3& lowPoint, const Point3& highPoint) {
    const EdgeId seam = builder.addEdge(
        builder.addLine(lowPoint, Direction3(highPoint - lowPoint), {0.0, (highPoint - lowPoint).length()}), low, high);
    const LoopId loop = builder.addLoop({builder.addEdgeUse(bottom, true), builder.addEdgeUse(seam, true),
                                         builder.addEdgeUse(top, false), builder.addEdgeUse(seam, false)});
    return {builder.addFace(surface, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true), bottom, top};
}

}  // namespace

std::shared_ptr<const Brep> publish(BrepStorage storage) { return makeBrep(std::move(storage)); }

BrepStorage boxStorage(double sx, double sy, double sz) {
    BrepBuilder builder = newBuilder();
    const ShellId shell = addBlock(builder, Point3(0, 0, 0), Point3(sx, sy, sz), ShellRole::outer, true);
    builder.addBody({shell}, true);
    return builder.brep().storage;
}

BrepStorage splineTopBoxStorage(double sx, double sy, double sz, double bump) {
    BrepBuilder builder = newBuilder();
    const ShellId shell = addBlock(builder, Point3(0, 0, 0), Point3(sx, sy, sz), ShellRole::outer, true);
    builder.addBody({shell}, true);
    std::vector<std::vector<Point3>> net(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net[static_cast<std::size_t>(i)].emplace_back(sx * i / 2.0, sy * j / 2.0,
                                                          sz + (i == 1 && j == 1 ? bump : 0.0));
    const SurfaceId patch = builder.addBSplineSurface(2, 2, std::move(net), {0.0, 1.0}, {3, 3}, {0.0, 1.0}, {3, 3},
                                                      false, false, false, false);
    BrepStorage storage = builder.brep().storage;
    storage.faces[1].surface = patch;
    return storage;
}

BrepStorage boxWithVoidStorage(double lo, bool voidOutward) {
    BrepBuilder builder = newBuilder();
    const ShellId outer = addBlock(builder, Point3(0, 0, 0), Point3(4, 4, 4), ShellRole::outer, true);
    const ShellId inner =
        addBlock(builder, Point3(lo, lo, lo), Point3(lo + 1, lo + 1, lo + 1), ShellRole::inner, voidOutward);
    builder.addBody({outer, inner}, true);
    return builder.brep().storage;
}

namespace {

ShellId addClosedCylinder(BrepBuilder& builder, double radius, double z0, double height, bool withPCurves,
                          double domainMargin, ShellRole role, bool outward, bool revolved = false) {
    const double z1 = z0 + height;
    const AxisPlacement3 bottomFrame(Point3(0, 0, z0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 topFrame(Point3(0, 0, z1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const Point3 lowPoint(radius, 0, z0);
    const Point3 highPoint(radius, 0, z1);
    const VertexId low = builder.addVertex(lowPoint);
    const VertexId high = builder.addVertex(highPoint);
    const EdgeId bottom = builder.addEdge(builder.addCircle(bottomFrame, radius, {0.0, twoPi}), low, low);
    const EdgeId top = builder.addEdge(builder.addCircle(topFrame, radius, {0.0, twoPi}), high, high);
    // Revolved: the profile is the line at the radius, read by height.
    const SurfaceId cylinder =
        revolved ? builder.addRevolutionSurface(bottomFrame,
                                                ParameterLine(ParameterPoint2(radius, -domainMargin), {0, 1},
                                                              {-domainMargin, height + domainMargin}),
                                                {{0.0, twoPi}, {-domainMargin, height + domainMargin}})
                 : builder.addCylinder(bottomFrame, radius, {{0.0, twoPi}, {-domainMargin, height + domainMargin}});
    const Band band = addBand(builder, cylinder, bottom, top, low, high, lowPoint, highPoint);
    if (withPCurves) {
        const Brep& brep = builder.brep();
        const Loop& loop = *brep.findLoop(brep.findFaceBound(brep.findFace(band.face)->bounds.front())->loop);
        const EdgeId seam = brep.findEdgeUse(loop.edgeUses[1])->edge;
        builder.addPCurve(bottom, cylinder, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, twoPi}));
        builder.addPCurve(top, cylinder, ParameterLine(ParameterPoint2(0, height), {1, 0}, {0.0, twoPi}));
        builder.addPCurve(seam, cylinder, ParameterLine(ParameterPoint2(twoPi, 0), {0, 1}, {0.0, height}));
        builder.addPCurve(seam, cylinder, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, height}));
    }
    const FaceId bottomCap = addDisc(builder, bottom, Point3(0, 0, z0), Direction3(0, 0, -1), false);
    const FaceId topCap = addDisc(builder, top, Point3(0, 0, z1), Direction3(0, 0, 1), true);
    return builder.addShell({band.face, bottomCap, topCap}, std::nullopt, role, outward);
}

}  // namespace

BrepStorage closedCylinderStorage(double radius, double height, bool withPCurves, double domainMargin) {
    BrepBuilder builder = newBuilder();
    builder.addBody(
        {addClosedCylinder(builder, radius, 0.0, height, withPCurves, domainMargin, ShellRole::outer, true)}, true);
    return builder.brep().storage;
}

BrepStorage revolvedCylinderStorage(double radius, double height) {
    BrepBuilder builder = newBuilder();
    builder.addBody({addClosedCylinder(builder, radius, 0.0, height, true, 0.0, ShellRole::outer, true, true)}, true);
    return builder.brep().storage;
}

BrepStorage cylinderWithVoidStorage(double radius, double height, double voidRadius, double voidBottom,
                                    double voidHeight) {
    BrepBuilder builder = newBuilder();
    const ShellId outer = addClosedCylinder(builder, radius, 0.0, height, true, 0.0, ShellRole::outer, true);
    const ShellId inner =
        addClosedCylinder(builder, voidRadius, voidBottom, voidHeight, true, 0.0, ShellRole::inner, false);
    builder.addBody({outer, inner}, true);
    return builder.brep().storage;
}

BrepStorage obliqueCylinderStorage(double radius, double height, double slope) {
    BrepBuilder builder = newBuilder();
    const AxisPlacement3 bottomFrame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const Direction3 cutNormal(-slope, 0, 1);
    const AxisPlacement3 cutFrame(Point3(0, 0, height), cutNormal, Direction3(1, 0, slope));
    const double stretch = std::sqrt(1 + slope * slope);
    const Point3 lowPoint(radius, 0, 0);
    const Point3 highPoint(radius, 0, height + slope * radius);
    const VertexId low = builder.addVertex(lowPoint);
    const VertexId high = builder.addVertex(highPoint);
    const EdgeId bottom = builder.addEdge(builder.addCircle(bottomFrame, radius, {0.0, twoPi}), low, low);
    const EdgeId top =
        builder.addEdge(builder.addEllipse(cutFrame, radius * stretch, radius, {0.0, twoPi}), high, high);
    const double reach = height + std::abs(slope) * radius;
    const SurfaceId cylinder = builder.addCylinder(bottomFrame, radius, {{0.0, twoPi}, {0.0, reach}});
    const Band band = addBand(builder, cylinder, bottom, top, low, high, lowPoint, highPoint);
    const FaceId bottomCap = addDisc(builder, bottom, Point3(0, 0, 0), Direction3(0, 0, -1), false);
    const SurfaceId cutPlane = builder.addPlane(Point3(0, 0, height), cutNormal, Direction3(1, 0, slope));
    const LoopId cutLoop = builder.addLoop({builder.addEdgeUse(top, true)});
    const FaceId topCap = builder.addFace(cutPlane, {builder.addFaceBound(cutLoop, FaceBoundRole::outer, true)}, true);
    builder.addBody({builder.addShell({band.face, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)}, true);
    return builder.brep().storage;
}

BrepStorage stackedCylinderStorage(double radius, double h1, double h2) {
    BrepBuilder builder = newBuilder();
    const double total = h1 + h2;
    const AxisPlacement3 bottomFrame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const std::array<Point3, 3> seamPoints{Point3(radius, 0, 0), Point3(radius, 0, h1), Point3(radius, 0, total)};
    std::array<VertexId, 3> vertices{};
    std::array<EdgeId, 3> rims{};
    for (std::size_t i = 0; i < 3; ++i) {
        vertices[i] = builder.addVertex(seamPoints[i]);
        const AxisPlacement3 frame(Point3(0, 0, seamPoints[i].z()), Direction3(0, 0, 1), Direction3(1, 0, 0));
        rims[i] = builder.addEdge(builder.addCircle(frame, radius, {0.0, twoPi}), vertices[i], vertices[i]);
    }
    const SurfaceId cylinder = builder.addCylinder(bottomFrame, radius, {{0.0, twoPi}, {0.0, total}});
    const Band lower =
        addBand(builder, cylinder, rims[0], rims[1], vertices[0], vertices[1], seamPoints[0], seamPoints[1]);
    const Band upper =
        addBand(builder, cylinder, rims[1], rims[2], vertices[1], vertices[2], seamPoints[1], seamPoints[2]);
    const FaceId bottomCap = addDisc(builder, rims[0], Point3(0, 0, 0), Direction3(0, 0, -1), false);
    const FaceId topCap = addDisc(builder, rims[2], Point3(0, 0, total), Direction3(0, 0, 1), true);
    builder.addBody(
        {builder.addShell({lower.face, upper.face, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)}, true);
    return builder.brep().storage;
}

BrepStorage frustumStorage(double r0, double slant, double semiAngle) {
    BrepBuilder builder = newBuilder();
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double r1 = r0 + slant * std::sin(semiAngle);
    const double h = slant * std::cos(semiAngle);
    const AxisPlacement3 topFrame(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const Point3 lowPoint(r0, 0, 0);
    const Point3 highPoint(r1, 0, h);
    const VertexId low = builder.addVertex(lowPoint);
    const VertexId high = builder.addVertex(highPoint);
    const EdgeId bottom = builder.addEdge(builder.addCircle(frame, r0, {0.0, twoPi}), low, low);
    const EdgeId top = builder.addEdge(builder.addCircle(topFrame, r1, {0.0, twoPi}), high, high);
    const SurfaceId cone = builder.addCone(frame, r0, semiAngle, {{0.0, twoPi}, {0.0, slant}});
    const Band band = addBand(builder, cone, bottom, top, low, high, lowPoint, highPoint);
    const Loop& loop = *builder.brep().findLoop(
        builder.brep().findFaceBound(builder.brep().findFace(band.face)->bounds.front())->loop);
    const EdgeId seam = builder.brep().findEdgeUse(loop.edgeUses[1])->edge;
    builder.addPCurve(bottom, cone, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, twoPi}));
    builder.addPCurve(top, cone, ParameterLine(ParameterPoint2(0, slant), {1, 0}, {0.0, twoPi}));
    builder.addPCurve(seam, cone, ParameterLine(ParameterPoint2(twoPi, 0), {0, 1}, {0.0, slant}));
    builder.addPCurve(seam, cone, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, slant}));
    const FaceId bottomCap = addDisc(builder, bottom, Point3(0, 0, 0), Direction3(0, 0, -1), false);
    const FaceId topCap = addDisc(builder, top, Point3(0, 0, h), Direction3(0, 0, 1), true);
    builder.addBody({builder.addShell({band.face, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)}, true);
    return builder.brep().storage;
}

BrepStorage sphereStorage(double radius) {
    BrepBuilder builder = newBuilder();
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId south = builder.addVertex(Point3(0, 0, -radius));
    const VertexId north = builder.addVertex(Point3(0, 0, radius));
    const AxisPlacement3 meridianFrame(Point3(0, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const EdgeId seam = builder.addEdge(builder.addCircle(meridianFrame, radius, {-halfPi, halfPi}), south, north);
    const SurfaceId sphere = builder.addSphere(frame, radius, {{0.0, twoPi}, {-halfPi, halfPi}});
    // Up the seam at 2 pi, down at 0: counter-clockwise in (u, v).
    builder.addPCurve(seam, sphere, ParameterLine(ParameterPoint2(twoPi, 0), {0, 1}, {-halfPi, halfPi}));
    builder.addPCurve(seam, sphere, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {-halfPi, halfPi}));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(seam, true), builder.addEdgeUse(seam, false)});
    const FaceId face = builder.addFace(sphere, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, true);
    return builder.brep().storage;
}

BrepStorage torusStorage(double majorRadius, double minorRadius) {
    BrepBuilder builder = newBuilder();
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId corner = builder.addVertex(Point3(majorRadius + minorRadius, 0, 0));
    const EdgeId equator =
        builder.addEdge(builder.addCircle(frame, majorRadius + minorRadius, {0.0, twoPi}), corner, corner);
    const AxisPlacement3 tubeFrame(Point3(majorRadius, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const EdgeId tube = builder.addEdge(builder.addCircle(tubeFrame, minorRadius, {0.0, twoPi}), corner, corner);
    const SurfaceId torus = builder.addTorus(frame, majorRadius, minorRadius, {{0.0, twoPi}, {0.0, twoPi}});
    builder.addPCurve(equator, torus, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, twoPi}));
    builder.addPCurve(tube, torus, ParameterLine(ParameterPoint2(twoPi, 0), {0, 1}, {0.0, twoPi}));
    builder.addPCurve(equator, torus, ParameterLine(ParameterPoint2(0, twoPi), {1, 0}, {0.0, twoPi}));
    builder.addPCurve(tube, torus, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, twoPi}));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(equator, true), builder.addEdgeUse(tube, true),
                                         builder.addEdgeUse(equator, false), builder.addEdgeUse(tube, false)});
    const FaceId face = builder.addFace(torus, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, true);
    return builder.brep().storage;
}

}  // namespace morvi::topology::validation_testing
