#include "tests/topology/blends/edge_blend_fixtures.h"

#include <cmath>
#include <limits>
#include <numbers>
#include <stdexcept>
#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/curved_prism_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep_records.h"
#include "topology/features/revolve/revolve_piece.h"
#include "topology/features/revolve/revolve_profile_checks.h"
#include "topology/features/revolve/revolved_body.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {

namespace {

using geometry::Point3;

RevolvePiece turnedLine(double z0, double r0, double z1, double r1) {
    RevolvePiece piece;
    piece.start = geometry::ParameterPoint2(z0, r0);
    piece.end = geometry::ParameterPoint2(z1, r1);
    piece.controlPoints = {piece.start, piece.end};
    piece.knots = {0.0, 1.0};
    piece.multiplicities = {2, 2};
    return piece;
}

bool samePoint(const Point3& a, const Point3& b) { return (a - b).length() < 1e-9; }

}  // namespace

SolidUnionOperand blendOperandOf(const BlendSolid& solid, std::uint64_t identity) {
    SolidUnionOperand operand;
    operand.identity = IdentityWords{identity, 1};
    operand.brep = solid.brep;
    operand.body = solid.body;
    return operand;
}

EdgeBlendRequest edgeBlendRequestFor(EdgeBlendKind kind, double size, std::vector<EdgeId> edges,
                                    std::uint32_t version) {
    EdgeBlendRequest request;
    request.kind = kind;
    request.size = size;
    request.edges = std::move(edges);
    setEdgeBlendVersionSwitches(request, version);
    return request;
}

EdgeId edgeBetween(const Brep& brep, const Point3& a, const Point3& b) {
    for (const Edge& edge : brep.storage.edges) {
        const Point3 s = brep.findVertex(edge.start)->position;
        const Point3 e = brep.findVertex(edge.end)->position;
        if ((samePoint(s, a) && samePoint(e, b)) || (samePoint(s, b) && samePoint(e, a))) return edge.id;
    }
    throw std::invalid_argument("no edge between the points");
}

EdgeId edgeThrough(const Brep& brep, const Point3& p) {
    EdgeId best;
    double nearest = std::numeric_limits<double>::infinity();
    for (const Edge& edge : brep.storage.edges) {
        const geometry::AnalyticCurve& curve = *brep.findCurve(edge.curve);
        const geometry::ParameterDomain domain = curve.domain();
        const double d = (curve.pointAt((domain.lower + domain.upper) / 2) - p).length();
        if (d < nearest) {
            nearest = d;
            best = edge.id;
        }
    }
    return best;
}

SplitEdgeBox makeSplitEdgeBox(bool twice) {
    const BoxFixture box = makeBox(61, 10.0, 10.0, 10.0);
    BrepStorage storage = box.brep->storage;
    const EdgeId whole = edgeBetween(*box.brep, Point3(0, 0, 10), Point3(10, 0, 10));
    std::vector<double> cuts{4.0};
    if (twice) cuts.push_back(7.0);
    std::uint64_t next = 900;
    Edge* original = nullptr;
    for (Edge& edge : storage.edges)
        if (edge.id == whole) original = &edge;
    // The box's edge runs from x = 0 to x = 10 along its line from 0.
    std::vector<EdgeId> pieces{whole};
    const VertexId finalEnd = original->end;
    for (std::size_t i = 0; i < cuts.size(); ++i) {
        const VertexId cut(61, next++);
        storage.vertices.push_back(Vertex{cut, Point3(cuts[i], 0, 10), std::nullopt});
        const CurveId line(61, next++);
        const double to = i + 1 < cuts.size() ? cuts[i + 1] : 10.0;
        storage.curves.push_back(geometry::StraightLineCurve(line, Point3(cuts[i], 0, 10),
                                                             geometry::Direction3(1, 0, 0), {0.0, to - cuts[i]}));
        const EdgeId piece(61, next++);
        storage.edges.push_back(Edge{piece, line, cut, finalEnd, true, std::nullopt});
        pieces.push_back(piece);
    }
    // Shorten the first piece and chain the later ones.
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Edge* edge = nullptr;
        for (Edge& candidate : storage.edges)
            if (candidate.id == pieces[i]) edge = &candidate;
        if (i + 1 < pieces.size()) {
            Edge* following = nullptr;
            for (Edge& candidate : storage.edges)
                if (candidate.id == pieces[i + 1]) following = &candidate;
            edge->end = following->start;
        }
        if (i == 0) {
            for (geometry::AnalyticCurve& curve : storage.curves)
                if (curve.id() == edge->curve)
                    curve = geometry::StraightLineCurve(edge->curve, Point3(0, 0, 10), geometry::Direction3(1, 0, 0),
                                                        {0.0, cuts[0]});
        }
    }
    // Each loop that uses the whole edge now uses the pieces in its direction.
    for (Loop& loop : storage.loops) {
        for (std::size_t k = 0; k < loop.edgeUses.size(); ++k) {
            EdgeUse* use = nullptr;
            for (EdgeUse& candidate : storage.edgeUses)
                if (candidate.id == loop.edgeUses[k]) use = &candidate;
            if (use == nullptr || use->edge != whole) continue;
            std::vector<EdgeUseId> replacement;
            const bool forward = use->orientation;
            for (std::size_t i = 0; i < pieces.size(); ++i) {
                const EdgeId piece = pieces[forward ? i : pieces.size() - 1 - i];
                if (piece == whole) {
                    replacement.push_back(use->id);
                    continue;
                }
                const EdgeUseId added(61, next++);
                storage.edgeUses.push_back(EdgeUse{added, piece, forward, std::nullopt});
                replacement.push_back(added);
            }
            loop.edgeUses.erase(loop.edgeUses.begin() + static_cast<std::ptrdiff_t>(k));
            loop.edgeUses.insert(loop.edgeUses.begin() + static_cast<std::ptrdiff_t>(k), replacement.begin(),
                                 replacement.end());
            break;
        }
    }
    std::shared_ptr<const Brep> brep = makeBrep(std::move(storage));
    BrepValidationPolicy policy;
    if (!validateBrep(*brep, policy).valid) throw std::runtime_error("split box is not valid");
    return {{brep, box.body}, pieces};
}

BlendSolid makeRoundedPolygonPrism(std::size_t n, double circumradius, double cornerRadius, double height,
                                   std::uint64_t idNamespace) {
    const double turn = 2 * std::numbers::pi / static_cast<double>(n);
    const double interior = std::numbers::pi - turn;
    const double inset = cornerRadius / std::sin(interior / 2);
    Profile profile;
    std::vector<ProfileCurve> arcs;
    for (std::size_t i = 0; i < n; ++i) {
        const double theta = turn * static_cast<double>(i);
        const double toCentre = circumradius - inset;
        const XY centre{toCentre * std::cos(theta), toCentre * std::sin(theta)};
        arcs.push_back(arcCurve(centre, cornerRadius, theta - turn / 2, turn));
    }
    for (std::size_t i = 0; i < n; ++i) {
        profile.push_back(arcs[i]);
        profile.push_back(lineCurve(arcs[i].end, arcs[(i + 1) % n].start));
    }
    const PlanarSolid prism = makeCurvedPrism(idNamespace, profile, 0.0, height);
    return {prism.brep, prism.body};
}

BlendSolid makeTurnedSolid(const std::vector<std::pair<double, double>>& corners, double degrees, bool splineFaces,
                           std::uint64_t idNamespace) {
    std::vector<RevolvePiece> pieces;
    for (std::size_t i = 0; i < corners.size(); ++i) {
        const auto& [z0, r0] = corners[i];
        const auto& [z1, r1] = corners[(i + 1) % corners.size()];
        pieces.push_back(turnedLine(z0, r0, z1, r1));
    }
    RevolvedBodyRequest request;
    request.side = revolveAxisReach(pieces, request.axis).side(request.tolerance.linear);
    request.winding = revolveWinding(pieces, request.axis, request.side, true);
    request.pieces = std::move(pieces);
    request.turn = degrees * std::numbers::pi / 180.0;
    request.fullTurn = degrees == 360.0;
    request.idNamespace = idNamespace;
    request.switches = splineFaces ? RevolveConstructionSwitches{true, true, false, false, false, false}
                                   : RevolveConstructionSwitches{true, true, true, true, true, true};
    // The sketch's u axis is the turning axis: turn it onto z.
    request.sketchFrame = geometry::AxisPlacement3(Point3(0, 0, 0), geometry::Direction3(0, -1, 0),
                                                   geometry::Direction3(0, 0, 1));
    std::shared_ptr<const Brep> brep = buildRevolvedBody(request);
    return {brep, brep->storage.bodies.front().id};
}

BlendSolid makeLBlock(std::uint64_t idNamespace) {
    const PlanarSolid block = makePrism(idNamespace, {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}}, 0.0, 8.0);
    return {block.brep, block.body};
}

}  // namespace morvi::topology::testing
