// Boolean lineage of a union of two perforated plates of 2,000 to 20,000
// faces each (lineage_plates.h): buildBooleanLineage alone, and
// recordConstructionEvidence carrying identities over from the previous
// record, both after the Boolean ran once outside the timing. "faces" counts
// one operand's faces, "entities" the result's published ones.

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <vector>

#include "bench/regeneration/lineage_plates.h"
#include "document/features/feature_record.h"
#include "document/profiles/sketch_profile.h"
#include "document/regeneration/boolean_lineage.h"
#include "document/regeneration/seam_entities.h"
#include "document/solids/extrude_loops.h"
#include "document/state/document_state.h"
#include "tests/document/fixtures/profile_sketches.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"

namespace morvi::bench {
namespace {

using namespace morvi::document;

constexpr std::uint64_t kLineageNamespace = 7;

// The profile analysis stops short of thousands of holes, so the loops come
// from the analysis of the plate with its first hole, that hole's member
// repeated for every circle.
std::shared_ptr<const topology::Brep> perforatedPlate(int faces, double left, double z0, double z1,
                                                      std::uint64_t idNamespace) {
    std::vector<SketchEntity> curves = testing::polygonCurves(
        1, {{0, 0}, {lineagePlateWidth, 0}, {lineagePlateWidth, lineagePlateDepth}, {0, lineagePlateDepth}});
    const int holes = lineageHolesFor(faces);
    for (int k = 0; k < holes; ++k) {
        const LineageHole at = lineageHole(k, left);
        curves.push_back(testing::circleCurve(10 + std::uint64_t(k), at.x, at.y, 1.0));
    }
    const SketchFeature firstHole =
        testing::planarSketch(std::vector<SketchEntity>(curves.begin(), curves.begin() + 5));
    const SketchProfileResult profile = sketchProfile(firstHole, {});
    const ProfileRegion* region = &profile.regions.at(0);
    for (const ProfileRegion& candidate : profile.regions)
        if (candidate.holes.size() > region->holes.size()) region = &candidate;
    const SketchChainMember hole = region->holes.at(0).members.at(0);
    std::vector<ExtrusionLoop> loops{{region->outer.members, true}};
    for (int k = 0; k < holes; ++k) {
        SketchChainMember member = hole;
        member.entity = testing::curveId(10 + std::uint64_t(k));
        loops.push_back({{member}, true});
    }
    return extrudeLoops(testing::planarSketch(std::move(curves)), loops, z0, z1, {}, idNamespace, false, false);
}

// Publishes every face and every edge and vertex that is not a seam of the
// B-rep's first body.
BrepBodyRecord publishedBody(const BodyId& id, const FeatureId& producer, const topology::Brep& brep,
                             const SeamEntities& seams, std::uint64_t& next) {
    BrepBodyRecord body;
    body.id = id;
    body.producer = producer;
    body.brepBody = brep.storage.bodies.front().id;
    body.rootBody = id;
    for (const topology::Face& face : brep.storage.faces) {
        const FaceId documentFace(kLineageNamespace, next++);
        body.faces.push_back({documentFace, id, face.id, {documentFace, id}});
    }
    for (const topology::Edge& edge : brep.storage.edges) {
        if (!seams.seamEdges.contains(edge.id)) body.edges.push_back({EdgeId(kLineageNamespace, next++), id, edge.id});
    }
    for (const topology::Vertex& vertex : brep.storage.vertices) {
        if (!seams.seamVertices.contains(vertex.id))
            body.vertices.push_back({VertexId(kLineageNamespace, next++), id, vertex.id});
    }
    return body;
}

struct PlateUnion {
    DocumentState state;
    topology::SolidUnionResult result;
    SeamEntities seams;
    std::size_t operandFaces = 0;

    explicit PlateUnion(int faces) {
        state.documentId = DocumentId(kLineageNamespace, 1);
        std::uint64_t next = 1000;
        std::vector<topology::SolidUnionOperand> operands;
        const double lefts[2] = {0.0, lineagePlateWidth / 2.0};
        for (int i = 0; i < 2; ++i) {
            ExtrusionFeature plate;
            plate.header.id = FeatureId(kLineageNamespace, 10 + std::uint64_t(i));
            plate.header.kind = FeatureKind::extrude;
            plate.header.identityRevision = 1;  // every edge published, as an older plate would be
            plate.brep = perforatedPlate(faces, lefts[i], 2.0 * i, 5.0 + 2.0 * i, plate.header.id.value());
            const BrepBodyRecord body = publishedBody(BodyId(kLineageNamespace, 20 + std::uint64_t(i)),
                                                      plate.header.id, *plate.brep, {}, next);
            plate.bodies = {body.id};
            operands.push_back({topology::IdentityWords::of(body.id), plate.brep, body.brepBody,
                                geometry::Transform3::identity()});
            operandFaces = plate.brep->storage.faces.size();
            state.bodies.push_back(body);
            state.features.emplace_back(std::move(plate));
        }
        BodyBooleanFeature boolean;
        boolean.header.id = FeatureId(kLineageNamespace, 30);
        boolean.header.kind = FeatureKind::bodyBoolean;
        topology::SolidUnionLimits limits;
        limits.maxFaces = 1 << 20;
        limits.maxPlanes = 1 << 20;
        limits.maxCells = 1 << 24;
        limits.maxWork = 1ULL << 40;
        result = topology::evaluateSolidBoolean(topology::SolidBooleanOperation::unite, operands,
                                                boolean.header.id.value(), {}, limits, {},
                                                topology::newestSolidUnionCanonicalization());
        if (!result.brep) throw std::runtime_error(result.code + ": " + result.message);
        boolean.brep = result.brep;
        boolean.bodies = {BodyId(kLineageNamespace, 31)};
        const BodyId resultBody = boolean.bodies.front();
        state.features.emplace_back(std::move(boolean));
        seams = featureSeamEntities(state.features.back(), *result.brep);
        state.bodies.push_back(publishedBody(resultBody, state.features.back().id(), *result.brep, seams, next));
    }
};

std::unique_ptr<PlateUnion> plateUnionOf(benchmark::State& state) {
    try {
        return std::make_unique<PlateUnion>(static_cast<int>(state.range(0)));
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return nullptr;
    }
}

void BM_BuildBooleanLineage(benchmark::State& state) {
    const std::unique_ptr<PlateUnion> plates = plateUnionOf(state);
    if (!plates) return;
    const BrepBodyRecord& body = plates->state.bodies.back();
    std::size_t outputs = 0;
    for (auto _ : state) {
        try {
            const BooleanLineage lineage =
                buildBooleanLineage(plates->state, body, plates->result, plates->result.operandSources, plates->seams);
            outputs = lineage.outputs.size();
        } catch (const std::invalid_argument& error) {
            state.SkipWithError(error.what());
            return;
        }
        benchmark::DoNotOptimize(outputs);
    }
    state.counters["faces"] = static_cast<double>(plates->operandFaces);
    state.counters["entities"] = static_cast<double>(outputs);
}

void BM_RecordConstructionEvidence(benchmark::State& state) {
    const std::unique_ptr<PlateUnion> plates = plateUnionOf(state);
    if (!plates) return;
    BrepBodyRecord& body = plates->state.bodies.back();
    try {
        recordConstructionEvidence(plates->state, body, plates->result, nullptr, false, true, plates->seams);
    } catch (const std::invalid_argument& error) {
        state.SkipWithError(error.what());
        return;
    }
    const BrepBodyRecord previous = body;
    for (auto _ : state) {
        recordConstructionEvidence(plates->state, body, plates->result, &previous, false, true, plates->seams);
        benchmark::DoNotOptimize(body.lineage);
    }
    state.counters["faces"] = static_cast<double>(plates->operandFaces);
    state.counters["entities"] = static_cast<double>(body.lineage->outputs.size());
}

BENCHMARK(BM_BuildBooleanLineage)->Apply(lineageSizes)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RecordConstructionEvidence)->Apply(lineageSizes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace morvi::bench
