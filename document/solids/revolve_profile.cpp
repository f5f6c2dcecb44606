#include "document/solids/revolve_profile.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "document/features/extrusion_parameters.h"
#include "document/profiles/sketch_chains.h"
#include "document/profiles/sketch_profile.h"
#include "document/profiles/surface_chain.h"
#include "document/regeneration/evaluation_cancelled.h"
#include "document/sketch/sketch_feature.h"
#include "document/solids/rectilinear_revolve.h"
#include "document/solids/revolve_pieces.h"
#include "topology/brep/brep.h"
#include "topology/features/revolve/revolve_profile_checks.h"
#include "topology/features/revolve/revolved_body.h"

namespace morvi::document {

namespace {

using geometry::ParameterPoint2;
using topology::RevolvePiece;
using topology::RevolveSketchAxis;

constexpr std::size_t kRevolvePieceLimit = 128;

[[noreturn]] void refuseRevolve(const char* text) { throw std::invalid_argument(text); }

bool revolveSourceMatches(const SketchFeature& sketch, const ExtrusionParameters& feature) {
    return feature.revolve && sketch.sketchKind == SketchKind::planar && feature.profile.feature == sketch.header.id &&
           feature.profile.identifiers == sketch.identifiers;
}

// The turn in radians.
double revolveTurn(const ExtrusionParameters& feature, double angularTolerance) {
    const double degrees = feature.revolve->angle;
    const double turn = degrees * (2.0 * std::numbers::pi) / 360.0;
    if (!std::isfinite(turn) || !(turn > angularTolerance) || !(degrees <= 360.0) || feature.midPlane ||
        feature.extent != ExtrusionExtent::blind || feature.limitFace)
        refuseRevolve("revolve_parameters_invalid");
    return turn;
}

RevolveSketchAxis revolveAxis(const SketchFeature& sketch, const RevolvePayload& revolve, double tol) {
    switch (revolve.axisKind) {
        case 1:
            return {ParameterPoint2(0.0, 0.0), ParameterPoint2(1.0, 0.0)};
        case 2:
            return {ParameterPoint2(0.0, 0.0), ParameterPoint2(0.0, 1.0)};
        case 3: {
            const SketchLineEntity* line = nullptr;
            for (const SketchEntity& entity : sketch.entities) {
                const auto* candidate = std::get_if<SketchLineEntity>(&entity);
                if (candidate != nullptr && candidate->id == revolve.axisLine) line = candidate;
            }
            if (line == nullptr) refuseRevolve("revolve_axis_missing");
            const double length = std::hypot(line->end.u - line->start.u, line->end.v - line->start.v);
            if (!(length > tol)) refuseRevolve("revolve_axis_invalid");
            return {line->start,
                    ParameterPoint2((line->end.u - line->start.u) / length, (line->end.v - line->start.v) / length)};
        }
        default:
            refuseRevolve("revolve_axis_required");
    }
}

std::vector<SketchChainMember> solidBoundary(const SketchFeature& sketch, const ExtrusionParameters& feature,
                                             double tol) {
    SketchProfileOptions options;
    options.topologyTolerance = tol;
    const SketchProfileResult profile = sketchProfile(sketch, options);
    if (!profile.complete || !profile.diagnostics.empty()) refuseRevolve("revolve_profile_invalid");
    const ProfileRegion* chosen = nullptr;
    for (const ProfileRegion& region : profile.regions)
        if (region.reference == feature.profileKey) chosen = &region;
    if (chosen == nullptr || !chosen->holes.empty())
        refuseRevolve("revolve_profile_unsupported: one boundary without holes");
    return chosen->outer.members;
}

// An open chain may touch the axis only at its two ends, and only when the
// switch allows it.
void requireSheetClearOfAxis(const std::vector<RevolvePiece>& pieces, const RevolveSketchAxis& axis,
                             const topology::RevolveAxisReach& reach, double tol, bool open, bool touchAxisAtEnds) {
    if (std::min(std::fabs(reach.lowest), std::fabs(reach.highest)) > tol) return;
    const ParameterPoint2& first = pieces.front().start;
    const ParameterPoint2& last = pieces.back().end;
    const auto nearEnd = [&](const ParameterPoint2& c) {
        return std::hypot(c.u - first.u, c.v - first.v) <= tol || std::hypot(c.u - last.u, c.v - last.v) <= tol;
    };
    bool onlyEnds = true;
    for (const RevolvePiece& piece : pieces)
        for (const ParameterPoint2& c : piece.controlPoints)
            if (topology::isOnRevolveAxis(c, axis, tol) && !nearEnd(c)) onlyEnds = false;
    if (!(onlyEnds && touchAxisAtEnds && open)) refuseRevolve("surface_revolve_axis: the chain touches the axis");
}

topology::RevolveConstructionSwitches constructionSwitches(const RevolveSwitches& switches, bool solid) {
    topology::RevolveConstructionSwitches s;
    s.periodicFullTurn = switches.periodicFullTurn;
    s.planarFullTurnCaps = switches.planarFullTurnCaps;
    s.modelToleranceCaps = switches.modelToleranceCaps;
    s.analyticFaces = switches.analyticFaces;
    s.revolutionSurfaces = switches.revolutionSurfaces || !solid;
    s.partialTurnAnalytic = switches.partialTurnAnalytic;
    return s;
}

}  // namespace

RevolveSwitches revolveSwitchesOfEvaluator(std::uint32_t evaluatorVersion) noexcept {
    RevolveSwitches s;
    s.periodicFullTurn = evaluatorVersion >= 3;
    s.planarFullTurnCaps = evaluatorVersion >= 4;
    s.modelToleranceCaps = evaluatorVersion >= 7;
    s.analyticFaces = evaluatorVersion >= 8;
    s.piecesAlongLoop = evaluatorVersion >= 11;
    s.revolutionSurfaces = evaluatorVersion >= 12;
    s.partialTurnAnalytic = evaluatorVersion >= 17;
    s.rectilinearStackTest = evaluatorVersion >= 22;
    s.halfCircleToSphere = evaluatorVersion >= 25;
    return s;
}

RevolveSwitches allRevolveSwitches() noexcept {
    RevolveSwitches s = revolveSwitchesOfEvaluator(25);
    s.touchAxisAtEnds = true;
    return s;
}

SurfaceRevolveSwitches surfaceRevolveSwitchesOfEvaluator(std::uint32_t parameterSchema, std::uint32_t evaluator,
                                                         std::uint32_t topologyNaming) noexcept {
    SurfaceRevolveSwitches s;
    if (topologyNaming != 1) return s;
    const bool secondEvaluator = evaluator == 2 && (parameterSchema == 1 || parameterSchema == 2);
    const bool thirdEvaluator = evaluator == 3 && parameterSchema == 2;
    s.analyticFaces = secondEvaluator || thirdEvaluator;
    s.touchAxisAtEnds = thirdEvaluator;
    return s;
}

std::shared_ptr<const topology::Brep> revolveProfile(const SketchFeature& sketch, const ExtrusionParameters& feature,
                                                     const geometry::GeometryTolerance& tolerance,
                                                     std::uint64_t idNamespace, const RevolveSwitches& switches,
                                                     const SketchChain* chain) {
    const bool solid = chain == nullptr;
    const double tol = tolerance.linear;
    if (!revolveSourceMatches(sketch, feature)) refuseRevolve("revolve_source_invalid");
    const double turn = revolveTurn(feature, tolerance.angular);
    const bool fullTurn = feature.revolve->angle == 360.0;
    const RevolveSketchAxis axis = revolveAxis(sketch, *feature.revolve, tol);

    const bool open = !solid && !chain->closed;
    std::vector<RevolvePiece> pieces =
        solid ? revolvePieces(sketch, solidBoundary(sketch, feature, tol), switches.piecesAlongLoop)
              : revolvePieces(sketch, chain->members, true);
    if (solid && switches.partialTurnAnalytic) {
        // The side is the same before and after joining: joining keeps the
        // control points.
        const double side = topology::revolveAxisReach(pieces, axis).side(tol);
        pieces = topology::joinCirclePieces(pieces, axis, side, tol, switches.halfCircleToSphere);
    }
    if (pieces.size() < (solid ? 2u : 1u) || pieces.size() > kRevolvePieceLimit) refuseRevolve("revolve_profile_limit");

    const topology::RevolveAxisReach reach = topology::revolveAxisReach(pieces, axis);
    if (reach.crosses(tol))
        refuseRevolve(solid ? "revolve_axis_crossing" : "surface_revolve_axis: the chain crosses the axis");
    const double side = reach.side(tol);
    if (!solid) requireSheetClearOfAxis(pieces, axis, reach, tol, open, switches.touchAxisAtEnds);

    if (solid && topology::isRectilinearProfile(pieces, axis, tol) &&
        (!switches.rectilinearStackTest || topology::isAxialStack(pieces, axis, tol)))
        return revolveRectilinearProfile(sketch, feature, tolerance, idNamespace, switches.periodicFullTurn);

    for (const RevolvePiece& piece : pieces) {
        if (topology::isOnRevolveAxis(piece.start, axis, tol) && topology::isOnRevolveAxis(piece.end, axis, tol) &&
            !topology::isPieceOnRevolveAxis(piece, axis, tol))
            refuseRevolve("revolve_axis_to_axis_curve_unsupported");
    }
    double winding = 1.0;
    if (solid) {
        winding = topology::revolveWinding(pieces, axis, side, switches.partialTurnAnalytic);
        if (std::fabs(winding) <= tol * tol) refuseRevolve("revolve_profile_invalid: ambiguous winding");
    }

    topology::RevolvedBodyRequest request;
    request.sketchFrame = sketch.frame;
    request.axis = axis;
    request.side = side;
    request.pieces = std::move(pieces);
    request.solid = solid;
    request.closed = !open;
    request.turn = turn;
    request.fullTurn = fullTurn;
    request.reverse = feature.reversed;
    request.winding = winding;
    request.tolerance = tolerance;
    request.idNamespace = idNamespace;
    request.switches = constructionSwitches(switches, solid);
    request.cancelled = [] { return evaluationCancelled(); };
    return topology::buildRevolvedBody(request);
}

std::shared_ptr<const topology::Brep> revolveSketchProfile(const SketchFeature& sketch,
                                                           const ExtrusionParameters& feature,
                                                           const geometry::GeometryTolerance& tolerance,
                                                           std::uint64_t idNamespace, const RevolveSwitches& switches) {
    return revolveProfile(sketch, feature, tolerance, idNamespace, switches, nullptr);
}

std::shared_ptr<const topology::Brep> revolveSurfaceChain(const SketchFeature& sketch,
                                                          const ExtrusionParameters& feature,
                                                          const geometry::GeometryTolerance& tolerance,
                                                          std::uint64_t idNamespace, bool analyticFaces,
                                                          bool touchAxisAtEnds) {
    const SketchChain chain = sketchSurfaceChain(sketch, feature.profileKey, tolerance.linear);
    RevolveSwitches switches;
    switches.analyticFaces = analyticFaces;
    switches.piecesAlongLoop = true;
    switches.revolutionSurfaces = true;
    switches.touchAxisAtEnds = touchAxisAtEnds;
    return revolveProfile(sketch, feature, tolerance, idNamespace, switches, &chain);
}

}  // namespace morvi::document
