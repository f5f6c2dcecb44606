#include "document/measurement/entity_measurement.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <numbers>
#include <stdexcept>
#include <variant>

#include "document/coordinate_systems/coordinate_frames.h"
#include "document/features/feature_record.h"
#include "document/measurement/context_bodies.h"
#include "document/measurement/measurement_session.h"
#include "document/measurement/sketch_part_geometry.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "document/state/model_services.h"
#include "document/state/reference_frame.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/finite.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::measurement {
namespace {

using EntityResult = MeasurementResult<EntityMeasurement>;

constexpr double twoPi = 6.283185307179586;

template <class Entry, class Id>
const Entry* entryFor(const std::vector<Entry>& entries, const Id& id, Id Entry::*documentId) {
    for (const Entry& entry : entries) {
        if (entry.*documentId == id) return &entry;
    }
    return nullptr;
}

template <class Id>
bool brepIdSet(const Id& id) {
    return id.namespaceWord() != 0 && id.value() != 0;
}

// The face faces out of the body when its sense agrees with the last shell
// of the body that lists it.
bool faceIsOutward(const MeasuredBody& v, const topology::Face& face) {
    std::optional<bool> shellOutward;
    if (v.body != nullptr) {
        for (const topology::ShellId& shellId : v.body->shells) {
            const topology::Shell* shell = v.brep->findShell(shellId);
            if (shell == nullptr) continue;
            if (std::find(shell->faces.begin(), shell->faces.end(), face.id) != shell->faces.end())
                shellOutward = shell->outward;
        }
    }
    if (!shellOutward) return face.sameSense;
    return face.sameSense == *shellOutward;
}

void measureFace(const MeasuredBody& v, const topology::Face& face, EntityMeasurement& m) {
    const geometry::Transform3& t = v.placement;
    double area = 0.0;
    double sx = 0.0, sy = 0.0, sz = 0.0;
    for (const MeasuredTriangle& triangle : v.triangles) {
        if (triangle.face != face.id) continue;
        const double a = triangle.area();
        area += a;
        sx += a * (triangle.a.x() + triangle.b.x() + triangle.c.x()) / 3.0;
        sy += a * (triangle.a.y() + triangle.b.y() + triangle.c.y()) / 3.0;
        sz += a * (triangle.a.z() + triangle.b.z() + triangle.c.z()) / 3.0;
    }
    m.area = area;
    if (area > 0.0) m.centroid = geometry::Point3(sx / area, sy / area, sz / area);
    if (v.exactFaces.contains(face.id)) m.areaBound = 0.0;
    const geometry::AnalyticSurface* surface = v.brep->findSurface(face.surface);
    if (surface == nullptr) return;
    if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
        geometry::Vector3 normal = normalizedOrZero(t.applyToVector(plane->placement().axis().vector()));
        if (!faceIsOutward(v, face)) normal = -normal;
        m.outwardNormal = normal;
        m.planePoint = t.applyToPoint(plane->placement().origin());
    } else if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value())) {
        m.radius = cylinder->radius();
        m.axis = MeasuredLine{t.applyToPoint(cylinder->placement().origin()),
                              normalizedOrZero(t.applyToVector(cylinder->placement().axis().vector()))};
    } else if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface->value())) {
        m.radius = sphere->radius();
        m.centre = t.applyToPoint(sphere->placement().origin());
    }
}

void measureEdge(const MeasuredBody& v, const topology::Edge& edge, EntityMeasurement& m) {
    const geometry::Transform3& t = v.placement;
    double polyline = 0.0;
    if (const auto segments = v.edgePolylines.find(edge.id); segments != v.edgePolylines.end()) {
        for (const EdgeSegment& segment : segments->second) polyline += (segment.end - segment.start).length();
    }
    m.length = polyline;
    m.lengthExact = false;
    const geometry::AnalyticCurve* curve = v.brep->findCurve(edge.curve);
    if (curve == nullptr) return;
    const topology::Vertex* start = v.brep->findVertex(edge.start);
    const topology::Vertex* end = v.brep->findVertex(edge.end);
    if (isStraightCurve(*curve)) {
        if (start == nullptr || end == nullptr) return;
        const double length = (end->position - start->position).length();
        m.length = length;
        m.lengthExact = true;
        if (length > 0.0) {
            const geometry::Point3 a = t.applyToPoint(start->position);
            m.line = MeasuredLine{a, normalizedOrZero(t.applyToPoint(end->position) - a)};
        }
        return;
    }
    const geometry::CircularCurve* circle = circularBasisOf(*curve);
    if (circle == nullptr) return;
    const double r = circle->radius();
    const geometry::Point3& centre = circle->placement().origin();
    m.radius = r;
    m.centre = t.applyToPoint(centre);
    m.axis = MeasuredLine{*m.centre, normalizedOrZero(t.applyToVector(circle->placement().axis().vector()))};
    if (start == nullptr || end == nullptr) return;
    const geometry::Vector3 u = start->position - centre;
    const geometry::Vector3 w = end->position - centre;
    double theta = std::atan2(geometry::cross(u, w).length(), geometry::dot(u, w));
    if (edge.start == edge.end || theta < 1e-12) theta = twoPi;
    if (polyline != 0.0 && std::abs((twoPi - theta) * r - polyline) < std::abs(theta * r - polyline))
        theta = twoPi - theta;
    m.length = theta * r;
    m.lengthExact = true;
}

const document::Material& materialFor(const MeasurementSession& session, const document::BodyId& body) {
    if (const ContextBody* context = session.findContextBody(body)) return context->material;
    return document::materialOfBody(*session.model, body);
}

std::optional<EntityResult> measureBody(const MeasurementSession& session, const MeasuredBody& v, EntityMeasurement& m) {
    BodyMeasures measures;
    measures.solid = v.body != nullptr && v.body->solid;
    measures.bounds = v.bounds;
    double area = 0.0;
    double inexactArea = 0.0;
    for (const MeasuredTriangle& triangle : v.triangles) {
        const double a = triangle.area();
        area += a;
        if (!v.exactFaces.contains(triangle.face)) inexactArea += a;
    }
    measures.area = area;
    if (!measures.solid) {
        measures.massUnavailable = "A surface body has area only.";
        m.bodyMeasures = std::move(measures);
        return std::nullopt;
    }
    const geometry::Point3 c = v.bounds.minimum() + v.bounds.size() * 0.5;
    double volume = 0.0;
    double mx = 0.0, my = 0.0, mz = 0.0;
    for (const MeasuredTriangle& triangle : v.triangles) {
        const geometry::Vector3 p = triangle.a - c;
        const geometry::Vector3 q = triangle.b - c;
        const geometry::Vector3 s = triangle.c - c;
        const double tetra = geometry::dot(p, geometry::cross(q, s)) / 6.0;
        (void)geometry::checkedValue(tetra);
        volume += tetra;
        mx += tetra * (p.x() + q.x() + s.x()) / 4.0;
        my += tetra * (p.y() + q.y() + s.y()) / 4.0;
        mz += tetra * (p.z() + q.z() + s.z()) / 4.0;
    }
    (void)geometry::checkedValue(volume);
    if (volume < 0.0) volume = -volume, mx = -mx, my = -my, mz = -mz;
    if (!(volume > 0.0)) return EntityResult::failure("measurement_empty_volume", measure_text::emptyVolume);
    const double k = v.exact ? 0.0 : v.chordTolerance;
    const double diagonal = v.bounds.size().length();
    measures.volume = volume;
    measures.centreOfGravity = c + geometry::Vector3(mx, my, mz) / volume;
    // A face meshed flat from its boundary lies farther from its surface than
    // the chord, so no bound can be given for the body.
    if (v.unrefinedFaces.empty()) {
        measures.volumeBound = k * inexactArea;
        measures.centreBound = (2.0 * inexactArea) * k * (diagonal * 0.5) / volume;
    }
    const document::Material& material = materialFor(session, v.bodyId);
    measures.material = material.name;
    if (material.id == "none") {
        measures.massUnavailable = measure_text::massNoMaterial;
    } else if (material.density) {
        measures.density = *material.density;
        measures.mass = volume * *material.density * 1e-9;
        if (measures.volumeBound) measures.massBound = *measures.volumeBound * *material.density * 1e-9;
    } else {
        measures.massUnavailable = material.name + measure_text::massNoDensitySuffix;
    }
    m.bodyMeasures = std::move(measures);
    return std::nullopt;
}

}  // namespace

std::optional<geometry::Point3> coordinateSystemOrigin(const document::DocumentState& state,
                                                       const document::FeatureId& feature) {
    const document::FeatureRecord* record = state.findFeature(feature);
    if (record == nullptr) return std::nullopt;
    const bool origin = record->as<document::OriginFeature>() != nullptr;
    const bool secondary = record->as<document::SecondaryCoordinateFeature>() != nullptr;
    if (!origin && !(secondary && state.isFeatureActive(feature))) return std::nullopt;
    try {
        return document::coordinateSystemPlacement(state, feature).origin();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::optional<MeasuredLine> axisLine(const document::DocumentState& state, const document::EntityId& axis) {
    try {
        const std::optional<document::ReferenceFrame> frame = document::referenceFrame(state, axis);
        if (!frame) return std::nullopt;
        return MeasuredLine{frame->origin, normalizedOrZero(frame->direction.vector())};
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool MeasurementSession::contains(const EntityReference& reference) const {
    switch (reference.kind) {
        case EntityKind::origin:
            return coordinateSystemOrigin(*model, reference.coordinateSystem).has_value();
        case EntityKind::axis:
            return axisLine(*model, reference.axis).has_value();
        case EntityKind::sketch:
            return sketchPartGeometry(*model, reference).ok();
        case EntityKind::body:
        case EntityKind::face:
        case EntityKind::edge:
        case EntityKind::vertex:
            break;
        default:
            return false;
    }
    const std::optional<BodySource> source = findBody(reference.body);
    if (!source) return false;
    const document::BrepBodyRecord& record = *source->record;
    switch (reference.kind) {
        case EntityKind::face: {
            const auto* entry = entryFor(record.faces, reference.face, &document::BrepBodyFaceEntry::documentFace);
            return entry != nullptr && brepIdSet(entry->brepFace);
        }
        case EntityKind::edge: {
            const auto* entry = entryFor(record.edges, reference.edge, &document::BrepBodyEdgeEntry::documentEdge);
            return entry != nullptr && brepIdSet(entry->brepEdge);
        }
        case EntityKind::vertex: {
            const auto* entry =
                entryFor(record.vertices, reference.vertex, &document::BrepBodyVertexEntry::documentVertex);
            return entry != nullptr && brepIdSet(entry->brepVertex);
        }
        default:
            return true;
    }
}

MeasurementResult<EntityMeasurement> MeasurementSession::measureEntity(const EntityReference& reference) {
    EntityMeasurement m;
    m.entity = reference;
    constexpr const char* csUnavailable = "The coordinate system is not available in the model.";
    if (reference.kind == EntityKind::origin) {
        m.position = coordinateSystemOrigin(*model, reference.coordinateSystem);
        if (!m.position) return EntityResult::failure("entity_not_found", csUnavailable);
        return EntityResult::success(std::move(m));
    }
    if (reference.kind == EntityKind::axis) {
        m.axis = axisLine(*model, reference.axis);
        if (!m.axis) return EntityResult::failure("entity_not_found", csUnavailable);
        return EntityResult::success(std::move(m));
    }
    if (reference.kind == EntityKind::sketch) {
        const MeasurementResult<SketchPartGeometry> part = sketchPartGeometry(*model, reference);
        if (!part.ok()) return EntityResult::failureOf(part);
        if (part.value->point) {
            m.position = *part.value->point;
        } else if (part.value->segment) {
            const auto& [s, e] = *part.value->segment;
            m.length = (e - s).length();
            m.lengthExact = true;
            if (*m.length > 0.0) m.line = MeasuredLine{s, normalizedOrZero(e - s)};
        } else if (part.value->arc) {
            const MeasuredArc& arc = *part.value->arc;
            m.length = std::abs(arc.sweepAngle) * arc.radius;
            m.lengthExact = true;
            m.radius = arc.radius;
            m.centre = arc.centre;
            m.axis = MeasuredLine{arc.centre, arc.normal};
        }
        return EntityResult::success(std::move(m));
    }
    if (!contains(reference)) {
        if (std::optional<std::string> replaced = document::replacedBodyMessage(*model, reference.body))
            return EntityResult::failure("entity_not_found", *replaced);
        return EntityResult::failure("entity_not_found", measure_text::entityNotFound);
    }
    const MeasurementResult<const MeasuredBody*> measured = measuredBody(reference.body);
    if (!measured.ok()) return EntityResult::failureOf(measured);
    const MeasuredBody& v = **measured.value;
    m.chordTolerance = v.chordTolerance;
    switch (reference.kind) {
        case EntityKind::face: {
            const auto* entry = entryFor(v.record.faces, reference.face, &document::BrepBodyFaceEntry::documentFace);
            const topology::Face* face = entry != nullptr ? v.brep->findFace(entry->brepFace) : nullptr;
            if (face == nullptr) return EntityResult::failure("entity_not_found", measure_text::faceNotInModel);
            measureFace(v, *face, m);
            break;
        }
        case EntityKind::edge: {
            const auto* entry = entryFor(v.record.edges, reference.edge, &document::BrepBodyEdgeEntry::documentEdge);
            const topology::Edge* edge = entry != nullptr ? v.brep->findEdge(entry->brepEdge) : nullptr;
            if (edge == nullptr) return EntityResult::failure("entity_not_found", measure_text::edgeNotInModel);
            measureEdge(v, *edge, m);
            break;
        }
        case EntityKind::vertex: {
            const auto* entry =
                entryFor(v.record.vertices, reference.vertex, &document::BrepBodyVertexEntry::documentVertex);
            const topology::Vertex* vertex = entry != nullptr ? v.brep->findVertex(entry->brepVertex) : nullptr;
            if (vertex == nullptr) return EntityResult::failure("entity_not_found", measure_text::vertexNotInModel);
            m.position = v.placement.applyToPoint(vertex->position);
            break;
        }
        default:
            if (std::optional<EntityResult> failed = measureBody(*this, v, m)) return *failed;
            break;
    }
    return EntityResult::success(std::move(m));
}

}  // namespace morvi::measurement
