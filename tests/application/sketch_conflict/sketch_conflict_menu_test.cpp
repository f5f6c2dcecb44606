#include "application/sketch_conflict/sketch_conflict_menu.h"

#include "document/records/document_ids.h"
#include "document/sketch/sketch_dimension.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_references.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvi::application {
namespace {

document::SketchSelectionReference entityReference(std::uint64_t value,
                                                   document::SketchReferencePart part = document::SketchReferencePart::whole) {
    document::SketchSelectionReference reference;
    reference.entity = document::SketchEntityId(3, value);
    reference.part = part;
    return reference;
}

document::SketchDimension dimension(std::uint64_t id, std::vector<document::SketchSelectionReference> references) {
    document::SketchDimension d;
    d.id = document::EntityId(8, id);
    d.references = std::move(references);
    return d;
}

TEST(SketchConflictMenu, PendingGroupByProposal) {
    document::SketchFeature sketch;
    sketch.dimensions = {dimension(1, {entityReference(10)}), dimension(2, {entityReference(11)}),
                         dimension(1, {entityReference(12), entityReference(13)})};

    // A relation: its kind and members in order, repeats included; no ids.
    const std::vector<document::SketchSelectionReference> members{
        entityReference(20, document::SketchReferencePart::end), entityReference(21), entityReference(21)};
    const SketchConflictMenu relation = makeSketchConflictMenu(sketch, SketchConstraintProposal{7, members}, {});
    EXPECT_EQ(relation.pending.kind, 7);
    EXPECT_FALSE(relation.pending.isDimension);
    EXPECT_EQ(relation.pending.references, members);
    EXPECT_FALSE(relation.pending.dimensionId || relation.pending.relationId);

    // A dimension change: the whole group replaced; the last dimension with
    // the id gives the references.
    SketchConflictGroup group;
    group.kind = 4;
    group.relationId = document::SketchConstraintId(1, 1);
    viewport::fillPendingGroup(group, sketch, SketchDimensionProposal{document::EntityId(8, 1), 3.5});
    EXPECT_EQ(group.kind, 1);
    EXPECT_TRUE(group.isDimension);
    EXPECT_EQ(group.dimensionId, document::EntityId(8, 1));
    EXPECT_EQ(group.references, (std::vector{entityReference(12), entityReference(13)}));
    EXPECT_FALSE(group.relationId);
    // An id that names no dimension: the id and no references.
    const SketchConflictMenu missing =
        makeSketchConflictMenu(sketch, SketchDimensionProposal{document::EntityId(8, 99), 1.0}, {});
    EXPECT_EQ(missing.pending.dimensionId, document::EntityId(8, 99));
    EXPECT_TRUE(missing.pending.references.empty());

    // A placed dimension names the sketch's last dimension, even without
    // references; without dimensions it names none.
    const SketchConflictMenu placed = makeSketchConflictMenu(sketch, SketchGeometryProposal{{}}, {SketchConflictGroup{}});
    EXPECT_TRUE(placed.pending.isDimension);
    EXPECT_EQ(placed.pending.kind, 1);
    EXPECT_EQ(placed.pending.dimensionId, document::EntityId(8, 1));
    EXPECT_TRUE(placed.pending.references.empty());
    EXPECT_EQ(placed.offered.size(), 1u);
    const document::SketchFeature bare;
    const SketchConflictMenu first =
        makeSketchConflictMenu(bare, SketchGeometryProposal{{entityReference(30)}}, {});
    EXPECT_FALSE(first.pending.dimensionId);
    EXPECT_EQ(first.pending.references, std::vector{entityReference(30)});
}

}  // namespace
}  // namespace morvi::application
