#include "topology/features/taper/tapered_extrusion_context.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <utility>

#include "geometry/pcurves/parameter_line.h"
#include "topology/brep/brep_entities.h"
#include "topology/features/taper/taper_corner_conic.h"
#include "topology/features/taper/taper_walls.h"

namespace morvi::topology {

namespace {

using geometry::ParameterPoint2;
using geometry::Point3;
using geometry::Vector3;

constexpr std::size_t kTaperLoopWallLimit = 512;
constexpr double kTaperFullTurn = 2.0 * std::numbers::pi;

std::int32_t gapSide(const std::vector<double>& levels, std::size_t t) {
    return levels[t] + levels[t + 1] > 0.0 ? 1 : -1;
}

geometry::ParameterDomain taperOrderedDomain(double a, double b) { return {std::min(a, b), std::max(a, b)}; }

// The sketch angle of a point about a centre, moved by whole turns next to
// `near`.
double taperAngleNear(double angle, double near) {
    return angle + kTaperFullTurn * std::round((near - angle) / kTaperFullTurn);
}

// Whether a straight side edge of an arc wall runs along the cone's
// generator, as a p-curve of constant angle takes it to: the corner keeps its
// angle from one level to the next, so that neither its direction nor its far
// end leaves the generator by more than a fraction of the tolerances. A corner
// where a line meets the arc at an angle moves round the arc from level to
// level; under a small enough taper its conic is straight within the
// tolerance, yet its edge still crosses the generators.
bool sideFollowsGenerator(double lowAngle, double highAngle, double radius, double length,
                          const geometry::GeometryTolerance& tolerance) {
    const double drift = std::fabs(highAngle - lowAngle) * radius;
    return drift <= std::min(0.5 * tolerance.angular * length, 0.1 * tolerance.linear);
}

// What one loop's walls share while they are added.
struct TaperLoopEdges {
    std::vector<std::vector<VertexId>> vertices;                   // [level][wall]
    std::vector<std::vector<EdgeId>> ringEdges;                    // [level][wall]
    std::vector<std::vector<EdgeId>> sideEdges;                    // [gap][corner]
    std::vector<std::vector<double>> sideLengths;                  // [gap][corner], straight edges
    std::vector<std::vector<bool>> straightCorners;                // [gap][corner]
    std::vector<std::vector<std::vector<Point3>>> conicSamples;    // [gap][corner]
    std::vector<std::optional<std::vector<TaperPiece>>> midLoops;  // [gap]
};

}  // namespace

// One arc wall over the gap between levels[gap] and levels[gap + 1].
struct TaperConeGap {
    const TaperWallSurface& surface;
    const TaperWall& wall;
    std::size_t gap;
    double lowLevel;
    double highLevel;

    // The generator parameter of the cone at a level.
    [[nodiscard]] double generatorAt(double level) const { return surface.sense * level / std::cos(surface.halfAngle); }
    // The cone's angle parameter of a sketch angle.
    [[nodiscard]] double coneAngleOf(double sketchAngle) const {
        return surface.sense > 0 ? sketchAngle : kTaperFullTurn - sketchAngle;
    }
};

// The edges bounding one cone face: its two ring edges and its side edges
// at this wall's corner and the next (with their lengths).
struct TaperConeGapEdges {
    EdgeId lowRing;
    EdgeId highRing;
    EdgeId corner;
    double cornerLength;
    EdgeId nextCorner;
    double nextCornerLength;
};

TaperedExtrusionContext::TaperedExtrusionContext(BrepBuilder& builder, const geometry::AxisPlacement3& sketchFrame,
                                                 double angle, const geometry::GeometryTolerance& tolerance,
                                                 TaperLoopOffset offsetLoop)
    : builder_(builder),
      frame_(sketchFrame),
      angle_(angle),
      tolerance_(tolerance),
      sketchToModel_(geometry::Transform3::fromAxes(sketchFrame.xDirection().vector(),
                                                    sketchFrame.yDirection().vector(), sketchFrame.axis().vector(),
                                                    sketchFrame.origin())),
      normal_(sketchFrame.axis()),
      offsetLoop_(offsetLoop) {}

Point3 TaperedExtrusionContext::modelPoint(const ParameterPoint2& point, double height) const {
    return sketchToModel_.applyToPoint(Point3(point.u, point.v, height));
}

EdgeId TaperedExtrusionContext::addLineEdge(const Point3& a, const Point3& b, VertexId va, VertexId vb) {
    const Vector3 run = b - a;
    const CurveId line = builder_.addLine(a, geometry::Direction3(run), {0.0, run.length()});
    return builder_.addEdge(line, va, vb);
}

TaperWallSurface TaperedExtrusionContext::wallSurface(const TaperPieceLoop& base, const TaperWall& wall,
                                                      std::int32_t side) const {
    const TaperPiece& piece = base.pieces[wall.pieceIndex];
    const Vector3 n = normal_.vector();
    TaperWallSurface surface;
    if (!piece.isArc) {
        surface.kind = 0;
        surface.origin = modelPoint(piece.start, 0.0);
        surface.direction = geometry::Direction3(modelPoint(piece.end, 0.0) - surface.origin).vector();
        const Vector3 outward = geometry::cross(surface.direction, n);
        surface.normal = geometry::Direction3(outward * std::cos(angle_) + n * (side * std::sin(angle_))).vector();
        return surface;
    }
    surface.kind = 1;
    surface.origin = modelPoint(piece.centre, 0.0);
    surface.sense = -side * wall.orientation * (angle_ > 0.0 ? 1 : -1);
    surface.axis = n * surface.sense;
    surface.radius = piece.radius;
    surface.halfAngle = std::fabs(angle_);
    return surface;
}

void TaperedExtrusionContext::addRegion(const std::vector<TaperPieceLoop>& loops,
                                        const std::vector<std::vector<std::vector<TaperPiece>>>& levelLoops,
                                        const std::vector<double>& levels) {
    std::vector<FaceId> faces;
    std::vector<FaceBoundId> bottomBounds;
    std::vector<FaceBoundId> topBounds;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        std::vector<std::vector<TaperPiece>> loopLevels;
        for (const std::vector<std::vector<TaperPiece>>& level : levelLoops) loopLevels.push_back(level[i]);
        addLoopWalls(loops[i], loopLevels, levels, i == 0, faces, bottomBounds, topBounds);
    }
    const geometry::Direction3& x = frame_.xDirection();
    const ParameterPoint2 sketchOrigin(0.0, 0.0);
    const SurfaceId bottom =
        builder_.addPlane(modelPoint(sketchOrigin, levels.front()), geometry::Direction3(-normal_.vector()), x);
    faces.push_back(builder_.addFace(bottom, std::move(bottomBounds), true));
    const SurfaceId top = builder_.addPlane(modelPoint(sketchOrigin, levels.back()), normal_, x);
    faces.push_back(builder_.addFace(top, std::move(topBounds), true));
    const ShellId shell = builder_.addShell(std::move(faces), std::nullopt, ShellRole::outer, true);
    builder_.addBody({shell}, true);
}

void TaperedExtrusionContext::addLoopWalls(const TaperPieceLoop& base,
                                           const std::vector<std::vector<TaperPiece>>& levelLoops,
                                           const std::vector<double>& levels, bool isOuter, std::vector<FaceId>& faces,
                                           std::vector<FaceBoundId>& bottomBounds,
                                           std::vector<FaceBoundId>& topBounds) {
    const std::vector<TaperWall> walls = taperWalls(base, levelLoops, tolerance_.angular);
    if (walls.size() > kTaperLoopWallLimit) throw std::invalid_argument("Extrusion profile exceeds edge limits");
    const std::size_t wallCount = walls.size();
    const std::size_t levelCount = levels.size();
    const std::size_t gapCount = levelCount - 1;
    const auto next = [wallCount](std::size_t m) { return (m + 1) % wallCount; };
    const auto previous = [wallCount](std::size_t m) { return (m + wallCount - 1) % wallCount; };
    const double linear = tolerance_.linear;

    TaperLoopEdges loop;
    loop.vertices.assign(levelCount, std::vector<VertexId>(wallCount));
    loop.ringEdges.assign(levelCount, std::vector<EdgeId>(wallCount));
    loop.sideEdges.assign(gapCount, std::vector<EdgeId>(wallCount));
    loop.sideLengths.assign(gapCount, std::vector<double>(wallCount, 0.0));
    loop.straightCorners.assign(gapCount, std::vector<bool>(wallCount, true));
    loop.conicSamples.assign(gapCount, std::vector<std::vector<Point3>>(wallCount));
    loop.midLoops.assign(gapCount, std::nullopt);

    for (std::size_t m = 0; m < wallCount; ++m)
        for (std::size_t k = 0; k < levelCount; ++k)
            loop.vertices[k][m] = builder_.addVertex(modelPoint(walls[m].startPoints[k], levels[k]));

    for (std::size_t m = 0; m < wallCount; ++m) {
        const TaperWall& wall = walls[m];
        for (std::size_t k = 0; k < levelCount; ++k) {
            if (!wall.isArc) {
                loop.ringEdges[k][m] = addLineEdge(modelPoint(wall.startPoints[k], levels[k]),
                                                   modelPoint(walls[next(m)].startPoints[k], levels[k]),
                                                   loop.vertices[k][m], loop.vertices[k][next(m)]);
                continue;
            }
            const geometry::AxisPlacement3 circleFrame(modelPoint(wall.centre, levels[k]), normal_,
                                                       frame_.xDirection());
            const CurveId circle = builder_.addCircle(circleFrame, wall.radii[k],
                                                      taperOrderedDomain(wall.startAngles[k], wall.endAngles[k]));
            loop.ringEdges[k][m] = builder_.addEdgeWithSense(circle, loop.vertices[k][m], loop.vertices[k][next(m)],
                                                             wall.endAngles[k] > wall.startAngles[k]);
        }
        const TaperWall& before = walls[previous(m)];
        const bool testCurvature =
            !base.fullCircle && before.pieceIndex != wall.pieceIndex && (wall.isArc || before.isArc);
        for (std::size_t t = 0; t < gapCount; ++t) {
            const Point3 p0 = modelPoint(wall.startPoints[t], levels[t]);
            const Point3 p1 = modelPoint(wall.startPoints[t + 1], levels[t + 1]);
            if (testCurvature) {
                const double midLevel = (levels[t] + levels[t + 1]) * 0.5;
                if (!loop.midLoops[t]) {
                    if (offsetLoop_ == nullptr) throw std::logic_error("tapered walls need a loop offset");
                    loop.midLoops[t] = offsetLoop_(base, std::tan(angle_) * std::fabs(midLevel), linear);
                }
                const Point3 pm = modelPoint((*loop.midLoops[t])[wall.pieceIndex].startPoint(), midLevel);
                const Vector3 chord = p1 - p0;
                const double s = std::clamp(geometry::dot(pm - p0, chord) / geometry::dot(chord, chord), 0.0, 1.0);
                if ((pm - (p0 + chord * s)).length() > linear * 0.001) {
                    loop.straightCorners[t][m] = false;
                    const std::int32_t side = gapSide(levels, t);
                    TaperCornerConic conic = taperCornerConic(wallSurface(base, before, side),
                                                              wallSurface(base, wall, side), p0, p1, pm, linear);
                    const CurveId curve = builder_.addRationalBSplineCurve(
                        2, {p0, conic.middle, p1}, {0.0, 1.0}, {3, 3}, {1.0, conic.weight, 1.0}, false, false);
                    loop.sideEdges[t][m] =
                        builder_.addEdgeWithSense(curve, loop.vertices[t][m], loop.vertices[t + 1][m], true);
                    loop.conicSamples[t][m] = std::move(conic.samples);
                    continue;
                }
            }
            loop.sideLengths[t][m] = (p1 - p0).length();
            loop.sideEdges[t][m] = addLineEdge(p0, p1, loop.vertices[t][m], loop.vertices[t + 1][m]);
        }
    }

    std::vector<EdgeUseId> bottomUses;
    std::vector<EdgeUseId> topUses;
    for (std::size_t m = 0; m < wallCount; ++m) {
        bottomUses.push_back(builder_.addEdgeUse(loop.ringEdges.front()[wallCount - 1 - m], false));
        topUses.push_back(builder_.addEdgeUse(loop.ringEdges.back()[m], true));
        const TaperWall& wall = walls[m];
        for (std::size_t t = 0; t < gapCount; ++t) {
            const TaperWallSurface surface = wallSurface(base, wall, gapSide(levels, t));
            SurfaceId surfaceId;
            bool sense = true;
            if (surface.kind == 0) {
                surfaceId = builder_.addPlane(surface.origin, geometry::Direction3(surface.normal),
                                              geometry::Direction3(surface.direction));
            } else {
                const TaperConeGap gap{surface, wall, t, levels[t], levels[t + 1]};
                surfaceId = addGapCone(gap, loop.conicSamples[t][m], loop.conicSamples[t][next(m)]);
                const double radius = std::max(wall.radii[t], wall.radii[t + 1]);
                if (loop.straightCorners[t][m] && loop.straightCorners[t][next(m)] &&
                    sideFollowsGenerator(wall.startAngles[t], wall.startAngles[t + 1], radius, loop.sideLengths[t][m],
                                         tolerance_) &&
                    sideFollowsGenerator(wall.endAngles[t], wall.endAngles[t + 1], radius, loop.sideLengths[t][next(m)],
                                         tolerance_)) {
                    const TaperConeGapEdges edges{loop.ringEdges[t][m],       loop.ringEdges[t + 1][m],
                                                  loop.sideEdges[t][m],       loop.sideLengths[t][m],
                                                  loop.sideEdges[t][next(m)], loop.sideLengths[t][next(m)]};
                    addGapConePCurves(gap, surfaceId, edges);
                }
                sense = wall.endAngles[t] > wall.startAngles[t];
            }
            const LoopId sideLoop = builder_.addLoop({
                builder_.addEdgeUse(loop.ringEdges[t][m], true),
                builder_.addEdgeUse(loop.sideEdges[t][next(m)], true),
                builder_.addEdgeUse(loop.ringEdges[t + 1][m], false),
                builder_.addEdgeUse(loop.sideEdges[t][m], false),
            });
            const FaceBoundId bound = builder_.addFaceBound(sideLoop, FaceBoundRole::outer, true);
            faces.push_back(builder_.addFace(surfaceId, {bound}, sense));
        }
    }
    const FaceBoundRole role = isOuter ? FaceBoundRole::outer : FaceBoundRole::inner;
    bottomBounds.push_back(builder_.addFaceBound(builder_.addLoop(std::move(bottomUses)), role, true));
    topBounds.push_back(builder_.addFaceBound(builder_.addLoop(std::move(topUses)), role, true));
}

SurfaceId TaperedExtrusionContext::addGapCone(const TaperConeGap& gap, const std::vector<Point3>& cornerSamples,
                                              const std::vector<Point3>& nextCornerSamples) {
    const TaperWall& wall = gap.wall;
    const TaperWallSurface& surface = gap.surface;
    const std::size_t t = gap.gap;
    double lo = std::min({wall.startAngles[t], wall.endAngles[t], wall.startAngles[t + 1], wall.endAngles[t + 1]});
    double hi = std::max({wall.startAngles[t], wall.endAngles[t], wall.startAngles[t + 1], wall.endAngles[t + 1]});
    const double midAngle = (wall.startAngles[t] + wall.endAngles[t]) * 0.5;
    const Vector3 n = normal_.vector();
    for (const std::vector<Point3>* samples : {&cornerSamples, &nextCornerSamples}) {
        for (const Point3& sample : *samples) {
            const double height = geometry::dot(sample - frame_.origin(), n);
            const Vector3 offset = sample - modelPoint(wall.centre, height);
            const double angle = taperAngleNear(std::atan2(geometry::dot(offset, frame_.yDirection().vector()),
                                                           geometry::dot(offset, frame_.xDirection().vector())),
                                                midAngle);
            lo = std::min(lo, angle);
            hi = std::max(hi, angle);
        }
    }
    double u0 = surface.sense > 0 ? lo : kTaperFullTurn - hi;
    double u1 = surface.sense > 0 ? hi : kTaperFullTurn - lo;
    if (!wall.fullCircle) {
        const double widen = std::min((kTaperFullTurn - (u1 - u0)) * 0.5, (u1 - u0) * 0.125);
        u0 -= widen;
        u1 += widen;
    }
    // The generator range with an eighth to spare, kept clear of the apex.
    const double a = std::min(gap.generatorAt(gap.lowLevel), gap.generatorAt(gap.highLevel));
    const double b = std::max(gap.generatorAt(gap.lowLevel), gap.generatorAt(gap.highLevel));
    const double margin = (b - a) * 0.125;
    const double sinHalf = std::sin(surface.halfAngle);
    const double apexRoom = std::max(0.0, (sinHalf * a + surface.radius) / (2.0 * sinHalf));
    const geometry::AxisPlacement3 coneFrame(surface.origin, geometry::Direction3(surface.axis), frame_.xDirection());
    return builder_.addCone(coneFrame, surface.radius, surface.halfAngle,
                            {{u0, u1}, {a - std::min(apexRoom, margin), b + margin}});
}

void TaperedExtrusionContext::addGapConePCurves(const TaperConeGap& gap, SurfaceId cone,
                                                const TaperConeGapEdges& edges) {
    const TaperWall& wall = gap.wall;
    const std::size_t t = gap.gap;
    const bool alongSketchAngle = gap.surface.sense > 0;
    const auto ringLine = [&](std::size_t level, double height) {
        const geometry::ParameterDomain angles = taperOrderedDomain(wall.startAngles[level], wall.endAngles[level]);
        return geometry::ParameterLine(
            ParameterPoint2(alongSketchAngle ? 0.0 : kTaperFullTurn, gap.generatorAt(height)),
            {alongSketchAngle ? 1.0 : -1.0, 0.0}, angles);
    };
    const auto generatorLine = [&](double sketchAngle, double length) {
        return geometry::ParameterLine(ParameterPoint2(gap.coneAngleOf(sketchAngle), gap.generatorAt(gap.lowLevel)),
                                       {0.0, static_cast<double>(gap.surface.sense)}, {0.0, length});
    };
    builder_.addPCurve(edges.lowRing, cone, ringLine(t, gap.lowLevel));
    builder_.addPCurve(edges.highRing, cone, ringLine(t + 1, gap.highLevel));
    if (wall.fullCircle) {
        // The seam bounds the face on both sides: the end of the turn first.
        builder_.addPCurve(edges.corner, cone, generatorLine(wall.endAngles[t], edges.cornerLength));
        builder_.addPCurve(edges.corner, cone, generatorLine(wall.startAngles[t], edges.cornerLength));
        return;
    }
    builder_.addPCurve(edges.corner, cone, generatorLine(wall.startAngles[t], edges.cornerLength));
    builder_.addPCurve(edges.nextCorner, cone, generatorLine(wall.endAngles[t], edges.nextCornerLength));
}

}  // namespace morvi::topology
