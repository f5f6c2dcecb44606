#include "document/measurement/measured_body.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <type_traits>
#include <variant>

#include "display/tessellation/body_tessellation.h"
#include "display/tessellation/tessellation_settings.h"
#include "geometry/curves/analytic_curve.h"
#include "geometry/primitives/finite.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::measurement {
namespace {

bool planarFaceIsExact(const topology::Brep& brep, const topology::Face& face) {
    for (const topology::FaceBoundId& boundId : face.bounds) {
        const topology::FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) continue;
        const topology::Loop* loop = brep.findLoop(bound->loop);
        if (loop == nullptr) continue;
        for (const topology::EdgeUseId& useId : loop->edgeUses) {
            const topology::EdgeUse* use = brep.findEdgeUse(useId);
            if (use == nullptr) continue;
            const topology::Edge* edge = brep.findEdge(use->edge);
            if (edge == nullptr) return false;
            const geometry::AnalyticCurve* curve = brep.findCurve(edge->curve);
            if (curve == nullptr || !isStraightCurve(*curve)) return false;
        }
    }
    return true;
}

void markExactFaces(MeasuredBody& measured) {
    measured.exact = measured.body != nullptr;
    if (measured.body == nullptr) return;
    const topology::Brep& brep = *measured.brep;
    for (const topology::ShellId& shellId : measured.body->shells) {
        const topology::Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const topology::FaceId& faceId : shell->faces) {
            const topology::Face* face = brep.findFace(faceId);
            const geometry::AnalyticSurface* surface = face != nullptr ? brep.findSurface(face->surface) : nullptr;
            if (surface == nullptr || !std::holds_alternative<geometry::PlanarSurface>(surface->value())) {
                measured.exact = false;
                continue;
            }
            if (planarFaceIsExact(brep, *face)) {
                measured.exactFaces.insert(faceId);
            } else {
                measured.exact = false;
            }
        }
    }
}

}  // namespace

double MeasuredTriangle::area() const { return geometry::cross(b - a, c - a).length() * 0.5; }

bool isStraight(const std::vector<geometry::Point3>& points) {
    if (points.size() < 2) return false;
    const geometry::Point3& p0 = points.front();
    const geometry::Vector3 c = points.back() - p0;
    const double length = c.length();
    if (!(length > 0.0)) return false;
    const double tau = 1e-9 * length * std::max(length, 1.0);
    double running = -tau;
    for (const geometry::Point3& p : points) {
        const geometry::Vector3 v = p - p0;
        const double along = geometry::dot(c, v);
        (void)geometry::checkedValue(along);
        if (geometry::cross(c, v).length() > tau || along < running - tau) return false;
        running = std::max(running, along);
    }
    return true;
}

const geometry::CircularCurve* circularBasisOf(const geometry::AnalyticCurve& curve) {
    if (const auto* circle = std::get_if<geometry::CircularCurve>(&curve.value())) return circle;
    if (const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value()))
        return std::get_if<geometry::CircularCurve>(&trimmed->basis());
    return nullptr;
}

bool isStraightCurve(const geometry::AnalyticCurve& curve) {
    return std::visit(
        [](const auto& kind) {
            using Kind = std::decay_t<decltype(kind)>;
            if constexpr (std::is_same_v<Kind, geometry::StraightLineCurve>) {
                return true;
            } else if constexpr (std::is_same_v<Kind, geometry::BSplineCurve>) {
                return isStraight(kind.controlPoints());
            } else if constexpr (std::is_same_v<Kind, geometry::RationalBSplineCurve>) {
                return isStraight(kind.base().controlPoints());
            } else if constexpr (std::is_same_v<Kind, geometry::TrimmedCurve>) {
                return std::holds_alternative<geometry::StraightLineCurve>(kind.basis());
            } else {
                return false;
            }
        },
        curve.value());
}

std::shared_ptr<const MeasuredBody> buildMeasuredBody(const document::BrepBodyRecord& record, const BodyHolder& holder,
                                                      const display::TessellationTolerances& tolerances) {
    auto measured = std::make_shared<MeasuredBody>();
    measured->bodyId = record.id;
    measured->record = record;
    measured->brep = holder.brep;
    measured->placement = holder.placement * record.placement;
    measured->body = holder.brep != nullptr ? holder.brep->findBody(record.brepBody) : nullptr;
    measured->chordTolerance = tolerances.chord;
    if (measured->body == nullptr) throw std::invalid_argument("The body is not in its B-rep");
    // Only this body is tessellated, so the other bodies of a large holder
    // neither cost time nor use up the limits.
    const display::DisplayMesh mesh =
        display::tessellateBody(*holder.brep, *measured->body, tolerances, display::TessellationLimits{});
    const geometry::Transform3& placement = measured->placement;
    std::vector<geometry::Point3> placed;
    placed.reserve(mesh.vertices.size());
    for (const display::DisplayVertex& vertex : mesh.vertices) placed.push_back(placement.applyToPoint(vertex.position));
    measured->triangles.reserve(mesh.triangles.size());
    for (const display::DisplayTriangle& triangle : mesh.triangles) {
        const MeasuredTriangle t{placed.at(triangle.a), placed.at(triangle.b), placed.at(triangle.c), triangle.face};
        measured->bounds.include(t.a);
        measured->bounds.include(t.b);
        measured->bounds.include(t.c);
        measured->triangles.push_back(t);
    }
    for (const display::DisplayEdgeSegment& segment : mesh.edgeSegments) {
        measured->edgePolylines[segment.edge].push_back(
            {placement.applyToPoint(segment.start), placement.applyToPoint(segment.end)});
    }
    measured->unrefinedFaces.insert(mesh.flatFaces.begin(), mesh.flatFaces.end());
    markExactFaces(*measured);
    return measured;
}

}  // namespace morvi::measurement
