#include "tests/document/fakes/fake_gate_services.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/codec/crc32c.h"
#include "document/features/feature_predicates.h"
#include "document/state/document_kind.h"
#include "document/state/document_state.h"
#include "topology/brep/brep.h"

namespace morvi::document::testing {

std::vector<FeatureId> FakeGateSetup::callsOf(const std::string& service) const {
    std::vector<FeatureId> features;
    for (const auto& [name, feature] : calls) {
        if (name == service) features.push_back(feature);
    }
    return features;
}

namespace {

void recordGateCall(FakeGateSetup& setup, const char* service, const FeatureId& feature) {
    setup.calls.emplace_back(service, feature);
    const auto failure = setup.failures.find(feature);
    if (failure != setup.failures.end()) throw std::invalid_argument(failure->second);
}

StateServices::FeatureCheck recordingCheck(FakeGateSetup& setup, const char* service) {
    return [&setup, service](DocumentState&, const FeatureId& feature) { recordGateCall(setup, service, feature); };
}

template <class Tag>
EntityId asEntity(const geometry::StableId<Tag>& id) {
    return retagged<EntityIdTag>(id);
}

bool resolvesInState(const DocumentState& state, const EntityReference& reference) {
    for (const FeatureRecord& record : state.features) {
        if (asEntity(record.id()) == reference.entity) return state.isFeatureActive(record.id());
    }
    for (const BrepBodyRecord& body : state.bodies) {
        if (!state.isFeatureActive(body.producer)) continue;
        if (asEntity(body.id) == reference.entity) return true;
        for (const auto& face : body.faces)
            if (asEntity(face.documentFace) == reference.entity) return true;
        for (const auto& edge : body.edges)
            if (asEntity(edge.documentEdge) == reference.entity) return true;
        for (const auto& vertex : body.vertices)
            if (asEntity(vertex.documentVertex) == reference.entity) return true;
    }
    return false;
}

const char* documentTypePhrase(DocumentKind kind) {
    switch (kind) {
        case DocumentKind::assembly:
            return "an assembly";
        case DocumentKind::drawing:
            return "a drawing";
        default:
            return "a part";
    }
}

void checkDocumentType(const DocumentState& state, const DocumentState* baseline) {
    const DocumentKind kind = documentKind(state);
    if (baseline != nullptr) {
        const DocumentKind before = documentKind(*baseline);
        if (kind != DocumentKind::none && before != DocumentKind::none && kind != before)
            throw std::invalid_argument(std::string("document_type_fixed: this document is ") +
                                        documentTypePhrase(before) + " and cannot become another type");
    }
    for (const FeatureRecord& record : state.features) {
        if (featureKindFitsDocument(kind, record.kind())) continue;
        if (kind == DocumentKind::assembly)
            throw std::invalid_argument(
                "document_type_feature_not_allowed: an assembly takes only part and assembly features");
        if (kind == DocumentKind::drawing)
            throw std::invalid_argument(
                "document_type_feature_not_allowed: a drawing takes only drawing sheets, drawing views and parts "
                "lists");
        throw std::invalid_argument(
            "document_type_feature_not_allowed: a part takes no part feature, assembly feature, drawing sheet, "
            "drawing view or parts list");
    }
}

// The one line a horizontal or vertical relation holds, or null.
SketchLineEntity* heldLine(SketchFeature& sketch, const SketchConstraint& relation) {
    if ((relation.kind != SketchConstraintKind::horizontal && relation.kind != SketchConstraintKind::vertical) ||
        relation.members.size() != 1 || relation.members.front().external)
        return nullptr;
    SketchEntity* entity = sketch.findEntity(relation.members.front().entity);
    return entity != nullptr ? std::get_if<SketchLineEntity>(entity) : nullptr;
}

bool lineRelationsHold(const SketchFeature& sketch) {
    SketchFeature copy = sketch;
    for (const SketchConstraintEntry& entry : copy.constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        const SketchLineEntity* line = relation != nullptr ? heldLine(copy, *relation) : nullptr;
        if (line == nullptr) continue;
        const double gap = relation->kind == SketchConstraintKind::horizontal ? line->end.v - line->start.v
                                                                              : line->end.u - line->start.u;
        if (!(std::fabs(gap) <= 1e-8)) return false;
    }
    return true;
}

void solveLineRelations(SketchFeature& sketch) {
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        SketchLineEntity* line = relation != nullptr ? heldLine(sketch, *relation) : nullptr;
        if (line == nullptr) continue;
        if (relation->kind == SketchConstraintKind::horizontal) {
            line->end = geometry::ParameterPoint2(line->end.u, line->start.v);
        } else {
            line->end = geometry::ParameterPoint2(line->start.u, line->end.v);
        }
    }
}

DocumentState rolledBack(const DocumentState& state) {
    DocumentState copy = state;
    if (!state.rollbackMarker) return copy;
    const std::optional<std::size_t> marker = state.featureIndex(*state.rollbackMarker);
    if (!marker) return copy;
    std::set<FeatureId> dropped;
    for (std::size_t i = *marker + 1; i < copy.features.size(); ++i) dropped.insert(copy.features[i].id());
    copy.features.resize(*marker + 1);
    std::erase_if(copy.bodies, [&](const BrepBodyRecord& body) { return dropped.contains(body.producer); });
    copy.rollbackMarker.reset();
    return copy;
}

bool tracksLineage(const FeatureRecord& record) {
    const FeatureHeader& header = record.header();
    switch (header.kind) {
        case FeatureKind::extrude:
            return header.topologyNamingVersion > 10;
        case FeatureKind::revolve:
            return header.topologyNamingVersion > 3;
        case FeatureKind::bodyBoolean:
            return header.topologyNamingVersion > 2;
        case FeatureKind::chamfer:
        case FeatureKind::fillet:
        case FeatureKind::sweep:
        case FeatureKind::loft:
        case FeatureKind::hole:
        case FeatureKind::rib:
        case FeatureKind::emboss:
        case FeatureKind::sheetMetalBase:
            return true;
        default:
            return false;
    }
}

StateServices::FeatureCheck reevaluation(FakeGateSetup& setup, const char* service) {
    return [&setup, service](DocumentState& state, const FeatureId& feature) {
        recordGateCall(setup, service, feature);
        BodyFeature* base = asBodyFeature(state.findFeature(feature));
        if (base == nullptr) throw std::invalid_argument("not a body feature");
        if (setup.unevaluated.contains(feature)) {
            base->brep.reset();
        } else if (const auto replacement = setup.reevaluatedBreps.find(feature);
                   replacement != setup.reevaluatedBreps.end()) {
            base->brep = replacement->second;
        } else if (base->brep) {
            base->brep = std::make_shared<const topology::Brep>(*base->brep);
        }
    };
}

const topology::Vertex* loopStart(const topology::Brep& brep, const topology::EdgeUse& use) {
    const topology::Edge* edge = brep.findEdge(use.edge);
    if (edge == nullptr) throw std::invalid_argument("fake tessellation: edge missing");
    return brep.findVertex(use.orientation ? edge->start : edge->end);
}

void fanLoop(const topology::Brep& brep, const topology::FaceBound& bound, TessellatedBody& mesh) {
    const topology::Loop* loop = brep.findLoop(bound.loop);
    if (loop == nullptr) throw std::invalid_argument("fake tessellation: loop missing");
    std::vector<std::uint32_t> ring;
    for (const topology::EdgeUseId& useId : loop->edgeUses) {
        const topology::EdgeUse* use = brep.findEdgeUse(useId);
        const topology::Vertex* vertex = use != nullptr ? loopStart(brep, *use) : nullptr;
        if (vertex == nullptr) throw std::invalid_argument("fake tessellation: vertex missing");
        ring.push_back(static_cast<std::uint32_t>(mesh.vertices.size()));
        mesh.vertices.push_back(vertex->position);
    }
    if (!bound.orientation) std::reverse(ring.begin(), ring.end());
    for (std::size_t i = 1; i + 1 < ring.size(); ++i) mesh.triangles.push_back({ring[0], ring[i], ring[i + 1]});
}

std::vector<TessellatedBody> tessellate(FakeGateSetup& setup, const topology::Brep& brep,
                                        const TessellationSettings& settings) {
    setup.tessellations.push_back(settings);
    if (!(settings.chordTolerance > 0.0) || !(settings.normalAngle > 0.0))
        throw std::invalid_argument("Tessellation tolerances are invalid");
    if (setup.tessellationLimitBelowChord && settings.chordTolerance < *setup.tessellationLimitBelowChord)
        throw std::length_error("Display tessellation vertex limit exceeded");
    std::vector<TessellatedBody> meshes;
    for (const topology::Body& body : brep.storage.bodies) {
        TessellatedBody mesh;
        mesh.body = body.id;
        for (const topology::ShellId& shellId : body.shells) {
            const topology::Shell* shell = brep.findShell(shellId);
            if (shell == nullptr) continue;
            for (const topology::FaceId& faceId : shell->faces) {
                const topology::Face* face = brep.findFace(faceId);
                if (face == nullptr) continue;
                for (const topology::FaceBoundId& boundId : face->bounds) {
                    if (const topology::FaceBound* bound = brep.findFaceBound(boundId)) fanLoop(brep, *bound, mesh);
                }
            }
        }
        if (!mesh.vertices.empty()) mesh.referencePoint = mesh.vertices.front();
        meshes.push_back(std::move(mesh));
    }
    return meshes;
}

ModelDocumentImage writeModel(const FakeGateSetup& setup, const DocumentState& state) {
    ModelDocumentImage image;
    if (!setup.writerFailure.empty()) {
        image.failed = true;
        image.message = setup.writerFailure;
        return image;
    }
    for (const FeatureRecord& record : state.features) {
        std::vector<std::uint8_t> block(80, 0);
        const std::uint64_t words[2] = {record.id().namespaceWord(), record.id().value()};
        for (std::size_t i = 0; i < 16; ++i) block[i] = static_cast<std::uint8_t>(words[i / 8] >> (8 * (i % 8)));
        const std::string& name = record.header().name;
        std::copy_n(name.begin(), std::min<std::size_t>(name.size(), 64), block.begin() + 16);
        persistence::StorageSpan span;
        span.offset = image.bytes.size();
        span.length = block.size();
        span.checksum = codec::crc32c(block);
        image.spans.push_back(span);
        image.bytes.insert(image.bytes.end(), block.begin(), block.end());
    }
    return image;
}

}  // namespace

void addFakeGateServices(StateServices& services, FakeGateSetup& setup) {
    services.checkFeatureVersion = [&setup](FeatureKind kind, const FeatureVersion& tuple) {
        const bool refused = std::any_of(setup.unsupportedVersions.begin(), setup.unsupportedVersions.end(),
                                         [&](const auto& row) { return row.first == kind && row.second == tuple; });
        if (refused || !isKnownFeatureKind(kind))
            throw std::invalid_argument("Unsupported feature version combination");
    };
    services.validateDrawingSheets = [&setup](const DocumentState&) {
        if (!setup.drawingSheetFailure.empty()) throw std::invalid_argument(setup.drawingSheetFailure);
    };
    services.validateDrawingViews = [](const DocumentState&) {};
    services.validatePartsLists = [](const DocumentState&) {};
    services.canonicalBooleanParameters = [](const BodyBooleanParameters& parameters) {
        (void)parameters.sortedInputs();
        BodyBooleanParameters canonical = parameters;
        std::sort(canonical.tools.begin(), canonical.tools.end());
        return canonical;
    };
    services.validateEdgeFinish = [](const EdgeFinishFeature& finish) {
        if (!finish.parameters.body.isValid() || finish.parameters.edges.empty() || !(finish.parameters.distance > 0.0))
            throw std::invalid_argument("Invalid edge finish definition");
    };
    services.validateVertexMapping = [](const DocumentState& state) {
        std::set<VertexId> seen;
        for (const BrepBodyRecord& body : state.bodies) {
            for (const BrepBodyVertexEntry& vertex : body.vertices) {
                if (vertex.bodyRecord != body.id || !seen.insert(vertex.documentVertex).second)
                    throw std::invalid_argument("Invalid or duplicate document vertex mapping");
            }
        }
    };
    services.checkLineageNamingVersions = [](const DocumentState& state) {
        for (const BrepBodyRecord& body : state.bodies) {
            const FeatureRecord* producer = state.findFeature(body.producer);
            if (body.lineage && producer != nullptr && producer->header().topologyNamingVersion == 0)
                throw std::invalid_argument("Boolean lineage does not match the feature naming version");
        }
    };
    services.resolvesReference = resolvesInState;
    services.validateSpatialPlacements = [](const SketchFeature& sketch, double) {
        if (!sketch.isSpatial() && !sketch.spatialPlacements.empty())
            throw std::invalid_argument("planar_sketch_has_spatial_placements");
        if (sketch.isSpatial() && sketch.spatialPlacements.size() != sketch.entities.size())
            throw std::invalid_argument("spatial_placement_count_mismatch");
    };
    services.validateSketchDimensions = [](const SketchFeature& sketch, double) {
        std::set<EntityId> seen;
        for (const SketchDimension& dimension : sketch.dimensions) {
            if (!seen.insert(dimension.id).second) throw std::invalid_argument("duplicate_dimension_id");
        }
    };
    services.sketchConstraintsSatisfied = lineRelationsHold;

    services.validateDocumentType = checkDocumentType;
    services.validateComponentSources = [](const DocumentState&) {};
    services.pruneAssemblyConstraints = [](DocumentState&) { return std::size_t{0}; };
    services.validateAssemblyConstraints = [](const DocumentState&) {};
    services.validateAssemblyExplodes = [](const DocumentState&) {};
    services.validateMotionStudies = [](const DocumentState&) {};
    services.pruneDrawingAnnotations = [](DocumentState&) { return std::size_t{0}; };
    services.validateDrawingAnnotations = [](const DocumentState&) {};
    services.recordReferenceRoots = [](DocumentState&, const DocumentState*) {};
    services.pruneSeamEntities = [](DocumentState&, const FeatureId&) {};
    services.recoverReferenceRoots = [](DocumentState&, const FeatureId&, const DocumentState*) {};
    services.validateReferenceAncestry = [](const DocumentState&) {};
    services.checkFeatureInputs = [&setup](const DocumentState&, const FeatureRecord& record) {
        if (setup.unavailableInputs.contains(record.id()))
            throw std::invalid_argument("Solid feature input body is unavailable");
    };
    services.refreshSketchExternalReferences = [&setup](DocumentState&, const FeatureId& feature,
                                                        const DocumentState&) {
        setup.calls.emplace_back("refreshSketchExternalReferences", feature);
    };
    services.pruneSketchExternalRelations = [](DocumentState&, const FeatureId&, const DocumentState&) {};
    services.refreshConstraints = [&setup](DocumentState& state, const FeatureId& feature, bool) {
        recordGateCall(setup, "refreshConstraints", feature);
        if (auto* sketch = state.findFeature(feature)->as<SketchFeature>()) solveLineRelations(*sketch);
    };
    services.rolledBackState = rolledBack;
    services.refreshExtrusion = [&setup](DocumentState&, const FeatureId& feature, const DocumentState*) {
        recordGateCall(setup, "refreshExtrusion", feature);
    };
    services.refreshBodyBoolean = [&setup](DocumentState&, const FeatureId& feature, const DocumentState*) {
        recordGateCall(setup, "refreshBodyBoolean", feature);
    };
    services.refreshEdgeFinish = [&setup](DocumentState&, const FeatureId& feature, const DocumentState*) {
        recordGateCall(setup, "refreshEdgeFinish", feature);
    };
    services.refreshBodyInstance = recordingCheck(setup, "refreshBodyInstance");
    services.refreshDeleteBody = recordingCheck(setup, "refreshDeleteBody");
    services.refreshSaveBodies = recordingCheck(setup, "refreshSaveBodies");

    services.reevaluateExtrusion = reevaluation(setup, "reevaluateExtrusion");
    services.reevaluateBodyBoolean = reevaluation(setup, "reevaluateBodyBoolean");
    services.reevaluateEdgeFinish = reevaluation(setup, "reevaluateEdgeFinish");
    services.verifyRestoredSketch = recordingCheck(setup, "verifyRestoredSketch");
    services.verifyExtrusionTopology = recordingCheck(setup, "verifyExtrusionTopology");
    services.verifyBodyBooleanTopology = recordingCheck(setup, "verifyBodyBooleanTopology");
    services.verifyEdgeFinishTopology = recordingCheck(setup, "verifyEdgeFinishTopology");
    services.verifyBodyInstanceTopology = recordingCheck(setup, "verifyBodyInstanceTopology");
    services.recordsBooleanLineage = tracksLineage;

    services.tessellateBrep = [&setup](const topology::Brep& brep, const TessellationSettings& settings) {
        return tessellate(setup, brep, settings);
    };
    services.writeModelDocument = [&setup](const DocumentState& state, const persistence::ModelDocumentLimits&,
                                           const ModelDocumentWriteRequest&) { return writeModel(setup, state); };
}

}  // namespace morvi::document::testing
