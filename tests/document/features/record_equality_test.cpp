#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

#include "document/features/feature_record.h"
#include "document/state/document_state.h"
#include "document/state/feature_dependency_graph.h"
#include "tests/support/special_values.h"
#include "tests/topology/support/brep_fixtures.h"

namespace morvi::document {
namespace {

using test::nan;

ViewEntityReference viewReference(std::uint8_t kind, EntityId entity, std::uint8_t pointKind,
                                  std::vector<double> cache) {
    ViewEntityReference reference;
    reference.kind = kind;
    reference.entity = entity;
    reference.pointKind = pointKind;
    reference.storedKind = 2;
    reference.storedGeometry = std::move(cache);
    reference.storedGeometryValid = true;
    return reference;
}

// One record of every alternative with a few members set, to be edited by
// the cases below.
template <class Alternative>
Alternative withHeader(FeatureHeader header, FeatureKind kind) {
    Alternative alternative{};
    header.kind = kind;
    alternative.header = header;
    return alternative;
}

// One record of every alternative, in alternative order, with a few members
// set, to be edited by the cases below.
std::vector<FeatureRecord> sampleRecords() {
    FeatureHeader header;
    header.id = FeatureId(5, 40);
    header.name = "Sample";
    std::vector<FeatureRecord> records;
    records.emplace_back(withHeader<OriginFeature>(header, FeatureKind::origin));
    auto imported = withHeader<ImportedBrepFeature>(header, FeatureKind::importedBrep);
    imported.sourceName = "a.step";
    records.emplace_back(imported);
    auto sketch = withHeader<SketchFeature>(header, FeatureKind::sketch);
    sketch.entities.push_back(SketchLineEntity{SketchEntityId(5, 1), {0, 0}, {1, 0}, false});
    records.emplace_back(sketch);
    auto extrude = withHeader<ExtrusionFeature>(header, FeatureKind::extrude);
    extrude.parameters.depth = 10.0;
    records.emplace_back(extrude);
    records.emplace_back(withHeader<SecondaryCoordinateFeature>(header, FeatureKind::coordinateSystem));
    auto boolean = withHeader<BodyBooleanFeature>(header, FeatureKind::bodyBoolean);
    boolean.parameters.base = BodyId(5, 1);
    boolean.parameters.tools = {BodyId(5, 2)};
    records.emplace_back(boolean);
    records.emplace_back(withHeader<EdgeFinishFeature>(header, FeatureKind::fillet));
    records.emplace_back(withHeader<BodyInstanceFeature>(header, FeatureKind::moveBodies));
    records.emplace_back(withHeader<DeleteBodiesFeature>(header, FeatureKind::deleteBodies));
    auto save = withHeader<SaveBodiesFeature>(header, FeatureKind::saveBodies);
    save.target = "child";
    records.emplace_back(save);
    records.emplace_back(withHeader<DrawingSheetFeature>(header, FeatureKind::drawingSheet));
    auto view = withHeader<DrawingViewFeature>(header, FeatureKind::drawingView);
    view.reference = viewReference(3, EntityId(5, 60), 1, {1.0, 2.0});
    records.emplace_back(view);
    records.emplace_back(withHeader<PartsListFeature>(header, FeatureKind::partsList));
    return records;
}

TEST(RecordEqualityTest, EveryAlternativeEqualsItsCopyAndNoOtherAlternative) {
    const std::vector<FeatureRecord> records = sampleRecords();
    for (std::size_t i = 0; i < records.size(); ++i) {
        for (std::size_t j = 0; j < records.size(); ++j) {
            EXPECT_EQ(records[i] == records[j], i == j) << i << " " << j;
        }
        const FeatureRecord copy = records[i];
        EXPECT_EQ(copy, records[i]) << i;
    }
}

TEST(RecordEqualityTest, MemberRulesByRecordKind) {
    const struct Case {
        const char* name;
        std::size_t alternative;
        std::function<void(FeatureRecord&)> edit;
        bool stillEqual;
    } cases[] = {
        {"sketch finishing is ignored", 2, [](FeatureRecord& r) { r.header().identityRevision = 0; }, true},
        {"extrude finishing counts", 3, [](FeatureRecord& r) { r.header().identityRevision = 1; }, false},
        {"coordinate system finishing is ignored", 4, [](FeatureRecord& r) { r.header().identityRevision = 7; }, true},
        {"name counts", 3, [](FeatureRecord& r) { r.header().name = "Other"; }, false},
        {"schema counts", 2, [](FeatureRecord& r) { r.header().parameterSchema = 27; }, false},
        {"dimension label counts", 2,
         [](FeatureRecord& r) {
             SketchDimension d;
             d.labelX = 3.0;
             r.as<SketchFeature>()->dimensions.push_back(d);
         },
         false},
        {"minus zero equals zero", 2,
         [](FeatureRecord& r) {
             std::get<SketchLineEntity>(r.as<SketchFeature>()->entities[0]).start = {-0.0, -0.0};
         },
         true},
        {"NaN equals nothing", 3, [](FeatureRecord& r) { r.as<ExtrusionFeature>()->parameters.taper = nan; }, false},
        {"body order counts", 5,
         [](FeatureRecord& r) {
             auto& p = r.as<BodyBooleanFeature>()->parameters;
             p.tools = {BodyId(5, 2), BodyId(5, 3)};
         },
         false},
        {"view reference cache is ignored", 11,
         [](FeatureRecord& r) {
             auto& ref = *r.as<DrawingViewFeature>()->reference;
             ref.storedGeometry = {9.0};
             ref.storedKind = 7;
             ref.storedGeometryValid = false;
         },
         true},
        {"view reference entity counts", 11,
         [](FeatureRecord& r) { r.as<DrawingViewFeature>()->reference->entity = EntityId(5, 61); }, false},
        {"view reference point kind counts", 11,
         [](FeatureRecord& r) { r.as<DrawingViewFeature>()->reference->pointKind = 2; }, false},
        {"a new section leg counts", 11,
         [](FeatureRecord& r) {
             auto& view = *r.as<DrawingViewFeature>();
             view.legs = {SectionLeg{1.0, view.reference}};
         },
         false},
        {"sheet-metal data counts", 7,
         [](FeatureRecord& r) { r.as<BodyInstanceFeature>()->sheetMetal.bends.push_back({}); }, false},
        {"save target counts", 9, [](FeatureRecord& r) { r.as<SaveBodiesFeature>()->target = "other"; }, false},
        {"component pose counts", 1,
         [](FeatureRecord& r) {
             ComponentSource source;
             source.poses.push_back(ComponentPose{{EntityId(5, 1)}, geometry::Transform3::identity()});
             r.as<ImportedBrepFeature>()->componentSource = source;
         },
         false},
    };
    for (const Case& c : cases) {
        const FeatureRecord original = sampleRecords()[c.alternative];
        FeatureRecord edited = original;
        c.edit(edited);
        EXPECT_EQ(edited == original, c.stillEqual) << c.name;
        EXPECT_EQ(edited != original, !c.stillEqual) << c.name;
    }
}

TEST(RecordEqualityTest, ViewLegReferencesCompareByEntity) {
    DrawingViewFeature a;
    a.legs = {SectionLeg{2.0, viewReference(2, EntityId(5, 7), 0, {1.0})}};
    DrawingViewFeature b = a;
    b.legs[0].reference->storedGeometry = {4.0, 5.0};
    EXPECT_EQ(a, b);
    b.legs[0].reference->kind = 3;
    EXPECT_NE(a, b);
    b = a;
    b.legs[0].reference.reset();
    EXPECT_NE(a, b);
}

TEST(RecordEqualityTest, BrepsCompareByTheObjectShared) {
    const auto box = topology::testing::makeBox();
    ExtrusionFeature a;
    a.brep = box.brep;
    ExtrusionFeature b = a;
    EXPECT_EQ(a, b);
    // A rebuilt, identical result is another object.
    b.brep = topology::testing::makeBox().brep;
    EXPECT_NE(a, b);
    b.brep.reset();
    EXPECT_NE(a, b);
}

TEST(RecordEqualityTest, ConstraintEntriesCompareByAlternativeFirst) {
    SketchCoincidence coincidence;
    coincidence.id = SketchConstraintId(5, 3);
    SketchConstraint relation;
    relation.id = SketchConstraintId(5, 3);
    EXPECT_NE(SketchConstraintEntry(coincidence), SketchConstraintEntry(relation));
    SketchCoincidence other = coincidence;
    other.junctionU = nan;
    EXPECT_NE(SketchConstraintEntry(coincidence), SketchConstraintEntry(other));
    SketchConstraint withSurface = relation;
    withSurface.surface = RelationSurface{};
    EXPECT_NE(SketchConstraintEntry(relation), SketchConstraintEntry(withSurface));

    SketchSelectionReference member;
    SketchSelectionReference external = member;
    external.external = ExternalSketchReference{};
    EXPECT_NE(member, external);
    SketchSelectionReference picked = external;
    picked.external->secondPoint = std::make_pair(0.5, 0.25);
    EXPECT_NE(external, picked);
}

TEST(RecordEqualityTest, BodyRecordsCompareEveryMember) {
    BrepBodyRecord a;
    a.id = BodyId(5, 1);
    a.faces = {BrepBodyFaceEntry{FaceId(5, 2), a.id, topology::FaceId(5, 3), FaceKey{FaceId(5, 2), a.id}}};
    BrepBodyRecord b = a;
    EXPECT_EQ(a, b);
    b.faces[0].key = FaceKey{};
    EXPECT_NE(a, b);
    b = a;
    b.rootBody = a.id;
    EXPECT_NE(a, b);
    b = a;
    b.lineage = BooleanLineage{};
    EXPECT_NE(a, b);
    b = a;
    b.placement = geometry::Transform3::fromMatrix({1, 0, 0, -0.0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(a, b);  // -0 equals 0
}

TEST(RecordEqualityTest, DependencyGraphsCompareAllThreeMembersExactly) {
    const FeatureId f1(5, 1), f2(5, 2), f3(5, 3);
    FeatureDependencyGraph a;
    a.dependencies = {{f3, {f1, f2}}};
    a.dependents = {{f1, {f3}}, {f2, {f3}}};
    a.order = {f1, f2, f3};
    FeatureDependencyGraph b = a;
    EXPECT_EQ(a, b);
    b.dependencies[f3] = {f2, f1};  // another order of one list
    EXPECT_NE(a, b);
    b = a;
    b.dependencies[f1];  // an entry with an empty list
    EXPECT_NE(a, b);
    b = a;
    b.order = {f2, f1, f3};
    EXPECT_NE(a, b);
}

TEST(RecordEqualityTest, StatesCompareMemberByMember) {
    DocumentState a;
    a.features = sampleRecords();
    DocumentState b = a;
    EXPECT_EQ(a, b);
    b.identityHighWater = 4;
    EXPECT_NE(a, b);
    b = a;
    b.properties.tolerance.linear = 2e-5;
    EXPECT_NE(a, b);
    // Graphs by content, the baseline by the object shared.
    FeatureDependencyGraph graph;
    graph.order = {FeatureId(5, 1)};
    a.dependencyGraph = makeSharedDependencyGraph(FeatureDependencyGraph(graph));
    b = a;
    b.dependencyGraph = makeSharedDependencyGraph(FeatureDependencyGraph(graph));
    EXPECT_EQ(a, b);
    b.baseline = std::make_shared<const DocumentState>(a);
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace morvi::document
