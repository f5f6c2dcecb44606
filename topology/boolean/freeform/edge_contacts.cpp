#include <algorithm>
#include <cmath>

#include "geometry/curves/analytic_curve.h"
#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "geometry/trims/trim_point_classification.h"
#include "topology/boolean/freeform/freeform_engine.h"
#include "topology/boolean/freeform/freeform_failure.h"
#include "topology/boolean/freeform/freeform_measures.h"
#include "topology/brep/brep.h"

namespace morvi::topology::freeform_detail {

namespace {

struct ContactEdgeBox {
    EdgeId edge;
    geometry::BoundingBox3 box;
    // The operand's position in `operands`.
    std::size_t operand = 0;
};

bool contactBoxesApart(const geometry::BoundingBox3& a, const geometry::BoundingBox3& b, double gap) {
    const geometry::Point3& aMin = a.minimum();
    const geometry::Point3& aMax = a.maximum();
    const geometry::Point3& bMin = b.minimum();
    const geometry::Point3& bMax = b.maximum();
    return bMin.x() - aMax.x() > gap || aMin.x() - bMax.x() > gap || bMin.y() - aMax.y() > gap ||
           aMin.y() - bMax.y() > gap || bMin.z() - aMax.z() > gap || aMin.z() - bMax.z() > gap;
}

}  // namespace

// Edges of the first operand are paired with those of every other operand
// first; then edges of two later operands are paired too, the earlier
// operand's edge first: with three or more operands, edges that two later
// operands share must be linked as well.
void Engine::prepareEdgeContacts() {
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionFreeformEdgeContacts) || sheetMode) return;
    std::vector<ContactEdgeBox> firstEdges;
    std::vector<ContactEdgeBox> otherEdges;
    std::set<EdgeId> seen;
    for (std::size_t i = 0; i < faces.size(); ++i) {
        if (entryContactDroppedFaces.contains(i)) continue;
        const auto owner = std::find_if(operands.begin(), operands.end(), [&](const SolidUnionOperand& operand) {
            return operand.identity == faces[i].operand;
        });
        const std::size_t position = static_cast<std::size_t>(owner - operands.begin());
        for (const NativeTrimOccurrenceSource& occurrence : faces[i].trims.sources) {
            if (!occurrence.edge.isValid() || occurrence.vertex.has_value()) continue;
            if (!seen.insert(occurrence.edge).second) continue;
            throwIfStopped();
            const geometry::AnalyticCurve& curve = edgeCurve(edgeRecord(occurrence.edge));
            const geometry::ParameterDomain domain = curve.domain();
            geometry::BoundingBox3 box;
            for (int j = 0; j <= 8; ++j) box.include(curve.pointAt(std::lerp(domain.lower, domain.upper, j / 8.0)));
            (position == 0 ? firstEdges : otherEdges).push_back({occurrence.edge, box, position});
        }
    }
    auto pairEdges = [&](const ContactEdgeBox& p, const ContactEdgeBox& q) {
        throwIfStopped();
        if (contactBoxesApart(p.box, q.box, tolerance)) return;
        const bool linked = std::any_of(sharedEdgeLinks.begin(), sharedEdgeLinks.end(), [&](const SharedEdgeLink& l) {
            return l.edgeA == p.edge && l.edgeB == q.edge;
        });
        if (linked) return;
        if (!coincidentEdges(p.edge, q.edge)) straightEdgeTouch(p.edge, q.edge);
    };
    for (const ContactEdgeBox& p : firstEdges)
        for (const ContactEdgeBox& q : otherEdges) pairEdges(p, q);
    for (std::size_t i = 0; i < otherEdges.size(); ++i) {
        for (std::size_t j = i + 1; j < otherEdges.size(); ++j) {
            const ContactEdgeBox& p = otherEdges[i];
            const ContactEdgeBox& q = otherEdges[j];
            if (p.operand == q.operand) continue;
            if (p.operand < q.operand) {
                pairEdges(p, q);
            } else {
                pairEdges(q, p);
            }
        }
    }
}

void Engine::straightEdgeTouch(EdgeId a, EdgeId b) {
    const geometry::AnalyticCurve& curveA = edgeCurve(edgeRecord(a));
    const geometry::AnalyticCurve& curveB = edgeCurve(edgeRecord(b));
    const LinearCurveForm formA = linearForm(&curveA);
    const LinearCurveForm formB = linearForm(&curveB);
    if (!formA.linear || !formB.linear) return;
    const double t = dot(formA.direction, formB.direction);
    const double u = 1.0 - t * t;
    if (u <= 1e-6) return;
    const geometry::Vector3 r = formA.origin - formB.origin;
    const double w = dot(r, formA.direction);
    const double v = dot(r, formB.direction);
    const double sB = (v - w * t) / u;
    const double sA = (v * t - w) / u;
    const double quarter = tolerance / 4.0;
    const geometry::Point3 pointA = formA.origin + formA.direction * sA;
    const geometry::Point3 pointB = formB.origin + formB.direction * sB;
    if ((pointA - pointB).length() > quarter) return;
    const double pa = (sA - formA.offset) / formA.scale;
    const double pb = (sB - formB.offset) / formB.scale;
    const double ha = quarter / formA.scale;
    const double hb = quarter / formB.scale;
    const geometry::ParameterDomain da = curveA.domain();
    const geometry::ParameterDomain db = curveB.domain();
    if (pa < da.lower - ha || pa > da.upper + ha || pb < db.lower - hb || pb > db.upper + hb) return;
    addEdgeContact(a, std::clamp(pa, da.lower, da.upper), ha, b, std::clamp(pb, db.lower, db.upper), hb);
}

std::map<EdgeId, std::vector<std::pair<double, double>>> Engine::freeEdgeIntervals(std::size_t a, std::size_t b) {
    const bool aFirst = leadsContactPair(a, b);
    const std::vector<EdgeId> edgesA = faceEdges(a);
    const std::vector<EdgeId> edgesB = faceEdges(b);
    std::map<EdgeId, std::vector<double>> cuts;
    std::map<EdgeId, std::vector<std::pair<double, double>>> links;
    for (const EdgeId& e : edgesA) {
        for (const EdgeId& f : edgesB) {
            throwIfStopped();
            if (aFirst) {
                coincidentEdges(e, f);
            } else {
                coincidentEdges(f, e);
            }
            for (const auto& [pe, pf] : vertexTouches(e, f, aFirst)) cuts[e].push_back(pe);
        }
    }
    auto onFaceB = [&](const EdgeId& edge) { return std::find(edgesB.begin(), edgesB.end(), edge) != edgesB.end(); };
    for (const EdgeId& e : edgesA) {
        for (const SharedEdgeLink& link : sharedEdgeLinks) {
            std::optional<std::pair<double, double>> range;
            if (link.edgeA == e && onFaceB(link.edgeB)) range = std::pair{link.aLower, link.aUpper};
            if (!range && link.edgeB == e && onFaceB(link.edgeA)) range = std::pair{link.bLower, link.bUpper};
            if (!range) continue;
            links[e].push_back(*range);
            cuts[e].push_back(range->first);
            cuts[e].push_back(range->second);
        }
    }

    std::map<EdgeId, std::vector<std::pair<double, double>>> result;
    for (auto& [edge, edgeCuts] : cuts) {
        const geometry::AnalyticCurve& curve = edgeCurve(edgeRecord(edge));
        const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value());
        const double m = circle != nullptr ? 3.0 * tolerance / circle->radius() : 3.0 * tolerance;
        const geometry::ParameterDomain domain = curve.domain();
        std::sort(edgeCuts.begin(), edgeCuts.end());
        bool startTouched = false;
        bool endTouched = false;
        std::vector<double> positions;
        for (double cut : edgeCuts) {
            if (std::fabs(cut - domain.lower) <= m) {
                startTouched = true;
            } else if (std::fabs(cut - domain.upper) <= m) {
                endTouched = true;
            } else if (positions.empty() || cut > positions.back() + m) {
                positions.push_back(cut);
            }
        }
        const std::vector<std::pair<double, double>>& stretches = links[edge];
        auto insideStretch = [&](double t) {
            return std::any_of(stretches.begin(), stretches.end(),
                               [&](const auto& s) { return s.first < t && t < s.second; });
        };
        std::vector<std::pair<double, double>>& intervals = result[edge];
        double previous = domain.lower;
        double lead = startTouched ? m : 0.0;
        positions.push_back(domain.upper);
        for (std::size_t k = 0; k < positions.size(); ++k) {
            const bool last = k + 1 == positions.size();
            const double next = positions[k];
            const double trail = last ? (endTouched ? m : 0.0) : m;
            const std::pair<double, double> interval{previous + lead, next - trail};
            if (interval.second - interval.first > m && !insideStretch(safeMidpoint(previous, next)))
                intervals.push_back(interval);
            previous = next;
            lead = m;
        }
    }
    return result;
}

bool Engine::sharedEdgeLinkOverlap(std::size_t a, std::size_t b) {
    const geometry::AnalyticSurface* surfaceA = brep->findSurface(faces.at(a).surface);
    const geometry::AnalyticSurface* surfaceB = brep->findSurface(faces.at(b).surface);
    const auto* planeA = surfaceA != nullptr ? std::get_if<geometry::PlanarSurface>(&surfaceA->value()) : nullptr;
    const auto* planeB = surfaceB != nullptr ? std::get_if<geometry::PlanarSurface>(&surfaceB->value()) : nullptr;
    if (planeA == nullptr || planeB == nullptr) return false;
    const std::vector<EdgeId> edgesA = faceEdges(a);
    const std::vector<EdgeId> edgesB = faceEdges(b);
    auto among = [](const std::vector<EdgeId>& edges, const EdgeId& e) {
        return std::find(edges.begin(), edges.end(), e) != edges.end();
    };
    auto inside = [&](const FaceData& face, const geometry::PlanarSurface& plane, const geometry::Point3& x) {
        const geometry::Vector3 d = x - plane.placement().origin();
        const geometry::ParameterPoint2 uv(dot(d, plane.placement().xDirection()),
                                           dot(d, plane.placement().yDirection()));
        const geometry::TrimPointClassification c = geometry::classifyTrimPoint(
            face.trims.loops, uv, face.parameterTolerance, freeformTrimLimits(), stopCallback());
        if (c.location == geometry::TrimLocation::unresolved) throwIfServiceStopped();
        return c.location == geometry::TrimLocation::inside;
    };
    for (std::size_t i = 0; i < sharedEdgeLinks.size(); ++i) {
        const SharedEdgeLink link = sharedEdgeLinks[i];
        const bool across = (among(edgesA, link.edgeA) && among(edgesB, link.edgeB)) ||
                            (among(edgesB, link.edgeA) && among(edgesA, link.edgeB));
        if (!across) continue;
        throwIfStopped();
        const geometry::AnalyticCurve& curve = edgeCurve(edgeRecord(link.edgeA));
        const double l = safeMidpoint(link.aLower, link.aUpper);
        const double delta = 0.001 * (link.aUpper - link.aLower);
        const geometry::Point3 p = curve.pointAt(l);
        const geometry::Vector3 chord = curve.pointAt(l + delta) - curve.pointAt(l - delta);
        const double length = chord.length();
        if (!(length > 0.0)) continue;
        const geometry::Vector3 side = cross(planeA->placement().axis(), chord) / length;
        const double reach = std::max(64.0 * tolerance, length / 2.0);
        for (double sign : {-1.0, 1.0}) {
            const geometry::Point3 x = p + side * (sign * reach);
            if (inside(faces[a], *planeA, x) && inside(faces[b], *planeB, x)) return true;
        }
    }
    return false;
}

}  // namespace morvi::topology::freeform_detail
