#include "topology/validation/shell_volumes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string_view>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/kernel_context.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/face_parameters.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/validation/bound_polygons.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/kernel_stages.h"
#include "topology/validation/surface_near.h"

namespace morvi::topology {

namespace {

using geometry::Point3;
using geometry::Vector3;

using geometry::twoPi;

// Eight-point Gauss-Legendre rule on [-1, 1].
constexpr std::array<double, 8> gaussNodes{-0.9602898564975363, -0.7966664774136267, -0.5255324099163290,
                                           -0.1834346424956498, 0.1834346424956498,  0.5255324099163290,
                                           0.7966664774136267,  0.9602898564975363};
constexpr std::array<double, 8> gaussWeights{0.1012285362903763, 0.2223810344533745, 0.3137066458778873,
                                             0.3626837833783620, 0.3626837833783620, 0.3137066458778873,
                                             0.2223810344533745, 0.1012285362903763};

// Calls visit(t, weight) for a composite rule over [a, b] in the direction
// from a to b (the weights carry the sign of b - a).
template <class Visit>
void forEachGaussNode(double a, double b, std::size_t pieces, Visit visit) {
    for (std::size_t k = 0; k < pieces; ++k) {
        const double lo = std::lerp(a, b, static_cast<double>(k) / static_cast<double>(pieces));
        const double hi = std::lerp(a, b, static_cast<double>(k + 1) / static_cast<double>(pieces));
        const double half = 0.5 * (hi - lo);
        const double mid = 0.5 * (hi + lo);
        for (std::size_t i = 0; i < gaussNodes.size(); ++i) visit(mid + half * gaussNodes[i], half * gaussWeights[i]);
    }
}

std::size_t piecesFor(const geometry::AnalyticCurve& curve) {
    return curve.kind() == geometry::CurveKind::straightLine ? 1 : 16;
}

bool isStraight(const geometry::AnalyticCurve& curve) {
    if (curve.kind() == geometry::CurveKind::straightLine) return true;
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value()))
        return std::holds_alternative<geometry::StraightLineCurve>(trimmed->basis());
    return false;
}

// The flux of (P - R) through a planar face: per bound, (P1 - R) dotted with
// the bound's vector area, the area followed along the exact curves.
ShellVolume planarFaceFlux(const Brep& brep, const Face& face, const Point3& reference) {
    double flux = 0.0;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) return {};
        bool ok = false;
        const std::vector<BoundCurvePiece> pieces = faceBoundCurvePieces(brep, *bound, ok);
        if (!ok || pieces.empty()) return {};
        const Point3 first = pieces.front().curve->evaluate(pieces.front().from).point;
        double ax = 0.0;
        double ay = 0.0;
        double az = 0.0;
        for (const BoundCurvePiece& piece : pieces) {
            forEachGaussNode(piece.from, piece.to, piecesFor(*piece.curve), [&](double t, double w) {
                const geometry::CurveEvaluation e = piece.curve->evaluate(t);
                const Vector3 c = cross(e.point - first, e.derivative);
                ax += 0.5 * w * c.x();
                ay += 0.5 * w * c.y();
                az += 0.5 * w * c.z();
            });
        }
        flux += dot(first - reference, Vector3(ax, ay, az));
    }
    return {flux, true};
}

// One quadrature node of a bound walked in the surface's parameters.
struct ParameterNode {
    double u = 0.0;
    double v = 0.0;
    double du = 0.0;  // derivative times the node's weight
    double dv = 0.0;
};

struct ParameterLoop {
    std::vector<ParameterNode> nodes;
    std::vector<std::pair<PlanePoint, PlanePoint>> pieceEnds;  // (start, end) per piece
    double windingU = 0.0;
    double windingV = 0.0;
};

bool surfaceDegenerateAt(const geometry::AnalyticSurface& surface, double u, double v) {
    const geometry::SurfaceDerivatives d = evaluateSurfaceUnbounded(surface, u, v);
    const double scale = dot(d.derivativeU, d.derivativeU) + dot(d.derivativeV, d.derivativeV);
    return cross(d.derivativeU, d.derivativeV).length() <= 1e-9 * scale || scale <= 1e-24;
}

bool isPeriodicInV(const geometry::AnalyticSurface& surface) {
    return surface.kind() == geometry::SurfaceKind::toroidal;
}

// Sub-intervals of the eight-point rule along one piece: on analytic
// surfaces the density is a low-degree trigonometric polynomial in the
// angles, which the rule integrates to rounding over an eighth of a turn;
// spline surfaces and curves get the full count.
std::size_t piecesAlong(const geometry::AnalyticSurface& surface, double angleSpan, bool curved) {
    const geometry::SurfaceKind kind = surface.kind();
    if (kind == geometry::SurfaceKind::bspline || kind == geometry::SurfaceKind::rationalBSpline ||
        kind == geometry::SurfaceKind::revolution || curved)
        return 16;
    const double eighthOfATurn = std::numbers::pi / 4;
    return std::clamp<std::size_t>(static_cast<std::size_t>(std::ceil(angleSpan / eighthOfATurn)), 2, 16);
}

// The angular extent a straight parameter piece sweeps on the surface.
double angularSpan(const geometry::AnalyticSurface& surface, const PlanePoint& a, const PlanePoint& b) {
    const double du = std::abs(b.u - a.u);
    const geometry::SurfaceKind kind = surface.kind();
    const bool angularV = kind == geometry::SurfaceKind::spherical || kind == geometry::SurfaceKind::toroidal;
    return angularV ? std::max(du, std::abs(b.v - a.v)) : du;
}

// The bound's nodes through its p-curves.
bool walkPCurves(const geometry::AnalyticSurface& surface, const std::vector<BoundParameterPiece>& pieces,
                 ParameterLoop& loop) {
    for (const BoundParameterPiece& piece : pieces) {
        const geometry::ParametricCurve& pcurve = *piece.pcurve;
        const geometry::ParameterDomain domain = pcurve.domain();
        auto at = [&](double t) { return pcurve.evaluate(std::clamp(t, domain.lower, domain.upper)); };
        const geometry::ParameterCurveEvaluation start = at(piece.from);
        const geometry::ParameterCurveEvaluation end = at(piece.to);
        loop.pieceEnds.push_back({{start.point.u, start.point.v}, {end.point.u, end.point.v}});
        const PlanePoint from{start.point.u, start.point.v};
        const PlanePoint to{end.point.u, end.point.v};
        const std::size_t count = piecesAlong(surface, angularSpan(surface, from, to), pcurve.kind() != 0);
        forEachGaussNode(piece.from, piece.to, count, [&](double t, double w) {
            const geometry::ParameterCurveEvaluation e = at(t);
            loop.nodes.push_back({e.point.u, e.point.v, e.derivative.u * w, e.derivative.v * w});
        });
    }
    return true;
}

// The bound's nodes through its 3-D curves, each point inverted onto the
// surface with the angles kept continuous along the whole bound.
bool walkCurves(const geometry::AnalyticSurface& surface, const std::vector<BoundParameterPiece>& pieces,
                ParameterLoop& loop) {
    struct Sample {
        Point3 point;
        Vector3 derivative;
        double weight;
        int role;  // 0 node, 1 piece start, 2 piece end
    };
    std::vector<Sample> samples;
    for (const BoundParameterPiece& piece : pieces) {
        const geometry::AnalyticCurve& curve = *piece.curve;
        const geometry::CurveEvaluation start = curve.evaluate(piece.from);
        samples.push_back({start.point, start.derivative, 0.0, 1});
        // A conic's parameter is its angle; other curves get the full count.
        const geometry::CurveKind kind = curve.kind();
        const bool conic = kind == geometry::CurveKind::circular || kind == geometry::CurveKind::elliptical;
        const std::size_t count = piecesAlong(surface, conic ? std::abs(piece.to - piece.from) : 0.0,
                                              !conic && kind != geometry::CurveKind::straightLine);
        forEachGaussNode(piece.from, piece.to, count, [&](double t, double w) {
            const geometry::CurveEvaluation e = curve.evaluate(t);
            samples.push_back({e.point, e.derivative, w, 0});
        });
        const geometry::CurveEvaluation end = curve.evaluate(piece.to);
        samples.push_back({end.point, end.derivative, 0.0, 2});
    }
    std::vector<Point3> points;
    points.reserve(samples.size());
    for (const Sample& s : samples) points.push_back(s.point);
    const geometry::FaceParameterCoordinates raw = geometry::faceParameterCoordinates(points, surface);
    PlanePoint start;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const PlanePoint& p = raw.parameters[i];
        if (samples[i].role == 1) {
            start = p;
            continue;
        }
        if (samples[i].role == 2) {
            loop.pieceEnds.push_back({start, p});
            continue;
        }
        const geometry::SurfaceDerivatives d = evaluateSurfaceUnbounded(surface, p.u, p.v);
        const double a = dot(d.derivativeU, d.derivativeU);
        const double b = dot(d.derivativeU, d.derivativeV);
        const double c = dot(d.derivativeV, d.derivativeV);
        const double ru = dot(d.derivativeU, samples[i].derivative);
        const double rv = dot(d.derivativeV, samples[i].derivative);
        const double det = a * c - b * b;
        double du = 0.0;
        double dv = 0.0;
        if (std::abs(det) > 1e-24 * (a * c + 1e-300)) {
            du = (c * ru - b * rv) / det;
            dv = (a * rv - b * ru) / det;
        } else if (c > 0.0) {
            dv = rv / c;
        }
        loop.nodes.push_back({p.u, p.v, du * samples[i].weight, dv * samples[i].weight});
    }
    return true;
}

// Adds the parameter jumps between consecutive pieces that run along a
// degenerate line of the surface (a pole): they bound the face too.
void addPoleJumps(const geometry::AnalyticSurface& surface, ParameterLoop& loop) {
    const std::size_t n = loop.pieceEnds.size();
    double windingU = 0.0;
    double windingV = 0.0;
    for (const auto& [start, end] : loop.pieceEnds) {
        windingU += end.u - start.u;
        windingV += end.v - start.v;
    }
    for (std::size_t k = 0; k < n; ++k) {
        const PlanePoint from = loop.pieceEnds[k].second;
        const PlanePoint to = loop.pieceEnds[(k + 1) % n].first;
        if (std::hypot(to.u - from.u, to.v - from.v) <= 1e-9) continue;
        if (!surfaceDegenerateAt(surface, from.u, from.v) || !surfaceDegenerateAt(surface, to.u, to.v)) continue;
        forEachGaussNode(0.0, 1.0, 4, [&](double s, double w) {
            loop.nodes.push_back(
                {std::lerp(from.u, to.u, s), std::lerp(from.v, to.v, s), (to.u - from.u) * w, (to.v - from.v) * w});
        });
        windingU += to.u - from.u;
        windingV += to.v - from.v;
    }
    loop.windingU = std::round(windingU / twoPi);
    loop.windingV = isPeriodicInV(surface) ? std::round(windingV / twoPi) : 0.0;
}

double fluxDensity(const geometry::AnalyticSurface& surface, double u, double v, const Point3& reference) {
    const geometry::SurfaceDerivatives d = evaluateSurfaceUnbounded(surface, u, v);
    return dot(d.point - reference, cross(d.derivativeU, d.derivativeV));
}

std::size_t innerPieces(double a, double b) {
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(std::abs(b - a) / (std::numbers::pi / 2))));
}

// The flux of (P - R) through a curved face, by Green's theorem in the
// surface's parameters: the area integral becomes a line integral along the
// bounds of the density integrated across u (or across v when a bound winds
// around the u period and so has no seam to close it).
ShellVolume curvedFaceFlux(const Brep& brep, const Face& face, const geometry::AnalyticSurface& surface,
                           const PCurveGroups& groups, const Point3& reference) {
    std::vector<std::vector<BoundParameterPiece>> boundPieces;
    bool everyPieceHasPCurve = true;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) return {};
        bool ok = false;
        boundPieces.push_back(faceBoundParameterPieces(brep, face, *bound, groups, ok));
        if (!ok || boundPieces.back().empty()) return {};
        for (const BoundParameterPiece& piece : boundPieces.back())
            if (piece.pcurve == nullptr) everyPieceHasPCurve = false;
    }
    std::vector<ParameterLoop> loops(boundPieces.size());
    double totalWindingU = 0.0;
    bool windsU = false;
    bool windsV = false;
    for (std::size_t i = 0; i < boundPieces.size(); ++i) {
        if (everyPieceHasPCurve)
            walkPCurves(surface, boundPieces[i], loops[i]);
        else
            walkCurves(surface, boundPieces[i], loops[i]);
        addPoleJumps(surface, loops[i]);
        totalWindingU += loops[i].windingU;
        windsU = windsU || loops[i].windingU != 0.0;
        windsV = windsV || loops[i].windingV != 0.0;
    }
    const geometry::SurfaceParameterDomain domain = std::visit(
        [](const auto& s) -> geometry::SurfaceParameterDomain {
            if constexpr (requires { s.domain(); }) {
                return s.domain();
            } else {
                return {{0.0, 1.0}, {0.0, 1.0}};
            }
        },
        surface.value());

    double flux = 0.0;
    if (!windsU) {
        const double start = domain.u.lower;
        for (const ParameterLoop& loop : loops) {
            for (const ParameterNode& node : loop.nodes) {
                if (node.dv == 0.0) continue;
                double across = 0.0;
                forEachGaussNode(start, node.u, innerPieces(start, node.u),
                                 [&](double s, double w) { across += w * fluxDensity(surface, s, node.v, reference); });
                flux += across * node.dv;
            }
        }
        return {flux, true};
    }
    if (windsV) return {};
    // A bound that winds around the axis leaves the region open toward one
    // end of the v domain; integrating from that end keeps the unbounded side
    // out of the sum.
    const double sense = face.sameSense ? 1.0 : -1.0;
    const double start = totalWindingU * sense > 0.0 ? domain.v.upper : domain.v.lower;
    for (const ParameterLoop& loop : loops) {
        for (const ParameterNode& node : loop.nodes) {
            if (node.du == 0.0) continue;
            double across = 0.0;
            forEachGaussNode(start, node.v, innerPieces(start, node.v),
                             [&](double s, double w) { across += w * fluxDensity(surface, node.u, s, reference); });
            flux -= across * node.du;
        }
    }
    return {flux, true};
}

std::optional<Point3> referencePointOf(const Brep& brep, const Shell& shell) {
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr || face->bounds.empty()) continue;
        const FaceBound* bound = brep.findFaceBound(face->bounds.front());
        if (bound == nullptr) continue;
        const std::vector<Point3> points = faceBoundPolygon(brep, *bound);
        if (!points.empty()) return points.front();
    }
    return std::nullopt;
}

// The face apex for the fan integration: a surface point amid the samples.
std::optional<Point3> faceApexPoint(const std::vector<Point3>& samples, const geometry::AnalyticSurface& surface) {
    if (samples.empty()) return std::nullopt;
    const geometry::FaceParameterCoordinates raw = geometry::faceParameterCoordinates(samples, surface);
    return std::visit(
        [&](const auto& s) -> std::optional<Point3> {
            using S = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<S, geometry::PlanarSurface>) {
                return std::nullopt;
            } else {
                const geometry::SurfaceParameterDomain& d = s.domain();
                double u = 0.5 * (d.u.lower + d.u.upper);
                double v = 0.5 * (d.v.lower + d.v.upper);
                constexpr bool bySamples = !std::is_same_v<S, geometry::CylindricalSurface> &&
                                           !std::is_same_v<S, geometry::BSplineSurface> &&
                                           !std::is_same_v<S, geometry::RationalBSplineSurface>;
                if constexpr (bySamples) {
                    auto circularMean = [&](auto pick, const geometry::ParameterDomain& range, double fallback) {
                        double x = 0.0;
                        double y = 0.0;
                        for (const PlanePoint& p : raw.parameters) {
                            x += std::cos(pick(p));
                            y += std::sin(pick(p));
                        }
                        if (std::hypot(x, y) <= static_cast<double>(raw.parameters.size()) * 1e-9) return fallback;
                        const double theta = std::atan2(y, x);
                        return std::ceil((range.lower - theta) / twoPi) * twoPi + theta;
                    };
                    u = circularMean([](const PlanePoint& p) { return p.u; }, d.u, u);
                    if constexpr (std::is_same_v<S, geometry::ToroidalSurface>) {
                        v = circularMean([](const PlanePoint& p) { return p.v; }, d.v, v);
                    } else {
                        double sum = 0.0;
                        for (const PlanePoint& p : raw.parameters) sum += p.v;
                        v = sum / static_cast<double>(raw.parameters.size());
                    }
                }
                u = std::clamp(u, d.u.lower, d.u.upper);
                v = std::clamp(v, d.v.lower, d.v.upper);
                try {
                    return evaluateSurfaceNear(geometry::AnalyticSurface(s), u, v).point;
                } catch (const std::exception&) {
                    return evaluateSurfaceNear(geometry::AnalyticSurface(s), 0.5 * (d.u.lower + d.u.upper),
                                               0.5 * (d.v.lower + d.v.upper))
                        .point;
                }
            }
        },
        surface.value());
}

double tripleProduct(const Point3& a, const Point3& b, const Point3& c) {
    return dot(geometry::toVector(a), cross(geometry::toVector(b), geometry::toVector(c)));
}

bool needsDenseSampling(const Brep& brep, const FaceBound& bound) {
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return false;
    for (const EdgeUseId& useId : loop->edgeUses) {
        const EdgeUse* use = brep.findEdgeUse(useId);
        const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
        const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
        if (curve == nullptr) continue;
        if (edge->start == edge->end) return true;
        const geometry::CurveKind kind = curve->kind();
        const bool conic = kind == geometry::CurveKind::circular || kind == geometry::CurveKind::elliptical ||
                           (kind == geometry::CurveKind::trimmed && !isStraight(*curve));
        if (conic && curve->domain().width() > std::numbers::pi / 2 + 1e-9) return true;
    }
    return false;
}

// The coarse fallback: fans of triangles over sampled bounds.
double fanShellVolume(const Brep& brep, const Shell& shell) {
    double volume = 0.0;
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr) continue;
        const geometry::AnalyticSurface* surface = brep.findSurface(face->surface);
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            if (bound == nullptr) continue;
            const bool dense = needsDenseSampling(brep, *bound);
            const std::vector<Point3> points = faceBoundPolygon(brep, *bound, dense ? 16 : 0);
            const std::size_t m = points.size();
            if (m < 3) continue;
            std::optional<Point3> apex;
            if (dense && surface != nullptr && surface->kind() != geometry::SurfaceKind::planar)
                apex = faceApexPoint(points, *surface);
            if (apex) {
                for (std::size_t i = 0; i < m; ++i)
                    volume += geometry::checkedValue(tripleProduct(*apex, points[i], points[(i + 1) % m]) / 6.0);
            } else {
                for (std::size_t i = 1; i + 1 < m; ++i)
                    volume += geometry::checkedValue(tripleProduct(points[0], points[i], points[i + 1]) / 6.0);
            }
        }
    }
    return volume;
}

bool closedFormFamily(const Brep& brep, const Shell& shell) {
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
        if (surface == nullptr) return false;
        if (static_cast<int>(surface->kind()) > static_cast<int>(geometry::SurfaceKind::toroidal)) return false;
    }
    return true;
}

}  // namespace

std::vector<BoundCurvePiece> faceBoundCurvePieces(const Brep& brep, const FaceBound& bound, bool& ok) {
    ok = false;
    std::vector<BoundCurvePiece> pieces;
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return pieces;
    const std::size_t n = loop->edgeUses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const EdgeUse* use = brep.findEdgeUse(loop->edgeUses[bound.orientation ? i : n - 1 - i]);
        const Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
        const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
        if (curve == nullptr) return {};
        const geometry::ParameterDomain domain = curve->domain();
        const bool lowerFirst = (use->orientation == edge->sameSense) == bound.orientation;
        pieces.push_back({curve, lowerFirst ? domain.lower : domain.upper, lowerFirst ? domain.upper : domain.lower});
    }
    ok = true;
    return pieces;
}

std::vector<BoundParameterPiece> faceBoundParameterPieces(const Brep& brep, const Face& face, const FaceBound& bound,
                                                          const PCurveGroups& groups, bool& ok) {
    ok = false;
    std::vector<BoundParameterPiece> pieces;
    const Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) return pieces;
    std::map<EdgeId, std::size_t> seen;
    std::vector<std::size_t> occurrence(loop->edgeUses.size(), 0);
    for (std::size_t i = 0; i < loop->edgeUses.size(); ++i) {
        const EdgeUse* use = brep.findEdgeUse(loop->edgeUses[i]);
        if (use == nullptr) return {};
        occurrence[i] = seen[use->edge]++;
    }
    const std::size_t n = loop->edgeUses.size();
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t index = bound.orientation ? i : n - 1 - i;
        const EdgeUse* use = brep.findEdgeUse(loop->edgeUses[index]);
        const Edge* edge = brep.findEdge(use->edge);
        const geometry::AnalyticCurve* curve = edge == nullptr ? nullptr : brep.findCurve(edge->curve);
        if (curve == nullptr) return {};
        const geometry::ParameterDomain domain = curve->domain();
        const bool lowerFirst = (use->orientation == edge->sameSense) == bound.orientation;
        const geometry::ParametricCurve* pcurve = nullptr;
        if (const auto* group = pCurveGroup(groups, edge->id, face.surface);
            group != nullptr && occurrence[index] < group->size())
            pcurve = &(*group)[occurrence[index]]->curve;
        pieces.push_back(
            {pcurve, curve, lowerFirst ? domain.lower : domain.upper, lowerFirst ? domain.upper : domain.lower});
    }
    ok = true;
    return pieces;
}

ShellVolume refinedShellVolume(const Brep& brep, const Shell& shell) {
    const std::optional<Point3> reference = referencePointOf(brep, shell);
    if (!reference) return {};
    const PCurveGroups groups = groupPCurvesByEdgeAndSurface(brep);
    double flux = 0.0;
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
        if (surface == nullptr) return {};
        ShellVolume part;
        try {
            part = surface->kind() == geometry::SurfaceKind::planar
                       ? planarFaceFlux(brep, *face, *reference)
                       : curvedFaceFlux(brep, *face, *surface, groups, *reference);
        } catch (const std::exception& error) {
            // A bound that cannot be followed in its surface's parameters (a
            // defect the final stage reports) leaves the caller to sample it;
            // coordinates that left the finite range end the validation.
            if (std::string_view(error.what()) == "Geometry coordinates must be finite") throw;
            return {};
        }
        if (!part.ok) return {};
        flux += part.volume;
    }
    return {geometry::checkedValue(flux / 3.0), true};
}

double shellSignedVolume(const Brep& brep, const Shell& shell) {
    const double sign = shell.outward ? 1.0 : -1.0;
    if (kernelContext().revisionFlag16c || closedFormFamily(brep, shell)) {
        if (const ShellVolume refined = refinedShellVolume(brep, shell); refined.ok) return sign * refined.volume;
    }
    return sign * fanShellVolume(brep, shell);
}

namespace {

struct SupportingPlane {
    const geometry::PlanarSurface* plane;
    double sign;
};

template <class Visit>
void forEachShellBoundPoint(const Brep& brep, const Shell& shell, Visit visit) {
    for (const FaceId& faceId : shell.faces) {
        const Face* face = brep.findFace(faceId);
        if (face == nullptr) continue;
        for (const FaceBoundId& boundId : face->bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            if (bound == nullptr) continue;
            for (const Point3& p : faceBoundPolygon(brep, *bound)) visit(p);
        }
    }
}

std::vector<SupportingPlane> supportingPlanes(const Brep& brep, const Shell& outer, double t) {
    std::vector<SupportingPlane> planes;
    const double shellSign = outer.outward ? 1.0 : -1.0;
    for (const FaceId& faceId : outer.faces) {
        const Face* face = brep.findFace(faceId);
        const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
        const auto* plane = surface == nullptr ? nullptr : std::get_if<geometry::PlanarSurface>(&surface->value());
        if (plane == nullptr) continue;
        const double sign = (face->sameSense ? 1.0 : -1.0) * shellSign;
        bool supports = true;
        forEachShellBoundPoint(brep, outer, [&](const Point3& p) {
            if (geometry::heightAlongSurfaceAxis(plane->placement(), p) * sign > t) supports = false;
        });
        if (supports) planes.push_back({plane, sign});
    }
    return planes;
}

}  // namespace

bool checkShellVolumes(const Brep& brep, BrepValidationReport& report) {
    const double t = report.tolerance;
    const double a = t * t * t;
    const KernelContext& kernel = kernelContext();
    for (const Body& body : brep.storage.bodies) {
        if (!body.solid) continue;
        const BrepEntityRef bodyRef = makeEntityRef(BrepEntityKind::body, body.id);
        double total = 0.0;
        std::size_t outerCount = 0;
        const Shell* outerShell = nullptr;
        bool hasVoid = false;
        for (const ShellId& shellId : body.shells) {
            const Shell* shell = brep.findShell(shellId);
            if (shell == nullptr) continue;
            const bool outer = shell->role == ShellRole::outer;
            auto suspect = [&](double v) { return outer ? a >= v : v >= -a; };
            double volume = shellSignedVolume(brep, *shell);
            if (suspect(volume) && kernel.revisionFlag21) {
                bool hasFreeform = false;
                for (const FaceId& faceId : shell->faces) {
                    const Face* face = brep.findFace(faceId);
                    const geometry::AnalyticSurface* surface =
                        face == nullptr ? nullptr : brep.findSurface(face->surface);
                    if (surface == nullptr) continue;
                    const geometry::SurfaceKind kind = surface->kind();
                    if (kind == geometry::SurfaceKind::revolution || kind == geometry::SurfaceKind::bspline ||
                        kind == geometry::SurfaceKind::rationalBSpline) {
                        hasFreeform = true;
                        break;
                    }
                }
                if (hasFreeform) {
                    if (const ShellVolume refined = refinedShellVolume(brep, *shell); refined.ok) {
                        const double candidate = refined.volume * (shell->outward ? 1.0 : -1.0);
                        if (!suspect(candidate)) volume = candidate;
                    }
                }
            }
            const BrepEntityRef shellRef = makeEntityRef(BrepEntityKind::shell, shell->id);
            if (outer) {
                ++outerCount;
                outerShell = shell;
                if (a >= volume)
                    report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::invalidShellRole), shellRef, bodyRef,
                                         "Outer shell must have positive outward volume");
            } else {
                if (shell->role == ShellRole::inner) hasVoid = true;
                if (volume >= -a)
                    report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::invalidShellRole), shellRef, bodyRef,
                                         "Void shell must have negative material-oriented volume");
            }
            total += volume;
        }
        if (outerCount == 1 && hasVoid) {
            const std::vector<SupportingPlane> planes = supportingPlanes(brep, *outerShell, t);
            for (const ShellId& shellId : body.shells) {
                const Shell* shell = brep.findShell(shellId);
                if (shell == nullptr || shell->role != ShellRole::inner || planes.empty()) continue;
                bool outside = false;
                forEachShellBoundPoint(brep, *shell, [&](const Point3& p) {
                    for (const SupportingPlane& plane : planes)
                        if (geometry::heightAlongSurfaceAxis(plane.plane->placement(), p) * plane.sign >= -t)
                            outside = true;
                });
                if (outside)
                    report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::voidOutsideOuter),
                                         makeEntityRef(BrepEntityKind::shell, shell->id),
                                         makeEntityRef(BrepEntityKind::shell, outerShell->id),
                                         "Void shell must lie strictly inside the outer planar shell");
            }
        }
        if (outerCount != 1)
            report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::invalidShellRole), bodyRef, {},
                                 "A solid body must contain exactly one outer shell");
        report.bodyVolumes.push_back(BrepBodyVolume{body.id, total});
        if (a >= std::abs(total))
            report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::zeroVolume), bodyRef, {},
                                 "Solid has zero enclosed volume within tolerance");
        else if (total < 0.0)
            report.addDiagnostic(7, codeNumber(BrepDiagnosticCode::negativeVolume), bodyRef, {},
                                 "Solid has negative enclosed volume");
    }
    return report.diagnostics.empty();
}

bool checkShellVolumesStage(const Brep& brep, BrepValidationReport& report, const BrepValidationPolicy&,
                            BrepValidationCacheState*) {
    return checkShellVolumes(brep, report);
}

}  // namespace morvi::topology
