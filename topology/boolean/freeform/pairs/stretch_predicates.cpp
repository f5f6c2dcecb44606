#include "topology/boolean/freeform/pairs/stretch_predicates.h"

#include <array>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <variant>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/paths/intersection_path_records.h"
#include "geometry/pcurves/parametric_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::freeform_detail {

namespace {

using geometry::Point3;
using geometry::Vector3;

constexpr double stretchProbeOffset = 64.0;
constexpr double stretchTangentStep = 1e-6;

bool stretchPredicatesActive() {
    return geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformStretchPredicates);
}

const Edge& stretchEdgeRecord(const Engine& engine, const EdgeId& edge) {
    const Edge* record = engine.brep->findEdge(edge);
    if (record == nullptr) throw std::out_of_range("Missing native edge");
    return *record;
}

Point3 stretchCurvePoint(const geometry::PairedIntersectionCurve& curve, double t) {
    return curve.curve.evaluate(t).point;
}

// The normal of a plane, or of a cylinder at (u, v); none for other kinds.
std::optional<Vector3> stretchSurfaceNormal(const geometry::AnalyticSurface* surface,
                                            const geometry::ParameterPoint2& uv) {
    if (surface == nullptr) return std::nullopt;
    if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value()))
        return plane->placement().axis().vector();
    if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value())) {
        const geometry::AxisPlacement3& frame = cylinder->placement();
        return frame.xDirection().vector() * std::cos(uv.u) + frame.yDirection().vector() * std::sin(uv.u);
    }
    return std::nullopt;
}

std::optional<std::size_t> stretchOperandOf(const Engine& engine, std::size_t face) {
    for (std::size_t k = 0; k < engine.operands.size(); ++k)
        if (engine.operands[k].identity == engine.faces.at(face).operand) return k;
    return std::nullopt;
}

// P + D and P - D for D = N x T scaled to the probe offset, where N is the
// normal of face o's surface at the curve's middle c and T the tangent
// there; none when the surface kind has no such normal or D vanishes.
std::optional<std::pair<Point3, Point3>> stretchProbes(Engine& engine, const StretchPiece& piece, unsigned otherSide,
                                                       double a, double b) {
    const double c = safeMidpoint(a, b);
    const geometry::ParameterPoint2 uv = piece.pcurve(otherSide).evaluate(c).point;
    const std::optional<Vector3> normal = stretchSurfaceNormal(engine.faceSurface(piece.face(otherSide)), uv);
    if (!normal) return std::nullopt;
    const Point3 p = stretchCurvePoint(*piece.curve, c);
    const double e = stretchTangentStep * (b - a);
    const Vector3 tangent = stretchCurvePoint(*piece.curve, c + e) - stretchCurvePoint(*piece.curve, c - e);
    const Vector3 d = cross(*normal, tangent);
    const double length = d.length();
    if (!(length > 0.0)) return std::nullopt;
    const Vector3 offset = d * (stretchProbeOffset * engine.tolerance / length);
    return std::pair{p + offset, p - offset};
}

}  // namespace

bool anyEdgeNear(Engine& engine, std::size_t face, const Point3& point) {
    for (const EdgeId& edge : engine.faceEdges(face))
        if (engine.edgeDistance(stretchEdgeRecord(engine, edge), point) <= 2.0 * engine.tolerance) return true;
    return false;
}

bool noEdgeNear(Engine& engine, std::size_t face, const Point3& point) { return !anyEdgeNear(engine, face, point); }

bool anyEdgeEndNear(Engine& engine, std::size_t face, const Point3& point) {
    for (const EdgeId& edge : engine.faceEdges(face)) {
        const Edge& record = stretchEdgeRecord(engine, edge);
        for (const VertexId& vertex : {record.start, record.end}) {
            const Vertex* v = engine.brep->findVertex(vertex);
            if (v == nullptr) throw std::out_of_range("Missing native vertex");
            if ((point - v->position).length() <= 2.0 * engine.tolerance) return true;
        }
    }
    return false;
}

std::optional<EdgeId> edgeNearCurvePoint(Engine& engine, std::size_t face,
                                         const geometry::PairedIntersectionCurve& curve, double lo, double hi,
                                         double x) {
    const Point3 p = stretchCurvePoint(curve, exactLerp(lo, hi, x));
    for (const EdgeId& edge : engine.faceEdges(face))
        if (engine.edgeDistance(stretchEdgeRecord(engine, edge), p) <= 2.0 * engine.tolerance) return edge;
    return std::nullopt;
}

SolidPointLocation classifyInOperand(Engine& engine, std::size_t operand, const Point3& point) {
    const SolidUnionOperand& q = engine.operands.at(operand);
    const Point3 local = q.placement.inverse().applyToPoint(point);
    const NativeSolidClassification c = classifyNativeBodyPoint(*q.brep, q.body, local, engine.policy,
                                                                SolidClassificationLimits{}, engine.stopCallback());
    if (c.location == SolidPointLocation::unresolved) engine.throwIfServiceStopped();
    return c.location;
}

bool stretchImmaterial(Engine& engine, const StretchPiece& piece, double lo, double hi) {
    if (!stretchPredicatesActive() || !piece.bothFlat || !(lo < hi)) return false;
    for (int i = 0; i < 64; ++i) {
        engine.throwIfStopped();
        const double t = lo + (hi - lo) * (i + 0.5) / 64.0;
        const double d = (hi - lo) * 1e-9;
        if (engine.onContactStretch(piece.faceA, piece.faceB, *piece.curve, geometry::ParameterDomain{t - d, t + d}))
            continue;
        if (engine.classifyFacePoint(piece.faceA, piece.pcurveA->evaluate(t).point).location ==
            geometry::TrimLocation::outside)
            continue;
        if (engine.classifyFacePoint(piece.faceB, piece.pcurveB->evaluate(t).point).location ==
            geometry::TrimLocation::outside)
            continue;
        return false;
    }
    return true;
}

bool pieceEndsOnContact(Engine& engine, const StretchPiece& piece) {
    const geometry::ParameterDomain range = piece.curve->curve.domain();
    const double s = 1e-9 * (range.upper - range.lower);
    return engine.onContactStretch(piece.faceA, piece.faceB, *piece.curve,
                                   geometry::ParameterDomain{range.lower, range.lower + s}) &&
           engine.onContactStretch(piece.faceA, piece.faceB, *piece.curve,
                                   geometry::ParameterDomain{range.upper - s, range.upper});
}

bool edgeSeamStretch(Engine& engine, const StretchPiece& piece, const Event& p, const Event& q) {
    if (!stretchPredicatesActive() || p.upper >= q.lower) return false;
    const double a = p.upper;
    const double b = q.lower;
    auto onSide = [](const Event& event, unsigned side) {
        return event.trimCrossing && (event.side == side || event.otherCrossing.has_value());
    };
    for (unsigned side = 0; side < 2; ++side) {
        if (!onSide(p, side) || !onSide(q, side)) continue;
        const std::size_t m = piece.face(side);
        bool alongEdges = true;
        for (const double fraction : {0.5, 0.25, 0.75, 0.05, 0.95}) {
            engine.throwIfStopped();
            if (!anyEdgeNear(engine, m, stretchCurvePoint(*piece.curve, a + (b - a) * fraction))) {
                alongEdges = false;
                break;
            }
        }
        if (!alongEdges) continue;
        const std::optional<std::size_t> operand = stretchOperandOf(engine, m);
        if (!operand) continue;
        const std::optional<std::pair<Point3, Point3>> probes = stretchProbes(engine, piece, 1 - side, a, b);
        if (!probes) continue;
        const SolidPointLocation plus = classifyInOperand(engine, *operand, probes->first);
        const SolidPointLocation minus = classifyInOperand(engine, *operand, probes->second);
        if (plus == SolidPointLocation::unresolved || minus == SolidPointLocation::unresolved) return false;
        if (plus == minus) return true;
    }
    return false;
}

std::optional<IntervalEdge> edgeAlongStretch(Engine& engine, const StretchPiece& piece, double lo, double hi,
                                             unsigned side) {
    if (!stretchPredicatesActive() || !(lo < hi)) return std::nullopt;
    const std::size_t m = piece.face(side);
    const std::optional<EdgeId> first = edgeNearCurvePoint(engine, m, *piece.curve, lo, hi, 0.5);
    for (const double fraction : {0.25, 0.75, 0.05, 0.95})
        if (!anyEdgeNear(engine, m, stretchCurvePoint(*piece.curve, lo + (hi - lo) * fraction))) return std::nullopt;
    if (!first) return std::nullopt;
    const std::optional<std::size_t> operand = stretchOperandOf(engine, m);
    if (!operand) return std::nullopt;
    const std::optional<std::pair<Point3, Point3>> probes = stretchProbes(engine, piece, 1 - side, lo, hi);
    if (!probes) return std::nullopt;
    const SolidPointLocation j = classifyInOperand(engine, *operand, probes->first);
    const SolidPointLocation k = classifyInOperand(engine, *operand, probes->second);
    if (j == SolidPointLocation::unresolved || k == SolidPointLocation::unresolved || j == k) return std::nullopt;
    return IntervalEdge{*first, piece.face(1 - side)};
}

bool crossingAtVertex(Engine& engine, const PairIntersection& pair, std::size_t first, std::size_t second,
                      unsigned side) {
    if (!stretchPredicatesActive()) return false;
    const PairTrimInterval& i1 = pair.intervals.at(first);
    const PairTrimInterval& i2 = pair.intervals.at(second);
    auto resolved = [side](const PairTrimInterval& interval) {
        return side == 0 ? interval.resolvedA != 0 : interval.resolvedB != 0;
    };
    auto inside = [side](const PairTrimInterval& interval) { return side == 0 ? interval.insideA : interval.insideB; };
    if (!resolved(i1) || !resolved(i2) || inside(i1) != inside(i2)) return false;
    auto ends = [&pair](const PairTrimInterval& interval) {
        const geometry::PairedIntersectionCurve& curve = pair.piece(interval.piece).curve;
        return std::array<Point3, 2>{stretchCurvePoint(curve, safeMidpoint(interval.start.lower, interval.start.upper)),
                                     stretchCurvePoint(curve, safeMidpoint(interval.end.lower, interval.end.upper))};
    };
    const std::array<Point3, 2> a = ends(i1);
    const std::array<Point3, 2> b = ends(i2);
    double best = std::numeric_limits<double>::infinity();
    std::size_t nearest = 0;
    for (std::size_t x = 0; x < 2; ++x) {
        for (std::size_t y = 0; y < 2; ++y) {
            const double d = (a[x] - b[y]).length();
            if (d < best) {
                best = d;
                nearest = x;
            }
        }
    }
    return anyEdgeEndNear(engine, side == 0 ? pair.faceA : pair.faceB, a[nearest]);
}

}  // namespace morvi::topology::freeform_detail
