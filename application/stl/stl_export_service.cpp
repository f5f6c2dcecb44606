// From a document's head state to the bytes of one STL file: the request
// checked against what the document lists, each producing feature
// tessellated once under what is left of the triangle budget, meshes placed,
// assembled and written.

#include "application/stl/stl_export_service.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "application/document_processing_observer.h"
#include "application/stl/stl_export_report.h"
#include "display/tessellation/body_tessellation.h"
#include "display/tessellation/display_mesh.h"
#include "document/bodies/brep_body_record.h"
#include "document/dispatch/display_body_references.h"
#include "document/dispatch/document.h"
#include "document/features/feature_record.h"
#include "document/state/body_origin.h"
#include "document/state/document_state.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_records.h"

namespace morvi::application {
namespace {

constexpr const char* kStlLimitMessage = "The export would exceed the STL triangle limit; choose a coarser export quality";

// The producing feature's B-rep and the body's record in it, or null at the
// first missing link.
const topology::Body* stlBrepBodyOf(const document::DocumentState& state, const document::BrepBodyRecord& record) {
    const document::BodyFeature* feature = document::asBodyFeature(state.findFeature(record.producer));
    if (feature == nullptr || !feature->brep) return nullptr;
    return feature->brep->findBody(record.brepBody);
}

display::TessellationLimits stlBudget(std::uint64_t limit, std::uint64_t used) {
    const std::uint64_t remaining = used > limit ? 0 : limit - used;
    display::TessellationLimits limits;
    limits.maxVertices = std::max<std::uint64_t>(1'000'000, 3 * remaining);
    limits.maxTriangles = remaining;
    limits.maxEdgeSegments = std::max<std::uint64_t>(2'000'000, 2 * remaining);
    limits.maxEdgeSamples = std::max<std::uint64_t>(2'000'000, 2 * remaining);
    return limits;
}

}  // namespace

bool StlExportService::isSolidBody(const document::DocumentState& state, const document::BodyId& body) {
    const document::BrepBodyRecord* record = document::findBodyRecord(state, body);
    if (record == nullptr) return false;
    const topology::Body* brepBody = stlBrepBodyOf(state, *record);
    return brepBody != nullptr && brepBody->solid;
}

std::vector<document::BodyId> StlExportService::shownSolidBodies(const document::Document& document) {
    const document::DocumentState& state = *document.headState();
    std::vector<document::BodyId> shown;
    for (const document::BodyId& body : document::displayBodyReferences(state)) {
        const auto display = state.bodyDisplay.find(body);
        if (display != state.bodyDisplay.end() && display->second.visibility == 2) continue;
        if (isSolidBody(state, body)) shown.push_back(body);
    }
    return shown;
}

StlExportReport StlExportService::exportBodies(const document::Document& document, const StlExportOptions& options,
                                               std::string& output, DocumentProcessingObserver* observer) {
    try {
        options.tolerances.validate();
    } catch (const std::invalid_argument&) {
        return StlExportReport::failure(
            "invalid_tolerance",
            "STL export tolerances must be finite and positive, with a normal angle below 180 degrees");
    }
    if (options.triangleLimit == 0 || options.triangleLimit > kStlMaximumTriangleLimit)
        return StlExportReport::failure("invalid_limit", "STL triangle limit must be between 1 and " +
                                                             std::to_string(kStlMaximumTriangleLimit));

    const std::shared_ptr<const document::DocumentState> head = document.headState();
    const document::DocumentState& state = *head;
    const std::vector<document::BodyId> listedBodies = document::displayBodyReferences(state);
    const std::set<document::BodyId> listed(listedBodies.begin(), listedBodies.end());

    const std::vector<document::BodyId> requested =
        options.bodies.empty() ? shownSolidBodies(document) : options.bodies;
    if (requested.empty())
        return StlExportReport::failure("no_exportable_body", "The document has no shown solid body to export");
    std::set<document::BodyId> seen;
    for (const document::BodyId& body : requested) {
        if (!seen.insert(body).second)
            return StlExportReport::failure("duplicate_body", "A body was requested more than once");
        if (!listed.contains(body))
            return StlExportReport::failure("body_not_exportable",
                                            "A requested body is not an active result body (it may be consumed, "
                                            "suppressed or rolled back)");
        if (!isSolidBody(state, body))
            return StlExportReport::failure(
                "not_a_solid", "A requested body is an open surface model; STL export writes closed solid bodies only");
    }

    const display::TessellationTolerances tolerances{std::max(options.tolerances.chord, state.properties.tolerance.linear),
                                                     options.tolerances.normalAngle};
    StlExportReport report;
    std::map<document::BodyId, StlBodyMesh> meshes;
    std::set<document::FeatureId> tessellated;
    std::uint64_t triangleSum = 0, meshed = 0;
    // Assembly and writing throw only on data no export can use (a mesh
    // index past its vertices, a non-finite intermediate) or when memory runs
    // out; either way the caller gets a report, never an exception.
    try {
        for (const document::BodyId& body : requested) {
            if (meshes.contains(body)) continue;
            const document::BrepBodyRecord* record = document::findBodyRecord(state, body);
            if (record == nullptr) return StlExportReport::failure("entity_not_found", "Export body does not exist");
            const document::BodyFeature* feature = document::asBodyFeature(state.findFeature(record->producer));
            if (feature == nullptr || !feature->brep)
                return StlExportReport::failure("unsupported_operation", "The body has no exact solid representation");
            if (!tessellated.insert(record->producer).second) continue;

            std::vector<display::DisplayMesh> displayMeshes;
            try {
                displayMeshes = display::tessellateBrep(*feature->brep, tolerances,
                                                        stlBudget(options.triangleLimit, triangleSum));
            } catch (const std::length_error&) {
                return StlExportReport::failure("stl_triangle_limit", kStlLimitMessage);
            } catch (const std::exception& error) {
                return StlExportReport::failure("stl_tessellation_failed",
                                                std::string("A body could not be tessellated: ") + error.what());
            }

            for (display::DisplayMesh& mesh : displayMeshes) {
                const document::BrepBodyRecord* owner = nullptr;
                for (const document::BrepBodyRecord& candidate : state.bodies) {
                    if (candidate.producer == record->producer && candidate.brepBody == mesh.body) {
                        owner = &candidate;
                        break;
                    }
                }
                if (owner == nullptr || !seen.contains(owner->id)) continue;
                const geometry::Transform3 placement = feature->placement * owner->placement;
                for (display::DisplayVertex& vertex : mesh.vertices)
                    vertex.position = placement.applyToPoint(vertex.position);
                StlBodyMesh assembled = assembleBodyMesh(mesh, report.statistics, 2.0 * tolerances.chord);
                triangleSum += assembled.triangles.size();
                if (triangleSum > options.triangleLimit)
                    return StlExportReport::failure("stl_triangle_limit", kStlLimitMessage);
                meshes.insert_or_assign(owner->id, std::move(assembled));
                ++meshed;
                if (observer != nullptr &&
                    !observer->progress(DocumentProcessingStage::publication, meshed, requested.size()))
                    return StlExportReport::cancellation();
            }
        }

        std::vector<StlBodyMesh> ordered;
        ordered.reserve(requested.size());
        for (const document::BodyId& body : requested) {
            auto found = meshes.find(body);
            if (found == meshes.end() || found->second.triangles.empty())
                return StlExportReport::failure("stl_tessellation_failed", "A requested body produced no triangles");
            ordered.push_back(std::move(found->second));
        }

        std::string text;
        StlWriteProgress progress;
        if (observer != nullptr) {
            progress = [observer](std::uint64_t done, std::uint64_t total) {
                return observer->progress(DocumentProcessingStage::writing, done, total);
            };
        }
        if (!writeStl(ordered, options.format, options.name.empty() ? "morvicad" : options.name, text, progress))
            return StlExportReport::cancellation();

        const StlMeshStatistics& totals = report.statistics;
        if (totals.openEdges != 0 || totals.nonManifoldEdges != 0 || totals.inconsistentEdges != 0) {
            report.warnings.push_back("stl_mesh_open: the exported tessellation has " +
                                      std::to_string(totals.openEdges) + " open, " +
                                      std::to_string(totals.nonManifoldEdges) + " non-manifold and " +
                                      std::to_string(totals.inconsistentEdges) + " inconsistently oriented edges");
        }
        report.succeeded = true;
        report.bodies = requested;
        output = std::move(text);
        return report;
    } catch (const std::exception& error) {
        return StlExportReport::failure("stl_tessellation_failed", std::string("STL export failed: ") + error.what());
    }
}

}  // namespace morvi::application
