#include "topology/boolean/prismatic/circular_trims.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/prismatic/section_curve_view.h"
#include "topology/boolean/prismatic/section_grid.h"
#include "topology/boolean/prismatic/section_intersections.h"
#include "topology/boolean/prismatic/section_spline.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"

namespace morvi::topology::prismatic {

namespace {

using geometry::geometryRevisionAtLeast;

// For every edge used by a face other than the cap, that face; the last
// face in table order wins.
std::map<EdgeId, FaceId> capSideFaces(const Brep& brep, const FaceId& cap) {
    std::map<EdgeId, FaceId> sides;
    for (const Face& face : brep.storage.faces) {
        if (face.id == cap) continue;
        for (const FaceBoundId& boundId : face.bounds) {
            const FaceBound* bound = brep.findFaceBound(boundId);
            const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
            if (loop == nullptr) continue;
            for (const EdgeUseId& useId : loop->edgeUses) {
                if (const EdgeUse* use = brep.findEdgeUse(useId)) sides[use->edge] = face.id;
            }
        }
    }
    return sides;
}

// A spline whose control points lie on their chord within the tolerance and
// advance along it is a straight section.
bool straightSectionSpline(const SectionSpline& spline, double tolerance) {
    const std::vector<SectionPoint>& points = spline.controlPoints();
    if (points.size() < 2) return false;
    const SectionPoint chord = points.back() - points.front();
    const double chordLength = length(chord);
    if (!(chordLength >= tolerance)) return false;
    const SectionPoint direction = chord * (1.0 / chordLength);
    double furthest = 0.0;
    for (const SectionPoint& p : points) {
        const SectionPoint offset = p - points.front();
        if (!(std::fabs(crossZ(direction, offset)) <= tolerance)) return false;
        const double along = dot(offset, direction);
        if (along < furthest - tolerance) return false;
        furthest = std::max(furthest, along);
    }
    return true;
}

// Moves p radially onto the circle; a point at the centre stays.
SectionPoint ontoCircle(SectionPoint p, SectionPoint centre, double radius) {
    const SectionPoint offset = p - centre;
    const double d = length(offset);
    if (d == 0.0) return p;
    return centre + offset * (radius / d);
}

// Reads one edge use of a cap as section arcs.
class CapEdgeTracer {
public:
    CapEdgeTracer(Engine& engine, const SolidUnionOperand& operand, std::uint64_t operandIndex, FaceId sideFace)
        : engine_(engine), operand_(operand), operandIndex_(operandIndex), sideFace_(sideFace) {}

    void trace(const EdgeUse* use, const Edge* edge, const geometry::AnalyticCurve* curve, std::vector<Arc>& out) {
        const SectionCurveView view = sectionCurveView(use != nullptr && edge != nullptr ? curve : nullptr);
        std::shared_ptr<const SectionSpline> spline = sectionSpline(view);
        if (spline && geometryRevisionAtLeast(geometry::kRevisionPrismaticStraightSplineSections) &&
            straightSectionSpline(*spline, engine_.tolerance))
            spline.reset();
        const geometry::ParameterDomain domain = curve->domain();
        const double lo = domain.lower;
        const double hi = domain.upper;
        const bool forward = use->orientation == edge->sameSense;
        const double first = forward ? lo : hi;
        const double span = forward ? hi - lo : lo - hi;
        const bool circle = view.circle != nullptr;
        std::uint64_t pieces = 1;
        // Circles in pieces of at most a quarter turn.
        if (circle)
            pieces =
                std::max<std::uint64_t>(1, static_cast<std::uint64_t>(std::ceil((hi - lo) / (geometry::twoPi / 4.0))));
        if (pieces > engine_.limits.maxCells) throw Error("union_budget", "Circular trim subdivision limit exceeded");

        const bool exactEnds = !spline && geometryRevisionAtLeast(geometry::kRevisionPrismaticExactSectionEnds);
        const SectionPoint startVertex = vertexPoint(use->orientation ? edge->start : edge->end);
        const SectionPoint endVertex = vertexPoint(use->orientation ? edge->end : edge->start);
        for (std::uint64_t k = 0; k < pieces; ++k) {
            const double n = static_cast<double>(pieces);
            const double v = std::clamp(first + span * static_cast<double>(k) / n, lo, hi);
            const double w = std::clamp(first + span * static_cast<double>(k + 1) / n, lo, hi);
            Arc arc;
            arc.start = placedPoint(*curve, v);
            arc.end = placedPoint(*curve, w);
            const bool firstPiece = k == 0;
            const bool lastPiece = k + 1 == pieces;
            if (exactEnds && firstPiece) arc.start = startVertex;
            if (exactEnds && lastPiece) arc.end = endVertex;
            arc.operand = operandIndex_;
            arc.sideFace = sideFace_;
            if (spline) {
                arc.spline = spline;
                arc.splineStart = view.reversed ? view.trimStart + view.trimEnd - v : v;
                arc.splineEnd = view.reversed ? view.trimStart + view.trimEnd - w : w;
            } else if (circle) {
                circleFields(*view.circle, *curve, v, w, arc);
                if (exactEnds) {
                    snapOntoCircle(arc);
                    if (firstPiece) arc.start = startVertex;
                    if (lastPiece) arc.end = endVertex;
                }
            }
            out.push_back(std::move(arc));
        }
    }

private:
    std::shared_ptr<const SectionSpline> sectionSpline(const SectionCurveView& view) const {
        const geometry::BSplineCurve* basis = view.bspline;
        if (view.rational != nullptr) basis = &view.rational->base();
        if (basis == nullptr) return nullptr;
        std::vector<SectionPoint> points;
        points.reserve(basis->controlPoints().size());
        for (const geometry::Point3& p : basis->controlPoints())
            points.push_back(engine_.sectionPoint(operand_.placement.applyToPoint(p)));
        std::vector<double> weights;
        if (view.rational != nullptr) weights = view.rational->weights();
        return std::make_shared<const SectionSpline>(basis->degree(), basis->knots(), std::move(points),
                                                     std::move(weights));
    }

    SectionPoint placedPoint(const geometry::AnalyticCurve& curve, double t) const {
        return engine_.sectionPoint(operand_.placement.applyToPoint(curve.evaluate(t).point));
    }

    SectionPoint vertexPoint(const VertexId& id) const {
        const Vertex* vertex = operand_.brep->findVertex(id);
        if (vertex == nullptr) throw Error("union_operand", "Missing solid operand");
        return engine_.sectionPoint(operand_.placement.applyToPoint(vertex->position));
    }

    // Centre, radius, start angle and the signed sweep: positive when the
    // piece turns counter-clockwise in section coordinates.
    void circleFields(const geometry::CircularCurve& circle, const geometry::AnalyticCurve& curve, double v, double w,
                      Arc& arc) const {
        arc.centre = engine_.sectionPoint(operand_.placement.applyToPoint(circle.placement().origin()));
        arc.radius = circle.radius();
        arc.startAngle = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
        const geometry::CurveEvaluation middle = curve.evaluate(0.5 * (v + w));
        const SectionPoint m = engine_.sectionPoint(operand_.placement.applyToPoint(middle.point));
        const geometry::Vector3 turned = operand_.placement.applyToVector(middle.derivative) * (w - v);
        const double tx = geometry::dot(turned, engine_.xDirection.vector());
        const double ty = geometry::dot(turned, engine_.yDirection.vector());
        const double turn = ty * (m.x - arc.centre.x) - tx * (m.y - arc.centre.y);
        arc.sweep = turn > 0.0 ? std::fabs(w - v) : -std::fabs(w - v);
    }

    static void snapOntoCircle(Arc& arc) {
        arc.start = ontoCircle(arc.start, arc.centre, arc.radius);
        arc.end = ontoCircle(arc.end, arc.centre, arc.radius);
        arc.startAngle = std::atan2(arc.start.y - arc.centre.y, arc.start.x - arc.centre.x);
        const double endAngle = std::atan2(arc.end.y - arc.centre.y, arc.end.x - arc.centre.x);
        const double delta = endAngle - arc.startAngle;
        arc.sweep = delta + geometry::twoPi * std::round((arc.sweep - delta) / geometry::twoPi);
    }

    Engine& engine_;
    const SolidUnionOperand& operand_;
    std::uint64_t operandIndex_;
    FaceId sideFace_;
};

bool joinableCirclePieces(const Engine& engine, const Arc& a, const Arc& b) {
    if (a.kind() != ArcKind::circle || b.kind() != ArcKind::circle) return false;
    const double tolerance = engine.tolerance;
    return a.operand == b.operand && a.sideFace == b.sideFace && distance(a.centre, b.centre) < tolerance &&
           std::fabs(a.radius - b.radius) < tolerance && distance(a.end, b.start) < tolerance &&
           a.sweep * b.sweep > 0.0 && std::fabs(a.sweep + b.sweep) <= geometry::twoPi + 1e-9;
}

// The cut fractions of one arc, sorted with near repeats merged. In
// whole-circle mode a whole circle's list is unrolled to start at its first
// meeting, the seam being no cut unless another arc meets the circle there.
std::vector<double> cutFractions(const Engine& engine, const Arc& arc, std::vector<double> values) {
    std::size_t seamValues = 0;
    for (const double s : values) seamValues += s <= 1e-10 || s >= 1.0 - 1e-10 ? 1 : 0;
    std::sort(values.begin(), values.end());
    std::vector<double> kept;
    for (const double s : values) {
        if (kept.empty() || !(std::fabs(s - kept.back()) < 1e-10)) kept.push_back(s);
    }
    if (!engine.wholeCircles || !arc.wholeCircle()) return kept;
    // The list starts with 0 and ends with (about) 1 for the seam; values
    // beyond the two the list started with met the circle at its seam.
    const bool seamMet = seamValues > 2;
    if (kept.size() <= 2) return {0.0, 0.5, 1.0};
    const double firstMeeting = kept[1];
    const std::size_t meetings = kept.size() - 2;
    std::vector<double> unrolled;
    unrolled.reserve(kept.size() + 1);
    unrolled.insert(unrolled.end(), kept.begin() + 1, kept.end() - 1);
    // A circle met once is cut in two there: left as one piece from q to
    // q + 1, its start would equal its end and the whole circle would be
    // dropped as too short.
    if (seamMet) {
        unrolled.push_back(1.0);
    } else if (meetings == 1) {
        unrolled.push_back(firstMeeting + 0.5);
    }
    unrolled.push_back(firstMeeting + 1.0);
    return unrolled;
}

bool boxesApart(const SectionBox& a, const SectionBox& b, double margin) {
    return a.minX > b.maxX + margin || b.minX > a.maxX + margin || a.minY > b.maxY + margin || b.minY > a.maxY + margin;
}

// The fragments kept so far, with their midpoints, and the search for a
// piece that is already among them (either way round).
class FragmentSet {
public:
    explicit FragmentSet(Engine& engine)
        : engine_(engine),
          indexed_(geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes)),
          grid_(engine.tolerance) {}

    void add(const Arc& piece) {
        const SectionPoint middle = piece.pointAt(0.5);
        if (isDuplicate(piece, middle)) return;
        if (indexed_) grid_.insert(middle, fragments_.size());
        fragments_.push_back(piece);
        midpoints_.push_back(middle);
        if (fragments_.size() > engine_.limits.maxCells)
            throw Error("union_budget", "Curved Boolean fragment budget exceeded");
    }

    [[nodiscard]] std::vector<Arc> take() { return std::move(fragments_); }

private:
    bool isDuplicate(const Arc& piece, SectionPoint middle) {
        const double tolerance = engine_.tolerance;
        auto matches = [&](std::size_t k) {
            engine_.tick();
            const Arc& kept = fragments_[k];
            if (!(distance(kept.pointAt(0.5), middle) < tolerance)) return false;
            const bool same =
                distance(piece.start, kept.start) < tolerance && distance(piece.end, kept.end) < tolerance;
            const bool reversed =
                distance(piece.start, kept.end) < tolerance && distance(piece.end, kept.start) < tolerance;
            return same || reversed;
        };
        if (!indexed_) {
            for (std::size_t k = 0; k < fragments_.size(); ++k) {
                if (matches(k)) return true;
            }
            return false;
        }
        grid_.near(middle, candidates_);
        for (const std::size_t k : candidates_) {
            if (!(distance(midpoints_[k], middle) < tolerance)) continue;
            if (matches(k)) return true;
        }
        return false;
    }

    Engine& engine_;
    bool indexed_;
    SectionGrid grid_;
    std::vector<Arc> fragments_;
    std::vector<SectionPoint> midpoints_;
    std::vector<std::size_t> candidates_;
};

}  // namespace

std::vector<Arc> capArcs(Engine& engine, const SolidUnionOperand& operand, const Face& cap,
                         std::uint64_t operandIndex) {
    const Brep& brep = *operand.brep;
    const std::map<EdgeId, FaceId> sides = capSideFaces(brep, cap.id);
    std::vector<Arc> arcs;
    for (const FaceBoundId& boundId : cap.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
        if (loop == nullptr) continue;
        for (const EdgeUseId& useId : loop->edgeUses) {
            engine.tick();
            const EdgeUse* use = brep.findEdgeUse(useId);
            const Edge* edge = use != nullptr ? brep.findEdge(use->edge) : nullptr;
            const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
            FaceId side = cap.id;
            if (edge != nullptr) {
                if (const auto found = sides.find(edge->id); found != sides.end()) side = found->second;
            }
            CapEdgeTracer(engine, operand, operandIndex, side).trace(use, edge, curve, arcs);
        }
    }
    return arcs;
}

std::size_t joinCirclePieces(Engine& engine, std::vector<Arc>& arcs) {
    // Joining only ever lengthens arc i at its end, so rows before it stay
    // without joins and only its own row is scanned again: the joins are
    // those of a scan restarted from the first pair after every join, found
    // without the restarts' quadratic rescans.
    SectionGrid starts(engine.tolerance);
    for (std::size_t k = 0; k < arcs.size(); ++k) starts.insert(arcs[k].start, k);
    std::vector<bool> alive(arcs.size(), true);
    std::vector<std::size_t> candidates;
    for (std::size_t i = 0; i < arcs.size(); ++i) {
        bool joined = true;
        while (alive[i] && joined) {
            joined = false;
            engine.tick();
            if (arcs[i].kind() != ArcKind::circle) break;
            starts.near(arcs[i].end, candidates);
            for (const std::size_t j : candidates) {
                if (j == i || !alive[j]) continue;
                engine.tick();
                if (!joinableCirclePieces(engine, arcs[i], arcs[j])) continue;
                arcs[i].end = arcs[j].end;
                arcs[i].sweep += arcs[j].sweep;
                alive[j] = false;
                joined = true;
                break;
            }
        }
    }
    std::size_t kept = 0;
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        if (alive[k]) arcs[kept++] = std::move(arcs[k]);
    }
    arcs.resize(kept);
    return kept;
}

std::vector<Arc> fragments(Engine& engine, const std::vector<PrismaticBody>& bodies) {
    engine.clearances.clear();
    std::vector<Arc> arcs;
    for (const PrismaticBody& body : bodies) {
        std::vector<Arc> section = body.section;
        if (engine.wholeCircles) joinCirclePieces(engine, section);
        arcs.insert(arcs.end(), section.begin(), section.end());
    }
    std::vector<std::vector<double>> cuts(arcs.size(), std::vector<double>{0.0, 1.0});
    const bool filtered = geometryRevisionAtLeast(geometry::kRevisionPrismaticIndexes);
    std::vector<SectionBox> boxes;
    if (filtered) {
        boxes.reserve(arcs.size());
        for (const Arc& arc : arcs) boxes.push_back(arcBounds(arc));
    }
    const double margin = 32.0 * engine.tolerance;
    for (std::size_t m = 0; m < arcs.size(); ++m) {
        for (std::size_t i = m + 1; i < arcs.size(); ++i) {
            if (filtered && boxesApart(boxes[m], boxes[i], margin)) continue;
            intersections(engine, arcs[m], arcs[i], cuts[m], cuts[i]);
        }
    }
    FragmentSet kept(engine);
    for (std::size_t k = 0; k < arcs.size(); ++k) {
        const std::vector<double> fractions = cutFractions(engine, arcs[k], std::move(cuts[k]));
        for (std::size_t p = 0; p + 1 < fractions.size(); ++p) {
            const Arc piece = arcs[k].piece(fractions[p], fractions[p + 1]);
            if (distance(piece.end, piece.start) < engine.tolerance) continue;
            kept.add(piece);
        }
    }
    return kept.take();
}

}  // namespace morvi::topology::prismatic
