#include "topology/features/revolve/revolved_body.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <string>
#include <utility>

#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/features/revolve/revolve_build.h"
#include "topology/features/revolve/revolve_profile_checks.h"

namespace morvi::topology {

namespace {

constexpr double kRevolveQuarterTurn = std::numbers::pi / 2.0;

std::size_t revolveSegmentCount(double turn) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(turn / kRevolveQuarterTurn)));
}

bool analyticConstructionAllowed(const RevolvedBodyRequest& request) {
    const RevolveConstructionSwitches& s = request.switches;
    if (!request.solid) return s.analyticFaces;
    // Exact faces came after the closed spline faces and their planar caps,
    // and they build on them.
    return s.analyticFaces && s.periodicFullTurn && s.planarFullTurnCaps && s.modelToleranceCaps &&
           (request.fullTurn || s.partialTurnAnalytic);
}

struct ChosenConstruction {
    RevolveConstruction construction = RevolveConstruction::segmentedSpline;
    std::vector<RevolveFaceClass> classes;
};

ChosenConstruction chooseConstruction(const RevolvedBodyRequest& request, const RevolveModelFrame& frame) {
    if (analyticConstructionAllowed(request)) {
        const bool revolution = request.switches.revolutionSurfaces || !request.solid;
        if (auto classes = classifyRevolvePieces(request.pieces, frame, request.tolerance.linear, revolution))
            return {RevolveConstruction::analytic, std::move(*classes)};
    }
    if (request.solid && request.fullTurn && request.switches.periodicFullTurn)
        return {RevolveConstruction::periodicSpline, {}};
    return {RevolveConstruction::segmentedSpline, {}};
}

BrepValidationPolicy revolvePolicy(const geometry::GeometryTolerance& tolerance) {
    BrepValidationPolicy policy;
    policy.tolerance = tolerance;
    return policy;
}

}  // namespace

RevolveBuild::RevolveBuild(BrepBuilder& brepBuilder, const RevolvedBodyRequest& buildRequest)
    : builder(brepBuilder),
      request(buildRequest),
      pieces(buildRequest.pieces),
      frame(buildRequest.sketchFrame, buildRequest.axis, buildRequest.side, buildRequest.reverse),
      tol(buildRequest.tolerance.linear),
      segments(revolveSegmentCount(buildRequest.fullTurn ? 2.0 * std::numbers::pi : buildRequest.turn)),
      positions(buildRequest.fullTurn ? segments : segments + 1),
      vertexCount(buildRequest.closed ? buildRequest.pieces.size() : buildRequest.pieces.size() + 1) {}

const geometry::ParameterPoint2& RevolveBuild::vertexPoint(std::size_t k) const {
    return k < pieces.size() ? pieces[k].start : pieces.back().end;
}

std::size_t RevolveBuild::nextVertex(std::size_t j) const noexcept {
    return request.closed ? (j + 1) % pieces.size() : j + 1;
}

bool RevolveBuild::onAxis(const geometry::ParameterPoint2& p) const noexcept {
    return isOnRevolveAxis(p, request.axis, tol);
}

bool RevolveBuild::pieceOnAxis(const RevolvePiece& piece) const {
    return isPieceOnRevolveAxis(piece, request.axis, tol);
}

double RevolveBuild::extent() const noexcept { return request.fullTurn ? 2.0 * std::numbers::pi : request.turn; }

double RevolveBuild::endAngle() const noexcept { return frame.sense() * request.turn; }

double RevolveBuild::segmentAngle(std::size_t k) const noexcept {
    const double turn = request.fullTurn ? 2.0 * std::numbers::pi : request.turn;
    return static_cast<double>(k) * (frame.sense() * turn) / static_cast<double>(segments);
}

void RevolveBuild::stopIfCancelled() const {
    if (request.cancelled && request.cancelled()) throw std::invalid_argument("revolve_cancelled");
}

EdgeId RevolveBuild::revolvedSplineEdge(const RevolvePiece& piece, double theta, VertexId start, VertexId end) {
    if (piece.isLine()) {
        const CurveId line = builder.addBSplineCurve(
            1, {frame.rotateSketchPoint(piece.start, theta), frame.rotateSketchPoint(piece.end, theta)}, {0.0, 1.0},
            {2, 2}, false, false);
        return builder.addEdgeWithSense(line, start, end, true);
    }
    std::vector<geometry::Point3> controls;
    controls.reserve(piece.controlPoints.size());
    for (const geometry::ParameterPoint2& c : piece.controlPoints)
        controls.push_back(frame.rotateSketchPoint(c, theta));
    const bool rational = !piece.weights.empty();
    CurveId curve = rational ? builder.addRationalBSplineCurve(piece.degree, std::move(controls), piece.knots,
                                                               piece.multiplicities, piece.weights, false, false)
                             : builder.addBSplineCurve(piece.degree, std::move(controls), piece.knots,
                                                       piece.multiplicities, false, false);
    const double lo = std::min(piece.from, piece.to);
    const double hi = std::max(piece.from, piece.to);
    if (lo != piece.knots.front() || hi != piece.knots.back()) {
        const geometry::AnalyticCurve* basis = builder.findCurve(curve);
        const auto* spline = basis != nullptr ? std::get_if<geometry::BSplineCurve>(&basis->value()) : nullptr;
        if (spline == nullptr) throw std::invalid_argument("revolve_rational_trim_unsupported");
        curve = builder.addTrimmedCurve(geometry::TrimmedCurveBasis(*spline), {lo, hi}, true);
    }
    return builder.addEdgeWithSense(curve, start, end, piece.to > piece.from);
}

BrepLimits revolveBrepLimits() noexcept { return wholeBodyBrepLimits(); }

RevolveConstruction chosenRevolveConstruction(const RevolvedBodyRequest& request) {
    const RevolveModelFrame frame(request.sketchFrame, request.axis, request.side, request.reverse);
    return chooseConstruction(request, frame).construction;
}

std::shared_ptr<const Brep> buildRevolvedBody(const RevolvedBodyRequest& request) {
    BrepBuilder builder(request.idNamespace, revolvePolicy(request.tolerance), revolveBrepLimits());
    RevolveBuild build(builder, request);
    const ChosenConstruction chosen = chooseConstruction(request, build.frame);
    switch (chosen.construction) {
        case RevolveConstruction::analytic:
            addAnalyticRevolveFaces(build, chosen.classes);
            break;
        case RevolveConstruction::periodicSpline:
            addPeriodicRevolveFaces(build);
            break;
        case RevolveConstruction::segmentedSpline:
            addSegmentedRevolveFaces(build);
            break;
    }
    const ShellId shell = builder.addShell(std::move(build.faces), std::nullopt, ShellRole::outer, true);
    builder.addBody({shell}, request.solid);
    BrepBuildResult result = builder.build();
    if (result.brep) return result.brep;
    const std::vector<BrepDiagnostic>& diagnostics = result.report.diagnostics;
    throw std::invalid_argument(diagnostics.empty() ? std::string("revolve_brep_invalid") : diagnostics.front().detail);
}

}  // namespace morvi::topology
