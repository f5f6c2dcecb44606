#include "topology/boolean/freeform/planar_alignment_probe.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/face_edge_uses.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::topology::freeform_detail {

namespace {

struct ProbePoint {
    double x = 0.0;
    double y = 0.0;
};

struct ProbeSegment {
    ProbePoint a;
    ProbePoint b;
};

constexpr int probeChordsPerCurvedEdge = 64;

double probeCross(const ProbePoint& o, const ProbePoint& a, const ProbePoint& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double probePointSegmentDistance(const ProbePoint& p, const ProbeSegment& s) {
    const double dx = s.b.x - s.a.x;
    const double dy = s.b.y - s.a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = 0.0;
    if (lengthSquared > 0.0) t = std::clamp(((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / lengthSquared, 0.0, 1.0);
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

bool probeSegmentsMeet(const ProbeSegment& s, const ProbeSegment& r, double tolerance) {
    const double d1 = probeCross(s.a, s.b, r.a);
    const double d2 = probeCross(s.a, s.b, r.b);
    const double d3 = probeCross(r.a, r.b, s.a);
    const double d4 = probeCross(r.a, r.b, s.b);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    return std::min({probePointSegmentDistance(s.a, r), probePointSegmentDistance(s.b, r),
                     probePointSegmentDistance(r.a, s), probePointSegmentDistance(r.b, s)}) <= tolerance;
}

// The boundary of a face, edge by edge, as chords in the plane's frame.
std::vector<std::vector<ProbeSegment>> probeBoundary(const Brep& brep, const Face& face,
                                                     const geometry::AxisPlacement3& frame) {
    std::vector<std::vector<ProbeSegment>> edges;
    auto project = [&](const geometry::Point3& p) {
        const geometry::Vector3 d = p - frame.origin();
        return ProbePoint{dot(d, frame.xDirection()), dot(d, frame.yDirection())};
    };
    for (const EdgeUse* use : faceEdgeUses(brep, face)) {
        const Edge* edge = brep.findEdge(use->edge);
        const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
        if (curve == nullptr) continue;
        const geometry::ParameterDomain domain = curve->domain();
        const int chords = curve->kind() == geometry::CurveKind::straightLine ? 1 : probeChordsPerCurvedEdge;
        std::vector<ProbeSegment> segments;
        ProbePoint previous = project(curve->pointAt(domain.lower));
        for (int i = 1; i <= chords; ++i) {
            const ProbePoint next =
                project(curve->pointAt(std::lerp(domain.lower, domain.upper, static_cast<double>(i) / chords)));
            segments.push_back({previous, next});
            previous = next;
        }
        edges.push_back(std::move(segments));
    }
    return edges;
}

}  // namespace

PlanarAlignmentContact probePlanarAlignmentContact(const Brep& brep, const FaceId& first, const FaceId& second,
                                                   const BrepValidationPolicy& policy,
                                                   const std::function<bool()>& cancel) {
    PlanarAlignmentContact contact;
    const Face* a = brep.findFace(first);
    const Face* b = brep.findFace(second);
    const geometry::AnalyticSurface* sa = a != nullptr ? brep.findSurface(a->surface) : nullptr;
    const geometry::AnalyticSurface* sb = b != nullptr ? brep.findSurface(b->surface) : nullptr;
    const auto* planeA = sa != nullptr ? std::get_if<geometry::PlanarSurface>(&sa->value()) : nullptr;
    const auto* planeB = sb != nullptr ? std::get_if<geometry::PlanarSurface>(&sb->value()) : nullptr;
    if (planeA == nullptr || planeB == nullptr) return contact;

    const geometry::AxisPlacement3& frameA = planeA->placement();
    const geometry::AxisPlacement3& frameB = planeB->placement();
    const bool sameAxis = frameA.axis() == frameB.axis() ||
                          frameA.axis().vector() == -frameB.axis().vector();
    contact.offsetPlane = !sameAxis || dot(frameA.axis(), frameB.origin() - frameA.origin()) != 0.0;

    const double tolerance = policy.tolerance.linear;
    const auto boundaryA = probeBoundary(brep, *a, frameA);
    const auto boundaryB = probeBoundary(brep, *b, frameA);
    for (const std::vector<ProbeSegment>& edgeA : boundaryA) {
        for (const std::vector<ProbeSegment>& edgeB : boundaryB) {
            if (cancel && cancel()) {
                contact.stopped = true;
                return contact;
            }
            for (const ProbeSegment& s : edgeA)
                for (const ProbeSegment& r : edgeB)
                    if (probeSegmentsMeet(s, r, tolerance)) {
                        contact.touching = true;
                        return contact;
                    }
        }
    }
    return contact;
}

}  // namespace morvi::topology::freeform_detail
