#include "viewport/sketch_curve_candidates.h"

#include "document/records/document_ids.h"
#include "document/sketch/sketch_entity.h"
#include "document/sketch/sketch_feature.h"
#include "document/sketch/sketch_references.h"
#include "viewport/curve_picking.h"
#include "viewport/render_curve.h"

#include <gtest/gtest.h>

#include <vector>

namespace morvi::viewport {
namespace {

TEST(SketchCurveCandidates, EdgeReferencesAndEmphasis) {
    document::SketchFeature sketch;
    const document::SketchEntityId held(5, 40);
    sketch.entities.push_back(document::SketchLineEntity{held, {0.0, 0.0}, {1.0, 0.0}, false});
    EXPECT_TRUE(sketchReferencesEdge(sketch, {3, SceneId(5, 40)}));
    EXPECT_FALSE(sketchReferencesEdge(sketch, {5, SceneId(5, 40)})) << "only B-rep edges";
    EXPECT_FALSE(sketchReferencesEdge(sketch, {3, SceneId(5, 41)}));

    const auto curveOf = [](std::int32_t kind, SceneId id) {
        RenderCurve curve;
        curve.identity.kind = kind;
        curve.identity.sourceId = id;
        return curve;
    };
    std::vector<RenderCurve> curves{curveOf(5, SceneId(1, 1)), curveOf(3, SceneId(5, 40)), curveOf(3, SceneId(5, 41)),
                                    curveOf(5, SceneId(5, 40)), curveOf(3, SceneId(1, 1))};
    std::vector<RenderCurveMarker> markers(3);
    markers[0].identity = curves[1].identity;
    markers[1].identity = curves[2].identity;
    markers[2].identity = curves[3].identity;
    SketchCurveCandidate candidate;
    candidate.sketchEntity = SceneId(1, 1);
    document::SketchSelectionReference whole;
    whole.entity = held;
    document::SketchSelectionReference endOnly;
    endOnly.entity = document::SketchEntityId(5, 41);
    endOnly.part = document::SketchReferencePart::end;
    candidate.references = {whole, endOnly};
    const Vec3 colour{0.9, 0.1, 0.3};
    emphasiseCandidate(curves, markers, candidate, colour);
    const bool expected[5] = {true, true, false, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(curves[i].colour == colour, expected[i]) << i;
        EXPECT_EQ(curves[i].width, expected[i] ? 4.0 : 1.0) << i;
    }
    EXPECT_EQ(markers[0].size, 11.0);
    EXPECT_EQ(markers[0].colour, colour);
    EXPECT_EQ(markers[1].size, 0.0);
    EXPECT_EQ(markers[2].size, 0.0) << "a sketch-curve marker is not a referenced edge";
}

}  // namespace
}  // namespace morvi::viewport
