// Operands with the seams of their closed faces turned: the copies validate,
// keep their shape, move exactly the seam entities, and name their sources;
// and through the solid Boolean, a retry with a turned operand that a seam in
// the wrong place had made fail.

#include "topology/boolean/seam_turning/seam_turning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <set>
#include <vector>

#include "geometry/kernel/kernel_context.h"
#include "tests/topology/support/contact_solid_fixtures.h"
#include "tests/topology/support/curved_solid_fixtures.h"
#include "topology/boolean/boolean_engines.h"
#include "topology/boolean/planar_contact/planar_contact_engines.h"
#include "topology/boolean/seam_turning/turned_seam_provenance.h"
#include "topology/boolean/solid_boolean.h"
#include "topology/brep/brep.h"
#include "topology/brep/brep_entities.h"
#include "topology/validation/brep_validation.h"

namespace morvi::topology {
namespace {

using namespace testing;
using geometry::Point3;

// The edges a single face uses twice: its seams.
std::vector<EdgeId> seamEdgesOf(const Brep& brep) {
    std::vector<EdgeId> seams;
    for (const Face& face : brep.storage.faces) {
        std::map<EdgeId, int> uses;
        for (const FaceBoundId& bound : face.bounds) {
            for (const EdgeUseId& use : brep.findLoop(brep.findFaceBound(bound)->loop)->edgeUses)
                ++uses[brep.findEdgeUse(use)->edge];
        }
        for (const auto& [edge, count] : uses) {
            if (count == 2) seams.push_back(edge);
        }
    }
    return seams;
}

// The angle of a point about the vertical axis through (cx, cy).
double angleAbout(const Point3& p, double cx, double cy) { return std::atan2(p.y() - cy, p.x() - cx); }

void expectValid(const Brep& brep) {
    const BrepValidationReport report = validateBrep(brep, {});
    EXPECT_TRUE(report.valid) << (report.diagnostics.empty() ? "" : report.diagnostics.front().detail);
}

TEST(SeamTurning, ACappedCylinderTurnsItsSeamAndCirclesButKeepsItsShape) {
    const PlanarSolid cylinder = makeExtrusion(21, circleOutline(0, 0, 2), 0, 3);
    const SolidUnionOperand operand = operandOf(cylinder, 4, translation(10, 20, 30));
    const std::optional<TurnedSeams> turned = turnSeams(operand, 0.37, 77, {});
    ASSERT_TRUE(turned.has_value());
    const Brep& copy = *turned->operand.brep;
    expectValid(copy);
    EXPECT_EQ(turned->operand.identity, operand.identity);
    EXPECT_EQ(turned->operand.placement, geometry::Transform3::identity()) << "built in placed coordinates";
    EXPECT_NEAR(verticalPrismaticVolume(copy), std::numbers::pi * 4 * 3, 1e-9);

    const std::vector<EdgeId> seams = seamEdgesOf(copy);
    ASSERT_EQ(seams.size(), 1u);
    const Edge& seam = *copy.findEdge(seams[0]);
    for (const VertexId& v : {seam.start, seam.end}) {
        EXPECT_NEAR(angleAbout(copy.findVertex(v)->position, 10, 20), 0.37, 1e-12);
        EXPECT_TRUE(turned->vertexOrigins.contains(v));
    }
    // Every new face and edge names the one it was copied from.
    EXPECT_EQ(turned->faceOrigins.size(), 3u);
    std::set<FaceId> sources;
    for (const auto& [face, source] : turned->faceOrigins) sources.insert(source);
    std::set<FaceId> original;
    for (const Face& face : cylinder.brep->storage.faces) original.insert(face.id);
    EXPECT_EQ(sources, original);
    EXPECT_EQ(turned->edgeOrigins.size(), cylinder.brep->storage.edges.size());
    EXPECT_TRUE(turned->mergedEdgeOrigins.empty());
    // The caps keep their planes.
    std::size_t planes = 0;
    for (const geometry::AnalyticSurface& surface : copy.storage.surfaces) {
        const auto* plane = std::get_if<geometry::PlanarSurface>(&surface.value());
        if (plane == nullptr) continue;
        ++planes;
        EXPECT_NEAR(plane->placement().origin().x(), 10, 1e-12);
        EXPECT_NEAR(plane->placement().origin().y(), 20, 1e-12);
    }
    EXPECT_EQ(planes, 2u);
}

TEST(SeamTurning, CoaxialSeamsTurnTogetherAndParallelOnesEachAboutTheirOwnAxis) {
    const PlanarSolid tube = makeExtrusion(22, circleOutline(0, 0, 2), 0, 3, {circleOutline(0, 0, 1)});
    const std::optional<TurnedSeams> turnedTube = turnSeams(operandOf(tube, 1), 1.13, 77, {});
    ASSERT_TRUE(turnedTube.has_value());
    expectValid(*turnedTube->operand.brep);
    const std::vector<EdgeId> tubeSeams = seamEdgesOf(*turnedTube->operand.brep);
    ASSERT_EQ(tubeSeams.size(), 2u);
    for (const EdgeId& id : tubeSeams) {
        const Point3& p = turnedTube->operand.brep->findVertex(turnedTube->operand.brep->findEdge(id)->start)->position;
        EXPECT_NEAR(angleAbout(p, 0, 0), 1.13, 1e-12);
    }

    // A cylinder through a box: a plate with two holes.
    const PlanarSolid plate =
        makeExtrusion(23, rectangleOutline(0, 0, 10, 4), 0, 2, {circleOutline(3, 2, 1), circleOutline(7, 2, 1.5)});
    const std::optional<TurnedSeams> turnedPlate = turnSeams(operandOf(plate, 1), 2.41, 77, {});
    ASSERT_TRUE(turnedPlate.has_value());
    const Brep& copy = *turnedPlate->operand.brep;
    expectValid(copy);
    EXPECT_NEAR(verticalPrismaticVolume(copy), (40 - std::numbers::pi * (1 + 2.25)) * 2, 1e-9);
    const std::vector<EdgeId> holeSeams = seamEdgesOf(copy);
    ASSERT_EQ(holeSeams.size(), 2u);
    for (const EdgeId& id : holeSeams) {
        const Point3& p = copy.findVertex(copy.findEdge(id)->start)->position;
        const double cx = p.x() < 5 ? 3 : 7;
        EXPECT_NEAR(angleAbout(p, cx, 2), 2.41, 1e-12);
    }
}

TEST(SeamTurning, ASeamBrokenByAWindowBecomesOneEdgeFromRevision18) {
    const WindowedBand band = makeWindowedBand(24);
    const SolidUnionOperand operand = operandOf(band.sheet, 5);
    {
        const GeometryRevisionScope old(17);
        EXPECT_FALSE(turnSeams(operand, 0.37, 77, {}).has_value()) << "open seam ends need revision 18";
    }
    const GeometryRevisionScope revision(18);
    const std::optional<TurnedSeams> turned = turnSeams(operand, 0.37, 77, {});
    ASSERT_TRUE(turned.has_value());
    const Brep& copy = *turned->operand.brep;
    expectValid(copy);
    ASSERT_EQ(turned->mergedEdgeOrigins.size(), 1u);
    const auto& [merged, pieces] = *turned->mergedEdgeOrigins.begin();
    EXPECT_EQ(pieces, (std::vector<EdgeId>{band.lowerSeam, band.upperSeam}));
    const Edge& seam = *copy.findEdge(merged);
    EXPECT_NEAR(copy.findVertex(seam.start)->position.z(), 0, 1e-12);
    EXPECT_NEAR(copy.findVertex(seam.end)->position.z(), 4, 1e-12);
    EXPECT_NEAR(angleAbout(copy.findVertex(seam.start)->position, 0, 0), 0.37, 1e-12);
    // The window stays where it was, now a hole inside the face.
    const Face& face = copy.storage.faces.front();
    ASSERT_EQ(face.bounds.size(), 2u);
    EXPECT_EQ(copy.findFaceBound(face.bounds[1])->role, FaceBoundRole::inner);
    std::size_t windowCorners = 0;
    for (const Vertex& v : copy.storage.vertices) {
        const double a = angleAbout(v.position, 0, 0);
        windowCorners += std::abs(std::abs(a) - 0.3) < 1e-12;
    }
    EXPECT_EQ(windowCorners, 4u);
}

TEST(SeamTurning, OperandsWithNothingToTurnGiveNoCopy) {
    EXPECT_FALSE(turnSeams(operandOf(makeBlock(25, 0, 0, 0, 1, 1, 1), 1), 0.37, 77, {}).has_value());
    const SolidUnionOperand cylinder = operandOf(makeExtrusion(26, circleOutline(0, 0, 2), 0, 3), 1);
    EXPECT_FALSE(turnSeams(cylinder, 0.37, 0, {}).has_value()) << "namespace 0: the builder refuses";
    SolidUnionOperand missing = cylinder;
    missing.body = BodyId(26, 9999);
    EXPECT_FALSE(turnSeams(missing, 0.37, 77, {}).has_value());
    // A closed cylinder whose rims are half circles: the seam vertices meet
    // edges that are no full circles about the axis.
    EXPECT_FALSE(turnSeams(operandOf(makeCylinderSolid(27, 1, 2), 1), 0.37, 77, {}).has_value());
}

TEST(TurnedSeamProvenance, ResultsNameTheOperandBeforeTurning) {
    const IdentityWords turnedOperand{1, 5};
    const IdentityWords other{1, 9};
    TurnedSeams turned{{turnedOperand, nullptr, BodyId(), geometry::Transform3::identity()}, {}, {}, {}, {}};
    turned.faceOrigins = {{FaceId(7, 1), FaceId(3, 1)}};
    turned.edgeOrigins = {{EdgeId(7, 2), EdgeId(3, 2)}};
    turned.vertexOrigins = {{VertexId(7, 3), VertexId(3, 3)}};

    SolidUnionResult result;
    result.faceSources = {{FaceId(9, 1), turnedOperand, FaceId(7, 1)},
                          {FaceId(9, 2), turnedOperand, FaceId(7, 99)},
                          {FaceId(9, 3), other, FaceId(7, 1)}};
    result.entityProvenance = {{EdgeId(9, 4), {{turnedOperand, EdgeId(7, 2)}, {other, EdgeId(7, 2)}}, true},
                               {VertexId(9, 5), {{turnedOperand, VertexId(7, 3)}}, true}};
    result.operandSources = {{other, FaceId(1, 1)}, {turnedOperand, FaceId(7, 1)}};
    SolidUnionResult plain = result;
    restoreTurnedOperandProvenance(plain, turned);
    EXPECT_EQ(plain.faceSources[0].sourceFace, FaceId(3, 1));
    EXPECT_EQ(plain.faceSources[1].sourceFace, FaceId(7, 99)) << "a face without origin keeps its id";
    EXPECT_EQ(plain.faceSources[2].sourceFace, FaceId(7, 1)) << "another operand's face is not touched";
    EXPECT_EQ(plain.entityProvenance[0].sources,
              (std::vector<EntitySource>{{turnedOperand, EdgeId(3, 2)}, {other, EdgeId(7, 2)}}));
    EXPECT_EQ(plain.entityProvenance[1].sources, (std::vector<EntitySource>{{turnedOperand, VertexId(3, 3)}}));
    EXPECT_EQ(plain.operandSources, (std::vector<EntitySource>{{other, FaceId(1, 1)}, {turnedOperand, FaceId(3, 1)}}))
        << "without a merged seam the lists keep their order";

    // A merged seam expands into its pieces, listed once, and the record is
    // no longer exact.
    turned.mergedEdgeOrigins = {{EdgeId(7, 6), {EdgeId(3, 6), EdgeId(3, 2)}}};
    SolidUnionResult merged = result;
    merged.entityProvenance[0].sources.push_back({turnedOperand, EdgeId(7, 6)});
    restoreTurnedOperandProvenance(merged, turned);
    EXPECT_EQ(merged.entityProvenance[0].sources,
              (std::vector<EntitySource>{
                  {turnedOperand, EdgeId(3, 2)}, {turnedOperand, EdgeId(3, 6)}, {other, EdgeId(7, 2)}}));
    EXPECT_FALSE(merged.entityProvenance[0].exact);
    EXPECT_TRUE(merged.entityProvenance[1].exact);
    EXPECT_EQ(merged.operandSources, (std::vector<EntitySource>{{turnedOperand, FaceId(3, 1)}, {other, FaceId(1, 1)}}))
        << "with a merged seam the lists are sorted";
}

// A hole through a block whose seam lies a little off the seam of the ring
// that is sunk around it: the counterbore needs the two seams to meet. The
// block has no axis of symmetry, so after the ring's rotations fail the
// driver turns the block's seam onto the ring's. The general engine slot is
// filled with the planar contact pocket, which like the general engine
// cannot join boundaries whose seams disagree; the exact prismatic engine,
// which would take these upright solids whatever their seams, is left out.
TEST(SeamTurning, TheSolidBooleanRetriesWithTheSeamOfAHoleTurnedOntoTheCut) {
    const geometry::Transform3 turnedBlock = translation(5, 5, 0) * rotationZ(-0.37) * translation(-5, -5, 0);
    const PlanarSolid block = makeExtrusion(31, rectangleOutline(0, 0, 10, 10), 0, 5, {circleOutline(5, 5, 1)});
    const std::vector<SolidUnionOperand> operands{
        operandOf(block, 1, turnedBlock),
        operandOf(makeExtrusion(32, circleOutline(5, 5, 2), 3, 5, {circleOutline(5, 5, 1)}), 2)};
    BooleanEngines engines = builtInBooleanEngines();
    engines.prismatic = {};
    engines.prismaticOperandsQualify = {};
    engines.freeform = [](SolidBooleanOperation, std::span<const SolidUnionOperand> o, std::uint64_t ns,
                          BrepValidationPolicy policy, SolidUnionLimits limits, BooleanCancel cancel) {
        return planarContactPocket(o, ns, std::move(policy), limits, std::move(cancel));
    };
    BooleanEngines withoutTurning = engines;
    withoutTurning.turnSeams = {};
    {
        const BooleanEnginesScope scope(withoutTurning);
        const SolidUnionResult failed = evaluateSolidBoolean(SolidBooleanOperation::subtract, operands, 77, {}, {}, {},
                                                             newestSolidUnionCanonicalization());
        EXPECT_EQ(failed.brep, nullptr) << "without turning no attempt meets the seams";
    }
    const BooleanEnginesScope scope(engines);
    const SolidUnionResult result = evaluateSolidBoolean(SolidBooleanOperation::subtract, operands, 77, {}, {}, {},
                                                         newestSolidUnionCanonicalization());
    ASSERT_NE(result.brep, nullptr) << result.code << ": " << result.message;
    expectValid(*result.brep);
    EXPECT_NEAR(verticalPrismaticVolume(*result.brep), 500 - std::numbers::pi * 5 - std::numbers::pi * 3 * 2, 1e-9);
    // The result names the block's own faces, not the turned copy's.
    std::set<FaceId> blockFaces;
    for (const Face& face : block.brep->storage.faces) blockFaces.insert(face.id);
    std::size_t fromBlock = 0;
    for (const ResultFaceSource& source : result.faceSources) {
        if (source.operand != operands[0].identity) continue;
        EXPECT_TRUE(blockFaces.contains(source.sourceFace));
        ++fromBlock;
    }
    EXPECT_GT(fromBlock, 0u);
    for (const EntityProvenance& record : result.entityProvenance) {
        for (const EntitySource& source : record.sources) {
            if (source.operand != operands[0].identity) continue;
            EXPECT_EQ(identityOf(source.entity).namespaceWord, 31u) << "a source of the turned copy was left";
        }
    }
}

}  // namespace
}  // namespace morvi::topology
