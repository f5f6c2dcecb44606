#include "document/surface_operations/surface_operation_publication.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "document/features/body_instance_evaluation.h"
#include "geometry/kernel/evaluation_cancellation.h"
#include "geometry/primitives/geometry_tolerance.h"
#include "tests/topology/support/brep_fixtures.h"
#include "tests/topology/support/planar_solid_fixtures.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_builder.h"
#include "topology/features/delete_faces.h"
#include "topology/validation/brep_validation.h"
#include "topology/validation/brep_validation_policy.h"
#include "topology/validation/brep_validation_report.h"

namespace morvi::topology {
namespace publication_test {

constexpr std::uint64_t kFeatureNamespace = 5200;
const geometry::GeometryTolerance kTolerance{};

document::BodyId documentBody(std::uint64_t value) { return document::BodyId(3, value); }

// `count` boxes side by side in one B-rep made in the feature namespace (as
// the operations make their outputs); every face gets a lineage record
// naming operand {77, tag} and face {77, tag * 1000 + i}.
SurfaceOperationResult boxesOutput(std::size_t count, std::uint64_t tag) {
    BrepBuilder builder(kFeatureNamespace, {}, testing::generousLimits());
    for (std::size_t i = 0; i < count; ++i) (void)testing::addBox(builder, 1.0 + static_cast<double>(i), 2.0, 3.0, false);
    BrepBuildResult built = builder.build();
    if (!built.brep) throw std::runtime_error("boxes did not build");
    SurfaceOperationResult result;
    result.brep = built.brep;
    std::uint64_t next = 0;
    for (const Face& face : built.brep->storage.faces) {
        result.faceOrigins.push_back({face.id, {77, tag}, FaceId(77, tag * 1000 + next++)});
    }
    result.code = "ready";
    return result;
}

std::vector<std::uint32_t> placements(const document::BodyInstanceEvaluation& evaluation) {
    std::vector<std::uint32_t> out;
    for (const auto& body : evaluation.bodies) out.push_back(body.placement);
    return out;
}

std::string publicationFailure(const std::vector<SurfaceOperationOutput>& outputs) {
    document::BodyInstanceEvaluation evaluation;
    evaluation.bodies.push_back({documentBody(1), 1, BodyId(1, 1)});
    try {
        publishSurfaceOperationOutputs(evaluation, outputs, kFeatureNamespace, kTolerance);
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(evaluation.brep, nullptr);
        EXPECT_TRUE(evaluation.bodies.empty());
        return error.what();
    }
    return "published";
}

TEST(SurfaceOperationPublicationTest, BodiesAreCountedPerSourceAndKeepTheirOwnOutputsLineage) {
    // Both outputs were made in the feature namespace, so their face
    // identities coincide; the second output's faces must still name the
    // second output's sources.
    const std::vector<SurfaceOperationOutput> outputs{{documentBody(10), boxesOutput(2, 1)},
                                                      {documentBody(20), boxesOutput(2, 2)},
                                                      {documentBody(10), boxesOutput(1, 3)}};
    ASSERT_EQ(outputs[0].result.faceOrigins[0].resultFace, outputs[1].result.faceOrigins[0].resultFace);
    document::BodyInstanceEvaluation evaluation;
    publishSurfaceOperationOutputs(evaluation, outputs, kFeatureNamespace, kTolerance);

    ASSERT_TRUE(evaluation.brep);
    const Brep& brep = *evaluation.brep;
    EXPECT_TRUE(validateBrep(brep, BrepValidationPolicy{}).valid);
    ASSERT_EQ(brep.storage.bodies.size(), 5u);
    ASSERT_EQ(evaluation.bodies.size(), 5u);
    EXPECT_EQ(placements(evaluation), (std::vector<std::uint32_t>{1, 2, 1, 2, 3}));
    const std::vector<document::BodyId> sources{documentBody(10), documentBody(10), documentBody(20),
                                                documentBody(20), documentBody(10)};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(evaluation.bodies[i].source, sources[i]);
        EXPECT_EQ(evaluation.bodies[i].kernelBody, brep.storage.bodies[i].id);
        EXPECT_EQ(evaluation.bodies[i].kernelBody.namespaceWord(), kFeatureNamespace);
        EXPECT_TRUE(brep.storage.bodies[i].solid);
    }

    // Faces come out body by body, six each, in the order they were copied.
    ASSERT_EQ(evaluation.faceEvidence.size(), 30u);
    const std::vector<std::uint64_t> tagOfBody{1, 1, 2, 2, 3};
    for (std::size_t i = 0; i < 30; ++i) {
        const ResultFaceSource& evidence = evaluation.faceEvidence[i];
        const std::uint64_t tag = tagOfBody[i / 6];
        EXPECT_NE(brep.findFace(evidence.resultFace), nullptr);
        EXPECT_EQ(evidence.operand, (IdentityWords{77, tag})) << "face " << i;
        EXPECT_EQ(evidence.sourceFace, FaceId(77, tag * 1000 + (tag == 3 ? i - 24 : i % 12))) << "face " << i;
    }
}

TEST(SurfaceOperationPublicationTest, SheetsStaySheetsAndFacesWithoutLineageGetNone) {
    const testing::PlanarSolid block = testing::makeBlock(7, 0, 0, 0, 4, 3, 2);
    std::vector<FaceId> sides;
    for (const Face& face : block.brep->storage.faces) sides.push_back(face.id);
    sides.erase(sides.begin(), sides.begin() + 2);
    SurfaceOperationResult sheets =
        deleteFaces(testing::operandOf(block, 31), sides, kFeatureNamespace, {}, {});
    ASSERT_TRUE(sheets.brep) << sheets.message;
    // One face lineage dropped, one naming a face that is no body's: both
    // leave nothing behind.
    sheets.faceOrigins.erase(sheets.faceOrigins.begin());
    sheets.faceOrigins.push_back({FaceId(kFeatureNamespace, 999999), {1, 31}, FaceId(7, 1)});
    SurfaceOperationResult fill = boxesOutput(1, 5);
    fill.faceOrigins.clear();

    document::BodyInstanceEvaluation evaluation;
    publishSurfaceOperationOutputs(evaluation, std::vector<SurfaceOperationOutput>{{documentBody(1), sheets},
                                                                                   {documentBody(2), fill}},
                                   kFeatureNamespace, kTolerance);
    ASSERT_TRUE(evaluation.brep);
    ASSERT_EQ(evaluation.brep->storage.bodies.size(), 3u);
    EXPECT_FALSE(evaluation.brep->storage.bodies[0].solid);
    EXPECT_FALSE(evaluation.brep->storage.bodies[1].solid);
    EXPECT_TRUE(evaluation.brep->storage.bodies[2].solid);
    EXPECT_EQ(placements(evaluation), (std::vector<std::uint32_t>{1, 2, 1}));
    ASSERT_EQ(evaluation.faceEvidence.size(), 1u);
    EXPECT_EQ(evaluation.faceEvidence[0].operand, (IdentityWords{1, 31}));
    EXPECT_EQ(evaluation.faceEvidence[0].sourceFace, sheets.faceOrigins[0].sourceFace);
}

TEST(SurfaceOperationPublicationTest, AFeatureMakesAtMost256Bodies) {
    const SurfaceOperationResult many = boxesOutput(128, 1);
    document::BodyInstanceEvaluation evaluation;
    publishSurfaceOperationOutputs(evaluation,
                                   std::vector<SurfaceOperationOutput>{{documentBody(1), many}, {documentBody(2), many}},
                                   kFeatureNamespace, kTolerance);
    ASSERT_TRUE(evaluation.brep);
    EXPECT_EQ(evaluation.bodies.size(), 256u);
    EXPECT_EQ(evaluation.bodies.back().placement, 128u);

    // One more is refused before any copy: even a cancelled evaluation,
    // which would stop at the first copy, reports the limit.
    topology::EvaluationCancellation request;
    request.requestCancel();
    topology::EvaluationCancellationScope scope(&request);
    EXPECT_EQ(publicationFailure({{documentBody(1), many}, {documentBody(2), many}, {documentBody(3), boxesOutput(1, 2)}}),
              "body_operation_output_limit: a feature creates at most 256 bodies");
}

TEST(SurfaceOperationPublicationTest, RefusalsLeaveTheResultEmpty) {
    SurfaceOperationResult empty = boxesOutput(1, 1);
    empty.brep = makeBrep(BrepStorage{});
    EXPECT_EQ(publicationFailure({{documentBody(1), empty}}), "surface_operation_empty: the operation leaves no body");
    EXPECT_EQ(publicationFailure({}), "surface_operation_empty: the operation leaves no body");

    topology::EvaluationCancellation request;
    request.requestCancel();
    topology::EvaluationCancellationScope scope(&request);
    EXPECT_EQ(publicationFailure({{documentBody(1), boxesOutput(1, 1)}}), "Preview cancelled");
}

}  // namespace publication_test
}  // namespace morvi::topology
