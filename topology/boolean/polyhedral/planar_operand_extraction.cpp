#include "topology/boolean/polyhedral/planar_operand_extraction.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <variant>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/polyhedral/point_membership.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::polyhedral {

namespace {

using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;

[[noreturn]] void refuse(const char* code, const char* message) { throw Failure(code, message); }

// A reflection passes: only lengths and right angles are tested.
bool rigid(const geometry::Transform3& placement) {
    const Vector3 x = placement.applyToVector(Vector3(1, 0, 0));
    const Vector3 y = placement.applyToVector(Vector3(0, 1, 0));
    const Vector3 z = placement.applyToVector(Vector3(0, 0, 1));
    for (const Vector3& image : {x, y, z})
        if (!(std::abs(image.length() - 1.0) <= 1e-10)) return false;
    return std::abs(dot(z, y)) + std::abs(dot(y, x)) + std::abs(dot(x, z)) <= 1e-10;
}

bool straight(const geometry::AnalyticCurve& curve) {
    if (std::holds_alternative<geometry::StraightLineCurve>(curve.value())) return true;
    const auto* trimmed = std::get_if<geometry::TrimmedCurve>(&curve.value());
    return trimmed != nullptr && std::holds_alternative<geometry::StraightLineCurve>(trimmed->basis());
}

std::vector<Point3> loopCorners(const Brep& brep, const Loop& loop, const geometry::Transform3& placement) {
    std::vector<Point3> corners;
    for (const EdgeUseId& useId : loop.edgeUses) {
        const EdgeUse* use = brep.findEdgeUse(useId);
        const Edge* edge = use != nullptr ? brep.findEdge(use->edge) : nullptr;
        const geometry::AnalyticCurve* curve = edge != nullptr ? brep.findCurve(edge->curve) : nullptr;
        if (curve == nullptr || !straight(*curve))
            refuse("union_trim_unsupported", "Planar union requires straight authoritative trim curves");
        const Vertex* vertex = brep.findVertex(use->orientation ? edge->start : edge->end);
        if (vertex == nullptr) refuse("union_operand", "Union requires a validated closed solid");
        corners.push_back(placement.applyToPoint(vertex->position));
    }
    return corners;
}

PlanarFace extractFace(const Brep& brep, const Face& face, const SolidUnionOperand& operand) {
    const geometry::AnalyticSurface* surface = brep.findSurface(face.surface);
    const auto* plane = surface != nullptr ? std::get_if<geometry::PlanarSurface>(&surface->value()) : nullptr;
    if (plane == nullptr)
        refuse("union_surface_unsupported",
               "Common union currently supports planar surfaces; this operand has a curved surface");
    const Vector3 normal = Direction3(operand.placement.applyToVector(plane->placement().axis())).vector();
    const Point3 origin = operand.placement.applyToPoint(plane->placement().origin());
    PlanarFace planar = makePlanarFace(normal, dot(normal, geometry::toVector(origin)), {}, operand.identity, face.id);

    std::vector<std::vector<Point3>> holes;
    bool outerSeen = false;
    for (const FaceBoundId& boundId : face.bounds) {
        const FaceBound* bound = brep.findFaceBound(boundId);
        const Loop* loop = bound != nullptr ? brep.findLoop(bound->loop) : nullptr;
        if (loop == nullptr) refuse("union_operand", "Union requires a validated closed solid");
        std::vector<Point3> corners = loopCorners(brep, *loop, operand.placement);
        if (corners.size() < 3) refuse("union_degenerate", "Solid trim has fewer than three corners");
        if (bound->role != FaceBoundRole::outer) {
            holes.push_back(std::move(corners));
            continue;
        }
        if (outerSeen) refuse("union_operand", "Multiple outer face bounds");
        outerSeen = true;
        planar.loops.insert(planar.loops.begin(), std::move(corners));
    }
    if (!outerSeen) refuse("union_operand", "PlanarFace has no outer boundary");
    for (std::vector<Point3>& hole : holes) planar.loops.push_back(std::move(hole));
    return planar;
}

}  // namespace

std::vector<PlanarFace> extractPlanarFaces(const SolidUnionOperand& operand, PlanarUnionContext& context,
                                           BrepValidationPolicy policy) {
    if (operand.identity.namespaceWord == 0 || operand.identity.value == 0 || operand.brep == nullptr)
        refuse("union_operand", "Missing solid operand");
    const Brep& brep = *operand.brep;
    const Body* body = brep.findBody(operand.body);
    if (body == nullptr || !body->solid || !validateBrep(brep, policy).valid)
        refuse("union_operand", "Union requires a validated closed solid");
    if (!rigid(operand.placement)) refuse("union_placement", "Union requires rigid body placements");

    std::vector<PlanarFace> faces;
    for (const ShellId& shellId : body->shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) refuse("union_operand", "Union requires a validated closed solid");
        for (const FaceId& faceId : shell->faces) {
            context.charge(1);
            const Face* face = brep.findFace(faceId);
            if (face == nullptr)
                refuse("union_surface_unsupported",
                       "Common union currently supports planar surfaces; this operand has a curved surface");
            faces.push_back(extractFace(brep, *face, operand));
        }
    }
    return faces;
}

void insertPlane(const PlanarUnionContext& context, std::vector<PlaneEquation>& planes, PlaneEquation& plane) {
    geometry::requireFinite(plane.nx, plane.ny, plane.nz);
    geometry::requireFinite(plane.d, 0.0, 0.0);
    const bool flip = plane.nx < -1e-12 || (std::abs(plane.nx) <= 1e-12 && plane.ny < -1e-12) ||
                      (std::abs(plane.nx) <= 1e-12 && std::abs(plane.ny) <= 1e-12 && plane.nz < 0.0);
    if (flip) plane = {-plane.nx, -plane.ny, -plane.nz, -plane.d};
    for (const PlaneEquation& known : planes) {
        const double dx = plane.nx - known.nx;
        const double dy = plane.ny - known.ny;
        const double dz = plane.nz - known.nz;
        if (std::sqrt(dx * dx + dy * dy + dz * dz) < 1e-12 && std::abs(plane.d - known.d) < context.tolerance()) return;
    }
    if (planes.size() >= context.limits().maxPlanes) throw Failure("union_budget", "Solid union plane budget exceeded");
    planes.push_back(plane);
}

void PlaneLists::addFace(const PlanarUnionContext& context, const PlanarFace& face) {
    PlaneEquation facePlane{face.normal.x(), face.normal.y(), face.normal.z(), face.offset};
    insertPlane(context, facePlanes, facePlane);
    facePlane = {face.normal.x(), face.normal.y(), face.normal.z(), face.offset};
    insertPlane(context, splittingPlanes, facePlane);
    for (const std::vector<Point3>& loop : face.loops) {
        for (std::size_t l = 0; l < loop.size(); ++l) {
            vertexPool.push_back(loop[l]);
            const Point3& from = loop[l];
            const Point3& to = loop[(l + 1) % loop.size()];
            const Vector3 s = Direction3(cross(to - from, face.normal)).vector();
            PlaneEquation edgePlane{s.x(), s.y(), s.z(), dot(s, geometry::toVector(from))};
            insertPlane(context, splittingPlanes, edgePlane);
        }
    }
}

void PlaneLists::sort() {
    auto ascending = [](const PlaneEquation& a, const PlaneEquation& b) {
        return std::tie(a.nx, a.ny, a.nz, a.d) < std::tie(b.nx, b.ny, b.nz, b.d);
    };
    std::sort(facePlanes.begin(), facePlanes.end(), ascending);
    std::sort(splittingPlanes.begin(), splittingPlanes.end(), ascending);
}

}  // namespace morvi::topology::polyhedral
