// Every text either revolve route throws has its message catalogue record:
// the record carries the text's code, and its sentence is the whole text
// (the first route's form), the detail after the code (the general route's
// form), or stands for a bare code.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/messages/catalogue.h"
#include "core/messages/message_lookup.h"

namespace morvi::document {
namespace revolve_messages_test {

struct ThrownText {
    const char* text;
    const char* key;  // the record the text belongs to
};

const messages::CatalogueRecord* recordOfKey(std::string_view key) {
    for (const messages::CatalogueRecord& record : messages::catalogueRecords())
        if (record.key == key) return &record;
    return nullptr;
}

void expectRecordFits(const ThrownText& thrown) {
    SCOPED_TRACE(thrown.text);
    const std::string text = thrown.text;
    const std::size_t colon = text.find(": ");
    const std::string code = colon == std::string::npos ? text : text.substr(0, colon);
    const std::string detail = colon == std::string::npos ? std::string() : text.substr(colon + 2);
    const messages::CatalogueRecord* record = recordOfKey(thrown.key);
    ASSERT_NE(record, nullptr) << thrown.key;
    EXPECT_EQ(record->code, code);
    if (!detail.empty()) {
        EXPECT_TRUE(messages::matchTemplate(record->message, text).matched ||
                    messages::matchTemplate(record->message, detail).matched)
            << record->message;
    }
    EXPECT_EQ(record->severity, code == "revolve_cancelled" ? 1 : 3);
}

TEST(RevolveMessages, EveryTextOfTheRectilinearRouteHasItsRecord) {
    const std::vector<ThrownText> texts{
        {"revolve_source_invalid: select a planar sketch", "revolve.legacy_source_planar"},
        {"revolve_angle_invalid: angle must be positive and at most 360 degrees", "revolve.legacy_angle_invalid"},
        {"revolve_extent_invalid: linear extent does not apply", "revolve.legacy_linear_extent"},
        {"revolve_axis_invalid: zero-length reference", "revolve.legacy_axis_zero_length"},
        {"revolve_axis_missing: required straight sketch reference is unavailable",
         "revolve.legacy_axis_reference_missing"},
        {"revolve_axis_required: explicitly select an axis", "revolve.legacy_axis_required_explicit"},
        {"revolve_profile_invalid: ambiguous profile analysis", "revolve.legacy_profile_analysis"},
        {"revolve_profile_unsupported: select one closed region without holes", "revolve.legacy_profile_region_holes"},
        {"revolve_profile_unsupported: rectilinear line profiles only", "revolve.legacy_profile_lines_only"},
        {"revolve_profile_limit: 4 to 128 edges required", "revolve.legacy_profile_edge_count"},
        {"revolve_axis_crossing: profile crosses the axis", "revolve.legacy_profile_crosses_axis"},
        {"revolve_profile_unsupported: edges must be parallel or perpendicular to axis",
         "revolve.legacy_profile_not_rectilinear"},
        {"revolve_profile_empty", "revolve.legacy_profile_empty"},
        {"revolve_cancelled", "revolve.cancelled"},
        {"revolve_profile_unsupported: one radial interval per axial band required", "revolve.legacy_radial_interval"},
        {"revolve_profile_invalid: empty radial band", "revolve.legacy_empty_radial_band"},
        {"revolve_section_invalid", "revolve.legacy_section_invalid"},
        {"revolve_result_invalid: union_budget: Curved Boolean work budget exceeded", "revolve.legacy_union_failed"},
        {"revolve_namespace_overflow", "revolve.namespace_overflow"},
    };
    for (const ThrownText& thrown : texts) expectRecordFits(thrown);
}

TEST(RevolveMessages, EveryTextOfTheGeneralRouteHasItsRecord) {
    const std::vector<ThrownText> texts{
        {"revolve_source_invalid", "revolve.source_invalid"},
        {"revolve_parameters_invalid", "revolve.parameters_invalid"},
        {"revolve_axis_missing", "revolve.axis_missing"},
        {"revolve_axis_invalid", "revolve.axis_invalid"},
        {"revolve_axis_required", "revolve.axis_required"},
        {"revolve_profile_invalid", "revolve.profile_invalid"},
        {"revolve_profile_unsupported: one boundary without holes", "revolve.profile_holes"},
        {"revolve_profile_missing: source entity", "revolve.profile_entity_missing"},
        {"revolve_profile_unsupported: point boundary", "revolve.point_boundary"},
        {"revolve_profile_limit", "revolve.profile_limit"},
        {"revolve_axis_crossing", "revolve.axis_crossing"},
        {"surface_revolve_axis: the chain crosses the axis", "surface_revolve.chain_crosses_axis"},
        {"surface_revolve_axis: the chain touches the axis", "surface_revolve.chain_touches_axis"},
        {"revolve_axis_to_axis_curve_unsupported", "revolve.axis_to_axis_curve"},
        {"revolve_profile_invalid: ambiguous winding", "revolve.ambiguous_winding"},
        {"revolve_profile_orientation", "revolve.profile_orientation"},
        {"revolve_rational_trim_unsupported", "revolve.rational_trim_unsupported"},
        {"revolve_cancelled", "revolve.cancelled"},
        {"revolve_brep_invalid", "revolve.brep_invalid"},
    };
    for (const ThrownText& thrown : texts) expectRecordFits(thrown);
}

}  // namespace revolve_messages_test
}  // namespace morvi::document
