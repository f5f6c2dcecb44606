#include "tests/topology/seams/seams_fixtures.h"

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/pcurves/parameter_line.h"
#include "geometry/primitives/axis_placement3.h"
#include "geometry/primitives/two_pi.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::seams_testing {

namespace {

using geometry::AxisPlacement3;
using geometry::Direction3;
using geometry::ParameterLine;
using geometry::ParameterPoint2;
using geometry::Point3;

using geometry::twoPi;

Point3 rim(double r, double angle, double z) { return Point3(r * std::cos(angle), r * std::sin(angle), z); }

FaceId addFace(BrepBuilder& builder, SurfaceId surface, const std::vector<std::pair<EdgeId, bool>>& uses,
               FaceBoundRole role = FaceBoundRole::outer) {
    std::vector<EdgeUseId> ids;
    for (const auto& [edge, forward] : uses) ids.push_back(builder.addEdgeUse(edge, forward));
    return builder.addFace(surface, {builder.addFaceBound(builder.addLoop(ids), role, true)}, true);
}

// Moves every record of `faceId` and of the ids listed into `idNamespace`.
void moveFaceToNamespace(BrepStorage& s, const FaceId& faceId, std::uint64_t idNamespace) {
    auto moved = [idNamespace](const auto& id) {
        using Id = std::decay_t<decltype(id)>;
        return Id(idNamespace, id.value());
    };
    for (Face& face : s.faces) {
        if (face.id != faceId) continue;
        for (FaceBound& bound : s.faceBounds) {
            if (std::find(face.bounds.begin(), face.bounds.end(), bound.id) == face.bounds.end()) continue;
            for (Loop& loop : s.loops) {
                if (loop.id != bound.loop) continue;
                for (EdgeUse& use : s.edgeUses) {
                    auto at = std::find(loop.edgeUses.begin(), loop.edgeUses.end(), use.id);
                    if (at == loop.edgeUses.end()) continue;
                    use.id = moved(use.id);
                    *at = use.id;
                }
                loop.id = moved(loop.id);
                bound.loop = loop.id;
            }
            const FaceBoundId old = bound.id;
            bound.id = moved(bound.id);
            std::replace(face.bounds.begin(), face.bounds.end(), old, bound.id);
        }
        for (Shell& shell : s.shells) std::replace(shell.faces.begin(), shell.faces.end(), face.id, moved(face.id));
        face.id = moved(face.id);
    }
}

}  // namespace

FlattedCylinder flattedCylinder(std::uint64_t idNamespace, std::uint64_t secondNamespace, double turn) {
    const double r = 2.0;
    const double h = 3.0;
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const AxisPlacement3 low(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 high(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 turned(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(std::cos(turn), std::sin(turn), 0));
    FlattedCylinder out;
    const VertexId b0 = builder.addVertex(rim(r, 0, 0));
    const VertexId t0 = builder.addVertex(rim(r, 0, h));
    const VertexId b1 = builder.addVertex(rim(r, 1, 0));
    const VertexId t1 = builder.addVertex(rim(r, 1, h));
    const VertexId b2 = builder.addVertex(rim(r, 2, 0));
    const VertexId t2 = builder.addVertex(rim(r, 2, h));
    const EdgeId bottom1 = builder.addEdge(builder.addCircle(low, r, {0.0, 1.0}), b0, b1);
    const EdgeId bottom2 = builder.addEdge(builder.addCircle(low, r, {2.0, twoPi}), b2, b0);
    const EdgeId top1 = builder.addEdge(builder.addCircle(high, r, {0.0, 1.0}), t0, t1);
    const EdgeId top2 = builder.addEdge(builder.addCircle(high, r, {2.0, twoPi}), t2, t0);
    auto generator = [&](double angle, VertexId from, VertexId to) {
        return builder.addEdge(builder.addLine(rim(r, angle, 0), Direction3(0, 0, 1), {0.0, h}), from, to);
    };
    const EdgeId g0 = generator(0.0, b0, t0);
    const EdgeId g1 = generator(1.0, b1, t1);
    const EdgeId g2 = generator(2.0, b2, t2);
    const double chord = (rim(r, 2, 0) - rim(r, 1, 0)).length();
    const Direction3 across(rim(r, 2, 0) - rim(r, 1, 0));
    const EdgeId chordBottom = builder.addEdge(builder.addLine(rim(r, 1, 0), across, {0.0, chord}), b1, b2);
    const EdgeId chordTop = builder.addEdge(builder.addLine(rim(r, 1, h), across, {0.0, chord}), t1, t2);

    const SurfaceId cylinder1 = builder.addCylinder(low, r, {{0.0, twoPi}, {0.0, h}});
    const SurfaceId cylinder2 = builder.addCylinder(turned, r, {{0.0, twoPi}, {0.0, h}});
    auto line = [](double u, double v, double du, double dv, double t0, double t1) {
        return ParameterLine(ParameterPoint2(u, v), {du, dv}, {t0, t1});
    };
    builder.addPCurve(bottom1, cylinder1, line(0, 0, 1, 0, 0.0, 1.0));
    builder.addPCurve(g1, cylinder1, line(1, 0, 0, 1, 0.0, h));
    builder.addPCurve(top1, cylinder1, line(0, h, 1, 0, 0.0, 1.0));
    builder.addPCurve(g0, cylinder1, line(0, 0, 0, 1, 0.0, h));
    builder.addPCurve(bottom2, cylinder2, line(0, 0, 1, 0, 2.0, twoPi));
    builder.addPCurve(g0, cylinder2, line(twoPi, 0, 0, 1, 0.0, h));
    builder.addPCurve(top2, cylinder2, line(0, h, 1, 0, 2.0, twoPi));
    builder.addPCurve(g2, cylinder2, line(2, 0, 0, 1, 0.0, h));

    out.first = addFace(builder, cylinder1, {{bottom1, true}, {g1, true}, {top1, false}, {g0, false}});
    out.second = addFace(builder, cylinder2, {{bottom2, true}, {g0, true}, {top2, false}, {g2, false}});
    const SurfaceId flatPlane = builder.addPlane(rim(r, 1, 0), Direction3(std::cos(1.5), std::sin(1.5), 0), across);
    out.flat = addFace(builder, flatPlane, {{g2, true}, {chordTop, false}, {g1, false}, {chordBottom, true}});
    const FaceId bottomCap =
        addFace(builder, builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0)),
                {{bottom1, false}, {bottom2, false}, {chordBottom, false}});
    const FaceId topCap = addFace(builder, builder.addPlane(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                  {{top1, true}, {chordTop, true}, {top2, true}});
    builder.addBody(
        {builder.addShell({out.first, out.second, out.flat, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)},
        true);
    out.storage = builder.brep().storage;
    out.splitSeam = g0;
    out.generator1 = g1;
    out.generator2 = g2;
    out.seamBottom = b0;
    out.seamTop = t0;
    if (secondNamespace != 0) {
        moveFaceToNamespace(out.storage, out.second, secondNamespace);
        out.second = FaceId(secondNamespace, out.second.value());
    }
    return out;
}

SeamlessBand seamlessBand(double bottomAngle, double topAngle, std::uint64_t idNamespace, double height) {
    const double r = 2.0;
    const double h = height;
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const AxisPlacement3 low(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 high(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    SeamlessBand out;
    const VertexId vb = builder.addVertex(rim(r, bottomAngle, 0));
    const VertexId vt = builder.addVertex(rim(r, topAngle, h));
    out.bottom = builder.addEdge(builder.addCircle(low, r, {bottomAngle, bottomAngle + twoPi}), vb, vb);
    out.top = builder.addEdge(builder.addCircle(high, r, {topAngle, topAngle + twoPi}), vt, vt);
    const SurfaceId cylinder = builder.addCylinder(low, r, {{0.0, twoPi}, {0.0, h}});
    builder.addPCurve(out.bottom, cylinder,
                      ParameterLine(ParameterPoint2(0, 0), {1, 0}, {bottomAngle, bottomAngle + twoPi}));
    builder.addPCurve(out.top, cylinder, ParameterLine(ParameterPoint2(0, h), {1, 0}, {topAngle, topAngle + twoPi}));
    // Outward band: the bottom rim runs with increasing u, the top one back.
    const FaceBoundId outer =
        builder.addFaceBound(builder.addLoop({builder.addEdgeUse(out.bottom, true)}), FaceBoundRole::outer, true);
    const FaceBoundId inner =
        builder.addFaceBound(builder.addLoop({builder.addEdgeUse(out.top, false)}), FaceBoundRole::inner, true);
    out.band = builder.addFace(cylinder, {outer, inner}, true);
    const FaceId bottomCap = addFace(
        builder, builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0)), {{out.bottom, false}});
    const FaceId topCap = addFace(builder, builder.addPlane(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                  {{out.top, true}});
    builder.addBody({builder.addShell({out.band, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)}, true);
    out.storage = builder.brep().storage;
    return out;
}

DoubleSeamCylinder doubleSeamCylinder(std::uint64_t idNamespace) {
    const double r = 2.0;
    const double h = 3.0;
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const AxisPlacement3 low(Point3(0, 0, 0), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 high(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    DoubleSeamCylinder out;
    out.low = builder.addVertex(Point3(r, 0, 0));
    out.middle = builder.addVertex(Point3(r, 0, h / 2));
    out.high = builder.addVertex(Point3(r, 0, h));
    const EdgeId bottom = builder.addEdge(builder.addCircle(low, r, {0.0, twoPi}), out.low, out.low);
    const EdgeId top = builder.addEdge(builder.addCircle(high, r, {0.0, twoPi}), out.high, out.high);
    out.lowerSeam =
        builder.addEdge(builder.addLine(Point3(r, 0, 0), Direction3(0, 0, 1), {0.0, h / 2}), out.low, out.middle);
    out.upperSeam =
        builder.addEdge(builder.addLine(Point3(r, 0, h / 2), Direction3(0, 0, 1), {0.0, h / 2}), out.middle, out.high);
    const SurfaceId cylinder = builder.addCylinder(low, r, {{0.0, twoPi}, {0.0, h}});
    builder.addPCurve(bottom, cylinder, ParameterLine(ParameterPoint2(0, 0), {1, 0}, {0.0, twoPi}));
    builder.addPCurve(top, cylinder, ParameterLine(ParameterPoint2(0, h), {1, 0}, {0.0, twoPi}));
    builder.addPCurve(out.lowerSeam, cylinder, ParameterLine(ParameterPoint2(twoPi, 0), {0, 1}, {0.0, h / 2}));
    builder.addPCurve(out.lowerSeam, cylinder, ParameterLine(ParameterPoint2(0, 0), {0, 1}, {0.0, h / 2}));
    builder.addPCurve(out.upperSeam, cylinder, ParameterLine(ParameterPoint2(twoPi, h / 2), {0, 1}, {0.0, h / 2}));
    builder.addPCurve(out.upperSeam, cylinder, ParameterLine(ParameterPoint2(0, h / 2), {0, 1}, {0.0, h / 2}));
    out.band = addFace(builder, cylinder,
                       {{bottom, true},
                        {out.lowerSeam, true},
                        {out.upperSeam, true},
                        {top, false},
                        {out.upperSeam, false},
                        {out.lowerSeam, false}});
    const FaceId bottomCap = addFace(
        builder, builder.addPlane(Point3(0, 0, 0), Direction3(0, 0, -1), Direction3(1, 0, 0)), {{bottom, false}});
    const FaceId topCap =
        addFace(builder, builder.addPlane(Point3(0, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0)), {{top, true}});
    builder.addBody({builder.addShell({out.band, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)}, true);
    out.storage = builder.brep().storage;
    return out;
}

HalvedCylinder halvedCylinder(std::uint64_t idNamespace) {
    const double r = 2.0;
    const double h = 3.0;
    const double pi = twoPi / 2;
    const Point3 centre(10, 0, 0);
    BrepBuilder builder(idNamespace, {}, standardBrepLimits());
    const AxisPlacement3 low(centre, Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 high(Point3(10, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0));
    auto at = [&](double angle, double z) { return Point3(10 + r * std::cos(angle), r * std::sin(angle), z); };
    HalvedCylinder out;
    const VertexId b0 = builder.addVertex(at(0, 0));
    const VertexId t0 = builder.addVertex(at(0, h));
    const VertexId bp = builder.addVertex(at(pi, 0));
    const VertexId tp = builder.addVertex(at(pi, h));
    const EdgeId a1 = builder.addEdge(builder.addCircle(low, r, {0.0, pi}), b0, bp);
    const EdgeId a2 = builder.addEdge(builder.addCircle(low, r, {pi, twoPi}), bp, b0);
    const EdgeId c1 = builder.addEdge(builder.addCircle(high, r, {0.0, pi}), t0, tp);
    const EdgeId c2 = builder.addEdge(builder.addCircle(high, r, {pi, twoPi}), tp, t0);
    const EdgeId g0 = builder.addEdge(builder.addLine(at(0, 0), Direction3(0, 0, 1), {0.0, h}), b0, t0);
    const EdgeId gp = builder.addEdge(builder.addLine(at(pi, 0), Direction3(0, 0, 1), {0.0, h}), bp, tp);
    const SurfaceId cylA = builder.addCylinder(low, r, {{0.0, twoPi}, {0.0, h}});
    const SurfaceId cylB = builder.addCylinder(low, r, {{0.0, twoPi}, {0.0, h}});
    auto line = [](double u, double v, double du, double dv, double t0, double t1) {
        return ParameterLine(ParameterPoint2(u, v), {du, dv}, {t0, t1});
    };
    builder.addPCurve(a1, cylA, line(0, 0, 1, 0, 0.0, pi));
    builder.addPCurve(gp, cylA, line(pi, 0, 0, 1, 0.0, h));
    builder.addPCurve(c1, cylA, line(0, h, 1, 0, 0.0, pi));
    builder.addPCurve(g0, cylA, line(0, 0, 0, 1, 0.0, h));
    builder.addPCurve(a2, cylB, line(0, 0, 1, 0, pi, twoPi));
    builder.addPCurve(g0, cylB, line(twoPi, 0, 0, 1, 0.0, h));
    builder.addPCurve(c2, cylB, line(0, h, 1, 0, pi, twoPi));
    builder.addPCurve(gp, cylB, line(pi, 0, 0, 1, 0.0, h));
    out.first = addFace(builder, cylA, {{a1, true}, {gp, true}, {c1, false}, {g0, false}});
    out.second = addFace(builder, cylB, {{a2, true}, {g0, true}, {c2, false}, {gp, false}});
    const FaceId bottomCap = addFace(builder, builder.addPlane(centre, Direction3(0, 0, -1), Direction3(1, 0, 0)),
                                     {{a1, false}, {a2, false}});
    const FaceId topCap = addFace(builder, builder.addPlane(Point3(10, 0, h), Direction3(0, 0, 1), Direction3(1, 0, 0)),
                                  {{c1, true}, {c2, true}});
    builder.addBody(
        {builder.addShell({out.first, out.second, bottomCap, topCap}, std::nullopt, ShellRole::outer, true)}, true);
    out.storage = builder.brep().storage;
    out.splitSeam = g0;
    return out;
}

BrepStorage withHole(const BrepStorage& storage, const FaceId& band, double a, double b) {
    const auto base = makeBrep(storage);
    BrepBuilder builder = BrepBuilder::editBrep(*base, {}, standardBrepLimits());
    const double r = 2.0;
    const VertexId la = builder.addVertex(rim(r, a, 1));
    const VertexId lb = builder.addVertex(rim(r, b, 1));
    const VertexId ha = builder.addVertex(rim(r, a, 2));
    const VertexId hb = builder.addVertex(rim(r, b, 2));
    const AxisPlacement3 at1(Point3(0, 0, 1), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const AxisPlacement3 at2(Point3(0, 0, 2), Direction3(0, 0, 1), Direction3(1, 0, 0));
    const EdgeId low = builder.addEdge(builder.addCircle(at1, r, {a, b}), la, lb);
    const EdgeId high = builder.addEdge(builder.addCircle(at2, r, {a, b}), ha, hb);
    const EdgeId sideA = builder.addEdge(builder.addLine(rim(r, a, 1), Direction3(0, 0, 1), {0.0, 1.0}), la, ha);
    const EdgeId sideB = builder.addEdge(builder.addLine(rim(r, b, 1), Direction3(0, 0, 1), {0.0, 1.0}), lb, hb);
    const SurfaceId surface = base->findFace(band)->surface;
    builder.addPCurve(low, surface, ParameterLine(ParameterPoint2(0, 1), {1, 0}, {a, b}));
    builder.addPCurve(high, surface, ParameterLine(ParameterPoint2(0, 2), {1, 0}, {a, b}));
    builder.addPCurve(sideA, surface, ParameterLine(ParameterPoint2(a, 1), {0, 1}, {0.0, 1.0}));
    builder.addPCurve(sideB, surface, ParameterLine(ParameterPoint2(b, 1), {0, 1}, {0.0, 1.0}));
    const LoopId hole = builder.addLoop({builder.addEdgeUse(sideA, true), builder.addEdgeUse(high, true),
                                         builder.addEdgeUse(sideB, false), builder.addEdgeUse(low, false)});
    const FaceBoundId bound = builder.addFaceBound(hole, FaceBoundRole::inner, true);
    BrepStorage out = builder.brep().storage;
    for (Face& face : out.faces)
        if (face.id == band) face.bounds.push_back(bound);
    return out;
}

BrepStorage joinedStorage(BrepStorage a, const BrepStorage& b) {
    auto append = [](auto& into, const auto& from) { into.insert(into.end(), from.begin(), from.end()); };
    append(a.curves, b.curves);
    append(a.surfaces, b.surfaces);
    append(a.vertices, b.vertices);
    append(a.edges, b.edges);
    append(a.edgeUses, b.edgeUses);
    append(a.pCurves, b.pCurves);
    append(a.loops, b.loops);
    append(a.faceBounds, b.faceBounds);
    append(a.faces, b.faces);
    append(a.shells, b.shells);
    append(a.bodies, b.bodies);
    return a;
}

}  // namespace morvi::topology::seams_testing
