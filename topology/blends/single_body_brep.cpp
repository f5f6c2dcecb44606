#include "topology/blends/single_body_brep.h"

#include <set>
#include <utility>

#include "geometry/curves/analytic_curve.h"
#include "geometry/surfaces/analytic_surface.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_pcurve.h"
#include "topology/brep/brep_records.h"

namespace morvi::topology {

namespace {

struct ReachableRecords {
    std::set<CurveId> curves;
    std::set<SurfaceId> surfaces;
    std::set<VertexId> vertices;
    std::set<EdgeId> edges;
    std::set<EdgeUseId> edgeUses;
    std::set<LoopId> loops;
    std::set<FaceBoundId> faceBounds;
    std::set<FaceId> faces;
};

ReachableRecords recordsReachedFrom(const Brep& brep, const Body& body) {
    ReachableRecords reached;
    for (const ShellId& shellId : body.shells) {
        const Shell* shell = brep.findShell(shellId);
        if (shell == nullptr) continue;
        for (const FaceId& faceId : shell->faces) {
            const Face* face = brep.findFace(faceId);
            if (face == nullptr) continue;
            reached.faces.insert(faceId);
            reached.surfaces.insert(face->surface);
            for (const FaceBoundId& boundId : face->bounds) {
                reached.faceBounds.insert(boundId);
                const FaceBound* bound = brep.findFaceBound(boundId);
                if (bound == nullptr) continue;
                reached.loops.insert(bound->loop);
                const Loop* loop = brep.findLoop(bound->loop);
                if (loop == nullptr) continue;
                for (const EdgeUseId& useId : loop->edgeUses) {
                    reached.edgeUses.insert(useId);
                    const EdgeUse* use = brep.findEdgeUse(useId);
                    if (use == nullptr) continue;
                    reached.edges.insert(use->edge);
                    const Edge* edge = brep.findEdge(use->edge);
                    if (edge == nullptr) continue;
                    reached.curves.insert(edge->curve);
                    reached.vertices.insert(edge->start);
                    reached.vertices.insert(edge->end);
                }
            }
        }
    }
    return reached;
}

template <class Record, class Id>
void keepReached(const std::vector<Record>& from, std::vector<Record>& into, const std::set<Id>& reached) {
    for (const Record& record : from)
        if (reached.contains(record.id)) into.push_back(record);
}

}  // namespace

std::shared_ptr<const Brep> singleBodyBrep(const Brep& brep, const BodyId& bodyId) {
    const std::vector<Body>& bodies = brep.storage.bodies;
    if (bodies.size() == 1 && bodies.front().id == bodyId)
        return std::shared_ptr<const Brep>(std::shared_ptr<const Brep>(), &brep);
    const Body* body = brep.findBody(bodyId);
    if (body == nullptr) return nullptr;

    const ReachableRecords reached = recordsReachedFrom(brep, *body);
    const BrepStorage& source = brep.storage;
    BrepStorage storage;
    for (const geometry::AnalyticCurve& curve : source.curves)
        if (reached.curves.contains(curve.id())) storage.curves.push_back(curve);
    for (const geometry::AnalyticSurface& surface : source.surfaces)
        if (reached.surfaces.contains(surface.id())) storage.surfaces.push_back(surface);
    keepReached(source.vertices, storage.vertices, reached.vertices);
    keepReached(source.edges, storage.edges, reached.edges);
    keepReached(source.edgeUses, storage.edgeUses, reached.edgeUses);
    for (const PCurve& pCurve : source.pCurves)
        if (reached.edges.contains(pCurve.edge) && reached.surfaces.contains(pCurve.surface))
            storage.pCurves.push_back(pCurve);
    keepReached(source.loops, storage.loops, reached.loops);
    keepReached(source.faceBounds, storage.faceBounds, reached.faceBounds);
    keepReached(source.faces, storage.faces, reached.faces);
    const std::set<ShellId> shells(body->shells.begin(), body->shells.end());
    keepReached(source.shells, storage.shells, shells);
    storage.bodies.push_back(*body);
    return makeBrep(std::move(storage));
}

std::shared_ptr<const Brep> bodyHoldingEdge(const Brep& brep, const EdgeId& edge) {
    const std::vector<Body>& bodies = brep.storage.bodies;
    if (bodies.size() == 1) return singleBodyBrep(brep, bodies.front().id);
    for (const Body& body : bodies)
        if (recordsReachedFrom(brep, body).edges.contains(edge)) return singleBodyBrep(brep, body.id);
    return nullptr;
}

}  // namespace morvi::topology
