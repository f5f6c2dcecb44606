#include "step/ap242/ap242_export_context.h"

#include <algorithm>
#include <utility>

#include "step/ap242/ap242_export_ordering.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::application {

namespace {

geometry::Transform3 exportTransformOf(const geometry::Transform3& placement, const Ap242ExportMetadata& metadata) {
    const geometry::Transform3 body =
        metadata.hasBodyPlacement ? metadata.bodyPlacement : geometry::Transform3::identity();
    return placement.inverse() * body;
}

}  // namespace

Ap242ExportContext::Ap242ExportContext(const topology::Brep* exported, topology::BrepValidationPolicy validationPolicy,
                                       Ap242ExportMetadata metadata, step::Part21WriteObserver* writeObserver,
                                       int seamsPlacedCopy)
    : brep(exported),
      policy(std::move(validationPolicy)),
      productId(std::move(metadata.productId)),
      productName(std::move(metadata.productName)),
      fileName(std::move(metadata.fileName)),
      timeStamp(std::move(metadata.timeStamp)),
      uncertainty(metadata.uncertainty),
      representationPlacement(metadata.representationPlacement),
      hasRepresentationPlacement(metadata.hasRepresentationPlacement),
      bodyPlacement(metadata.bodyPlacement),
      hasBodyPlacement(metadata.hasBodyPlacement),
      placeSeams(metadata.placeSeams),
      observer(writeObserver),
      seamsPlaced(seamsPlacedCopy),
      placement(metadata.hasRepresentationPlacement ? metadata.representationPlacement
                                                    : geometry::Transform3::identity()),
      exportTransform(exportTransformOf(placement, metadata)) {}

bool compareExportVertices(const topology::Vertex& a, const topology::Vertex& b) {
    const auto& p = a.position;
    const auto& q = b.position;
    if (p.x() != q.x()) return p.x() < q.x();
    if (p.y() != q.y()) return p.y() < q.y();
    if (p.z() != q.z()) return p.z() < q.z();
    return a.id < b.id;
}

Ap242ExportLoop makeExportLoop(const topology::Brep& brep, const topology::FaceBound& bound, bool& valid) {
    Ap242ExportLoop result;
    result.bound = &bound;
    valid = false;
    const topology::Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr || loop->edgeUses.empty()) return result;
    result.vertices.reserve(loop->edgeUses.size());
    result.edgeUses.reserve(loop->edgeUses.size());
    for (const auto& useId : loop->edgeUses) {
        const topology::EdgeUse* use = brep.findEdgeUse(useId);
        const topology::Edge* edge = use == nullptr ? nullptr : brep.findEdge(use->edge);
        if (edge == nullptr) return result;
        const topology::Vertex* vertex = brep.findVertex(use->orientation ? edge->start : edge->end);
        if (vertex == nullptr) return result;
        result.vertices.push_back(vertex);
        result.edgeUses.push_back(use);
    }
    std::size_t least = 0;
    for (std::size_t i = 1; i < result.vertices.size(); ++i)
        if (compareExportVertices(*result.vertices[i], *result.vertices[least])) least = i;
    const auto shift = static_cast<std::ptrdiff_t>(least);
    std::rotate(result.vertices.begin(), result.vertices.begin() + shift, result.vertices.end());
    std::rotate(result.edgeUses.begin(), result.edgeUses.begin() + shift, result.edgeUses.end());

    result.key.reserve(3 + 3 * result.vertices.size());
    result.key.push_back(bound.role != topology::FaceBoundRole::outer ? 1.0 : 0.0);
    result.key.push_back(bound.orientation ? 1.0 : 0.0);
    result.key.push_back(static_cast<double>(result.edgeUses.size()));
    for (const topology::Vertex* vertex : result.vertices)
        result.key.insert(result.key.end(), {vertex->position.x(), vertex->position.y(), vertex->position.z()});
    valid = true;
    return result;
}

Ap242ExportFace makeExportFace(const topology::Brep& brep, const topology::Face& face, bool& valid) {
    Ap242ExportFace result;
    result.face = &face;
    valid = false;
    result.surface = brep.findSurface(face.surface);
    if (result.surface == nullptr || face.bounds.empty()) return result;
    result.loops.reserve(face.bounds.size());
    for (const auto& boundId : face.bounds) {
        const topology::FaceBound* bound = brep.findFaceBound(boundId);
        if (bound == nullptr) return result;
        bool loopValid = false;
        result.loops.push_back(makeExportLoop(brep, *bound, loopValid));
        if (!loopValid) return result;
    }
    std::stable_sort(result.loops.begin(), result.loops.end(),
                     [](const Ap242ExportLoop& a, const Ap242ExportLoop& b) { return exportKeyLess(a.key, b.key); });
    surfaceSignature(*result.surface, result.key);
    result.key.push_back(face.sameSense ? 1.0 : 0.0);
    for (const auto& loop : result.loops) result.key.insert(result.key.end(), loop.key.begin(), loop.key.end());
    valid = true;
    return result;
}

}  // namespace morvi::application
