// What the later phases ask about the recorded contacts: whether a contact
// keeps a face region, whether a face pair is already accounted for by a
// planar contact or a separated pair next to it, whether edges of one face
// lie embedded in another's plane, and whether an intersection curve only
// runs along edges that the contacts already share.

#include <algorithm>
#include <cmath>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/paths/intersection_path_records.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/surfaces/surface_axis_functions.h"
#include "geometry/surfaces/surface_point_evaluation.h"
#include "geometry/trims/trim_events.h"
#include "topology/boolean/freeform/contacts/contact_trim_events.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/boolean/planar_contact/coplanar_entry_contact.h"
#include "topology/boolean/planar_contact/neighbour_boundary.h"
#include "topology/boolean/planar_contact/plane_edge_contact.h"
#include "topology/brep/brep.h"
#include "topology/classification/solid_classification.h"
#include "topology/trims/edge_pcurves.h"

namespace morvi::topology::freeform_detail {

namespace {

bool contactFaceHasEdge(const FaceData& face, const EdgeId& edge) {
    return std::any_of(face.trims.sources.begin(), face.trims.sources.end(),
                       [&](const NativeTrimOccurrenceSource& source) { return source.edge == edge; });
}

geometry::ParameterPoint2 predicatePlaneCoordinates(const geometry::PlanarSurface& plane, const geometry::Point3& p) {
    const geometry::Vector3 d = p - plane.placement().origin();
    return geometry::ParameterPoint2(dot(d, plane.placement().xDirection()), dot(d, plane.placement().yDirection()));
}

// The contacts' own decision for the point: keep or drop, with the partner
// face that decided and the point in space.
struct ContactPatchDecision {
    bool keep = false;
    std::size_t partner = 0;
    geometry::Point3 position;
};

std::optional<ContactPatchDecision> contactPatchDecisionOf(Engine& engine, std::size_t a,
                                                           const geometry::ParameterPoint2& point) {
    const std::vector<FaceData>& faces = engine.faces;
    const double tolerance = engine.tolerance;
    const SolidBooleanOperation operation = engine.operation;
    // Planar contacts decide alone for a face that has one.
    const bool planar = std::any_of(engine.planarContacts.begin(), engine.planarContacts.end(),
                                    [&](const Engine::PlanarContact& c) { return c.faceA == a || c.faceB == a; });
    if (planar) {
        const geometry::PlanarSurface& plane = *engine.facePlane(a);
        const geometry::Point3 x = plane.point(point.u, point.v);
        for (std::size_t k = 0; k < engine.planarContacts.size(); ++k) {
            const Engine::PlanarContact& contact = engine.planarContacts[k];
            if (contact.faceA != a && contact.faceB != a) continue;
            const std::size_t partner = contact.faceA == a ? contact.faceB : contact.faceA;
            const geometry::TrimPointClassification c =
                engine.classifyFacePoint(partner, predicatePlaneCoordinates(*engine.facePlane(partner), x));
            if (c.location == geometry::TrimLocation::unresolved) throw Failure(c.code, c.message);
            if (c.location == geometry::TrimLocation::inside)
                return ContactPatchDecision{contactFaceKept(operation, contact.sameOrientation, contact.faceA == a,
                                                            engine.firstOperandFace(contact.faceA)),
                                            partner, x};
        }
        return std::nullopt;
    }

    const geometry::AnalyticSurface* surface = engine.faceSurface(a);
    const auto* cylinder = surface != nullptr ? std::get_if<geometry::CylindricalSurface>(&surface->value()) : nullptr;
    if (cylinder != nullptr && geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformRoundContacts)) {
        const geometry::Point3 x = cylinder->evaluatePeriodic(point.u, point.v).point;
        for (std::size_t i = 0; i < faces.size(); ++i) {
            if (faces[i].operand == faces[a].operand) continue;
            const geometry::AnalyticSurface* other = engine.faceSurface(i);
            const auto* partner =
                other != nullptr ? std::get_if<geometry::CylindricalSurface>(&other->value()) : nullptr;
            if (partner == nullptr) continue;
            if (std::fabs(cylinder->radius() - partner->radius()) > tolerance) continue;
            const geometry::ParameterDomain& v = faces[i].window.v;
            const geometry::AxisPlacement3& axisA = cylinder->placement();
            if (axisDistanceAt(partner->placement(), v.lower, axisA.origin(), axisA.axis().vector()) > tolerance ||
                axisDistanceAt(partner->placement(), v.upper, axisA.origin(), axisA.axis().vector()) > tolerance)
                continue;
            const double h = geometry::heightAlongSurfaceAxis(partner->placement(), x);
            if (!(v.lower <= h && h <= v.upper)) continue;
            const geometry::ParameterDomain& u = faces[i].window.u;
            double theta = geometry::angleAboutSurfaceAxis(partner->placement(), x);
            while (theta > u.upper) theta -= geometry::twoPi;
            while (theta < u.lower) theta += geometry::twoPi;
            if (theta > u.upper) continue;
            geometry::TrimPointClassification c = engine.classifyFacePoint(i, geometry::ParameterPoint2(theta, h));
            if (c.location == geometry::TrimLocation::unresolved) {
                if (theta + geometry::twoPi > u.upper) throw Failure(c.code, c.message);
                c = engine.classifyFacePoint(i, geometry::ParameterPoint2(theta + geometry::twoPi, h));
                if (c.location == geometry::TrimLocation::unresolved) throw Failure(c.code, c.message);
            }
            if (c.location != geometry::TrimLocation::inside) continue;
            const bool normalsAlike = dot(partner->normalAt(x), cylinder->normalAt(x)) > 0.0;
            const bool sameOrientation = (faces[i].outwardNormal == faces[a].outwardNormal) == normalsAlike;
            const std::size_t m = std::min(i, a);
            return ContactPatchDecision{contactFaceKept(operation, sameOrientation, a == m, engine.firstOperandFace(m)),
                                        i, x};
        }
    }

    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformSplineContacts) || engine.splineContacts.empty())
        return std::nullopt;
    for (std::size_t k = 0; k < engine.splineContacts.size(); ++k) {
        const Engine::SplineContact contact = engine.splineContacts[k];
        if (contact.faceA != a && contact.faceB != a) continue;
        const std::size_t p = contact.faceA == a ? contact.faceB : contact.faceA;
        const geometry::TrimPointClassification c = engine.classifyFacePoint(p, point);
        if (c.location == geometry::TrimLocation::unresolved) throw Failure(c.code, c.message);
        const std::size_t m = std::min(p, a);
        if (c.location == geometry::TrimLocation::inside)
            return ContactPatchDecision{contactFaceKept(operation, faces[p].outwardNormal == faces[a].outwardNormal,
                                                        a == m, engine.firstOperandFace(m)),
                                        p, geometry::surfacePointAt(*engine.faceSurface(a), point.u, point.v)};
        if (operation != SolidBooleanOperation::unite || engine.operands.size() != 2) continue;
        const geometry::AnalyticSurface* s = engine.faceSurface(a);
        const auto* spline = s != nullptr ? std::get_if<geometry::BSplineSurface>(&s->value()) : nullptr;
        if (spline == nullptr) continue;
        const geometry::SurfaceDerivatives d = spline->derivatives(point.u, point.v);
        const geometry::Vector3 n = cross(d.derivativeU, d.derivativeV);
        if (!(n.length() > 0.0)) continue;
        const double reach = 64.0 * tolerance / n.length();
        const SolidUnionOperand& other = engine.firstOperandFace(a) ? engine.operands.back() : engine.operands.front();
        const geometry::Transform3 back = other.placement.inverse();
        std::optional<SolidPointLocation> seen;
        bool agreed = true;
        for (const double sign : {1.0, -1.0}) {
            const geometry::Point3 probe = back.applyToPoint(d.point + n * (sign * reach));
            const NativeSolidClassification result =
                classifyNativeBodyPoint(*other.brep, other.body, probe, engine.policy,
                                        SolidClassificationLimits{256, 200000, 512, 200000}, engine.stopCallback());
            if (result.location == SolidPointLocation::unresolved || (seen && *seen != result.location)) {
                if (result.location == SolidPointLocation::unresolved) engine.throwIfServiceStopped();
                agreed = false;
                break;
            }
            seen = result.location;
        }
        if (agreed && seen) return ContactPatchDecision{*seen == SolidPointLocation::outside, p, d.point};
    }
    return std::nullopt;
}

}  // namespace

std::optional<bool> Engine::contactPatchRetained(std::size_t a, const geometry::ParameterPoint2& point) {
    const std::optional<ContactPatchDecision> decision = contactPatchDecisionOf(*this, a, point);
    if (!decision) return std::nullopt;
    // A contact settles two operands only. With more, a piece the pair keeps
    // must still lie outside every other operand of a union and inside every
    // other operand of an intersection; where such an operand cannot tell
    // (the piece lies on its boundary too) the pair's decision stands.
    if (!decision->keep || operands.size() < 3 || operation == SolidBooleanOperation::subtract) return decision->keep;
    for (const SolidUnionOperand& other : operands) {
        if (other.identity == faces[a].operand || other.identity == faces[decision->partner].operand) continue;
        const NativeSolidClassification c =
            classifyNativeBodyPoint(*brep, other.body, decision->position, policy,
                                    SolidClassificationLimits{256, 200000, 512, 200000}, stopCallback());
        if (!c.isResolved()) {
            throwIfServiceStopped();
            continue;
        }
        const bool inside = c.location == SolidPointLocation::inside;
        if (inside == (operation == SolidBooleanOperation::unite)) return false;
    }
    return true;
}

bool Engine::redundantContactPair(std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < planarContacts.size(); ++k) {
        const PlanarContact& contact = planarContacts[k];
        for (const auto& [d, e] : {std::pair{contact.faceA, contact.faceB}, std::pair{contact.faceB, contact.faceA}}) {
            for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
                if (e != x || y == d || faces[y].operand != faces[d].operand) continue;
                if (neighbourBoundary(*brep, faces[d].face, faces[y].face, *brep, faces[e].face, policy, limits,
                                      stopCallback(), contact.offset))
                    return true;
            }
        }
    }
    return false;
}

bool Engine::separatedNeighbourPair(std::size_t a, std::size_t b) {
    for (std::size_t k = 0; k < separatedPlanarPairs.size(); ++k) {
        const SeparatedPlanarPair pair = separatedPlanarPairs[k];
        if ((pair.faceA == a && pair.faceB == b) || (pair.faceA == b && pair.faceB == a)) return true;
        for (const auto& [d, e] : {std::pair{pair.faceA, pair.faceB}, std::pair{pair.faceB, pair.faceA}}) {
            for (const auto& [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
                if (e != x || y == d || faces[y].operand != faces[d].operand) continue;
                throwIfStopped();
                if (neighbourBoundary(*brep, faces[d].face, faces[y].face, *brep, faces[e].face, policy, limits,
                                      stopCallback(), pair.offset))
                    return true;
            }
        }
    }
    return false;
}

std::vector<std::pair<double, double>> Engine::stretchRangesOnEdge(std::size_t face, EdgeId edge) const {
    std::vector<std::pair<double, double>> ranges;
    for (const SharedEdgeLink& link : sharedEdgeLinks) {
        if (link.edgeB == edge && contactFaceHasEdge(faces[face], link.edgeA)) {
            ranges.emplace_back(link.bLower, link.bUpper);
        } else if (link.edgeA == edge && contactFaceHasEdge(faces[face], link.edgeB)) {
            ranges.emplace_back(link.aLower, link.aUpper);
        }
    }
    std::stable_sort(ranges.begin(), ranges.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    return ranges;
}

bool Engine::embeddedEdgePair(std::size_t a, std::size_t b) {
    std::optional<PlaneEdgeContact> contact;
    std::size_t planeFace = 0;
    std::size_t otherFace = 0;
    for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, a}}) {
        const geometry::PlanarSurface* plane = facePlane(p);
        if (plane == nullptr || faces[p].operand == faces[q].operand) continue;
        const geometry::Vector3 n = plane->placement().axis().vector();
        const geometry::Point3& o = plane->placement().origin();
        auto onPlane = [&](const VertexId& vertex) {
            const Vertex* record = brep->findVertex(vertex);
            return record != nullptr && std::fabs(dot(n, record->position - o)) <= tolerance / 128.0;
        };
        const bool candidate = std::any_of(faces[q].trims.sources.begin(), faces[q].trims.sources.end(),
                                           [&](const NativeTrimOccurrenceSource& source) {
                                               if (!source.edge.isValid()) return false;
                                               const Edge& edge = edgeRecord(source.edge);
                                               return onPlane(edge.start) && onPlane(edge.end);
                                           });
        if (!candidate) continue;
        throwIfStopped();
        contact = planeEdgeContact(*brep, faces[p].face, *brep, faces[q].face, policy, limits, stopCallback());
        if (!contact) continue;
        planeFace = p;
        otherFace = q;
        break;
    }
    if (!contact) return false;

    const FaceData& plane = faces[planeFace];
    const geometry::PlanarSurface& surface = *facePlane(planeFace);
    const bool sheetCrossings = geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEmbeddedCrossings);
    std::set<EdgeId> crossing;
    bool touching = false;
    for (const EdgeId& e : contact->contactEdges) {
        std::optional<std::size_t> neighbour;
        for (std::size_t k = 0; k < faces.size(); ++k) {
            if (k == otherFace || faces[k].operand != faces[otherFace].operand || !contactFaceHasEdge(faces[k], e))
                continue;
            if (neighbour && *neighbour != k) return false;
            neighbour = k;
        }
        if (neighbour) {
            throwIfStopped();
            const std::optional<PlaneEdgeContact> second =
                planeEdgeContact(*brep, plane.face, *brep, faces[*neighbour].face, policy, limits, stopCallback());
            if (!second ||
                std::find(second->contactEdges.begin(), second->contactEdges.end(), e) == second->contactEdges.end())
                return false;
            if (second->side == contact->side) {
                if (!sheetCrossings || contact->contactEdges.size() != 1) return false;
                touching = true;
                continue;
            }
        } else if (!(sheetMode && sheetCrossings && !firstOperandFace(otherFace))) {
            return false;
        }

        const std::optional<geometry::ParametricCurve> lifted = planarPCurve(edgeCurve(edgeRecord(e)), surface);
        if (!lifted) return false;
        const geometry::ParameterDomain whole = lifted->domain();
        auto eventsOver = [&](const std::optional<geometry::ParameterDomain>& range) {
            return orderContactTrimEvents(*this, *lifted, plane, range);
        };
        // The crossing parameters along the lift, in order; none when the
        // events could not be ordered.
        std::optional<std::vector<double>> crossings;
        const geometry::OrderedTrimEvents events = eventsOver(std::nullopt);
        if (events.code == "trim_events_ready") {
            crossings.emplace();
            for (const geometry::NativeTrimCrossing& event : events.events)
                crossings->push_back(safeMidpoint(event.curveParameter.lo, event.curveParameter.hi));
        } else if (geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEmbeddedStretchRanges) && !sheetMode) {
            const std::vector<std::pair<double, double>> stretches = stretchRangesOnEdge(planeFace, e);
            if (stretches.empty()) return false;
            std::vector<double> bounds{whole.lower};
            for (const auto& [low, high] : stretches) {
                bounds.push_back(low);
                bounds.push_back(high);
            }
            bounds.push_back(whole.upper);
            crossings.emplace();
            const double shrink = 4.0 * plane.parameterTolerance;
            for (std::size_t k = 0; k + 1 < bounds.size(); k += 2) {
                double low = bounds[k];
                double high = bounds[k + 1];
                if (!(low < high)) continue;
                if (k != 0) low += shrink;
                if (k + 2 != bounds.size()) high -= shrink;
                if (!(low < high)) continue;
                const geometry::OrderedTrimEvents part = eventsOver(geometry::ParameterDomain{low, high});
                if (part.code != "trim_events_ready") return false;
                for (const geometry::NativeTrimCrossing& event : part.events)
                    crossings->push_back(safeMidpoint(event.curveParameter.lo, event.curveParameter.hi));
            }
            for (const auto& [low, high] : stretches) {
                crossings->push_back(low);
                crossings->push_back(high);
            }
            std::sort(crossings->begin(), crossings->end());
        }
        if (!crossings) return false;

        if (crossings->empty()) {
            const geometry::ParameterDomain domain = edgeCurve(edgeRecord(e)).domain();
            const geometry::ParameterPoint2 mid = lifted->evaluate(safeMidpoint(domain.lower, domain.upper)).point;
            if (classifyFacePoint(planeFace, mid).location != geometry::TrimLocation::inside) return false;
            continue;
        }
        if (!sheetCrossings || sheetMode) return false;
        std::vector<double> cuts{whole.lower};
        cuts.insert(cuts.end(), crossings->begin(), crossings->end());
        cuts.push_back(whole.upper);
        bool someInside = false;
        for (std::size_t k = 0; k + 1 < cuts.size() && !someInside; ++k) {
            if (!(cuts[k] < cuts[k + 1])) continue;
            const geometry::ParameterPoint2 mid = lifted->evaluate(safeMidpoint(cuts[k], cuts[k + 1])).point;
            someInside = classifyFacePoint(planeFace, mid).location == geometry::TrimLocation::inside;
        }
        if (!someInside) return false;
        crossing.insert(e);
    }
    if (touching) return true;
    std::set<EdgeId>& recorded = embeddedEdges[planeFace];
    recorded.insert(contact->contactEdges.begin(), contact->contactEdges.end());
    for (const EdgeId& e : crossing) crossingEmbeddedEdges.insert({planeFace, e});
    return true;
}

bool Engine::onContactStretch(std::size_t a, std::size_t b, const geometry::PairedIntersectionCurve& curve,
                              const std::optional<geometry::ParameterDomain>& range) {
    const bool stretches =
        geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEmbeddedCrossings) && !sharedEdgeLinks.empty();
    if (!stretches && planarContacts.empty() && roundContacts.empty() && splineContacts.empty()) return false;
    for (const auto& ordered : {std::pair{a, b}, std::pair{b, a}}) {
        // Copies, not a structured binding: clang 14 cannot capture a binding.
        const auto t = ordered.first;
        const auto o = ordered.second;
        std::vector<EdgeId> edges;
        if (stretches) {
            for (const SharedEdgeLink& link : sharedEdgeLinks) {
                if (contactFaceHasEdge(faces[t], link.edgeA) && contactFaceHasEdge(faces[o], link.edgeB)) {
                    edges.push_back(link.edgeA);
                } else if (contactFaceHasEdge(faces[t], link.edgeB) && contactFaceHasEdge(faces[o], link.edgeA)) {
                    edges.push_back(link.edgeB);
                }
            }
        }
        auto addPartnerEdges = [&](std::size_t faceA, std::size_t faceB) {
            if (faceA != o && faceB != o) return;
            const std::size_t p = faceA == o ? faceB : faceA;
            if (p == t || faces[p].operand != faces[t].operand) return;
            for (const NativeTrimOccurrenceSource& source : faces[t].trims.sources)
                if (source.edge.isValid() && contactFaceHasEdge(faces[p], source.edge)) edges.push_back(source.edge);
        };
        for (const RoundContact& contact : roundContacts) addPartnerEdges(contact.faceA, contact.faceB);
        for (const PlanarContact& contact : planarContacts) addPartnerEdges(contact.faceA, contact.faceB);
        for (const SplineContact& contact : splineContacts) addPartnerEdges(contact.faceA, contact.faceB);
        if (edges.empty()) continue;
        const geometry::ParameterDomain domain = range ? *range : curve.curve.domain();
        bool along = true;
        for (const double fraction : {0.5, 0.25, 0.75, 0.05, 0.95}) {
            const geometry::Point3 x = curve.curve.evaluate(exactLerp(domain.lower, domain.upper, fraction)).point;
            const bool near = std::any_of(edges.begin(), edges.end(), [&](const EdgeId& edge) {
                return edgeDistance(edgeRecord(edge), x) <= 2.0 * tolerance;
            });
            if (!near) {
                along = false;
                break;
            }
        }
        if (along) return true;
    }
    return false;
}

}  // namespace morvi::topology::freeform_detail
