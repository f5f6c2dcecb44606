#include "document/regeneration/face_support.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <variant>

#include "document/bodies/brep_body_record.h"
#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "geometry/curves/circular_curve.h"
#include "geometry/curves/straight_line_curve.h"
#include "geometry/primitives/finite.h"
#include "geometry/primitives/geometry_error.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "geometry/surfaces/planar_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::document {

namespace {

using Triple = std::array<double, 3>;

Triple tripleOf(const geometry::Point3& p) { return {p.x(), p.y(), p.z()}; }
Triple tripleOf(const geometry::Direction3& d) { return {d.x(), d.y(), d.z()}; }

double checkedSupportValue(double value) {
    if (!geometry::isFinite(value)) geometry::detail::throwNonFiniteCoordinates();
    return value;
}

Triple supportDifference(const Triple& a, const Triple& b) {
    return {checkedSupportValue(a[0] - b[0]), checkedSupportValue(a[1] - b[1]), checkedSupportValue(a[2] - b[2])};
}

double supportDot(const Triple& a, const Triple& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double supportLength(const Triple& a) { return std::sqrt(supportDot(a, a)); }

Triple checkedFinite(const Triple& v) {
    for (const double c : v) checkedSupportValue(c);
    return v;
}

bool withinDistance(const Triple& a, const Triple& b, double tolerance) {
    return supportLength(supportDifference(a, b)) <= tolerance;
}

bool samplesAgree(const EdgeSample& a, const EdgeSample& b, const geometry::GeometryTolerance& tolerance) {
    const double e = tolerance.linear;
    if (!withinDistance(a.start, b.start, e) || !withinDistance(a.end, b.end, e)) return false;
    if (a.radius == 0.0 && b.radius == 0.0) return true;
    if (!(a.radius > 0.0 && b.radius > 0.0)) return false;
    if (!(std::fabs(checkedSupportValue(a.radius - b.radius)) <= e)) return false;
    if (!(std::fabs(checkedSupportValue(a.sweep - b.sweep)) <= tolerance.angular)) return false;
    if (!(supportDot(a.axis, b.axis) > 0.0)) return false;
    const Triple cross = {checkedSupportValue(a.axis[1] * b.axis[2] - a.axis[2] * b.axis[1]),
                          checkedSupportValue(a.axis[2] * b.axis[0] - a.axis[0] * b.axis[2]),
                          checkedSupportValue(a.axis[0] * b.axis[1] - a.axis[1] * b.axis[0])};
    if (!(supportLength(cross) <= std::sin(tolerance.angular))) return false;
    return withinDistance(a.centre, b.centre, e) && withinDistance(a.mid, b.mid, e);
}

bool loopsAgreeWithShift(const std::vector<EdgeSample>& a, const std::vector<EdgeSample>& b,
                         const geometry::GeometryTolerance& tolerance) {
    const std::size_t n = a.size();
    for (std::size_t shift = 0; shift < n; ++shift) {
        bool all = true;
        for (std::size_t i = 0; i < n && all; ++i) all = samplesAgree(a[i], b[(shift + i) % n], tolerance);
        if (all) return true;
    }
    return false;
}

const geometry::PlanarSurface* planeOf(const FaceGeometry& geometry) {
    if (geometry.brep == nullptr || geometry.face == nullptr) return nullptr;
    const geometry::AnalyticSurface* surface = geometry.brep->findSurface(geometry.face->surface);
    return surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
}

// The plane's normal turned to the face's outside.
Triple faceNormal(const geometry::PlanarSurface& plane, const topology::Face& face) {
    Triple n = checkedFinite(tripleOf(plane.placement().axis()));
    if (!face.sameSense) n = {-n[0], -n[1], -n[2]};
    return n;
}

std::vector<const topology::FaceBound*> boundsOf(const FaceGeometry& geometry) {
    std::vector<const topology::FaceBound*> bounds;
    for (const topology::FaceBoundId& id : geometry.face->bounds) bounds.push_back(geometry.brep->findFaceBound(id));
    return bounds;
}

std::optional<EdgeSample> sampleOfUse(bool strict, const topology::Brep& brep, const topology::EdgeUse& use) {
    const topology::Edge* edge = brep.findEdge(use.edge);
    if (edge == nullptr) return std::nullopt;
    const geometry::AnalyticCurve* curve = brep.findCurve(edge->curve);
    const topology::Vertex* first = brep.findVertex(use.orientation ? edge->start : edge->end);
    const topology::Vertex* second = brep.findVertex(use.orientation ? edge->end : edge->start);
    if (curve == nullptr || first == nullptr || second == nullptr) return std::nullopt;
    EdgeSample sample;
    sample.start = tripleOf(first->position);
    sample.end = tripleOf(second->position);
    if (std::holds_alternative<geometry::StraightLineCurve>(curve->value())) return sample;
    const auto* circle = std::get_if<geometry::CircularCurve>(&curve->value());
    if (circle == nullptr || !strict) return std::nullopt;
    const geometry::ParameterDomain& domain = circle->domain();
    sample.centre = tripleOf(circle->placement().origin());
    sample.mid = tripleOf(circle->evaluate(domain.lower + domain.width() / 2.0).point);
    const double sense = edge->sameSense == use.orientation ? 1.0 : -1.0;
    const Triple axis = tripleOf(circle->placement().axis());
    sample.axis = {axis[0] * sense, axis[1] * sense, axis[2] * sense};
    sample.radius = circle->radius();
    sample.sweep = domain.width();
    return sample;
}

}  // namespace

FaceGeometry faceGeometry(const DocumentState& state, const BrepBodyRecord& body, const BrepBodyFaceEntry& entry) {
    FaceGeometry geometry{&body, nullptr, nullptr};
    const FeatureRecord* producer = state.findFeature(body.producer);
    const BodyFeature* carrier = asBodyFeature(producer);
    if (carrier == nullptr || carrier->brep == nullptr) return geometry;
    // Only geometry in document space compares: a moved body's faces lie
    // elsewhere than its B-rep says.
    const geometry::Transform3 identity = geometry::Transform3::identity();
    if (!(carrier->placement == identity) || !(body.placement == identity)) return geometry;
    geometry.brep = carrier->brep.get();
    geometry.face = carrier->brep->findFace(entry.brepFace);
    return geometry;
}

FaceGeometry findFaceGeometry(const DocumentState& state, const FaceId& face) {
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyFaceEntry& entry : body.faces) {
            if (entry.documentFace == face) return faceGeometry(state, body, entry);
        }
    }
    return {};
}

FaceIndex::FaceIndex(const DocumentState& state) : state_(&state) {
    for (const BrepBodyRecord& body : state.bodies) {
        for (const BrepBodyFaceEntry& entry : body.faces) faces_.try_emplace(entry.documentFace, &body, &entry);
    }
}

FaceGeometry FaceIndex::find(const FaceId& face) const {
    const auto found = faces_.find(face);
    if (found == faces_.end()) return {};
    return faceGeometry(*state_, *found->second.first, *found->second.second);
}

FaceIndexPair::FaceIndexPair(const DocumentState& currentState, const DocumentState& previousState)
    : current(currentState), previous(previousState), currentFaces(currentState), previousFaces(previousState) {}

std::vector<EdgeSample> loopEdgeSamples(bool strict, const FaceGeometry& face, const topology::FaceBound& bound) {
    if (face.brep == nullptr || face.face == nullptr) return {};
    const topology::Loop* loop = face.brep->findLoop(bound.loop);
    if (loop == nullptr) return {};
    std::vector<EdgeSample> samples;
    for (const topology::EdgeUseId& id : loop->edgeUses) {
        const topology::EdgeUse* use = face.brep->findEdgeUse(id);
        const std::optional<EdgeSample> sample = use != nullptr ? sampleOfUse(strict, *face.brep, *use) : std::nullopt;
        if (!sample) return {};
        samples.push_back(*sample);
    }
    if (face.face->sameSense != bound.orientation) {
        std::reverse(samples.begin(), samples.end());
        for (EdgeSample& sample : samples) {
            std::swap(sample.start, sample.end);
            sample.axis = {-sample.axis[0], -sample.axis[1], -sample.axis[2]};
        }
    }
    for (const EdgeSample& sample : samples) checkedFinite(sample.axis);
    return samples;
}

bool supportUnchanged(const FaceGeometry& a, const FaceGeometry& b, const geometry::GeometryTolerance& tolerance,
                      bool strict) {
    const geometry::PlanarSurface* planeA = planeOf(a);
    const geometry::PlanarSurface* planeB = planeOf(b);
    if (planeA == nullptr || planeB == nullptr || a.face->bounds.size() != b.face->bounds.size()) return false;

    const Triple normalA = faceNormal(*planeA, *a.face);
    const Triple normalB = faceNormal(*planeB, *b.face);
    if (std::cos(tolerance.angular) > supportDot(normalA, normalB)) return false;
    const Triple lift =
        supportDifference(tripleOf(planeB->placement().origin()), tripleOf(planeA->placement().origin()));
    const double height = supportDot(lift, checkedFinite(tripleOf(planeA->placement().axis())));
    if (!(std::fabs(height) <= tolerance.linear)) return false;

    const std::vector<const topology::FaceBound*> boundsA = boundsOf(a);
    const std::vector<const topology::FaceBound*> boundsB = boundsOf(b);
    std::vector<bool> matched(boundsB.size(), false);
    for (const topology::FaceBound* boundA : boundsA) {
        if (boundA == nullptr) return false;
        const std::vector<EdgeSample> samplesA = loopEdgeSamples(strict, a, *boundA);
        if (samplesA.empty() || (!strict && samplesA.size() <= 2)) return false;
        std::optional<std::size_t> match;
        for (std::size_t j = 0; j < boundsB.size(); ++j) {
            const topology::FaceBound* boundB = boundsB[j];
            if (matched[j] || boundB == nullptr || boundB->role != boundA->role) continue;
            const std::vector<EdgeSample> samplesB = loopEdgeSamples(strict, b, *boundB);
            if (samplesB.size() != samplesA.size() || !loopsAgreeWithShift(samplesA, samplesB, tolerance)) continue;
            if (match) return false;
            match = j;
        }
        if (!match) return false;
        matched[*match] = true;
    }
    return true;
}

bool supportUnchangedAcross(const FaceIndexPair& faces, const FaceId& current, const FaceId& previous) {
    const FaceGeometry now = faces.currentFaces.find(current);
    const FaceGeometry before = faces.previousFaces.find(previous);
    if (now.body == nullptr || before.body == nullptr) return false;
    return supportUnchanged(now, before, faces.previous.properties.tolerance, true);
}

}  // namespace morvi::document
