#include "application/previews/evaluation_failure_text.h"

#include <gtest/gtest.h>

#include <string>

namespace morvi::application {
namespace {

TEST(EvaluationFailureTextTest, WorkedMessages) {
    const struct {
        const char* message;
        const char* summary;
        const char* technical;
        const char* failure;
    } cases[] = {
        {"union_surface_unsupported: surfaces cannot be joined (face pair 2,5; surfaces 1,5; faces new,F7)",
         "This curved combination is not supported yet. Adjust the geometry or use New body.",
         "union_surface_unsupported: surfaces cannot be joined",
         "union_surface_unsupported: surfaces cannot be joined - between a cylindrical face of the new feature and "
         "B-spline face F7"},
        {"boolean_failed: union_cancelled: stopped", "Evaluation was cancelled.", "union_cancelled: stopped",
         "union_cancelled: stopped"},
        {"extrusion_invalid: distance_zero: The distance must not be zero", "The distance must not be zero",
         "extrusion_invalid", "extrusion_invalid"},
        {"Something went wrong", "Something went wrong", "", ""},
        {"union_budget", "The combination exceeded its work budget. Adjust the geometry or use New body.",
         "union_budget", "union_budget"},
        // A family fragment matches inside a longer word and anywhere in the message.
        {"step 3 failed: my_intersection_path_gap: lost the curve", "An intersection curve could not be reconstructed. "
         "Adjust the geometry or use New body.", "intersection_path_gap: lost the curve",
         "intersection_path_gap: lost the curve"},
        // An earlier row wins over a later one found earlier in the message.
        {"boolean_empty and union_trim_unsupported", "This curved combination is not supported yet. Adjust the geometry "
         "or use New body.", "union_trim_unsupported",
         "union_trim_unsupported"},
        // The note goes with its blank wherever it stands; prefixes after the colon go too.
        {"union_shared_edge:  a: b: open (face pair 1,2; surfaces 0,0) shell", "The resulting regions do not form a "
         "closed solid. Adjust the geometry or use New body.", "union_shared_edge: open shell",
         "union_shared_edge: open shell - between a planar face and a planar face"},
    };
    for (const auto& c : cases) {
        const FriendlyEvaluationError error = friendlyEvaluationError(c.message);
        EXPECT_EQ(error.summary, c.summary) << c.message;
        EXPECT_EQ(error.technicalText(), c.technical) << c.message;
        EXPECT_EQ(evaluationFailureText(c.message), c.failure) << c.message;
    }
}

TEST(EvaluationFailureTextTest, UnmatchedMessagesLoseEveryLeadingCodeButKeepTheFirst) {
    const FriendlyEvaluationError error =
        friendlyEvaluationError("outer_code: inner_code: Faces clash (face pair 1,2; surfaces 3,4)");
    EXPECT_EQ(error.code, "outer_code");
    EXPECT_EQ(error.summary, "Faces clash (face pair 1,2; surfaces 3,4)") << "the summary keeps the note";
    EXPECT_EQ(error.detail, "");
}

TEST(EvaluationFailureTextTest, FaceDescriptions) {
    const struct {
        const char* kind;
        std::optional<std::string> label;
        const char* text;
    } cases[] = {
        {"0", std::nullopt, "a planar face"},
        {"6", std::nullopt, "a rational B-spline face"},
        {"7", "F2", "curved face F2"},
        {"3", "new", "a spherical face of the new feature"},
        {"4294967296", std::nullopt, "a curved face"},  // does not fit 32 bits
        {"99999999999999999999999", "F1", "curved face F1"},
    };
    for (const auto& c : cases) EXPECT_EQ(faceDescription(c.kind, c.label), c.text) << c.kind;
    EXPECT_EQ(facePairDescription("x (face pair 1,2; surfaces 99999999999999999999,1; faces A,new)"),
              "between curved face A and a cylindrical face of the new feature");
    EXPECT_EQ(facePairDescription("no note here"), "");
}

}  // namespace
}  // namespace morvi::application
