#include "display/tessellation/body_tessellation.h"

#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <stdexcept>
#include <variant>

#include "display/tessellation/analytic_face_tessellation.h"
#include "display/tessellation/edge_sample_refinement.h"
#include "display/tessellation/edge_sampling.h"
#include "display/tessellation/planar_face_triangulation.h"
#include "display/tessellation/spherical_refinement.h"
#include "display/tessellation/spline_face_dispatch.h"
#include "display/tessellation/spline_rectangle_tessellation.h"
#include "display/tessellation/tessellation_context.h"
#include "display/tessellation/trimmed_face_tessellation.h"
#include "display/tessellation/trimmed_face_triangulation.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"
#include "topology/trims/face_trim_resolution.h"
#include "topology/trims/native_face_trims.h"
#include "topology/trims/periodic_face_loops.h"

namespace morvi::display {
namespace {

using geometry::Point3;

constexpr std::uint64_t kNativeTrimOccurrenceBudget = 20'000;
constexpr std::uint64_t kNativeTrimWorkBudget = 200'000;
constexpr double kNativeTrimProjectionBudget = 7.8125e-8;

// The edges the body's faces use, for sampling only what this body needs.
std::set<topology::EdgeId> bodyEdges(const topology::Brep& brep, const topology::Body& body) {
    std::set<topology::EdgeId> edges;
    for (const topology::ShellId& shellId : body.shells) {
        const topology::Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const topology::FaceId& faceId : shell->faces) {
            const topology::Face* face = brep.findFace(faceId);
            if (face == nullptr) continue;
            for (const topology::EdgeId& edge : faceLoopEdges(brep, *face)) edges.insert(edge);
        }
    }
    return edges;
}

EdgeSampleTable sampleBodyEdges(const topology::Brep& brep, const topology::Body& body,
                                const TessellationTolerances& tolerances, const TessellationLimits& limits,
                                const CancelCallback& cancel) {
    const std::set<topology::EdgeId> wanted = bodyEdges(brep, body);
    std::map<topology::EdgeId, std::vector<const topology::PCurve*>> pcurvesByEdge;
    for (const topology::PCurve& pcurve : brep.storage.pCurves) {
        if (wanted.count(pcurve.edge) != 0) pcurvesByEdge[pcurve.edge].push_back(&pcurve);
    }
    EdgeSampleTable table;
    std::uint64_t taken = 0;
    for (const topology::Edge& edge : brep.storage.edges) {
        if (wanted.count(edge.id) == 0) continue;
        throwIfCancelled(cancel);
        const std::uint64_t budget = limits.maxEdgeSamples > taken ? limits.maxEdgeSamples - taken : 0;
        std::vector<EdgeSample> samples = sampleEdge(brep, edge, tolerances, budget);
        if (const auto found = pcurvesByEdge.find(edge.id); found != pcurvesByEdge.end()) {
            for (const topology::PCurve* pcurve : found->second) {
                const geometry::AnalyticSurface* surface = brep.findSurface(pcurve->surface);
                if (surface == nullptr) continue;
                const EdgeRefinementContext refinement{*pcurve, brep, edge, samples, tolerances, limits, taken};
                refinement(std::get_if<geometry::BSplineSurface>(&surface->value()));
                refinement(std::get_if<geometry::RationalBSplineSurface>(&surface->value()));
                refinement(std::get_if<geometry::CylindricalSurface>(&surface->value()));
            }
        }
        requireCapacity(taken, samples.size(), limits.maxEdgeSamples,
                        "Display tessellation edge-sample limit exceeded");
        taken += samples.size();
        table.emplace(edge.id, std::move(samples));
    }
    return table;
}

bool nativeTrimsReady(const topology::Brep& brep, const topology::Face& face) {
    const topology::NativeFaceTrims trims = topology::resolveNativeFaceTrims(
        brep, face.id, kNativeTrimOccurrenceBudget, {}, kNativeTrimWorkBudget, kNativeTrimProjectionBudget, 0.0, 0.0);
    return trims.ready();
}

// Hands lifted loops to the adaptive triangulation of the surface's kind;
// a plane has none.
struct LiftedFaceTriangulation {
    DisplayFaceId face;
    bool sameSense;
    const ParameterLoops& parameterLoops;
    const PointLoops& pointLoops;
    const TessellationTolerances& tolerances;
    const TessellationLimits& limits;
    DisplayMesh& mesh;

    bool operator()(const geometry::PlanarSurface&) const { return false; }
    template <class Surface>
    bool operator()(const Surface& surface) const {
        return triangulateTrimmedFace(surface, face, sameSense, parameterLoops, pointLoops, tolerances, limits, mesh);
    }
};

// Step for B-reps without p-curves whose faces carry their exchange tag:
// the loops lifted whole, when the face must be cut open (or a cylinder's
// trims cannot be resolved), go straight to the adaptive triangulation.
bool tessellateLiftedFace(const TessellationContext& context, const std::vector<Point3>& outerPoints) {
    topology::FaceBoundaryPolylines loops{outerPoints};
    for (const topology::FaceBound* bound : context.innerBounds) {
        loops.push_back(loopPoints(context.brep, *bound, context.edgeSamples));
    }
    const auto lifted = topology::periodicFaceLoops(context.surface, loops, context.face.sameSense);
    if (!lifted) return false;
    const bool cylinder = std::holds_alternative<geometry::CylindricalSurface>(context.surface.value());
    if (!lifted->cutOpen && !(cylinder && !nativeTrimsReady(context.brep, context.face))) return false;
    ParameterLoops parameterLoops;
    PointLoops pointLoops;
    for (const topology::FaceLoopSamples& loop : lifted->loops) {
        if (loop.empty()) continue;
        std::vector<Point2>& parameters = parameterLoops.emplace_back();
        std::vector<Point3>& points = pointLoops.emplace_back();
        for (const topology::FaceLoopSample& sample : loop) {
            parameters.push_back({sample.parameter.u, sample.parameter.v});
            points.push_back(sample.point);
        }
    }
    const LiftedFaceTriangulation visitor{context.face.id,    context.sameSense, parameterLoops, pointLoops,
                                          context.tolerances, context.limits,    context.mesh};
    return std::visit(visitor, context.surface.value());
}

TrimmedFaceRequest trimmedRequest(const TessellationContext& context) {
    return {context.brep,       context.face.id, context.sameSense, context.edgeSamples,
            context.tolerances, context.limits,  context.mesh};
}

template <class Spline>
void tessellateSplineFace(const Spline& surface, const TessellationContext& context,
                          const std::vector<Point3>& outerPoints) {
    const SplineFaceChoice choice = chooseSplineFaceRoute(surface, context.brep, context.face,
                                                          !context.innerBounds.empty(), context.edgeSamples);
    if (choice.route == SplineFaceRoute::trimmed) {
        tessellateTrimmedFace(surface, trimmedRequest(context));
        return;
    }
    const geometry::SurfaceParameterDomain rectangle{{choice.box.uLower, choice.box.uUpper},
                                                     {choice.box.vLower, choice.box.vUpper}};
    tessellateSplineRectangle(surface, {context.face.id, context.sameSense, outerPoints, choice.boundarySamples,
                                        rectangle, context.tolerances, context.limits, context.mesh});
}

bool everyLoopEdgeHasPCurveOn(const TessellationContext& context) {
    const topology::Loop* loop = context.brep.findLoop(context.outerBound.loop);
    if (loop == nullptr) return false;
    for (const topology::EdgeUseId& useId : loop->edgeUses) {
        const topology::EdgeUse* use = context.brep.findEdgeUse(useId);
        if (use == nullptr || !hasPCurveOnSurface(context.brep.storage.pCurves, use->edge, context.face.surface)) {
            return false;
        }
    }
    return true;
}

// A seam (an edge twice in the outer loop) or a vertex at a pole makes the
// polygon path useless for a sphere; its trims handle both.
bool sphereNeedsTrims(const geometry::SphericalSurface& sphere, const TessellationContext& context) {
    const topology::Loop* loop = context.brep.findLoop(context.outerBound.loop);
    if (loop == nullptr) return false;
    std::set<topology::EdgeId> seen;
    bool seamOrPole = false;
    const Point3& centre = sphere.placement().origin();
    const geometry::Vector3 axis = sphere.placement().axis().vector();
    const double r = sphere.radius();
    const auto atPole = [&](const topology::VertexId& id) {
        const topology::Vertex* vertex = context.brep.findVertex(id);
        return vertex != nullptr &&
               std::abs(std::abs(geometry::dot(axis, vertex->position - centre)) - r) <= std::max(r, 1.0) * 1e-9;
    };
    for (const topology::EdgeUseId& useId : loop->edgeUses) {
        const topology::EdgeUse* use = context.brep.findEdgeUse(useId);
        const topology::Edge* edge = use == nullptr ? nullptr : context.brep.findEdge(use->edge);
        if (edge == nullptr) continue;
        if (!seen.insert(edge->id).second || atPole(edge->start) || atPole(edge->end)) seamOrPole = true;
    }
    return seamOrPole && everyLoopEdgeHasPCurveOn(context);
}

void emitPolygonFace(const TessellationContext& context, const PolygonFace& face) {
    DisplayMesh& mesh = context.mesh;
    requireCapacity(mesh.vertices.size(), face.points.size(), context.limits.maxVertices,
                    "Display tessellation vertex limit exceeded");
    requireCapacity(mesh.triangles.size(), face.triangles.size(), context.limits.maxTriangles,
                    "Display tessellation triangle limit exceeded");
    const auto base = static_cast<std::uint32_t>(mesh.vertices.size());
    const double sign = context.sameSense ? 1.0 : -1.0;
    for (const Point3& p : face.points) {
        const geometry::Vector3 normal = std::visit(
            [&p](const auto& surface) -> geometry::Vector3 {
                using Surface = std::decay_t<decltype(surface)>;
                if constexpr (std::is_same_v<Surface, geometry::PlanarSurface>) {
                    return surface.placement().axis().vector();
                } else {
                    return surface.normalAt(p).vector();
                }
            },
            context.surface.value());
        appendMeshVertex(mesh, p, normal * sign);
    }
    for (const PolygonTriangle& t : face.triangles) {
        mesh.triangles.push_back({base + static_cast<std::uint32_t>(t[0]), base + static_cast<std::uint32_t>(t[1]),
                                  base + static_cast<std::uint32_t>(t[2]), 0, context.face.id});
    }
}

void tessellatePolygonFace(const TessellationContext& context, std::vector<Point3> outerPoints) {
    std::optional<PolygonFace> face = triangulateFacePolygon(context, std::move(outerPoints));
    if (!face) return;
    const auto* sphere = std::get_if<geometry::SphericalSurface>(&context.surface.value());
    if (sphere != nullptr && context.innerBounds.empty()) {
        const DisplayMesh& mesh = context.mesh;
        if (mesh.vertices.size() > context.limits.maxVertices || mesh.triangles.size() > context.limits.maxTriangles) {
            throw std::length_error("Display tessellation limit exceeded");
        }
        SphericalTriangulation refined = refineSphericalTriangulation(
            *sphere, {std::move(face->flat), std::move(face->points), std::move(face->triangles)}, context.sameSense,
            context.tolerances.chord, context.limits.maxVertices - mesh.vertices.size(),
            context.limits.maxTriangles - mesh.triangles.size());
        face->flat = std::move(refined.parameters);
        face->points = std::move(refined.points);
        face->triangles = std::move(refined.triangles);
    } else if (!std::holds_alternative<geometry::PlanarSurface>(context.surface.value())) {
        context.mesh.flatFaces.push_back(context.face.id);
    }
    emitPolygonFace(context, *face);
}

void tessellateFace(const TessellationContext& context, std::vector<Point3> outerPoints, bool brepHasPCurves) {
    const geometry::AnalyticSurfaceVariant& surface = context.surface.value();
    const bool tagged = context.face.stepInstance.has_value();
    const bool plane = std::holds_alternative<geometry::PlanarSurface>(surface);
    if (!brepHasPCurves && tagged && !plane && tessellateLiftedFace(context, outerPoints)) return;
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface)) {
        tessellateSplineFace(*spline, context, outerPoints);
        return;
    }
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface)) {
        tessellateSplineFace(*rational, context, outerPoints);
        return;
    }
    if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface)) {
        if (!brepHasPCurves && tagged && !nativeTrimsReady(context.brep, context.face)) {
            const AnalyticFaceRequest request{
                context.brep,           context.outerBound, context.innerBounds, context.edgeSamples, context.face.id,
                context.face.sameSense, context.sameSense,  context.tolerances,  context.limits,      context.mesh};
            if (tessellateAnalyticFace(*cylinder, request)) return;
        }
        tessellateTrimmedFace(*cylinder, trimmedRequest(context));
        return;
    }
    if (const auto* revolution = std::get_if<geometry::RevolutionSurface>(&surface)) {
        tessellateTrimmedFace(*revolution, trimmedRequest(context));
        return;
    }
    if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface)) {
        if (sphereNeedsTrims(*sphere, context)) {
            tessellateTrimmedFace(*sphere, trimmedRequest(context));
            return;
        }
    }
    if (dispatchAnalyticFace(context)) return;
    tessellatePolygonFace(context, std::move(outerPoints));
}

void writeFeatureEdges(const topology::Brep& brep, const topology::Shell& shell, const EdgeSampleTable& table,
                       const TessellationLimits& limits, std::set<topology::EdgeId>& written, DisplayMesh& mesh) {
    for (const topology::FaceId& faceId : shell.faces) {
        const topology::Face* face = brep.findFace(faceId);
        if (face == nullptr) continue;
        for (const topology::EdgeId& edgeId : faceLoopEdges(brep, *face)) {
            const topology::Edge* edge = brep.findEdge(edgeId);
            if (edge == nullptr || !written.insert(edge->id).second) continue;
            const auto found = table.find(edge->id);
            if (found == table.end()) throw std::invalid_argument("Display edge samples are missing");
            const std::vector<EdgeSample>& samples = found->second;
            const std::uint64_t segments = samples.size() < 2 ? 0 : samples.size() - 1;
            requireCapacity(mesh.edgeSegments.size(), segments, limits.maxEdgeSegments,
                            "Display tessellation feature-edge limit exceeded");
            for (std::uint64_t k = 0; k < segments; ++k) {
                DisplayEdgeSegment segment{
                    samples[k].point,     samples[k + 1].point,    edge->id, edge->curve, {}, {},
                    samples[k].parameter, samples[k + 1].parameter};
                if (k == 0) segment.startVertex = edge->start;
                if (k + 1 == segments) segment.endVertex = edge->end;
                mesh.edgeSegments.push_back(segment);
            }
        }
    }
}

}  // namespace

bool dispatchAnalyticFace(const TessellationContext& context) {
    const AnalyticFaceRequest request{
        context.brep,           context.outerBound, context.innerBounds, context.edgeSamples, context.face.id,
        context.face.sameSense, context.sameSense,  context.tolerances,  context.limits,      context.mesh};
    const geometry::AnalyticSurfaceVariant& surface = context.surface.value();
    if (const auto* cone = std::get_if<geometry::ConicalSurface>(&surface))
        return tessellateAnalyticFace(*cone, request);
    if (const auto* sphere = std::get_if<geometry::SphericalSurface>(&surface)) {
        return tessellateAnalyticFace(*sphere, request);
    }
    if (const auto* torus = std::get_if<geometry::ToroidalSurface>(&surface)) {
        return tessellateAnalyticFace(*torus, request);
    }
    return false;
}

DisplayMesh tessellateBody(const topology::Brep& brep, const topology::Body& body,
                           const TessellationTolerances& tolerances, const TessellationLimits& limits,
                           const CancelCallback& cancel) {
    tolerances.validate();
    DisplayMesh mesh;
    mesh.body = body.id;
    const EdgeSampleTable table = sampleBodyEdges(brep, body, tolerances, limits, cancel);
    const bool brepHasPCurves = !brep.storage.pCurves.empty();
    std::set<topology::EdgeId> written;
    for (const topology::ShellId& shellId : body.shells) {
        const topology::Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) throw std::invalid_argument("Display body has a missing shell");
        for (const topology::FaceId& faceId : shell->faces) {
            throwIfCancelled(cancel);
            const topology::Face* face = brep.findFace(faceId);
            const geometry::AnalyticSurface* surface = face == nullptr ? nullptr : brep.findSurface(face->surface);
            if (surface == nullptr) throw std::invalid_argument("Display shell has a missing analytic face");
            const topology::FaceBound* outer = nullptr;
            std::vector<const topology::FaceBound*> inner;
            for (const topology::FaceBoundId& boundId : face->bounds) {
                const topology::FaceBound* bound = brep.findFaceBound(boundId);
                if (bound == nullptr) continue;
                if (bound->role == topology::FaceBoundRole::outer) {
                    outer = bound;
                } else {
                    inner.push_back(bound);
                }
            }
            if (outer == nullptr) throw std::invalid_argument("Display face has no outer bound");
            const TessellationContext context{
                *surface,   brep,   *outer, std::move(inner), table, *face, shell->outward == face->sameSense,
                tolerances, limits, mesh};
            tessellateFace(context, loopPoints(brep, *outer, table), brepHasPCurves);
        }
        writeFeatureEdges(brep, *shell, table, limits, written, mesh);
    }
    return mesh;
}

std::vector<DisplayMesh> tessellateBrep(const topology::Brep& brep, const TessellationTolerances& tolerances,
                                        const TessellationLimits& limits, const CancelCallback& cancel) {
    tolerances.validate();
    std::vector<DisplayMesh> meshes;
    meshes.reserve(brep.storage.bodies.size());
    std::uint64_t vertices = 0, triangles = 0, segments = 0;
    for (const topology::Body& body : brep.storage.bodies) {
        TessellationLimits left = limits;
        left.maxVertices -= std::min(limits.maxVertices, vertices);
        left.maxTriangles -= std::min(limits.maxTriangles, triangles);
        left.maxEdgeSegments -= std::min(limits.maxEdgeSegments, segments);
        DisplayMesh mesh = tessellateBody(brep, body, tolerances, left, cancel);
        vertices += mesh.vertices.size();
        triangles += mesh.triangles.size();
        segments += mesh.edgeSegments.size();
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

}  // namespace morvi::display
