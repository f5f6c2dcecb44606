#include "tests/step/support/ap242_export_fixtures.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/axis_placement3.h"
#include "topology/brep/brep_builder.h"
#include "topology/brep/brep_entities.h"

namespace morvi::step::test {

namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using namespace morvi::topology;

constexpr double exportFixtureTurn = 2.0 * std::numbers::pi;

std::shared_ptr<const Brep> publishExportFixture(BrepBuilder& builder) {
    BrepBuildResult built = builder.build();
    if (!built.brep)
        throw std::runtime_error("export fixture did not build: " + (built.report.diagnostics.empty()
                                                                        ? std::string()
                                                                        : built.report.diagnostics.front().detail));
    return built.brep;
}

// A band between two rims about the z axis (bottom radius r0 at z = 0, top
// r1 at z = h), its surface's v running from 0 at the bottom rim to vTop at
// the top one along the seam at u = 0; closed by two discs.
template <class SurfaceMaker>
ExportFixture makeRotationalBandSolid(std::uint64_t idNamespace, double r0, double r1, double h, double vTop,
                                      SurfaceMaker&& makeSurface) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const AxisPlacement3 bottomFrame(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 topFrame(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const double half = std::numbers::pi;
    const VertexId low = builder.addVertex(Point3(r0, 0, 0));
    const VertexId lowHalf = builder.addVertex(Point3(-r0, 0, 0));
    const VertexId high = builder.addVertex(Point3(r1, 0, h));
    const VertexId highHalf = builder.addVertex(Point3(-r1, 0, h));
    const EdgeId bottomA = builder.addEdge(builder.addCircle(bottomFrame, r0, {0.0, half}), low, lowHalf);
    const EdgeId bottomB = builder.addEdge(builder.addCircle(bottomFrame, r0, {half, exportFixtureTurn}), lowHalf, low);
    const EdgeId topA = builder.addEdge(builder.addCircle(topFrame, r1, {0.0, half}), high, highHalf);
    const EdgeId topB = builder.addEdge(builder.addCircle(topFrame, r1, {half, exportFixtureTurn}), highHalf, high);
    const Point3 seamStart(r0, 0, 0);
    const Point3 seamEnd(r1, 0, h);
    const EdgeId seam = builder.addEdge(
        builder.addLine(seamStart, Direction3(seamEnd - seamStart), {0.0, (seamEnd - seamStart).length()}), low, high);
    const SurfaceId band = makeSurface(builder, bottomFrame);
    builder.addPCurve(bottomA, band, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, half}));
    builder.addPCurve(bottomB, band, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {half, exportFixtureTurn}));
    builder.addPCurve(topA, band, ParameterLine(ParameterPoint2(0, vTop), {1, 0}, {0.0, half}));
    builder.addPCurve(topB, band, ParameterLine(ParameterPoint2(0, vTop), {1, 0}, {half, exportFixtureTurn}));
    const double seamLength = (seamEnd - seamStart).length();
    builder.addPCurve(seam, band, ParameterLine(ParameterPoint2(exportFixtureTurn, 0), {0, vTop / seamLength},
                                                {0.0, seamLength}));
    builder.addPCurve(seam, band, ParameterLine(ParameterPoint2(0, 0), {0, vTop / seamLength}, {0.0, seamLength}));
    const LoopId bandLoop = builder.addLoop({builder.addEdgeUse(bottomA, true), builder.addEdgeUse(bottomB, true),
                                             builder.addEdgeUse(seam, true), builder.addEdgeUse(topB, false),
                                             builder.addEdgeUse(topA, false), builder.addEdgeUse(seam, false)});
    const FaceId bandFace =
        builder.addFace(band, {builder.addFaceBound(bandLoop, FaceBoundRole::outer, true)}, true);
    const SurfaceId bottomPlane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0));
    const LoopId bottomLoop = builder.addLoop({builder.addEdgeUse(bottomB, false), builder.addEdgeUse(bottomA, false)});
    const FaceId bottomCap =
        builder.addFace(bottomPlane, {builder.addFaceBound(bottomLoop, FaceBoundRole::outer, true)}, true);
    const SurfaceId topPlane = builder.addPlane(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const LoopId topLoop = builder.addLoop({builder.addEdgeUse(topA, true), builder.addEdgeUse(topB, true)});
    const FaceId topCap = builder.addFace(topPlane, {builder.addFaceBound(topLoop, FaceBoundRole::outer, true)}, true);
    const BodyId body =
        builder.addBody({builder.addShell({bandFace, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)}, true);
    return {publishExportFixture(builder), body, std::numbers::pi * h * (r0 * r0 + r0 * r1 + r1 * r1) / 3.0};
}

// The six faces of the box [lo, hi]^3; a reversed box faces into itself,
// as the void shell of a solid does.
ShellId addExportBoxShell(BrepBuilder& builder, double lo, double hi, bool reversed, ShellRole role,
                          bool splineTop = false) {
    std::array<VertexId, 8> corner;
    for (int i = 0; i < 8; ++i)
        corner[static_cast<std::size_t>(i)] =
            builder.addVertex(Point3(i & 1 ? hi : lo, i & 2 ? hi : lo, i & 4 ? hi : lo));
    std::vector<std::pair<std::pair<int, int>, EdgeId>> edges;
    const auto edgeBetween = [&](int a, int b) -> std::pair<EdgeId, bool> {
        for (const auto& [ends, edge] : edges) {
            if (ends == std::pair(a, b)) return {edge, true};
            if (ends == std::pair(b, a)) return {edge, false};
        }
        const Point3 p = builder.brep().findVertex(corner[static_cast<std::size_t>(a)])->position;
        const Point3 q = builder.brep().findVertex(corner[static_cast<std::size_t>(b)])->position;
        const EdgeId edge = builder.addEdge(builder.addLine(p, Direction3(q - p), {0.0, (q - p).length()}),
                                            corner[static_cast<std::size_t>(a)], corner[static_cast<std::size_t>(b)]);
        edges.push_back({{a, b}, edge});
        return {edge, true};
    };
    // Each face: outward normal and its corners counter-clockwise seen from outside.
    struct BoxFace {
        Direction3 normal;
        std::array<int, 4> corners;
    };
    const BoxFace faces[] = {{Direction3(0, 0, -1), {0, 2, 3, 1}}, {Direction3(0, 0, 1), {4, 5, 7, 6}},
                             {Direction3(0, -1, 0), {0, 1, 5, 4}}, {Direction3(0, 1, 0), {2, 6, 7, 3}},
                             {Direction3(-1, 0, 0), {0, 4, 6, 2}}, {Direction3(1, 0, 0), {1, 3, 7, 5}}};
    std::vector<FaceId> faceIds;
    for (const BoxFace& face : faces) {
        std::array<int, 4> order = face.corners;
        if (reversed) order = {order[0], order[3], order[2], order[1]};
        std::vector<EdgeUseId> uses;
        for (int i = 0; i < 4; ++i) {
            const auto [edge, forward] = edgeBetween(order[static_cast<std::size_t>(i)],
                                                     order[static_cast<std::size_t>((i + 1) % 4)]);
            uses.push_back(builder.addEdgeUse(edge, forward));
        }
        const Point3 anchor = builder.brep().findVertex(corner[static_cast<std::size_t>(face.corners[0])])->position;
        const geometry::Vector3 n = face.normal;
        const Direction3 reference(std::abs(n.x()) > 0.5 ? geometry::Vector3(0, 1, 0) : geometry::Vector3(1, 0, 0));
        const bool top = face.normal.z() > 0.5;
        // The bilinear patch's rows run along x and its columns along y, so
        // its natural normal is +z, outward like the plane it replaces.
        const SurfaceId plane =
            splineTop && top
                ? builder.addBSplineSurface(1, 1, {{Point3(lo, lo, hi), Point3(lo, hi, hi)},
                                                   {Point3(hi, lo, hi), Point3(hi, hi, hi)}},
                                            {0.0, 1.0}, {2, 2}, {0.0, 1.0}, {2, 2}, false, false, false, false)
                : builder.addPlane(anchor, face.normal, reference);
        faceIds.push_back(builder.addFace(
            plane, {builder.addFaceBound(builder.addLoop(std::move(uses)), FaceBoundRole::outer, true)}, !reversed));
    }
    return builder.addShell(std::move(faceIds), std::nullopt, role, true);
}

}  // namespace

ExportFixture makeConeFrustum(std::uint64_t idNamespace, double r0, double h, double semiAngle) {
    const double vTop = h / std::cos(semiAngle);
    const double r1 = r0 + h * std::tan(semiAngle);
    return makeRotationalBandSolid(idNamespace, r0, r1, h, vTop, [&](BrepBuilder& builder, const AxisPlacement3& f) {
        return builder.addCone(f, r0, semiAngle, {{0.0, exportFixtureTurn}, {0.0, vTop}});
    });
}

ExportFixture makeRevolvedFrustum(std::uint64_t idNamespace, double r0, double r1, double h) {
    const double length = std::hypot(r1 - r0, h);
    return makeRotationalBandSolid(idNamespace, r0, r1, h, length, [&](BrepBuilder& builder, const AxisPlacement3& f) {
        const ParameterLine profile(ParameterPoint2(r0, 0), {(r1 - r0) / length, h / length}, {0.0, length});
        return builder.addRevolutionSurface(f, geometry::ParametricCurve(profile),
                                            {{0.0, exportFixtureTurn}, {0.0, length}});
    });
}

ExportFixture makeBoxWithVoid(std::uint64_t idNamespace, double outer, double inner) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const double lo = (outer - inner) / 2.0;
    const ShellId outside = addExportBoxShell(builder, 0.0, outer, false, ShellRole::outer);
    const ShellId cavity = addExportBoxShell(builder, lo, lo + inner, true, ShellRole::inner);
    const BodyId body = builder.addBody({outside, cavity}, true);
    return {publishExportFixture(builder), body, outer * outer * outer - inner * inner * inner};
}

ExportFixture makeSquareSheet(std::uint64_t idNamespace, double side) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const Point3 corners[] = {Point3(0, 0, 0), Point3(side, 0, 0), Point3(side, side, 0), Point3(0, side, 0)};
    std::array<VertexId, 4> vertices;
    for (std::size_t i = 0; i < 4; ++i) vertices[i] = builder.addVertex(corners[i]);
    std::vector<EdgeUseId> uses;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point3& p = corners[i];
        const Point3& q = corners[(i + 1) % 4];
        const EdgeId edge =
            builder.addEdge(builder.addLine(p, Direction3(q - p), {0.0, side}), vertices[i], vertices[(i + 1) % 4]);
        uses.push_back(builder.addEdgeUse(edge, true));
    }
    const SurfaceId plane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const FaceId face =
        builder.addFace(plane, {builder.addFaceBound(builder.addLoop(std::move(uses)), FaceBoundRole::outer, true)}, true);
    const BodyId body = builder.addBody({builder.addShell({face}, std::nullopt, ShellRole::outer, true)}, false);
    return {publishExportFixture(builder), body, side * side};
}

ExportFixture makeSplineTopCube(std::uint64_t idNamespace) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const ShellId box = addExportBoxShell(builder, 0.0, 1.0, false, ShellRole::outer, true);
    const BodyId body = builder.addBody({box}, true);
    return {publishExportFixture(builder), body, 1.0};
}

}  // namespace morvi::step::test
