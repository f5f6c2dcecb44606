#include "tests/display/tessellation/display_solids.h"

#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>

#include "geometry/pcurves/parametric_curve.h"
#include "tests/topology/support/brep_fixtures.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::display::testing {
namespace {

using namespace topology;
using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;

constexpr double kFullTurn = 2.0 * std::numbers::pi;

PlanarSolid publishOrThrow(BrepBuilder& builder, const BodyId& body) {
    BrepBuildResult built = builder.build();
    if (!built.brep) {
        throw std::runtime_error("display fixture did not build: " +
                                 (built.report.diagnostics.empty() ? std::string()
                                                                   : built.report.diagnostics.front().detail));
    }
    return {built.brep, body};
}

}  // namespace

PlanarSolid makeDiscSheet(std::uint64_t idNamespace, double radius) {
    BrepBuilder builder(idNamespace, {}, topology::testing::generousLimits());
    const AxisPlacement3 frame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId start = builder.addVertex(Point3(radius, 0, 0));
    const EdgeId rim = builder.addEdge(builder.addCircle(frame, radius, {0.0, kFullTurn}), start, start);
    const SurfaceId plane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const LoopId loop = builder.addLoop({builder.addEdgeUse(rim, true)});
    const FaceId face = builder.addFace(plane, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
    const BodyId body = builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    return publishOrThrow(builder, body);
}

PlanarSolid makeFrustum(std::uint64_t idNamespace, double r0, double r1, double height) {
    BrepBuilder builder(idNamespace, {}, topology::testing::generousLimits());
    const AxisPlacement3 bottomFrame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 topFrame(Point3(0, 0, height), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double slant = std::hypot(r1 - r0, height);
    const double semiAngle = std::atan2(r1 - r0, height);
    const VertexId low = builder.addVertex(Point3(r0, 0, 0));
    const VertexId high = builder.addVertex(Point3(r1, 0, height));
    const EdgeId bottom = builder.addEdge(builder.addCircle(bottomFrame, r0, {0.0, kFullTurn}), low, low);
    const EdgeId top = builder.addEdge(builder.addCircle(topFrame, r1, {0.0, kFullTurn}), high, high);
    const EdgeId seam = builder.addEdge(
        builder.addLine(Point3(r0, 0, 0), Direction3(r1 - r0, 0, height), {0.0, slant}), low, high);
    const SurfaceId cone = builder.addCone(bottomFrame, r0, semiAngle, {{0.0, kFullTurn}, {0.0, slant}});
    builder.addPCurve(bottom, cone, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, kFullTurn}));
    builder.addPCurve(top, cone, ParameterLine(ParameterPoint2(0, slant), {1, 0}, {0.0, kFullTurn}));
    builder.addPCurve(seam, cone, ParameterLine(ParameterPoint2(kFullTurn, 0), {0, 1}, {0.0, slant}));
    builder.addPCurve(seam, cone, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, slant}));
    const LoopId bandLoop = builder.addLoop({builder.addEdgeUse(bottom, true), builder.addEdgeUse(seam, true),
                                             builder.addEdgeUse(top, false), builder.addEdgeUse(seam, false)});
    const FaceId band = builder.addFace(cone, {builder.addFaceBound(bandLoop, FaceBoundRole::outer, true)}, true);
    const SurfaceId bottomPlane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0));
    const LoopId bottomLoop = builder.addLoop({builder.addEdgeUse(bottom, false)});
    const FaceId bottomCap =
        builder.addFace(bottomPlane, {builder.addFaceBound(bottomLoop, FaceBoundRole::outer, true)}, true);
    const SurfaceId topPlane = builder.addPlane(Point3(0, 0, height), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const LoopId topLoop = builder.addLoop({builder.addEdgeUse(top, true)});
    const FaceId topCap = builder.addFace(topPlane, {builder.addFaceBound(topLoop, FaceBoundRole::outer, true)}, true);
    const BodyId body =
        builder.addBody({builder.addShell({band, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)}, true);
    return publishOrThrow(builder, body);
}

PlanarSolid makeDome(std::uint64_t idNamespace, double radius, double latitude) {
    BrepBuilder builder(idNamespace, {}, topology::testing::generousLimits());
    const double z = radius * std::sin(latitude);
    const double rim = radius * std::cos(latitude);
    const AxisPlacement3 centreFrame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 rimFrame(Point3(0, 0, z), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const VertexId start = builder.addVertex(Point3(rim, 0, z));
    const EdgeId circle = builder.addEdge(builder.addCircle(rimFrame, rim, {0.0, kFullTurn}), start, start);
    const SurfaceId sphere =
        builder.addSphere(centreFrame, radius, {{0.0, kFullTurn}, {latitude, std::numbers::pi / 2}});
    builder.addPCurve(circle, sphere, ParameterLine(ParameterPoint2(0, latitude), {1, 0}, {0.0, kFullTurn}));
    const LoopId domeLoop = builder.addLoop({builder.addEdgeUse(circle, true)});
    const FaceId dome = builder.addFace(sphere, {builder.addFaceBound(domeLoop, FaceBoundRole::outer, true)}, true);
    const SurfaceId plane = builder.addPlane(Point3(0, 0, z), Direction3(0, 0, -1), Direction3(1, 0, 0));
    const LoopId discLoop = builder.addLoop({builder.addEdgeUse(circle, false)});
    const FaceId disc = builder.addFace(plane, {builder.addFaceBound(discLoop, FaceBoundRole::outer, true)}, true);
    const BodyId body = builder.addBody({builder.addShell({dome, disc}, std::nullopt, ShellRole::outer, true)}, true);
    // The validator refuses a disc bounded by one closed edge used backwards;
    // the display driver takes the tables as they are.
    return {makeBrep(builder.brep().storage), body};
}

}  // namespace morvi::display::testing
