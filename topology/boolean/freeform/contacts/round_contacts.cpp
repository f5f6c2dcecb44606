// Round contacts: cylindrical faces of two operands on one cylinder. Surface
// intersection cannot cut such a pair, so its faces are related by an affine
// map of their parameters and every crossing and shared stretch of their
// trims is recorded before any face pair is intersected.

#include <algorithm>
#include <cmath>
#include <map>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/primitives/two_pi.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/prepared_trim_curve.h"
#include "geometry/trims/trim_events.h"
#include "topology/boolean/freeform/contacts/contact_trim_events.h"
#include "topology/boolean/freeform/contacts/parameter_map.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

const geometry::CylindricalSurface* roundContactCylinder(const geometry::AnalyticSurface* surface) {
    return surface != nullptr ? std::get_if<geometry::CylindricalSurface>(&surface->value()) : nullptr;
}

// Face A's iso-line in face B's parameters.
Engine::IsoTrim roundContactMappedIsoLine(Engine::IsoTrim line, const Engine::RoundContact& contact) {
    const double s = contact.uScale;
    if (line.alongU) {
        line.level = s * line.level + contact.vOffset;
        line.origin = s * line.origin + contact.uOffset;
    } else {
        line.level = s * line.level + contact.uOffset;
        line.origin = s * line.origin + contact.vOffset;
    }
    line.rate = s * line.rate;
    return line;
}

ParameterMap roundContactMap(const Engine::RoundContact& contact, bool forward, double turns) {
    return ParameterMap{forward, contact.uScale, contact.uOffset, turns, contact.vScale, contact.vOffset};
}

}  // namespace

// Every pair of faces of two different operands is examined, not only pairs
// with a face of the first operand: with three or more operands, two later
// operands sharing a cylinder face must still cut each other there, and no
// face-pair intersection will (the pair filter skips coincident cylinders).
void Engine::prepareRoundContacts() {
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformRoundContacts) || sheetMode) return;
    for (std::size_t c = 0; c < faces.size(); ++c) {
        for (std::size_t i = c + 1; i < faces.size(); ++i) {
            if (faces[c].operand == faces[i].operand) continue;
            if (entryContactDroppedFaces.contains(c) || entryContactDroppedFaces.contains(i)) continue;
            const geometry::CylindricalSurface* cylinderA = roundContactCylinder(faceSurface(c));
            const geometry::CylindricalSurface* cylinderB = roundContactCylinder(faceSurface(i));
            if (cylinderA == nullptr || cylinderB == nullptr) continue;
            throwIfStopped();
            if (!coincidentCylinderPair(c, i)) continue;
            const std::optional<IsoTrimSet> trimsA = isoTrims(faces[c]);
            const std::optional<IsoTrimSet> trimsB = isoTrims(faces[i]);
            if (!trimsA || !trimsB) continue;

            const geometry::AxisPlacement3& a = cylinderA->placement();
            const geometry::AxisPlacement3& b = cylinderB->placement();
            const double s = dot(a.axis(), b.axis()) > 0.0 ? 1.0 : -1.0;
            const double uOffset = std::atan2(dot(a.xDirection(), b.yDirection()), dot(a.xDirection(), b.xDirection()));
            const double vOffset = dot(b.axis(), a.origin() - b.origin());
            const RoundContact contact{c, i, s, uOffset, s, vOffset};

            const bool cFirst = leadsContactPair(c, i);
            const double radius = cylinderB->radius();
            const double quarter = tolerance / 4.0;
            for (const IsoTrim& unmapped : trimsA->lines) {
                const IsoTrim p = roundContactMappedIsoLine(unmapped, contact);
                for (const IsoTrim& q : trimsB->lines) {
                    throwIfStopped();
                    const IsoTrim& first = cFirst ? p : q;
                    const IsoTrim& other = cFirst ? q : p;
                    if (p.alongU == q.alongU) {
                        coincidentEdges(first.edge, other.edge);
                        continue;
                    }
                    const IsoTrim& circle = p.alongU ? p : q;
                    const IsoTrim& ruling = p.alongU ? q : p;
                    const double r = (circle.level - ruling.origin) / ruling.rate;
                    const double rulingSlack = quarter / std::fabs(ruling.rate);
                    if (r < ruling.range.lower - rulingSlack || r > ruling.range.upper + rulingSlack) continue;
                    const double circleSlack = quarter / radius / std::fabs(circle.rate);
                    for (int k = -2; k <= 2; ++k) {
                        const double t = (geometry::twoPi * k + ruling.level - circle.origin) / circle.rate;
                        if (t < circle.range.lower - circleSlack || t > circle.range.upper + circleSlack) continue;
                        const bool circleFirst = &circle == &first;
                        if (circleFirst) {
                            addEdgeContact(circle.edge, t, circleSlack, ruling.edge, r, rulingSlack);
                        } else {
                            addEdgeContact(ruling.edge, r, rulingSlack, circle.edge, t, circleSlack);
                        }
                    }
                }
            }
            if ((trimsA->others.empty() && trimsB->others.empty()) || otherTrimEvents(contact))
                roundContacts.push_back(contact);
        }
    }
}

bool Engine::otherTrimEvents(const RoundContact& contact) {
    const std::size_t faceA = contact.faceA;
    const std::size_t faceB = contact.faceB;
    const bool aFirst = leadsContactPair(faceA, faceB);
    std::map<EdgeId, std::vector<double>> touches;
    for (const EdgeId& e : faceEdges(faceA)) {
        for (const EdgeId& f : faceEdges(faceB)) {
            throwIfStopped();
            for (const auto& [pe, pf] : vertexTouches(e, f, aFirst)) {
                touches[e].push_back(pe);
                touches[f].push_back(pf);
            }
        }
    }
    struct RoundPass {
        std::size_t self;
        std::size_t other;
        bool forward;
    };
    for (const RoundPass pass : {RoundPass{faceA, faceB, true}, RoundPass{faceB, faceA, false}}) {
        const FaceData& self = faces[pass.self];
        const FaceData& other = faces[pass.other];
        const std::optional<IsoTrimSet> iso = isoTrims(self);
        if (!iso) return false;
        const auto [uLo, uHi] = trimURange(other);
        const bool selfFirst = leadsContactPair(pass.self, pass.other);
        for (const std::uint64_t key : iso->others) {
            const geometry::NativeTrimOccurrence& occurrence = trimOccurrence(self, key);
            const EdgeId e = nativeEdgeOccurrence(self, key).edge;
            const double v = edgeParameterTolerance(e);
            if (!(v > 0.0)) return false;
            double lo = occurrence.lower;
            double hi = occurrence.upper;
            if (auto listed = touches.find(e); listed != touches.end()) {
                for (const double p : listed->second) {
                    if (std::fabs(p - occurrence.lower) <= v) lo = occurrence.lower + 12.0 * v;
                    if (std::fabs(p - occurrence.upper) <= v) hi = occurrence.upper - 12.0 * v;
                }
            }
            if (!(hi > lo)) continue;
            const geometry::SurfaceParameterDomain bounds =
                geometry::parameterBounds(occurrence.curve, {occurrence.lower, occurrence.upper});
            const double unmappedU = occurrence.curve.evaluate(occurrence.lower).point.u;
            for (int k = -2; k <= 2; ++k) {
                const geometry::ParametricCurve mapped =
                    roundContactMap(contact, pass.forward, k).mapCurve(occurrence.curve);
                const double shift = mapped.evaluate(occurrence.lower).point.u - contact.uScale * unmappedU;
                const double b0 = contact.uScale * bounds.u.lower + shift;
                const double b1 = contact.uScale * bounds.u.upper + shift;
                if (std::max(b0, b1) < uLo - 1e-9 || std::min(b0, b1) > uHi + 1e-9) continue;
                throwIfStopped();
                const geometry::OrderedTrimEvents events =
                    orderContactTrimEvents(*this, mapped, other, geometry::ParameterDomain{lo, hi});
                if (events.code != "trim_events_ready") return false;
                const std::optional<std::vector<ContactTrimCrossing>> crossings = contactTrimCrossings(events, other);
                if (!crossings) return false;
                for (const ContactTrimCrossing& crossing : *crossings) {
                    const double vc = edgeParameterTolerance(crossing.crossedEdge);
                    if (selfFirst) {
                        addEdgeContact(e, crossing.parameter, v, crossing.crossedEdge, crossing.crossedParameter, vc);
                    } else {
                        addEdgeContact(crossing.crossedEdge, crossing.crossedParameter, vc, e, crossing.parameter, v);
                    }
                }
            }
        }
    }
    return true;
}

bool Engine::roundContactCoversPair(std::size_t a, std::size_t b) {
    for (const auto& [other, plane] : {std::pair{a, b}, std::pair{b, a}}) {
        const geometry::PlanarSurface* planar = facePlane(plane);
        if (planar == nullptr) continue;
        const std::vector<EdgeId> planeEdges = faceEdges(plane);
        double covered = 0.0;
        double radius = 0.0;
        std::set<EdgeId> counted;
        for (const RoundContact& contact : roundContacts) {
            if (contact.faceA != other && contact.faceB != other) continue;
            const std::size_t cylinderFace = contact.faceA == other ? contact.faceB : contact.faceA;
            if (cylinderFace == plane || faces[cylinderFace].operand != faces[plane].operand) continue;
            const geometry::CylindricalSurface* cylinder = roundContactCylinder(faceSurface(cylinderFace));
            if (cylinder == nullptr) continue;
            const geometry::Vector3 axis = cylinder->placement().axis().vector();
            if (cross(axis, planar->placement().axis().vector()).length() > policy.tolerance.angular) continue;
            const double h = dot(axis, planar->placement().origin() - cylinder->placement().origin());
            radius = cylinder->radius();
            const std::optional<IsoTrimSet> iso = isoTrims(faces[cylinderFace]);
            if (!iso) continue;
            for (const IsoTrim& line : iso->lines) {
                if (!line.alongU || std::fabs(line.level - h) > tolerance / 4.0) continue;
                if (std::find(planeEdges.begin(), planeEdges.end(), line.edge) == planeEdges.end()) continue;
                if (!counted.insert(line.edge).second) continue;
                covered += std::fabs(line.rate) * (line.range.upper - line.range.lower);
            }
        }
        if (radius > 0.0 && covered >= geometry::twoPi - (tolerance / 4.0) / radius) return true;
    }
    return false;
}

}  // namespace morvi::topology::freeform_detail
