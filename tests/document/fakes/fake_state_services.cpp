#include "tests/document/fakes/fake_state_services.h"

#include <algorithm>
#include <stdexcept>

#include "document/features/feature_predicates.h"
#include "document/state/document_state.h"

namespace morvi::document::testing {

namespace {

using geometry::ParameterPoint2;

std::optional<FeatureId> producerOfBody(const DocumentState& state, const BodyId& body) {
    for (const BrepBodyRecord& record : state.bodies) {
        if (record.id == body) return record.producer;
    }
    return std::nullopt;
}

std::optional<FeatureId> producerOfFace(const DocumentState& state, const FaceId& face) {
    for (const BrepBodyRecord& record : state.bodies) {
        for (const BrepBodyFaceEntry& entry : record.faces) {
            if (entry.documentFace == face) return record.producer;
        }
    }
    return std::nullopt;
}

std::vector<FeatureId> referencedFeatures(const DocumentState& state, const FeatureRecord& record) {
    std::vector<FeatureId> targets;
    for (const BodyId& body : featureInputBodies(&record)) {
        if (auto producer = producerOfBody(state, body)) targets.push_back(*producer);
    }
    if (const auto* extrusion = record.as<ExtrusionFeature>()) {
        const ExtrusionParameters& p = extrusion->parameters;
        targets.push_back(p.profile.feature);
        if (p.sweep) {
            targets.push_back(p.sweep->path.feature);
            targets.push_back(p.sweep->guide.feature);
        }
        if (p.loft) {
            for (const LoftSectionReference& section : p.loft->sections) targets.push_back(section.sketch.feature);
            for (const LoftGuideReference& guide : p.loft->guides) targets.push_back(guide.sketch.feature);
        }
        for (const auto& face : {p.limitFace, p.oppositeLimitFace}) {
            if (!face) continue;
            if (auto producer = producerOfFace(state, *face)) targets.push_back(*producer);
        }
    }
    if (const auto* sketch = record.as<SketchFeature>()) {
        if (const auto* face = std::get_if<FaceSupport>(&sketch->support)) {
            if (auto producer = producerOfFace(state, face->face)) targets.push_back(*producer);
        } else if (const auto* system = std::get_if<CoordinateSystemSupport>(&sketch->support)) {
            targets.push_back(system->feature);
        }
    }
    return targets;
}

FeatureDependencyGraph buildGraph(const DocumentState& state) {
    FeatureDependencyGraph graph;
    std::map<FeatureId, std::size_t> position;
    for (std::size_t i = 0; i < state.features.size(); ++i) {
        const FeatureId id = state.features[i].id();
        position.emplace(id, i);
        graph.dependencies[id];
        graph.dependents[id];
    }
    for (std::size_t i = 0; i < state.features.size(); ++i) {
        const FeatureId id = state.features[i].id();
        for (const FeatureId& target : referencedFeatures(state, state.features[i])) {
            const auto at = position.find(target);
            if (at == position.end()) continue;
            if (at->second >= i) throw std::invalid_argument("feature_dependency_cycle");
            auto& list = graph.dependencies[id];
            if (std::find(list.begin(), list.end(), target) != list.end()) continue;
            list.push_back(target);
            graph.dependents[target].push_back(id);
        }
    }
    // Every dependency lies earlier, so list order is an evaluation order.
    for (const FeatureRecord& feature : state.features) graph.order.push_back(feature.id());
    return graph;
}

std::vector<SketchExternalReference> externalReferences(const SketchFeature& sketch) {
    std::vector<SketchExternalReference> references;
    for (const SketchConstraintEntry& entry : sketch.constraints) {
        const auto* relation = std::get_if<SketchConstraint>(&entry);
        if (relation == nullptr) continue;
        for (const SketchSelectionReference& member : relation->members) {
            if (member.external) references.push_back({member.external->kind == 2, member.external->entity});
        }
    }
    return references;
}

geometry::AxisPlacement3 supportPlacement(const FakeServiceSetup& setup, const DocumentState& state,
                                          const SketchSupport& support) {
    if (const auto* datum = std::get_if<DatumSupport>(&support)) {
        const auto found = setup.datumPlacements.find(datum->datum);
        if (found == setup.datumPlacements.end()) throw std::invalid_argument("Sketch datum support is missing");
        return found->second;
    }
    if (const auto* face = std::get_if<FaceSupport>(&support)) {
        const std::optional<FeatureId> producer = producerOfFace(state, face->face);
        const FeatureRecord* record = producer ? state.findFeature(*producer) : nullptr;
        const auto* extrusion = record != nullptr ? record->as<ExtrusionFeature>() : nullptr;
        if (extrusion == nullptr) throw std::invalid_argument("Sketch face support is missing (face)");
        return geometry::AxisPlacement3(geometry::Point3(0, 0, extrusion->parameters.depth),
                                        geometry::Direction3(0, 0, 1), geometry::Direction3(1, 0, 0));
    }
    const auto& system = std::get<CoordinateSystemSupport>(support);
    const FeatureRecord* record = state.findFeature(system.feature);
    const auto* coordinates = record != nullptr ? record->as<SecondaryCoordinateFeature>() : nullptr;
    if (coordinates == nullptr) throw std::invalid_argument("Sketch support ID must be valid");
    return coordinates->placement;
}

bool insidePolygon(const std::vector<ParameterPoint2>& polygon, const ParameterPoint2& point) {
    if (polygon.size() < 3) return false;
    bool inside = false;
    for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        const ParameterPoint2& a = polygon[i];
        const ParameterPoint2& b = polygon[j];
        if ((a.v > point.v) != (b.v > point.v) && point.u < (b.u - a.u) * (point.v - a.v) / (b.v - a.v) + a.u)
            inside = !inside;
    }
    return inside;
}

bool insideRegion(const SketchRegion& region, const ParameterPoint2& point) {
    if (!insidePolygon(region.outer.polygon, point)) return false;
    return std::none_of(region.holes.begin(), region.holes.end(), [&](const SketchRegionLoop& hole) {
        return hole.polygon.size() >= 3 && insidePolygon(hole.polygon, point);
    });
}

std::vector<ParameterPoint2> interiorPoints(const SketchRegion& region) {
    const std::vector<ParameterPoint2>& outer = region.outer.polygon;
    if (outer.size() < 3) return {};
    double lowU = outer[0].u, highU = lowU, lowV = outer[0].v, highV = lowV;
    for (const ParameterPoint2& p : outer) {
        lowU = std::min(lowU, p.u);
        highU = std::max(highU, p.u);
        lowV = std::min(lowV, p.v);
        highV = std::max(highV, p.v);
    }
    std::vector<ParameterPoint2> points;
    for (int i = 1; i < 6; ++i) {
        for (int j = 1; j < 6; ++j) {
            const ParameterPoint2 p(lowU + (highU - lowU) * i / 6.0, lowV + (highV - lowV) * j / 6.0);
            if (insideRegion(region, p)) points.push_back(p);
        }
    }
    return points;
}

bool shareACorner(const SketchRegion& a, const SketchRegion& b) {
    const std::vector<ParameterPoint2>& corners = b.outer.polygon;
    return std::any_of(a.outer.polygon.begin(), a.outer.polygon.end(), [&](const ParameterPoint2& p) {
        return std::find(corners.begin(), corners.end(), p) != corners.end();
    });
}

std::vector<SketchRegionGroup> regionGroups(const SketchRegionResult& result,
                                            const std::vector<std::size_t>& selected) {
    std::vector<SketchRegionGroup> groups;
    std::vector<bool> placed(selected.size(), false);
    for (std::size_t start = 0; start < selected.size(); ++start) {
        if (placed[start]) continue;
        SketchRegionGroup group;
        group.regionIndexes = {selected[start]};
        placed[start] = true;
        for (std::size_t k = 0; k < group.regionIndexes.size(); ++k) {
            for (std::size_t other = 0; other < selected.size(); ++other) {
                if (placed[other] ||
                    !shareACorner(result.regions[group.regionIndexes[k]], result.regions[selected[other]]))
                    continue;
                placed[other] = true;
                group.regionIndexes.push_back(selected[other]);
            }
        }
        groups.push_back(std::move(group));
    }
    return groups;
}

void checkBodyOperation(FeatureKind kind, const BodyOperationParameters& p) {
    if (kind == FeatureKind::patternBodies && p.patternType == 0 && !(p.spacing > 0.0))
        throw std::invalid_argument("body_pattern_spacing_invalid: use a positive spacing");
    if (kind == FeatureKind::patternBodies && p.patternType == 1 && !(p.angle >= 1.0 && p.angle <= 360.0))
        throw std::invalid_argument("body_pattern_angle_invalid: use a total angle from 1 to 360 degrees");
    if (kind == FeatureKind::scaleBodies && !(p.factor > 0.0))
        throw std::invalid_argument("body_scale_invalid: use a positive factor");
}

}  // namespace

std::shared_ptr<const StateServices> makeFakeStateServices(FakeServiceSetup& setup) {
    auto services = std::make_shared<StateServices>();
    services->buildFeatureDependencyGraph = [&setup](const DocumentState& state, bool) {
        ++setup.graphBuilds;
        return buildGraph(state);
    };
    services->hasMissingInputs = [&setup](const DocumentState&, const FeatureId& feature) {
        return setup.missingInputs.contains(feature);
    };
    services->sketchExternalReferences = externalReferences;
    services->sketchSupportPlacement = [&setup](const DocumentState& state, const SketchSupport& support) {
        return supportPlacement(setup, state, support);
    };
    services->sketchRegions = [&setup](const SketchFeature& sketch, double) {
        for (const auto& [version, regions] : setup.regions) {
            if (version == sketch) return regions;
        }
        throw std::invalid_argument("The sketch's curves cannot be arranged");
    };
    services->matchRegionKeys = [](const SketchRegionResult& result, const std::vector<std::string>& keys) {
        RegionKeyMatch match;
        for (const std::string& key : keys) {
            const auto at = std::find_if(result.regions.begin(), result.regions.end(),
                                         [&](const SketchRegion& region) { return region.key == key; });
            if (at == result.regions.end()) {
                match.missing.push_back(key);
            } else {
                match.indexes.push_back(static_cast<std::size_t>(at - result.regions.begin()));
            }
        }
        return match;
    };
    services->regionContaining = [](const SketchRegionResult& result,
                                    const ParameterPoint2& point) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < result.regions.size(); ++i) {
            if (insideRegion(result.regions[i], point)) return i;
        }
        return std::nullopt;
    };
    services->regionInteriorPoints = interiorPoints;
    services->sketchRegionGroups = regionGroups;
    services->currentFeatureVersion = [&setup](FeatureKind kind) {
        if (kind != FeatureKind::sweep) throw std::invalid_argument("Feature kind has no current version record");
        return setup.currentSweepVersion;
    };
    services->checkBodyOperationParameters = checkBodyOperation;
    addFakeGateServices(*services, setup.gate);
    // The special curves are cheap and exact: the real rebuild, refit and
    // checks.
    addSpecialCurveServices(*services);
    return services;
}

ScopedFakeServices::ScopedFakeServices() : previous_(stateServices()) {
    installStateServices(makeFakeStateServices(setup));
}

ScopedFakeServices::~ScopedFakeServices() { installStateServices(previous_); }

}  // namespace morvi::document::testing
