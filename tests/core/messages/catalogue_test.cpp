// Invariants of the compiled-in catalogue table. These catch transcription
// faults: a dropped or duplicated row, a wrong severity letter, a mangled key
// or code, an unbalanced placeholder brace.

#include "core/messages/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "core/messages/message_lookup.h"

namespace morvi::messages {
namespace {

bool isSnakeWord(std::string_view word) {
    if (word.empty()) return false;
    for (const char c : word) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

bool isIdentifier(std::string_view word) {
    if (word.empty() || (word[0] >= '0' && word[0] <= '9')) return false;
    for (const char c : word) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9') && c != '_') return false;
    }
    return true;
}

// A "domain.name" key, both lower-case snake_case words.
bool isWellFormedKey(std::string_view key) {
    const std::size_t dot = key.find('.');
    if (dot == std::string_view::npos) return false;
    return isSnakeWord(key.substr(0, dot)) && isSnakeWord(key.substr(dot + 1));
}

// A snake_case machine code or a qualified enumerator name such as
// "BrepDiagnosticCode::openShell".
bool isWellFormedCode(std::string_view code) {
    const std::size_t scope = code.find("::");
    if (scope == std::string_view::npos) return isSnakeWord(code);
    return isIdentifier(code.substr(0, scope)) && isIdentifier(code.substr(scope + 2));
}

// Every "{" closes before the next one opens, and no "}" stands alone.
bool hasBalancedPlaceholders(std::string_view message) {
    bool open = false;
    for (const char c : message) {
        if (c == '{') {
            if (open) return false;
            open = true;
        } else if (c == '}') {
            if (!open) return false;
            open = false;
        }
    }
    return !open;
}

TEST(MessageCatalogueTable, RowsAreSortedUniqueAndWellFormed) {
    const auto records = catalogueRecords();
    ASSERT_EQ(records.size(), 1110u);
    EXPECT_EQ(records.front().number, 1);
    EXPECT_EQ(records.back().number, 8026);

    std::set<std::string_view> keys;
    for (std::size_t index = 0; index < records.size(); ++index) {
        const CatalogueRecord& record = records[index];
        SCOPED_TRACE(std::string(record.key));
        if (index > 0) {
            EXPECT_LT(records[index - 1].number, record.number);
        }
        EXPECT_TRUE(keys.insert(record.key).second) << "duplicate key";
        EXPECT_TRUE(isWellFormedKey(record.key));
        EXPECT_TRUE(record.code.empty() || isWellFormedCode(record.code)) << record.code;
        EXPECT_TRUE(record.severity >= 1 && record.severity <= 3);
        EXPECT_FALSE(record.excluded);
        EXPECT_FALSE(trimMessageText(record.message).empty()) << "no sentence";
        EXPECT_TRUE(hasBalancedPlaceholders(record.message)) << record.message;
    }
}

TEST(MessageCatalogueTable, SeveritiesAndCodesHaveTheirTotals) {
    int errors = 0, warnings = 0, information = 0, withoutCode = 0;
    int transactionActive = 0, operationCancelled = 0;
    for (const CatalogueRecord& record : catalogueRecords()) {
        errors += record.severity == 3;
        warnings += record.severity == 2;
        information += record.severity == 1;
        withoutCode += record.code.empty();
        transactionActive += record.code == "transaction_active";
        operationCancelled += record.code == "operation_cancelled";
    }
    EXPECT_EQ(errors, 949);
    EXPECT_EQ(warnings, 88);
    EXPECT_EQ(information, 73);
    EXPECT_EQ(withoutCode, 297);
    EXPECT_EQ(transactionActive, 9);
    EXPECT_EQ(operationCancelled, 8);
}

TEST(MessageCatalogueTable, EveryRowIsFoundByItsNumberAndGapsAreEmpty) {
    for (const CatalogueRecord& record : catalogueRecords()) {
        EXPECT_EQ(findByNumber(record.number), &record) << record.key;
    }
    for (const std::uint16_t gap : {0, 13, 106, 300, 1000, 8027, 9999, 65535}) {
        EXPECT_EQ(findByNumber(gap), nullptr) << gap;
    }
}

// Rows whose number, severity, key, code and sentence are fixed; each guards
// a different domain block and a different kind of sentence.
TEST(MessageCatalogueTable, KnownRowsCarryTheirFields) {
    struct Row {
        std::uint16_t number;
        int severity;
        std::string_view key;
        std::string_view code;
        std::string_view message;
    };
    const Row rows[] = {
        {1, 1, "workspace.added", "", "Workspace added"},
        {2, 3, "workspace.document_not_in_workspace", "document_not_in_workspace",
         "Expected document is not associated with workspace"},
        {12, 3, "workspace.workspace_not_found", "workspace_not_found", "Workspace does not exist"},
        {3258, 3, "hole.no_material_at_point", "hole_no_material", "The hole at point {number} removes no material."},
        {101, 3, "workspace.captured_workspace_missing", "workspace_not_found", "Captured workspace no longer exists"},
        {1002, 3, "document.close_preview_active", "transaction_active",
         "Complete or cancel the active preview before closing the model"},
        {1004, 2, "document.compatibility_upgrade_pending", "compatibility_upgrade_pending", {}},
        {1011, 3, "document.new_model_failed", "new_model_failed", "{detail}"},
        {1019, 3, "document.quit_refused", "", "MorviCAD stays open: {reason}"},
        {1031, 3, "native.open_elsewhere", "document_open_elsewhere",
         "This model is open in {holder}; close it there first"},
        {1103, 1, "document.commit_cancelled", "operation_cancelled", {}},
        {1106, 3, "document.commit_preview_active", "transaction_active",
         "Complete or cancel the active preview before Commit"},
        {1114, 3, "document.name_invalid_character", "",
         "A name cannot contain a control character or < > : \" / \\ | ? *"},
        {1115, 3, "document.name_reserved", "", "\"{name}\" is reserved by the system"},
        {2307, 3, "sketch.entity_panel_rejected", "", "{Convert|Offset} could not be completed: {reason}"},
        {3009, 3, "extrude.combine_target_missing", "", "Combine target body is missing"},
        {3046, 1, "extrude.region_status", "",
         "{selected} {noun}, {groups} {body | bodies | profile | profiles | surface body | surface bodies}."},
        {3220, 1, "loft.sections_split", "", "Preview ready. Section{s} {list} split to {count} entities."},
        {3812, 2, "feature.rebuild_suppressed", "FeatureSuppression::rebuild",
         "Rebuild suppressed (Suppression reason: {reason})"},
        {3824, 2, "regeneration.loft_section_missing", "loft_section_missing",
         "loft_section_missing: a section sketch is unavailable"},
        {3828, 2, "sketch.support_fallback_plane", "", {}},
        {4026, 2, "linked_bodies.out_of_date", "LinkedBodiesStatus::outOfDate", {}},
        {5040, 3, "kernel.brep_open_shell", "BrepDiagnosticCode::openShell", "Shell has a boundary edge"},
        {5138, 1, "kernel.union_cancelled", "union_cancelled", "{reason}"},
        {6405, 1, "exchange.stl_model_exported", "stl_export_summary",
         "STL model exported; {bodies} bodies, {triangles} triangles, {closed|open}, volume {volume} mm3"},
        {7109, 3, "ai.provider_invalid_json", "", "Provider returned invalid JSON: {parse_error}"},
        {8026, 2, "document.repository_unset", "", {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.number);
        const CatalogueRecord* record = findByNumber(row.number);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->key, row.key);
        EXPECT_EQ(record->severity, row.severity);
        EXPECT_EQ(record->code, row.code);
        if (!row.message.empty()) {
            EXPECT_EQ(record->message, row.message);
        }
    }
}

}  // namespace
}  // namespace morvi::messages
