#include "document/solids/tapered_extrusion.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

#include "document/sketch/sketch_feature.h"
#include "geometry/primitives/two_pi.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/coded_error.h"
#include "topology/features/extrude/extruded_body.h"
#include "topology/features/taper/tapered_extrusion_context.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using topology::TaperPiece;

constexpr double kTaperAngleLimit = 89.0;

[[noreturn]] void refuseTaperGeometry(const char* message) {
    topology::raiseCodedError("extrusion_taper_unsupported", message);
}

TaperPiece kernelTaperPiece(const SketchEntity& piece) {
    TaperPiece result;
    if (const auto* line = std::get_if<SketchLineEntity>(&piece)) {
        result.start = line->start;
        result.end = line->end;
        return result;
    }
    const auto& arc = std::get<SketchArcEntity>(piece);
    result.isArc = true;
    result.centre = arc.centre;
    result.radius = arc.radius;
    result.startAngle = arc.startAngle;
    result.sweep = arc.sweep;
    return result;
}

std::vector<TaperPiece> kernelTaperPieces(const std::vector<SketchEntity>& pieces) {
    std::vector<TaperPiece> result;
    result.reserve(pieces.size());
    for (const SketchEntity& piece : pieces) result.push_back(kernelTaperPiece(piece));
    return result;
}

SketchEntity sketchTaperPiece(const TaperPiece& piece) {
    if (!piece.isArc) return SketchLineEntity{SketchEntityId{}, piece.start, piece.end, false};
    return SketchArcEntity{SketchEntityId{}, piece.centre, piece.radius, piece.startAngle, piece.sweep, false};
}

// The kernel's walls ask for a loop at the middle of a gap through this.
std::vector<TaperPiece> offsetKernelTaperLoop(const topology::TaperPieceLoop& base, double distance,
                                              double linearTolerance) {
    TaperLoop loop;
    loop.fullCircle = base.fullCircle;
    for (const TaperPiece& piece : base.pieces) loop.pieces.push_back(sketchTaperPiece(piece));
    return kernelTaperPieces(offsetTaperLoop(loop, distance, linearTolerance));
}

std::vector<double> taperLevels(double startLevel, double endLevel) {
    std::vector<double> levels{startLevel};
    if (startLevel < 0.0 && endLevel > 0.0) levels.push_back(0.0);
    levels.push_back(endLevel);
    return levels;
}

void addTaperedRegion(topology::TaperedExtrusionContext& context, const std::vector<TaperLoop>& loops,
                      const std::vector<double>& levels, double angle, double linearTolerance) {
    // Levels go up from the lowest, so a taper that fails on both sides of
    // the sketch plane is reported for the reverse end.
    std::vector<std::vector<std::vector<TaperPiece>>> levelLoops;
    for (const double level : levels) {
        std::vector<std::vector<TaperPiece>> loopsAtLevel;
        for (const std::vector<SketchEntity>& pieces : taperLevelLoops(loops, level, angle, linearTolerance))
            loopsAtLevel.push_back(kernelTaperPieces(pieces));
        levelLoops.push_back(std::move(loopsAtLevel));
    }
    std::vector<topology::TaperPieceLoop> baseLoops;
    for (const TaperLoop& loop : loops) baseLoops.push_back({kernelTaperPieces(loop.pieces), loop.fullCircle});
    context.addRegion(baseLoops, levelLoops, levels);
}

}  // namespace

TaperLoop taperLoopFromProfile(const SketchFeature& sketch, const std::vector<SketchChainMember>& loop,
                               const geometry::GeometryTolerance& tolerance) {
    // A loop without curves encloses nothing.
    if (loop.empty()) throw std::invalid_argument("Select a valid closed profile");
    TaperLoop result;
    for (const SketchChainMember& member : loop) {
        const SketchEntity* entity = sketch.findEntity(member.entity);
        if (entity == nullptr) throw std::invalid_argument("Profile entity is missing");
        const double a = member.reversed ? member.last : member.first;
        const double b = member.reversed ? member.first : member.last;
        if (std::holds_alternative<SketchLineEntity>(*entity)) {
            result.pieces.push_back(SketchLineEntity{SketchEntityId{}, sketchEntityPoint(*entity, a),
                                                     sketchEntityPoint(*entity, b), false});
        } else if (const auto* circle = std::get_if<SketchCircleEntity>(entity)) {
            result.pieces.push_back(SketchArcEntity{SketchEntityId{}, circle->centre, circle->radius, a, b - a, false});
        } else if (const auto* arc = std::get_if<SketchArcEntity>(entity)) {
            result.pieces.push_back(SketchArcEntity{SketchEntityId{}, arc->centre, arc->radius, a, b - a, false});
        } else {
            refuseTaperGeometry(
                "a taper needs a profile of lines, arcs and circles; this profile has an ellipse or spline");
        }
    }
    result.fullCircle = result.pieces.size() == 1;
    if (result.fullCircle) {
        const auto* only = std::get_if<SketchArcEntity>(&result.pieces.front());
        if (only == nullptr || !(std::fabs(std::fabs(only->sweep) - geometry::twoPi) <= tolerance.angular))
            refuseTaperGeometry("a taper needs a profile of lines, arcs and circles");
    }
    return result;
}

std::shared_ptr<const topology::Brep> taperedExtrusion(const SketchFeature& sketch,
                                                       const std::vector<ExtrusionRegionLoops>& regions,
                                                       double startLevel, double endLevel, double taperDegrees,
                                                       const geometry::GeometryTolerance& tolerance,
                                                       std::uint64_t idNamespace) {
    if (!std::isfinite(taperDegrees) || taperDegrees == 0.0 || !(std::fabs(taperDegrees) < kTaperAngleLimit))
        topology::raiseCodedError("extrusion_taper_invalid",
                                  "the taper must be a finite non-zero angle between -89 and 89 degrees");
    if (regions.empty()) throw std::invalid_argument("Select a valid closed profile");
    if (sketch.sketchKind != SketchKind::planar) refuseTaperGeometry("a taper needs a 2D sketch");
    topology::requireExtrusionLevels(startLevel, endLevel, tolerance.linear);
    const std::vector<double> levels = taperLevels(startLevel, endLevel);

    // Every loop is converted before anything is built.
    std::vector<std::vector<TaperLoop>> regionLoops;
    for (const ExtrusionRegionLoops& region : regions) {
        if (region.empty()) throw std::invalid_argument("Select a valid closed profile");
        std::vector<TaperLoop> loops;
        for (const std::vector<SketchChainMember>& loop : region)
            loops.push_back(taperLoopFromProfile(sketch, loop, tolerance));
        regionLoops.push_back(std::move(loops));
    }

    topology::BrepBuilder builder(idNamespace, topology::extrusionValidationPolicy(tolerance),
                                  topology::extrusionBrepLimits());
    const double angle = taperDegrees * std::numbers::pi / 180.0;
    topology::TaperedExtrusionContext context(builder, sketch.frame, angle, tolerance, &offsetKernelTaperLoop);
    for (const std::vector<TaperLoop>& loops : regionLoops)
        addTaperedRegion(context, loops, levels, angle, tolerance.linear);
    return topology::buildExtrudedBrep(builder, false);
}

}  // namespace morvi::document
