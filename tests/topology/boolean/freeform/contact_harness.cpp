#include "tests/topology/boolean/freeform/contact_harness.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <utility>

#include "geometry/kernel/kernel_context.h"
#include "geometry/restriction/native_curve_restriction.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "tests/topology/boolean/freeform/freeform_fixtures.h"
#include "topology/arrangement/face_arrangement.h"
#include "topology/arrangement/retained_region_assembly.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/classification/solid_classification.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::testing {

namespace {

using freeform_detail::Engine;
using freeform_detail::FaceData;

// q(h + s t) of a straight or circular p-curve, over `domain`.
geometry::ParametricCurve reparametrizedContactTrim(const geometry::ParametricCurve& q, double s, double h,
                                                    const geometry::ParameterDomain& domain) {
    if (const auto* line = std::get_if<geometry::ParameterLine>(&q.value())) {
        const geometry::ParameterVector2& d = line->direction();
        return geometry::ParameterLine(
            geometry::ParameterPoint2(line->origin().u + h * d.u, line->origin().v + h * d.v), {s * d.u, s * d.v},
            domain);
    }
    if (const auto* circle = std::get_if<geometry::ParameterCircle>(&q.value())) {
        const geometry::ParameterVector2& c = circle->xAxis();
        const geometry::ParameterVector2& d = circle->yAxis();
        const double ch = std::cos(h);
        const double sh = std::sin(h);
        return geometry::ParameterCircle(circle->centre(), {c.u * ch + d.u * sh, c.v * ch + d.v * sh},
                                         {(d.u * ch - c.u * sh) * s, (d.v * ch - c.v * sh) * s}, domain);
    }
    // A straight spline (control points on its chord) runs like the line
    // through its ends.
    if (const auto* spline = std::get_if<geometry::ParameterBSplineCurve>(&q.value())) {
        const std::vector<geometry::ParameterPoint2>& points = spline->controlPoints();
        const geometry::ParameterDomain d = spline->domain();
        const geometry::ParameterVector2 chord = geometry::difference2d(points.back(), points.front());
        const double span = d.upper - d.lower;
        const double length = std::hypot(chord.u, chord.v);
        bool straight = length > 0.0 && span > 0.0;
        for (const geometry::ParameterPoint2& p : points) {
            const geometry::ParameterVector2 offset = geometry::difference2d(p, points.front());
            straight = straight && std::fabs(offset.u * chord.v - offset.v * chord.u) <= 1e-9 * length * length;
        }
        if (straight) {
            const geometry::ParameterVector2 rate{chord.u / span, chord.v / span};
            const geometry::ParameterLine line(
                geometry::ParameterPoint2(points.front().u - d.lower * rate.u, points.front().v - d.lower * rate.v),
                rate, d);
            return reparametrizedContactTrim(line, s, h, domain);
        }
    }
    throw std::runtime_error("contact harness: a shared piece's trim is neither a line nor a circle");
}

class ContactEdgeSplitter {
public:
    explicit ContactEdgeSplitter(Engine& engine) : engine_(engine) {}

    void run() {
        engine_.mirrorSharedEdgeEvents();
        std::vector<const Edge*> waiting;
        for (const Edge& edge : engine_.brep->storage.edges) {
            const bool linked = std::any_of(engine_.sharedEdgeLinks.begin(), engine_.sharedEdgeLinks.end(),
                                            [&](const Engine::SharedEdgeLink& l) { return l.edgeB == edge.id; });
            if (linked) {
                waiting.push_back(&edge);
            } else {
                split(edge);
            }
        }
        for (bool progress = true; progress && !waiting.empty();) {
            progress = false;
            for (auto it = waiting.begin(); it != waiting.end();) {
                const bool blocked = std::any_of(
                    engine_.sharedEdgeLinks.begin(), engine_.sharedEdgeLinks.end(),
                    [&](const Engine::SharedEdgeLink& l) {
                        return l.edgeB == (*it)->id && std::any_of(waiting.begin(), waiting.end(),
                                                                   [&](const Edge* w) { return w->id == l.edgeA; });
                    });
                if (blocked) {
                    ++it;
                    continue;
                }
                split(**it);
                it = waiting.erase(it);
                progress = true;
            }
        }
        for (const Edge* edge : waiting) split(*edge);
    }

private:
    VertexId junctionVertex(std::size_t junction) {
        const std::size_t root = engine_.findJunction(junction);
        if (auto found = vertices_.find(root); found != vertices_.end()) return found->second;
        VertexId vertex = engine_.junctions[root].vertex;
        if (!vertex.isValid()) {
            vertex = engine_.identities.next<geometry::VertexIdTag>();
            engine_.storage.vertices.push_back(Vertex{vertex, engine_.junctions[root].position, std::nullopt});
        }
        vertices_.emplace(root, vertex);
        return vertex;
    }

    void split(const Edge& edge) {
        const geometry::AnalyticCurve& curve = *engine_.brep->findCurve(edge.curve);
        const geometry::ParameterDomain domain = curve.domain();
        std::vector<Engine::EdgeEvent> events;
        if (auto found = engine_.edgeSplitJunctions.find(edge.id); found != engine_.edgeSplitJunctions.end())
            events = found->second;
        events.push_back({domain.lower, engine_.vertexJunction(engine_.vertexAtCurveStart(edge))});
        events.push_back({domain.upper, engine_.vertexJunction(engine_.vertexAtCurveEnd(edge))});
        std::stable_sort(events.begin(), events.end(), [](const Engine::EdgeEvent& a, const Engine::EdgeEvent& b) {
            return a.parameter < b.parameter;
        });
        std::vector<Engine::EdgePiece>& pieces = engine_.edgePieces[edge.id];
        for (std::size_t k = 0; k + 1 < events.size(); ++k) {
            const double ta = events[k].parameter;
            const double tb = events[k + 1].parameter;
            const std::size_t ja = events[k].junction;
            const std::size_t jb = events[k + 1].junction;
            if (ta == tb) continue;
            const bool wholeEdge = ta == domain.lower && tb == domain.upper;
            if (engine_.findJunction(ja) == engine_.findJunction(jb) && !wholeEdge) continue;
            const double m = freeform_detail::safeMidpoint(ta, tb);
            const Engine::SharedEdgeLink* link = nullptr;
            for (const Engine::SharedEdgeLink& l : engine_.sharedEdgeLinks)
                if (l.edgeB == edge.id && l.bLower < m && m < l.bUpper) link = &l;
            if (link != nullptr) {
                const double s = link->reversed ? -link->scale : link->scale;
                const double h = link->reversed ? link->bUpper + link->scale * link->aLower
                                                : link->bLower - link->scale * link->aLower;
                const double tA = (m - h) / s;
                const Engine::EdgePiece* partner = nullptr;
                for (const Engine::EdgePiece& p : engine_.edgePieces[link->edgeA])
                    if (p.lower < tA && tA < p.upper) partner = &p;
                if (partner == nullptr) {
                    std::string text = "contact harness: linked edges are not divided alike: edge " +
                                       std::to_string(edge.id.value()) + " piece [" + std::to_string(ta) + ", " +
                                       std::to_string(tb) + "] maps to " + std::to_string(tA) + " on edge " +
                                       std::to_string(link->edgeA.value()) + " with pieces";
                    for (const Engine::EdgePiece& p : engine_.edgePieces[link->edgeA])
                        text += " [" + std::to_string(p.lower) + ", " + std::to_string(p.upper) + "]";
                    throw std::runtime_error(text);
                }
                pieces.push_back({ta, tb, partner->edge, ja, jb, true});
                addBoundaryFragments(edge.id, pieces.back(), s, h, *partner, link->reversed);
                continue;
            }
            const CurveId curveId = engine_.identities.next<geometry::CurveIdTag>();
            geometry::RestrictedNativeCurve restricted = geometry::restrictNativeCurve(curve, {ta, tb}, curveId);
            engine_.storage.curves.push_back(std::move(restricted.curve));
            const EdgeId pieceEdge = engine_.identities.next<geometry::EdgeIdTag>();
            engine_.storage.edges.push_back(
                Edge{pieceEdge, curveId, junctionVertex(ja), junctionVertex(jb), true, std::nullopt});
            pieces.push_back({ta, tb, pieceEdge, ja, jb, false});
            addBoundaryFragments(edge.id, pieces.back(), 1.0, 0.0, pieces.back(), false);
        }
    }

    // One fragment per occurrence of the native edge in every face: the
    // piece's p-curve, in the parameter of the result edge's own curve.
    void addBoundaryFragments(const EdgeId& native, const Engine::EdgePiece& piece, double s, double h,
                              const Engine::EdgePiece& resultPiece, bool reversed) {
        for (FaceData& face : engine_.faces) {
            for (const NativeTrimOccurrenceSource& source : face.trims.sources) {
                if (!(source.edge == native) || source.vertex.has_value()) continue;
                const geometry::NativeTrimOccurrence& coedge = Engine::trimOccurrence(face, source.index);
                const geometry::ParameterDomain range{resultPiece.lower, resultPiece.upper};
                geometry::ParametricCurve pcurve = piece.shared
                                                       ? reparametrizedContactTrim(coedge.curve, s, h, range)
                                                       : geometry::restrictNativeCurve(coedge.curve, range).curve;
                const std::uint64_t nodeLow =
                    engine_.occurrenceJunctionIdentity(face, source, piece.lower, piece.startJunction);
                const std::uint64_t nodeHigh =
                    engine_.occurrenceJunctionIdentity(face, source, piece.upper, piece.endJunction);
                const bool withCurve = coedge.sameSense != reversed;
                const bool alongNative = coedge.sameSense;
                const std::uint64_t occurrence = occurrences_[{piece.edge, face.surface}]++;
                const PCurveId id = engine_.identities.next<geometry::PCurveIdTag>();
                engine_.storage.pCurves.push_back(
                    PCurve{id, piece.edge, face.surface, occurrence, pcurve, std::nullopt});
                face.fragments.push_back(NativeFaceArrangementFragment{
                    {piece.edge.namespaceWord(), piece.edge.value(), id.namespaceWord(), id.value()},
                    withCurve,
                    alongNative ? nodeLow : nodeHigh,
                    alongNative ? nodeHigh : nodeLow,
                    std::move(pcurve),
                    range.lower,
                    range.upper,
                    withCurve,
                    true});
            }
        }
    }

    Engine& engine_;
    std::map<std::size_t, VertexId> vertices_;
    std::map<std::pair<EdgeId, SurfaceId>, std::uint64_t> occurrences_;
};

}  // namespace

std::unique_ptr<Engine> contactStagedEngine(const std::vector<SolidUnionOperand>& operands,
                                            SolidBooleanOperation operation, std::uint32_t revision, bool sheetMode) {
    const GeometryRevisionScope scope(revision);
    std::unique_ptr<Engine> engine = makeEngine({}, {}, operation);
    engine->sheetMode = sheetMode;
    engine->prepare(operands);
    runFreeformContactStages(*engine);
    return engine;
}

std::size_t contactPlanarFace(const Engine& engine, std::uint64_t operand, const geometry::Vector3& normal,
                              double level) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        if (!(engine.faces[i].operand == IdentityWords{1, operand})) continue;
        const geometry::PlanarSurface* plane = engine.facePlane(i);
        if (plane == nullptr) continue;
        const geometry::Vector3 n = plane->placement().axis().vector() * (engine.faces[i].outwardNormal ? 1.0 : -1.0);
        if ((n - normal).length() > 1e-9) continue;
        if (std::fabs(dot(n, plane->placement().origin() - geometry::Point3(0, 0, 0)) - level) > 1e-9) continue;
        return i;
    }
    throw std::out_of_range("no such planar face");
}

std::size_t contactCylinderFace(const Engine& engine, std::uint64_t operand, std::optional<double> radius) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        if (!(engine.faces[i].operand == IdentityWords{1, operand})) continue;
        const geometry::AnalyticSurface* s = engine.faceSurface(i);
        const auto* cylinder = s != nullptr ? std::get_if<geometry::CylindricalSurface>(&s->value()) : nullptr;
        if (cylinder != nullptr && (!radius || std::fabs(cylinder->radius() - *radius) < 1e-12)) return i;
    }
    throw std::out_of_range("no such cylindrical face");
}

std::size_t contactSplineFace(const Engine& engine, std::uint64_t operand) {
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        const geometry::AnalyticSurface* s = engine.faceSurface(i);
        if (engine.faces[i].operand == IdentityWords{1, operand} && s != nullptr &&
            s->kind() == geometry::SurfaceKind::bspline)
            return i;
    }
    throw std::out_of_range("no such spline face");
}

geometry::ParameterPoint2 contactPlaneUV(const Engine& engine, std::size_t face, const geometry::Point3& point) {
    const geometry::PlanarSurface& plane = *engine.facePlane(face);
    const geometry::Vector3 d = point - plane.placement().origin();
    return geometry::ParameterPoint2(dot(d, plane.placement().xDirection()), dot(d, plane.placement().yDirection()));
}

EdgeId contactEdgeBetween(const Engine& engine, std::uint64_t operand, const geometry::Point3& a,
                          const geometry::Point3& b) {
    for (const FaceData& face : engine.faces) {
        if (!(face.operand == IdentityWords{1, operand})) continue;
        for (const NativeTrimOccurrenceSource& source : face.trims.sources) {
            const Edge* edge = source.edge.isValid() ? engine.brep->findEdge(source.edge) : nullptr;
            if (edge == nullptr) continue;
            const geometry::Point3& s = engine.brep->findVertex(edge->start)->position;
            const geometry::Point3& e = engine.brep->findVertex(edge->end)->position;
            if (((s - a).length() < 1e-12 && (e - b).length() < 1e-12) ||
                ((s - b).length() < 1e-12 && (e - a).length() < 1e-12))
                return edge->id;
        }
    }
    throw std::out_of_range("no such edge");
}

std::vector<geometry::Point3> contactCurveJunctions(const Engine& engine) {
    std::vector<geometry::Point3> points;
    for (std::size_t j = 0; j < engine.junctions.size(); ++j)
        if (engine.findJunction(j) == j && !engine.junctions[j].vertex.isValid())
            points.push_back(engine.junctions[j].position);
    return points;
}

void runFreeformContactStages(Engine& engine) {
    engine.prepareEntryContacts();
    engine.prepareCoincidentPlanarFaces();
    engine.preparePlanarContacts();
    engine.prepareRoundContacts();
    engine.prepareSplineContacts();
    engine.prepareEdgeContacts();
}

void splitEdgesForContactTest(Engine& engine) { ContactEdgeSplitter(engine).run(); }

ContactBooleanOutcome runContactBoolean(const std::vector<SolidUnionOperand>& operands, SolidBooleanOperation operation,
                                        std::uint32_t revision) {
    const GeometryRevisionScope scope(revision);
    ContactBooleanOutcome outcome;
    outcome.engine = makeEngine({}, {}, operation);
    Engine& engine = *outcome.engine;
    try {
        engine.prepare(operands);
        runFreeformContactStages(engine);
        splitEdgesForContactTest(engine);
        engine.addPlanarContactFragments();
        engine.addRoundContactFragments();
        engine.addSplineContactFragments();
        engine.addEmbeddedEdgeFragments();
    } catch (const std::exception& error) {
        outcome.failure = std::string("contact stages: ") + error.what();
        return outcome;
    }

    std::map<PCurveId, const PCurve*> pcurves;
    std::vector<RetainedFaceRegion> kept;
    const std::size_t pcurveCount = engine.storage.pCurves.size();
    for (std::size_t k = 0; k < pcurveCount; ++k)
        pcurves.emplace(engine.storage.pCurves[k].id, &engine.storage.pCurves[k]);
    std::vector<PCurve> regionPCurves;
    for (std::size_t i = 0; i < engine.faces.size(); ++i) {
        if (engine.entryContactDroppedFaces.contains(i)) continue;
        FaceData& face = engine.faces[i];
        const NativeFaceArrangement arranged = reconstructNativeFaceArrangement(
            face.fragments, face.trims.loops, face.parameterTolerance,
            FaceArrangementLimits{engine.itemLimit, engine.itemLimit, 4000000, freeform_detail::freeformTrimLimits()},
            {});
        if (arranged.code != "face_arrangement_ready") {
            outcome.failure = "arrangement of face " + std::to_string(i) + ": " + arranged.message;
            for (const NativeFaceArrangementFragment& f : face.fragments) {
                const auto a = f.pcurve.evaluate(f.first).point;
                const auto b = f.pcurve.evaluate(f.last).point;
                outcome.failure += "\n  edge " + std::to_string(f.identity[1]) + " " + std::to_string(f.startJunction) +
                                   "->" + std::to_string(f.endJunction) + " same " + std::to_string(f.sameSense) +
                                   " boundary " + std::to_string(f.faceBoundary) + " (" + std::to_string(a.u) + "," +
                                   std::to_string(a.v) + ")-(" + std::to_string(b.u) + "," + std::to_string(b.v) + ")";
            }
            return outcome;
        }
        const geometry::AnalyticSurface& surface = *engine.faceSurface(i);
        for (const FaceArrangementRegion& region : arranged.regions) {
            ContactRegionDecision decision{i, region.witness, {}, false};
            try {
                decision.contact = engine.contactPatchRetained(i, region.witness);
            } catch (const std::exception& error) {
                outcome.failure = "contact decision of face " + std::to_string(i) + ": " + error.what();
                return outcome;
            }
            if (decision.contact) {
                decision.kept = *decision.contact;
            } else if (engine.entryContactFaces.contains(i)) {
                decision.kept = true;
            } else {
                const geometry::Point3 x = geometry::surfacePointAt(surface, region.witness.u, region.witness.v);
                bool keep = true;
                for (const SolidUnionOperand& other : engine.operands) {
                    if (other.identity == face.operand) continue;
                    NativeSolidClassification c =
                        classifyNativeBodyPoint(*engine.brep, other.body, x, engine.policy, {}, {});
                    if (!c.isResolved()) {
                        // A point on the other operand's surface beyond its
                        // face: the points just off both sides tell.
                        const geometry::SurfaceDerivatives d =
                            geometry::surfaceDerivativesAt(surface, region.witness.u, region.witness.v);
                        const geometry::Vector3 n = cross(d.derivativeU, d.derivativeV);
                        const geometry::Vector3 step = n * (64.0 * engine.tolerance / n.length());
                        const NativeSolidClassification above =
                            classifyNativeBodyPoint(*engine.brep, other.body, x + step, engine.policy, {}, {});
                        const NativeSolidClassification below =
                            classifyNativeBodyPoint(*engine.brep, other.body, x - step, engine.policy, {}, {});
                        if (above.isResolved() && above.location == below.location) c = above;
                    }
                    if (!c.isResolved()) {
                        outcome.failure = "region of face " + std::to_string(i) + " is unresolved: " + c.message;
                        return outcome;
                    }
                    const bool inside = c.location == SolidPointLocation::inside;
                    keep = keep && (operation == SolidBooleanOperation::intersect ? inside : !inside);
                }
                decision.kept = keep;
            }
            outcome.regions.push_back(decision);
            if (!decision.kept) continue;
            const SurfaceId regionSurface = engine.identities.next<geometry::SurfaceIdTag>();
            engine.storage.surfaces.push_back(surface.withId(regionSurface));
            RetainedFaceRegion retained{kept.size() + 1, 1, regionSurface, face.sameSense, 0, region.loops};
            for (FaceArrangementLoop& loop : retained.bounds) {
                std::map<EdgeId, std::uint64_t> uses;
                for (FaceArrangementLoopEdge& trim : loop.edges) {
                    const PCurve& original = *pcurves.at(PCurveId(trim.identity[2], trim.identity[3]));
                    const PCurveId copy = engine.identities.next<geometry::PCurveIdTag>();
                    regionPCurves.push_back(PCurve{copy, original.edge, regionSurface, uses[original.edge]++,
                                                   original.curve, std::nullopt});
                    trim.identity[2] = copy.namespaceWord();
                    trim.identity[3] = copy.value();
                }
            }
            kept.push_back(std::move(retained));
        }
    }
    BrepStorage source = engine.storage;
    source.pCurves.insert(source.pCurves.end(), regionPCurves.begin(), regionPCurves.end());
    const std::shared_ptr<const Brep> sourceBrep = makeBrep(std::move(source));
    const TrimAssemblyResult assembled =
        assembleRetainedFaceRegions(*sourceBrep, kept, engine.policy, {100000, 1000000, 10000000}, {}, false);
    if (assembled.code != "trim_assembly_ready") {
        outcome.failure = "assembly: " + assembled.message;
        return outcome;
    }
    outcome.result = assembled.brep;
    for (const auto& body : assembled.report.bodyVolumes) outcome.volume += body.volume;
    return outcome;
}

}  // namespace morvi::topology::testing
