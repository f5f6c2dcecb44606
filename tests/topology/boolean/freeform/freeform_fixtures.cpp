#include "tests/topology/boolean/freeform/freeform_fixtures.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep_builder.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

namespace {

Point3 revolved(RZ p, double angle, double radialScale = 1.0) {
    return Point3(p.r * radialScale * std::cos(angle), p.r * radialScale * std::sin(angle), p.z);
}

}  // namespace

std::shared_ptr<const Brep> publishedOrThrow(BrepBuilder& builder) {
    BrepBuildResult result = builder.build();
    if (!result.brep) {
        std::string reasons;
        for (const BrepDiagnostic& d : result.report.diagnostics) reasons += " " + d.detail;
        throw std::runtime_error("freeform fixture did not build:" + reasons);
    }
    return result.brep;
}

ProfileSide straightSide(RZ from, RZ to) { return {{from, to}, {1.0, 1.0}}; }

ProfileSide arcSide(RZ from, RZ to, RZ centre, bool counterClockwise) {
    const double a0 = std::atan2(from.z - centre.z, from.r - centre.r);
    double a1 = std::atan2(to.z - centre.z, to.r - centre.r);
    if (counterClockwise && a1 <= a0) a1 += 2.0 * std::numbers::pi;
    if (!counterClockwise && a1 >= a0) a1 -= 2.0 * std::numbers::pi;
    const double half = (a1 - a0) / 2.0;
    const double radius = std::hypot(from.r - centre.r, from.z - centre.z);
    const double reach = radius / std::cos(half);
    const double middle = a0 + half;
    const RZ corner{centre.r + reach * std::cos(middle), centre.z + reach * std::sin(middle)};
    return {{from, corner, to}, {1.0, std::cos(half), 1.0}};
}

SectorShape ringShape(double inner, double outer, double height) {
    SectorShape prismShape;
    prismShape.profile = {straightSide({inner, 0}, {outer, 0}), straightSide({outer, 0}, {outer, height}),
                          straightSide({outer, height}, {inner, height}), straightSide({inner, height}, {inner, 0})};
    return prismShape;
}

SectorShape taperShape() {
    SectorShape prismShape;
    prismShape.profile = {straightSide({2, 0}, {4, 0}), straightSide({4, 0}, {3, 4}), straightSide({3, 4}, {2, 4}),
                          straightSide({2, 4}, {2, 0})};
    return prismShape;
}

SectorShape shellShape() {
    const double lat = std::numbers::pi / 6;
    auto polar = [](double radius, double angle) { return RZ{radius * std::cos(angle), radius * std::sin(angle)}; };
    SectorShape prismShape;
    prismShape.profile = {
        arcSide(polar(3, -lat), polar(3, lat), {0, 0}, true), straightSide(polar(3, lat), polar(2, lat)),
        arcSide(polar(2, lat), polar(2, -lat), {0, 0}, false), straightSide(polar(2, -lat), polar(3, -lat))};
    return prismShape;
}

SectorShape tubeShape(double major, double minor) {
    SectorShape prismShape;
    prismShape.profile = {arcSide({major, -minor}, {major + minor, 0}, {major, 0}, true),
                          arcSide({major + minor, 0}, {major, minor}, {major, 0}, true),
                          straightSide({major, minor}, {major, -minor})};
    return prismShape;
}

SectorSolid makeSector(std::uint64_t idNamespace, const SectorShape& prismShape) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const std::size_t n = prismShape.profile.size();
    const double sweep = prismShape.sweep;
    const double cosHalf = std::cos(sweep / 2.0);
    auto scaleOf = [&](std::size_t side, std::size_t control) {
        auto found = prismShape.cornerScale.find({side, control});
        return found == prismShape.cornerScale.end() ? 1.0 : found->second;
    };
    // The swept arc of one profile control: start, corner, end.
    auto row = [&](RZ p, double scale) {
        return std::vector<Point3>{revolved(p, 0.0), revolved(p, sweep / 2.0, scale / cosHalf), revolved(p, sweep)};
    };

    std::vector<VertexId> startVertices;
    std::vector<VertexId> endVertices;
    std::vector<EdgeId> circles;
    for (std::size_t k = 0; k < n; ++k) {
        const RZ p = prismShape.profile[k].controls.front();
        startVertices.push_back(builder.addVertex(revolved(p, 0.0)));
        endVertices.push_back(builder.addVertex(revolved(p, sweep)));
        const CurveId curve = builder.addRationalBSplineCurve(2, row(p, scaleOf(k, 0)), {0.0, 1.0}, {3, 3},
                                                              {1.0, cosHalf, 1.0}, false, false);
        circles.push_back(builder.addEdge(curve, startVertices[k], endVertices[k]));
    }
    struct SideEdge {
        EdgeId edge;
        double length;
    };
    auto sideEdge = [&](const ProfileSide& side, double angle, VertexId from, VertexId to) -> SideEdge {
        if (side.controls.size() == 2) {
            const Point3 a = revolved(side.controls[0], angle);
            const Point3 b = revolved(side.controls[1], angle);
            const double length = (b - a).length();
            return {builder.addEdge(builder.addLine(a, Direction3(b - a), {0.0, length}), from, to), length};
        }
        std::vector<Point3> points;
        for (const RZ& c : side.controls) points.push_back(revolved(c, angle));
        const CurveId curve =
            builder.addRationalBSplineCurve(2, std::move(points), {0.0, 1.0}, {3, 3}, side.weights, false, false);
        return {builder.addEdge(curve, from, to), 1.0};
    };
    std::vector<SideEdge> startEdges;
    std::vector<SideEdge> endEdges;
    for (std::size_t s = 0; s < n; ++s) {
        const std::size_t next = (s + 1) % n;
        startEdges.push_back(sideEdge(prismShape.profile[s], 0.0, startVertices[s], startVertices[next]));
        endEdges.push_back(sideEdge(prismShape.profile[s], sweep, endVertices[s], endVertices[next]));
    }

    SectorSolid solid;
    std::vector<FaceId> faces;
    for (std::size_t s = 0; s < n; ++s) {
        const ProfileSide& side = prismShape.profile[s];
        const std::size_t next = (s + 1) % n;
        const std::size_t m = side.controls.size();
        // u runs from the side's end (u = 0) back to its start (u = 1), so
        // that the surface normal points out of a counter-clockwise profile.
        std::vector<std::vector<Point3>> net;
        std::vector<std::vector<double>> weights;
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t c = m - 1 - i;
            double scale = scaleOf(s, c);
            if (c == m - 1) scale = scaleOf(next, 0);
            net.push_back(row(side.controls[c], scale));
            const double w = side.weights[c];
            weights.push_back({w, w * cosHalf, w});
        }
        const std::uint32_t degreeU = static_cast<std::uint32_t>(m - 1);
        const SurfaceId surface =
            builder.addRationalBSplineSurface(degreeU, 2, std::move(net), {0.0, 1.0}, {degreeU + 1, degreeU + 1},
                                              {0.0, 1.0}, {3, 3}, std::move(weights), false, false, false, false);
        const double length = startEdges[s].length;
        builder.addPCurve(startEdges[s].edge, surface,
                          ParameterLine(ParameterPoint2(1, 0), {-1.0 / length, 0}, {0, length}));
        builder.addPCurve(endEdges[s].edge, surface,
                          ParameterLine(ParameterPoint2(1, 1), {-1.0 / length, 0}, {0, length}));
        builder.addPCurve(circles[s], surface, ParameterLine(ParameterPoint2(1, 0), {0, 1}, {0, 1}));
        builder.addPCurve(circles[next], surface, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0, 1}));
        const LoopId loop =
            builder.addLoop({builder.addEdgeUse(startEdges[s].edge, false), builder.addEdgeUse(circles[s], true),
                             builder.addEdgeUse(endEdges[s].edge, true), builder.addEdgeUse(circles[next], false)});
        // The fixture's own check that the surface faces out of the profile.
        const geometry::AnalyticSurface* spline = builder.brep().findSurface(surface);
        const geometry::SurfaceDerivatives d = geometry::surfaceDerivativesAt(*spline, 0.5, 0.5);
        const RZ a = side.controls.front();
        const RZ b = side.controls.back();
        const double mid = sweep / 2.0;
        const Vector3 outward = Vector3(std::cos(mid), std::sin(mid), 0) * (b.z - a.z) + Vector3(0, 0, -(b.r - a.r));
        if (!(dot(cross(d.derivativeU, d.derivativeV), outward) > 0.0))
            throw std::logic_error("sector profile must run counter-clockwise");
        const FaceId face = builder.addFace(surface, {builder.addFaceBound(loop, FaceBoundRole::outer, true)}, true);
        faces.push_back(face);
        solid.sweptFaces.push_back(face);
        solid.sweptSurfaces.push_back(surface);
    }
    std::vector<EdgeUseId> startUses;
    std::vector<EdgeUseId> endUses;
    for (std::size_t s = 0; s < n; ++s) {
        startUses.push_back(builder.addEdgeUse(startEdges[s].edge, true));
        endUses.push_back(builder.addEdgeUse(endEdges[n - 1 - s].edge, false));
    }
    const SurfaceId startPlane = builder.addPlane(Point3(0, 0, 0), Direction3(0, -1, 0), Direction3(1, 0, 0));
    const SurfaceId endPlane = builder.addPlane(Point3(0, 0, 0), Direction3(-std::sin(sweep), std::cos(sweep), 0),
                                                Direction3(std::cos(sweep), std::sin(sweep), 0));
    solid.startSide = builder.addFace(
        startPlane, {builder.addFaceBound(builder.addLoop(std::move(startUses)), FaceBoundRole::outer, true)}, true);
    solid.endSide = builder.addFace(
        endPlane, {builder.addFaceBound(builder.addLoop(std::move(endUses)), FaceBoundRole::outer, true)}, true);
    faces.push_back(solid.startSide);
    faces.push_back(solid.endSide);
    const ShellId shell = builder.addShell(std::move(faces), std::nullopt, ShellRole::outer, true);
    solid.body = builder.addBody({shell}, true);
    solid.brep = publishedOrThrow(builder);
    return solid;
}

LidBox makeLidBox(std::uint64_t idNamespace, double sx, double sy, double sz, double bump) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    LidBox box;
    box.body = addBox(builder, sx, sy, sz, false);
    std::vector<std::vector<Point3>> net(3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            net[static_cast<std::size_t>(i)].emplace_back(sx * i / 2.0, sy * j / 2.0,
                                                          sz + (i == 1 && j == 1 ? bump : 0.0));
    const SurfaceId lid = builder.addBSplineSurface(2, 2, std::move(net), {0.0, 1.0}, {3, 3}, {0.0, 1.0}, {3, 3}, false,
                                                    false, false, false);
    // The top edges run from their lower corner at unit speed; on the lid u
    // is x / sx and v is y / sy.
    for (const Edge& edge : builder.brep().storage.edges) {
        const Point3& a = builder.brep().findVertex(edge.start)->position;
        const Point3& b = builder.brep().findVertex(edge.end)->position;
        if (a.z() != sz || b.z() != sz) continue;
        const ParameterPoint2 origin(a.x() / sx, a.y() / sy);
        const double length = (b - a).length();
        builder.addPCurve(
            edge.id, lid,
            ParameterLine(origin, {(b.x() - a.x()) / (sx * length), (b.y() - a.y()) / (sy * length)}, {0.0, length}));
    }
    // The box's top face (its second) goes onto the lid; its plane goes.
    BrepStorage storage = builder.brep().storage;
    Face& top = storage.faces[1];
    std::erase_if(storage.surfaces, [&](const geometry::AnalyticSurface& s) { return s.id() == top.surface; });
    top.surface = lid;
    box.lid = top.id;
    box.brep = makeBrep(std::move(storage));
    if (!validateBrep(*box.brep, {}).valid) throw std::runtime_error("lid box fixture is not a valid solid");
    return box;
}

SquareSheet makeSquareSheet(std::uint64_t idNamespace, double size) {
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const std::array<Point3, 4> corners{Point3(0, 0, 0), Point3(size, 0, 0), Point3(size, size, 0), Point3(0, size, 0)};
    std::array<VertexId, 4> v;
    for (std::size_t i = 0; i < 4; ++i) v[i] = builder.addVertex(corners[i]);
    std::vector<EdgeUseId> uses;
    for (std::size_t i = 0; i < 4; ++i) {
        const Point3& a = corners[i];
        const Point3& b = corners[(i + 1) % 4];
        const EdgeId edge = builder.addEdge(builder.addLine(a, Direction3(b - a), {0.0, size}), v[i], v[(i + 1) % 4]);
        uses.push_back(builder.addEdgeUse(edge, true));
    }
    const SurfaceId plane = builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const FaceId face = builder.addFace(
        plane, {builder.addFaceBound(builder.addLoop(std::move(uses)), FaceBoundRole::outer, true)}, true);
    const ShellId shell = builder.addShell({face}, std::nullopt, ShellRole::outer, true);
    SquareSheet sheet;
    sheet.body = builder.addBody({shell}, false);
    sheet.brep = publishedOrThrow(builder);
    return sheet;
}

SolidUnionOperand freeformOperand(std::shared_ptr<const Brep> brep, BodyId body, std::uint64_t identity,
                                  const geometry::Transform3& placement) {
    return SolidUnionOperand{{1, identity}, std::move(brep), body, placement};
}

SolidUnionOperand blockOperand(std::uint64_t identity, double x0, double y0, double z0, double x1, double y1,
                               double z1) {
    return testing::operandOf(makeBlock(identity + 40, x0, y0, z0, x1, y1, z1), identity);
}

std::unique_ptr<freeform_detail::Engine> makeEngine(SolidUnionLimits limits, std::function<bool()> cancel,
                                                    SolidBooleanOperation operation, BrepValidationPolicy policy) {
    return std::make_unique<freeform_detail::Engine>(operation, std::move(policy), limits, std::move(cancel), 500);
}

std::size_t faceIndexOf(const freeform_detail::Engine& engine, std::uint64_t operand, const FaceId& source) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        if (engine.faces[i].operand == IdentityWords{1, operand} && engine.faces[i].sourceFace == source) return i;
    }
    throw std::out_of_range("no such prepared face");
}

}  // namespace morvi::topology::testing
