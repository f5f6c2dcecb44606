#include "topology/boolean/polyhedral/result_assembly.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "geometry/kernel/geometry_revision.h"
#include "topology/boolean/polyhedral/point_membership.h"
#include "topology/brep/brep_builder.h"

namespace morvi::topology::polyhedral {

namespace {

using geometry::Direction3;
using geometry::Point3;
using geometry::Vector3;
using VertexPair = std::pair<std::uint64_t, std::uint64_t>;

BrepLimits resultLimits() {
    BrepLimits limits{};
    limits.maxCurves = 1'000'000;
    limits.maxSurfaces = 1'000'000;
    limits.maxVertices = 1'000'000;
    limits.maxEdges = 2'000'000;
    limits.maxEdgeUses = 4'000'000;
    limits.maxPCurves = 4'000'000;
    limits.maxLoops = 1'000'000;
    limits.maxFaceBounds = 1'000'000;
    limits.maxFaces = 1'000'000;
    limits.maxShells = 100'000;
    limits.maxBodies = 100'000;
    limits.maxReferences = 16'000'000;
    limits.maxKnots = 4'000'000;
    limits.maxControlPoints = 8'000'000;
    limits.maxWeights = 4'000'000;
    return limits;
}

double signedVolume(const std::vector<const BoundaryCell*>& faces) {
    double volume = 0.0;
    for (const BoundaryCell* face : faces) {
        const std::vector<Point3>& p = face->points;
        for (std::size_t m = 1; m + 1 < p.size(); ++m)
            volume +=
                dot(geometry::toVector(p[0]), cross(geometry::toVector(p[m]), geometry::toVector(p[m + 1]))) / 6.0;
    }
    return volume;
}

struct ShellRecord {
    ShellId id;
    bool outer = false;
    std::vector<PlanarFace> faces;  // outer shells: what voids are classified against
    Point3 probe{0, 0, 0};          // void shells: the first point of the first face
};

}  // namespace

std::uint64_t findSetRoot(const std::vector<std::uint64_t>& parent, std::uint64_t index) {
    while (parent[index] != index) index = parent[index];
    return index;
}

AssembledResult assembleResultBrep(SolidBooleanOperation operation, const std::vector<BoundaryCell>& cells,
                                   const WeldedBoundary& welded, std::uint64_t idNamespace,
                                   const BrepValidationPolicy& policy, PlanarUnionContext& context) {
    BrepBuilder builder(idNamespace, policy, resultLimits());
    AssembledResult assembled;

    std::vector<VertexId> vertices;
    for (const Point3& p : welded.vertices) vertices.push_back(builder.addVertex(p));

    std::map<VertexPair, EdgeId> edges;
    std::map<VertexPair, std::vector<std::uint64_t>> facesOfEdge;
    std::vector<FaceId> faces;
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const std::vector<std::uint64_t>& loop = welded.loops[i];
        std::vector<EdgeUseId> uses;
        for (std::size_t l = 0; l < loop.size(); ++l) {
            const std::uint64_t a = loop[l];
            const std::uint64_t b = loop[(l + 1) % loop.size()];
            const VertexPair key{std::min(a, b), std::max(a, b)};
            auto found = edges.find(key);
            if (found == edges.end()) {
                const Vector3 span = welded.vertices[key.second] - welded.vertices[key.first];
                const CurveId line =
                    builder.addLine(welded.vertices[key.first], Direction3(span), {0.0, span.length()});
                found = edges.emplace(key, builder.addEdge(line, vertices[key.first], vertices[key.second])).first;
            }
            uses.push_back(builder.addEdgeUse(found->second, a == key.first));
            facesOfEdge[key].push_back(i);
        }
        const Vector3& normal = cells[i].normal;
        const SurfaceId plane =
            builder.addPlane(cells[i].points.front(), Direction3(normal), Direction3(perpendicularDirection(normal)));
        const FaceBoundId bound = builder.addFaceBound(builder.addLoop(std::move(uses)), FaceBoundRole::outer, true);
        faces.push_back(builder.addFace(plane, {bound}, true));
        for (const FaceSource& source : cells[i].sources)
            assembled.faceSources.push_back({faces.back(), source.operand, source.face});
    }

    if (geometry::geometryRevisionAtLeast(geometry::kRevisionEdgeOnlyUnionRefused) &&
        operation == SolidBooleanOperation::unite) {
        bool evenUses = true;
        bool fourUses = false;
        for (const auto& [key, users] : facesOfEdge) {
            evenUses = evenUses && (users.size() == 2 || users.size() == 4);
            fourUses = fourUses || users.size() == 4;
        }
        if (evenUses && fourUses)
            throw Failure("boolean_disconnected_result",
                          "the parts meet along an edge without joining there and do not make one connected solid");
    }

    std::vector<std::uint64_t> parent(cells.size());
    for (std::uint64_t i = 0; i < parent.size(); ++i) parent[i] = i;
    for (const auto& [key, users] : facesOfEdge) {
        if (users.size() != 2) throw Failure("union_non_manifold", "Union has edge-only contact or an open boundary");
        parent[findSetRoot(parent, users[1])] = findSetRoot(parent, users[0]);
    }

    std::map<std::uint64_t, std::vector<std::uint64_t>> groups;
    for (std::uint64_t i = 0; i < cells.size(); ++i) groups[findSetRoot(parent, i)].push_back(i);
    const double tol = context.tolerance();
    std::vector<ShellRecord> shells;
    for (const auto& [root, members] : groups) {
        std::vector<const BoundaryCell*> shellCells;
        std::vector<FaceId> shellFaces;
        for (const std::uint64_t i : members) {
            shellCells.push_back(&cells[i]);
            shellFaces.push_back(faces[i]);
        }
        const double volume = signedVolume(shellCells);
        if (!(std::abs(volume) >= tol * tol * tol)) throw Failure("union_non_manifold", "Union shell has no volume");
        ShellRecord record;
        record.outer = volume > 0.0;
        record.id = builder.addShell(std::move(shellFaces), std::nullopt,
                                     record.outer ? ShellRole::outer : ShellRole::inner, true);
        if (record.outer) {
            for (const BoundaryCell* cell : shellCells)
                record.faces.push_back(makePlanarFace(cell->normal, cell->offset, {cell->points}, {}, {}));
        } else {
            record.probe = shellCells.front()->points.front();
        }
        shells.push_back(std::move(record));
    }

    std::vector<std::vector<ShellId>> bodies;
    std::vector<const ShellRecord*> outerShells;
    for (const ShellRecord& shell : shells) {
        if (!shell.outer) continue;
        bodies.push_back({shell.id});
        outerShells.push_back(&shell);
    }
    for (const ShellRecord& shell : shells) {
        if (shell.outer) continue;
        bool placed = false;
        for (std::size_t b = 0; b < outerShells.size() && !placed; ++b) {
            if (!classifyPointInSolid(context, shell.probe, outerShells[b]->faces)) continue;
            bodies[b].push_back(shell.id);
            placed = true;
        }
        if (!placed) throw Failure("union_non_manifold", "Void shell has no enclosing solid");
    }
    for (std::vector<ShellId>& body : bodies) builder.addBody(std::move(body), true);

    BrepBuildResult built = builder.build();
    if (built.brep == nullptr) {
        const std::string message = built.report.diagnostics.empty() ? std::string("Union solid validation failed")
                                                                     : built.report.diagnostics.front().detail;
        throw Failure("union_validation", message);
    }
    assembled.brep = std::move(built.brep);
    return assembled;
}

}  // namespace morvi::topology::polyhedral
