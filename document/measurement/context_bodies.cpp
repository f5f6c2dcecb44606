#include "document/measurement/context_bodies.h"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <utility>

#include "document/assembly/assembly_component_parts.h"
#include "document/features/feature_record.h"
#include "document/sketch/conversion/sketch_conversion.h"
#include "document/state/document_state.h"
#include "document/state/model_services.h"
#include "geometry/primitives/bounding_box3.h"
#include "geometry/primitives/direction3.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::measurement {
namespace {

display::DisplayMesh meshInPartFrame(const display::DisplayMesh& source, const geometry::Transform3& inverse) {
    display::DisplayMesh mesh = source;
    mesh.boundsMin.reset();
    mesh.boundsMax.reset();
    geometry::BoundingBox3 bounds;
    for (display::DisplayVertex& vertex : mesh.vertices) {
        vertex.position = inverse.applyToPoint(vertex.position);
        vertex.normal = geometry::Direction3(inverse.applyToVector(vertex.normal)).vector();
        bounds.include(vertex.position);
    }
    if (!bounds.isEmpty()) {
        mesh.boundsMin = bounds.minimum();
        mesh.boundsMax = bounds.maximum();
    }
    for (display::DisplayEdgeSegment& segment : mesh.edgeSegments) {
        segment.start = inverse.applyToPoint(segment.start);
        segment.end = inverse.applyToPoint(segment.end);
    }
    return mesh;
}

const ContextBody* firstBodyListingEdge(const ContextBodies& context, const document::EdgeId& edge,
                                        std::size_t* position) {
    if (context.bodies == nullptr || edge.namespaceWord() == 0 || edge.value() == 0) return nullptr;
    for (const ContextBody& body : *context.bodies) {
        for (std::size_t i = 0; i < body.body.edges.size(); ++i) {
            if (body.body.edges[i].documentEdge != edge) continue;
            if (position != nullptr) *position = i;
            return &body;
        }
    }
    return nullptr;
}

}  // namespace

std::map<document::BodyId, std::string> contextBodyLabels(const document::DocumentState& state) {
    std::map<document::BodyId, std::string> labels;
    for (const document::FeatureRecord& record : state.features) {
        const document::BodyFeature* feature = document::asBodyFeature(&record);
        if (feature == nullptr) continue;
        for (const document::BodyId& body : feature->bodies) labels[body] = feature->header.name;
    }
    for (const document::AssemblyComponentPart& part : document::assemblyComponentParts(state)) {
        if (part.subAssembly) continue;
        for (const document::BodyId& body : part.bodies) labels[body] = part.name;
    }
    return labels;
}

ContextBodies buildContextBodies(const std::shared_ptr<const document::DocumentState>& assemblyState,
                                 const std::vector<display::DisplayMesh>& assemblyMeshes,
                                 const std::vector<document::BodyId>& bodyIds,
                                 const geometry::Transform3& editPlacement) {
    const std::set<document::BodyId> wanted(bodyIds.begin(), bodyIds.end());
    const document::DocumentState& state = *assemblyState;
    const std::map<document::BodyId, std::string> labels = contextBodyLabels(state);
    const geometry::Transform3 inverse = editPlacement.inverse();
    auto bodies = std::make_shared<std::vector<ContextBody>>();
    for (const document::BrepBodyRecord& record : state.bodies) {
        if (!wanted.contains(record.id) || document::consumesBody(state, record.id)) continue;
        const document::BodyFeature* holder = nullptr;
        for (const document::FeatureRecord& feature : state.features) {
            if (feature.id() != record.producer) continue;
            holder = document::asBodyFeature(&feature);
            break;
        }
        if (holder == nullptr || holder->brep == nullptr || holder->brep->findBody(record.brepBody) == nullptr)
            continue;
        ContextBody body;
        body.body = record;
        body.feature.header = holder->header;
        body.feature.brep = holder->brep;
        body.feature.bodies = {record.id};
        body.feature.placement = inverse * holder->placement;
        body.material = document::materialOfBody(state, record.id);
        const auto label = labels.find(record.id);
        body.label = label != labels.end() && !label->second.empty() ? label->second : "Assembly body";
        bodies->push_back(std::move(body));
    }
    ContextBodies context;
    context.bodies = std::move(bodies);
    for (const display::DisplayMesh& mesh : assemblyMeshes) {
        if (wanted.contains(mesh.body)) context.meshes.push_back(meshInPartFrame(mesh, inverse));
    }
    return context;
}

const ContextBody* contextBodyOfEdge(const ContextBodies& context, const document::EdgeId& edge) {
    return firstBodyListingEdge(context, edge, nullptr);
}

std::string contextEdgeLabel(const ContextBodies& context, const document::EdgeId& edge) {
    std::size_t position = 0;
    const ContextBody* body = firstBodyListingEdge(context, edge, &position);
    if (body == nullptr) return "Assembly edge";
    return "Edge " + std::to_string(position + 1) + " of " + body->label;
}

geometry::Transform3 modelToSketchFrame(const SketchFrameVectors& f) {
    const auto& x = f.xDirection;
    const auto& y = f.yDirection;
    const auto& n = f.normal;
    const auto& o = f.origin;
    return geometry::Transform3::fromMatrix(
               {x[0], y[0], n[0], o[0], x[1], y[1], n[1], o[1], x[2], y[2], n[2], o[2], 0, 0, 0, 1})
        .inverse();
}

std::vector<document::SketchEntity> convertContextEdges(const ContextBodies& context,
                                                        const SketchFrameVectors& sketchFrame,
                                                        const std::vector<document::EdgeId>& sourceIds,
                                                        double tolerance, bool* inexact) {
    const geometry::Transform3 toSketch = modelToSketchFrame(sketchFrame);
    std::set<document::EdgeId> seen;
    std::vector<document::SketchEntity> result;
    for (const document::EdgeId& source : sourceIds) {
        if (!seen.insert(source).second) throw std::invalid_argument("duplicate_conversion_source");
        const ContextBody* body = contextBodyOfEdge(context, source);
        if (body == nullptr || body->feature.brep == nullptr) throw std::invalid_argument("conversion_source_not_found");
        const auto entry = std::find_if(body->body.edges.begin(), body->body.edges.end(),
                                        [&](const document::BrepBodyEdgeEntry& e) { return e.documentEdge == source; });
        const topology::Edge* edge = body->feature.brep->findEdge(entry->brepEdge);
        const geometry::AnalyticCurve* curve = edge != nullptr ? body->feature.brep->findCurve(edge->curve) : nullptr;
        if (curve == nullptr) throw std::invalid_argument("conversion_source_not_found");
        const geometry::Transform3 transform = toSketch * body->feature.placement * body->body.placement;
        std::vector<document::SketchEntity> converted =
            document::convertContextEdge(*curve, transform, tolerance, inexact);
        result.insert(result.end(), std::make_move_iterator(converted.begin()),
                      std::make_move_iterator(converted.end()));
    }
    document::removeDuplicateEntities(result, tolerance);
    return result;
}

}  // namespace morvi::measurement
