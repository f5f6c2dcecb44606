#include "topology/boolean/prismatic/operand_analysis.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "geometry/kernel/geometry_revision.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/boolean/prismatic/circular_trims.h"
#include "topology/boolean/prismatic/prismatic_engine.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology::prismatic {

namespace {

constexpr double parallelCosine = 0.9999999999;

[[noreturn]] void throwMissingOperand() { throw Error("union_operand", "Missing solid operand"); }

[[noreturn]] void throwNotParallel() {
    throw Error("union_surface_unsupported", "Curved Combine currently requires parallel prismatic bodies");
}

const geometry::BSplineSurface* splineSurfaceOf(const geometry::AnalyticSurface& surface) {
    if (const auto* spline = std::get_if<geometry::BSplineSurface>(&surface.value())) return spline;
    if (const auto* rational = std::get_if<geometry::RationalBSplineSurface>(&surface.value()))
        return &rational->base();
    return nullptr;
}

// The sign rule that makes the axis point along +x, else +y, else +z.
geometry::Vector3 canonicalAxisSign(const geometry::Vector3& a) {
    const bool flip =
        a.x() < -1e-12 || (std::fabs(a.x()) < 1e-12 && (a.y() < -1e-12 || (std::fabs(a.y()) < 1e-12 && a.z() < 0.0)));
    return flip ? -a : a;
}

// Rotations and translations only; a mirror passes too.
bool rigidPlacement(const geometry::Transform3& placement) {
    const geometry::Vector3 a = placement.applyToVector({1, 0, 0});
    const geometry::Vector3 b = placement.applyToVector({0, 1, 0});
    const geometry::Vector3 c = placement.applyToVector({0, 0, 1});
    const double defect = std::fabs(a.length() - 1.0) + std::fabs(b.length() - 1.0) + std::fabs(c.length() - 1.0) +
                          std::fabs(geometry::dot(a, b)) + std::fabs(geometry::dot(b, c)) +
                          std::fabs(geometry::dot(a, c));
    return !(defect > 1e-10);
}

struct CapFace {
    double depth;
    const Face* face;
};

}  // namespace

void chooseAxis(Engine& engine, std::span<const SolidUnionOperand> operands) {
    std::optional<geometry::Vector3> candidate;
    for (const SolidUnionOperand& operand : operands) {
        if (operand.brep == nullptr) throwMissingOperand();
        for (const geometry::AnalyticSurface& surface : operand.brep->storage.surfaces) {
            if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface.value())) {
                candidate = operand.placement.applyToVector(cylinder->placement().axis().vector());
                break;
            }
        }
        if (candidate) break;
    }
    if (!candidate) {
        for (const SolidUnionOperand& operand : operands) {
            for (const geometry::AnalyticSurface& surface : operand.brep->storage.surfaces) {
                candidate = extrusionDirection(operand, surface);
                if (candidate) break;
            }
            if (candidate) break;
        }
    }
    if (!candidate)
        throw Error("union_surface_unsupported", "Curved Combine currently requires circular cylindrical sides");
    const geometry::Direction3 axis(canonicalAxisSign(geometry::Direction3(*candidate).vector()));
    const geometry::Vector3 reference =
        std::fabs(axis.x()) < 0.7 ? geometry::Vector3(1, 0, 0) : geometry::Vector3(0, 1, 0);
    engine.axis = axis;
    engine.xDirection = geometry::Direction3(geometry::cross(reference, axis.vector()));
    engine.yDirection = geometry::Direction3(geometry::cross(axis.vector(), engine.xDirection.vector()));
}

std::optional<geometry::Vector3> extrusionDirection(const SolidUnionOperand& operand,
                                                    const geometry::AnalyticSurface& surface) {
    if (!geometry::geometryRevisionAtLeast(geometry::kRevisionPrismaticSplineSections)) return std::nullopt;
    const geometry::BSplineSurface* spline = splineSurfaceOf(surface);
    if (spline == nullptr || spline->degreeV() != 1 || spline->controlNet().empty()) return std::nullopt;
    std::optional<geometry::Vector3> first;
    for (const std::vector<geometry::Point3>& row : spline->controlNet()) {
        if (row.size() != 2) return std::nullopt;
        const geometry::Vector3 d = operand.placement.applyToVector(row[1] - row[0]);
        const double h = d.length();
        if (!(h > 0.0)) return std::nullopt;
        const geometry::Vector3 u = d / h;
        if (!first) {
            first = u;
        } else if (geometry::cross(u, *first).length() > 1e-10) {
            return std::nullopt;
        }
    }
    return first;
}

CapDepth capDepth(const Engine& engine, const SolidUnionOperand& operand, const Face& face) {
    const geometry::AnalyticSurface* surface = operand.brep->findSurface(face.surface);
    const geometry::Vector3 axis = engine.axis.vector();
    if (surface != nullptr) {
        if (const auto* plane = std::get_if<geometry::PlanarSurface>(&surface->value())) {
            const geometry::Vector3 n = operand.placement.applyToVector(plane->placement().axis().vector());
            const double c = std::fabs(geometry::dot(n, axis));
            if (c > parallelCosine)
                return {engine.depth(operand.placement.applyToPoint(plane->placement().origin())), true};
            if (c > 1e-10) throwNotParallel();
            return {};
        }
        if (const auto* cylinder = std::get_if<geometry::CylindricalSurface>(&surface->value())) {
            const geometry::Vector3 a = operand.placement.applyToVector(cylinder->placement().axis().vector());
            if (std::fabs(geometry::dot(a, axis)) < parallelCosine)
                throw Error("union_surface_unsupported", "Intersecting cylinder axes are not supported yet");
            return {};
        }
    }
    const std::optional<geometry::Vector3> direction =
        surface != nullptr ? extrusionDirection(operand, *surface) : std::nullopt;
    if (!direction)
        throw Error("union_surface_unsupported",
                    "Curved Combine currently supports planar and parallel cylindrical faces");
    if (std::fabs(geometry::dot(*direction, axis)) >= parallelCosine) return {};
    throwNotParallel();
}

PrismaticBody analyseOperand(Engine& engine, const SolidUnionOperand& operand, std::uint64_t index) {
    engine.tick();
    if (operand.brep == nullptr || operand.identity.namespaceWord == 0 || operand.identity.value == 0)
        throwMissingOperand();
    const Brep& brep = *operand.brep;
    const Body* body = brep.findBody(operand.body);
    if (body == nullptr || !body->solid || !validateBrep(brep, engine.policy).valid)
        throw Error("union_operand", "Curved Combine requires validated solid operands");
    if (!rigidPlacement(operand.placement)) throw Error("union_placement", "Curved Combine requires rigid placements");

    std::vector<CapFace> caps;
    std::uint64_t faces = 0;
    for (const ShellId& shellId : body->shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& faceId : shell->faces) {
            engine.tick();
            if (++faces > engine.limits.maxFaces) throw Error("union_budget", "Curved Boolean face budget exceeded");
            const Face* face = brep.findFace(faceId);
            if (face == nullptr) continue;
            const CapDepth classified = capDepth(engine, operand, *face);
            if (classified.cap) caps.push_back({classified.depth, face});
        }
    }
    if (caps.size() < 2)
        throw Error("union_surface_unsupported", "Curved Combine requires bounded planar cap sections");
    std::stable_sort(caps.begin(), caps.end(), [](const CapFace& a, const CapFace& b) { return a.depth < b.depth; });
    PrismaticBody prism;
    prism.bottom = caps.front().depth;
    prism.top = caps.back().depth;
    if (prism.top - prism.bottom <= engine.tolerance)
        throw Error("union_degenerate", "Prismatic body has no resolved depth");
    for (const CapFace& cap : caps) {
        std::vector<Arc> arcs = capArcs(engine, operand, *cap.face, index);
        prism.section.insert(prism.section.end(), arcs.begin(), arcs.end());
        prism.caps.push_back({cap.depth, cap.face->id, std::move(arcs)});
    }
    return prism;
}

}  // namespace morvi::topology::prismatic
