#include "tests/topology/support/brep_fixtures.h"

#include <array>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/two_pi.h"
#include "topology/brep/brep_entities.h"

namespace morvi::topology::testing {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterDomain;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;

namespace {

using geometry::twoPi;

std::shared_ptr<const Brep> buildOrThrow(BrepBuilder& builder) {
    BrepBuildResult result = builder.build();
    if (!result.brep) throw std::runtime_error("fixture did not build");
    return result.brep;
}

}  // namespace

BrepLimits generousLimits() { return standardBrepLimits(); }

BodyId addBox(BrepBuilder& builder, double sx, double sy, double sz, bool withInstances) {
    auto instance = [&](std::uint64_t offset) -> std::optional<StepInstanceId> {
        if (!withInstances) return std::nullopt;
        return StepInstanceId(1000 + offset);
    };
    std::array<VertexId, 8> v;
    for (int i = 0; i < 8; ++i) {
        const Point3 p((i & 1) ? sx : 0.0, (i & 2) ? sy : 0.0, (i & 4) ? sz : 0.0);
        v[static_cast<std::size_t>(i)] = builder.addVertex(p, instance(static_cast<std::uint64_t>(i)));
    }
    auto position = [&](int i) { return builder.brep().findVertex(v[static_cast<std::size_t>(i)])->position; };
    // Edges between vertex indexes differing in one bit, low index first.
    std::array<std::array<EdgeId, 8>, 8> edge{};
    std::uint64_t counter = 10;
    for (int a = 0; a < 8; ++a) {
        for (int bit : {1, 2, 4}) {
            const int b = a | bit;
            if (b == a) continue;
            const Point3 pa = position(a);
            const Point3 pb = position(b);
            const double length = (pb - pa).length();
            const CurveId line = builder.addLine(pa, Direction3(pb - pa), {0.0, length});
            edge[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = builder.addEdge(
                line, v[static_cast<std::size_t>(a)], v[static_cast<std::size_t>(b)], instance(counter++));
        }
    }
    // Faces as vertex cycles counter-clockwise seen from outside.
    const std::array<std::array<int, 4>, 6> cycles{{
        {0, 2, 3, 1},  // z = 0, normal -z
        {4, 5, 7, 6},  // z = sz, normal +z
        {0, 1, 5, 4},  // y = 0, normal -y
        {2, 6, 7, 3},  // y = sy, normal +y
        {0, 4, 6, 2},  // x = 0, normal -x
        {1, 3, 7, 5},  // x = sx, normal +x
    }};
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
            uses.push_back(builder.addEdgeUse(e, forward, instance(counter++)));
        }
        const LoopId loop = builder.addLoop(std::move(uses), instance(counter++));
        const FaceBoundId bound = builder.addFaceBound(loop, FaceBoundRole::outer, true, instance(counter++));
        const Point3 origin = position(cycles[f][0]);
        const Direction3 reference = std::abs(normals[f].x()) > 0.5 ? Direction3(0, 1, 0) : Direction3(1, 0, 0);
        const SurfaceId plane = builder.addPlane(origin, normals[f], reference);
        faces.push_back(builder.addFace(plane, {bound}, true, instance(counter++)));
    }
    const ShellId shell = builder.addShell(std::move(faces), instance(counter++), ShellRole::outer, true);
    return builder.addBody({shell}, true, instance(counter++));
}

BoxFixture makeBox(std::uint64_t idNamespace, double sx, double sy, double sz, bool withInstances) {
    BrepBuilder builder(idNamespace, {}, generousLimits());
    const BodyId body = addBox(builder, sx, sy, sz, withInstances);
    const ShellId shell = builder.brep().findBody(body)->shells.front();
    return {buildOrThrow(builder), body, shell};
}

CylinderFixture makeClosedCylinder(std::uint64_t idNamespace, double radius, double height) {
    BrepBuilder builder(idNamespace, {}, generousLimits());
    const AxisPlacement3 bottomFrame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 topFrame(Point3(0, 0, height), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double halfTurn = std::numbers::pi;
    // Each rim is two half circles, so that no edge starts and ends at one
    // vertex.
    const VertexId low = builder.addVertex(Point3(radius, 0, 0));
    const VertexId lowHalf = builder.addVertex(Point3(-radius, 0, 0));
    const VertexId high = builder.addVertex(Point3(radius, 0, height));
    const VertexId highHalf = builder.addVertex(Point3(-radius, 0, height));
    const EdgeId bottomA = builder.addEdge(builder.addCircle(bottomFrame, radius, {0.0, halfTurn}), low, lowHalf);
    const EdgeId bottomB = builder.addEdge(builder.addCircle(bottomFrame, radius, {halfTurn, twoPi}), lowHalf, low);
    const EdgeId topA = builder.addEdge(builder.addCircle(topFrame, radius, {0.0, halfTurn}), high, highHalf);
    const EdgeId topB = builder.addEdge(builder.addCircle(topFrame, radius, {halfTurn, twoPi}), highHalf, high);
    const EdgeId seam =
        builder.addEdge(builder.addLine(Point3(radius, 0, 0), Direction3(0, 0, 1), {0.0, height}), low, high);
    const SurfaceId cylinder = builder.addCylinder(bottomFrame, radius, {{0.0, twoPi}, {0.0, height}});
    // The band runs the bottom rim forward (u 0 to 2 pi), up the seam at
    // u = 2 pi, the top rim backward, and down the seam at u = 0: the seam's
    // first use has occurrence 0 at u = 2 pi.
    builder.addPCurve(bottomA, cylinder, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, halfTurn}));
    builder.addPCurve(bottomB, cylinder, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {halfTurn, twoPi}));
    builder.addPCurve(topA, cylinder, ParameterLine(ParameterPoint2(0, height), {1, 0}, {0.0, halfTurn}));
    builder.addPCurve(topB, cylinder, ParameterLine(ParameterPoint2(0, height), {1, 0}, {halfTurn, twoPi}));
    builder.addPCurve(seam, cylinder, ParameterLine(ParameterPoint2(twoPi, 0), {0, 1}, {0.0, height}));
    builder.addPCurve(seam, cylinder, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, height}));
    const LoopId bandLoop = builder.addLoop({builder.addEdgeUse(bottomA, true), builder.addEdgeUse(bottomB, true),
                                             builder.addEdgeUse(seam, true), builder.addEdgeUse(topB, false),
                                             builder.addEdgeUse(topA, false), builder.addEdgeUse(seam, false)});
    const FaceId band = builder.addFace(cylinder, {builder.addFaceBound(bandLoop, FaceBoundRole::outer, true)}, true);

    const SurfaceId bottomPlane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0));
    const LoopId bottomLoop = builder.addLoop({builder.addEdgeUse(bottomB, false), builder.addEdgeUse(bottomA, false)});
    const FaceId bottomCap =
        builder.addFace(bottomPlane, {builder.addFaceBound(bottomLoop, FaceBoundRole::outer, true)}, true);
    const SurfaceId topPlane = builder.addPlane(Point3(0, 0, height), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const LoopId topLoop = builder.addLoop({builder.addEdgeUse(topA, true), builder.addEdgeUse(topB, true)});
    const FaceId topCap = builder.addFace(topPlane, {builder.addFaceBound(topLoop, FaceBoundRole::outer, true)}, true);

    const ShellId shell = builder.addShell({band, bottomCap, topCap}, std::nullopt, ShellRole::outer, true);
    const BodyId body = builder.addBody({shell}, true);
    return {buildOrThrow(builder), body, band, bottomCap, topCap, seam, cylinder};
}

std::shared_ptr<const Brep> makeSphere(std::uint64_t idNamespace, double radius) {
    BrepBuilder builder(idNamespace, {}, generousLimits());
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double halfPi = std::numbers::pi / 2;
    const VertexId south = builder.addVertex(Point3(0, 0, -radius));
    const VertexId north = builder.addVertex(Point3(0, 0, radius));
    const AxisPlacement3 meridianFrame(Point3(0, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const EdgeId seam = builder.addEdge(builder.addCircle(meridianFrame, radius, {-halfPi, halfPi}), south, north);
    const SurfaceId sphere = builder.addSphere(frame, radius, {{0.0, twoPi}, {-halfPi, halfPi}});
    // The forward use runs up the u = 2π side and the reverse use down u = 0, so
    // the single loop turns counter-clockwise in (u, v) as an outer bound must.
    builder.addPCurve(seam, sphere, ParameterLine(ParameterPoint2(twoPi, 0), {0, 1}, {-halfPi, halfPi}));
    builder.addPCurve(seam, sphere, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {-halfPi, halfPi}));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(seam, true), builder.addEdgeUse(seam, false)});
    const FaceId face = builder.addFace(sphere, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    const ShellId shell = builder.addShell({face}, std::nullopt, ShellRole::outer, true);
    builder.addBody({shell}, true);
    return makeBrep(builder.brep().storage);
}

std::shared_ptr<const Brep> joinBreps(const Brep& first, const Brep& second) {
    BrepStorage joined = first.storage;
    const BrepStorage& more = second.storage;
    joined.curves.insert(joined.curves.end(), more.curves.begin(), more.curves.end());
    joined.surfaces.insert(joined.surfaces.end(), more.surfaces.begin(), more.surfaces.end());
    joined.vertices.insert(joined.vertices.end(), more.vertices.begin(), more.vertices.end());
    joined.edges.insert(joined.edges.end(), more.edges.begin(), more.edges.end());
    joined.edgeUses.insert(joined.edgeUses.end(), more.edgeUses.begin(), more.edgeUses.end());
    joined.pCurves.insert(joined.pCurves.end(), more.pCurves.begin(), more.pCurves.end());
    joined.loops.insert(joined.loops.end(), more.loops.begin(), more.loops.end());
    joined.faceBounds.insert(joined.faceBounds.end(), more.faceBounds.begin(), more.faceBounds.end());
    joined.faces.insert(joined.faces.end(), more.faces.begin(), more.faces.end());
    joined.shells.insert(joined.shells.end(), more.shells.begin(), more.shells.end());
    joined.bodies.insert(joined.bodies.end(), more.bodies.begin(), more.bodies.end());
    return makeBrep(std::move(joined));
}

}  // namespace morvi::topology::testing
