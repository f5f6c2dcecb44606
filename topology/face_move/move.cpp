#include "topology/face_move/move.h"

#include <memory>
#include <stdexcept>

#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/face_move/face_move_failure.h"
#include "topology/face_move/surf_construction.h"

namespace morvi::topology::face_move {

namespace {

// A missing key is an internal fault; the entry reports it with this text.
[[noreturn]] void throwMissingMoveKey() { throw std::out_of_range("invalid map<K, T> key"); }

template <class Entity>
const Entity& requiredEntity(const Entity* entity) {
    if (entity == nullptr) throwMissingMoveKey();
    return *entity;
}

}  // namespace

Move::Move(const SolidUnionOperand& source, double linear, double angular)
    : operand(source),
      brep(source.brep.get()),
      body(brep ? brep->findBody(source.body) : nullptr),
      placement(source.placement),
      linearTolerance(linear),
      angularTolerance(angular) {
    if (body == nullptr) raiseFailure("face_body_missing", "The body is missing");
    for (const ShellId& shellId : body->shells) {
        const Shell& shell = requiredEntity(brep->findShell(shellId));
        for (const FaceId& faceId : shell.faces) {
            const Face& face = requiredEntity(brep->findFace(faceId));
            facesOfSurface[face.surface].push_back(face.id);
            const Surf& surf = movedSurfaces.insert_or_assign(
                face.id, placedSurf(requiredEntity(brep->findSurface(face.surface)), placement)).first->second;
            std::vector<std::vector<LoopEdge>>& loops = faceLoops[face.id];
            loops.clear();
            for (const FaceBoundId& boundId : face.bounds) {
                const FaceBound& bound = requiredEntity(brep->findFaceBound(boundId));
                const Loop& loop = requiredEntity(brep->findLoop(bound.loop));
                std::vector<LoopEdge>& edges = loops.emplace_back();
                for (const EdgeUseId& useId : loop.edgeUses) {
                    const EdgeUse& use = requiredEntity(brep->findEdgeUse(useId));
                    edges.push_back({use.edge, static_cast<std::uint8_t>(use.orientation ? 1 : 0)});
                    const Edge& edge = requiredEntity(brep->findEdge(use.edge));
                    for (const VertexId& vertexId : {edge.start, edge.end}) {
                        const Vertex& vertex = requiredEntity(brep->findVertex(vertexId));
                        oldVertices.insert_or_assign(vertexId, placement.applyToPoint(vertex.position));
                    }
                }
            }
            faceSigns[face.id] = (surf.reversed ? -1.0 : 1.0) * (face.sameSense == shell.outward ? 1.0 : -1.0);
        }
    }
    oldSurfaces = movedSurfaces;
    vertexPositions = oldVertices;
}

Move::~Move() = default;

Surf& Move::movedSurf(const FaceId& face) {
    const auto found = movedSurfaces.find(face);
    if (found == movedSurfaces.end()) raiseFailure("face_missing", "A chosen face is not on the body");
    const Face& record = requiredEntity(brep->findFace(face));
    const auto sharing = facesOfSurface.find(record.surface);
    if (sharing == facesOfSurface.end() || sharing->second.size() != 1)
        raiseFailure("face_move_shared_surface", "A chosen face shares its surface with another face");
    return found->second;
}

std::map<EdgeId, std::vector<FaceId>> Move::edgeFaces() const {
    std::map<EdgeId, std::vector<FaceId>> faces;
    for (const auto& [face, loops] : faceLoops)
        for (const std::vector<LoopEdge>& loop : loops)
            for (const LoopEdge& use : loop) faces[use.edge].push_back(face);
    return faces;
}

VertexId Move::splitEnd(const EdgeId& edge, VertexId vertex) const {
    for (const VertexSplit& split : vertexSplits)
        if (split.edges.contains(edge) && vertex == split.from) vertex = split.to;
    return vertex;
}

std::pair<VertexId, VertexId> Move::edgeEnds(const EdgeId& edge) const {
    const Edge& record = requiredEntity(brep->findEdge(edge));
    return {splitEnd(edge, currentVertex(record.start)), splitEnd(edge, currentVertex(record.end))};
}

std::function<geometry::Point3(double)> Move::oldCurve(const EdgeId& edge) const {
    const Edge& record = requiredEntity(brep->findEdge(edge));
    const geometry::AnalyticCurve& curve = requiredEntity(brep->findCurve(record.curve));
    // The operand's B-rep is shared and immutable: the function keeps it alive.
    return [keep = operand.brep, &curve, transform = placement](double t) {
        return transform.applyToPoint(curve.pointAt(t));
    };
}

VertexId Move::currentVertex(const VertexId& vertex) const {
    VertexId current = vertex;
    // A merge chain visits each entry at most once; a longer walk is a cycle.
    for (std::size_t steps = 0;; ++steps) {
        const auto next = vertexMerges.find(current);
        if (next == vertexMerges.end()) return current;
        if (steps >= vertexMerges.size())
            raiseFailure("face_move_invalid", "The merged vertices of a moved face form a cycle");
        current = next->second;
    }
}

std::set<VertexId> Move::faceCorners(const FaceId& face) const {
    const auto found = faceLoops.find(face);
    if (found == faceLoops.end()) throwMissingMoveKey();
    std::set<VertexId> corners;
    for (const std::vector<LoopEdge>& loop : found->second) {
        for (const LoopEdge& use : loop) {
            const Edge& record = requiredEntity(brep->findEdge(use.edge));
            corners.insert(splitEnd(use.edge, currentVertex(record.start)));
            corners.insert(splitEnd(use.edge, currentVertex(record.end)));
        }
    }
    return corners;
}

}  // namespace morvi::topology::face_move
