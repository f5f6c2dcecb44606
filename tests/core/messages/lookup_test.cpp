// Template matching, record lookup and message resolution, on the real
// catalogue and on small fixture tables that isolate one tie-break each.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/messages/catalogue.h"
#include "core/messages/message_lookup.h"

namespace morvi::messages {
namespace {

std::uint16_t numberOf(const CatalogueRecord* record) { return record == nullptr ? 0 : record->number; }

TEST(MessageTrimming, DropsSurroundingSpaceAndTrailingFullStops) {
    EXPECT_EQ(trimMessageText(" \t\r\nDone.. \n"), "Done");
    EXPECT_EQ(trimMessageText(".Done"), ".Done");  // leading full stops stay
    EXPECT_EQ(trimMessageText(" . . "), "");
    EXPECT_EQ(trimMessageText(""), "");
    EXPECT_TRUE(isCodeShaped("stale_revision2"));
    EXPECT_FALSE(isCodeShaped(""));
    EXPECT_FALSE(isCodeShaped("Stale_revision"));
    EXPECT_FALSE(isCodeShaped("stale revision"));
    EXPECT_FALSE(isCodeShaped("BrepDiagnosticCode::openShell"));
}

TEST(MessageEventCode, LetterFromSeverityAndAtLeastFourDigits) {
    struct Case {
        std::uint16_t number;
        std::int32_t severity;
        std::string_view expected;
    };
    const Case cases[] = {
        {1, 1, "I0001"},    {101, 3, "E0101"},    {3501, 2, "W3501"},
        {8026, 3, "E8026"}, {65535, 2, "W65535"}, {7, 0, "I0007"},  // any other severity reads as information
    };
    for (const Case& c : cases) {
        const CatalogueRecord record{c.number, c.severity, "t.x", "", "x", false};
        EXPECT_EQ(eventCode(record), c.expected);
    }
    EXPECT_EQ(eventCode(*findByNumber(101)), "E0101");
    EXPECT_EQ(eventCode(*findByNumber(1004)), "W1004");
    EXPECT_EQ(eventCode(*findByNumber(1)), "I0001");
}

TEST(MessageTemplateMatch, ScoresLiteralBytesAndMatchesLeftToRight) {
    struct Case {
        std::string_view templ;
        std::string_view text;
        bool matched;
        std::size_t score;
    };
    const Case cases[] = {
        // No placeholder: only the identical trimmed text.
        {"Workspace added", "Workspace added", true, 15},
        {"Workspace added", "  Workspace added.\r\n", true, 15},
        {"Workspace added.", "Workspace added", true, 15},
        {"Workspace added", "Workspace added twice", false, 15},
        {"Workspace added", "workspace added", false, 15},
        // A lone placeholder takes anything, even nothing.
        {"{detail}", "whatever went wrong", true, 0},
        {"{detail}", "", true, 0},
        // Leading literal must be a prefix, trailing literal a suffix.
        {"MorviCAD stays open: {reason}", "MorviCAD stays open: a sketch is open", true, 21},
        {"MorviCAD stays open: {reason}", "Note: MorviCAD stays open: x", false, 21},
        {"{reason} was cancelled", "Open was cancelled", true, 14},
        {"{reason} was cancelled", "Open was cancelled later", false, 14},
        // The suffix may not overlap what the prefix already took.
        {"ab{x}ba", "aba", false, 4},
        {"ab{x}ba", "abba", true, 4},
        // Middle pieces are searched from the cursor on.
        {"Curve {minimum|maximum} endpoint does not agree with edge {start|end} vertex",
         "Curve maximum endpoint does not agree with edge start vertex", true, 48},
        {"Curve {minimum|maximum} endpoint does not agree with edge {start|end} vertex",
         "Curve vertex endpoint does not agree with edge", false, 48},
        {"{a} x {b} y {c}", "1 y 2 x 3", false, 6},
        {"{a} x {b} y {c}", "1 x 2 y 3", true, 6},
        // Placeholder inside a word; the template's trailing full stop is trimmed.
        {"Preview ready. Section{s} {list} split to {count} entities.",
         "Preview ready. Sections 2, 3 split to 9 entities.", true, 42},
        {"Preview ready. Section{s} {list} split to {count} entities.",
         "Preview ready. Section 2 split into 9 entities.", false, 42},
        // Adjacent placeholders leave an empty piece that is skipped.
        {"{a}{b} failed", "disk write failed", true, 7},
        // An unclosed brace is literal text, not a placeholder.
        {"Value {x", "Value {x", true, 8},
        {"Value {x", "Value 3", false, 8},
        {"", "", true, 0},
        {"", "text", false, 0},
    };
    for (const Case& c : cases) {
        const TemplateMatch match = matchTemplate(c.templ, c.text);
        EXPECT_EQ(match.matched, c.matched) << c.templ << " / " << c.text;
        if (c.matched) {
            EXPECT_EQ(match.score, c.score) << c.templ << " / " << c.text;
        }
    }
}

TEST(MessageFindRecord, KeyCodeAndTextStepsOnTheCatalogue) {
    struct Case {
        std::string_view text;
        std::string_view key;
        std::uint16_t expected;
    };
    const Case cases[] = {
        // A full key wins over everything else.
        {"Workspace added", "document.commit_preview_active", 1106},
        // A dotted key that names no record falls through to the text.
        {"Combine target body is missing", "document.no_such_record", 3009},
        {"Combine target body is missing.", "", 3009},
        // A key without a full stop is a code; among records sharing it the
        // best-matching sentence wins, else the first in number order.
        {"Complete or cancel the active preview before Commit", "transaction_active", 1106},
        {"Something unrelated", "transaction_active", 1002},
        {"", "transaction_active", 1002},
        {"Captured workspace no longer exists", "workspace_not_found", 101},
        {"Workspace does not exist", "workspace_not_found", 12},
        // A bare code as the text.
        {"workspace_not_found", "", 12},
        {"  workspace_not_found. ", "", 12},
        // An enumerator code is found as a key, never from the text alone.
        {"", "BrepDiagnosticCode::openShell", 5040},
        // Free text through a template with placeholders.
        {"MorviCAD stays open: the sketch could not be saved", "", 1019},
        {"This model is open in another window; close it there first", "", 1031},
        // Nothing to go on.
        {"", "", 0},
        {"zzz_no_such_code", "", 0},
        {"An utterly unrelated sentence", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numberOf(findRecord(c.text, c.key)), c.expected) << "'" << c.text << "' / '" << c.key << "'";
    }
}

TEST(MessageFindRecord, HostileTextsAndKeysFindNothingOrTheRightRecord) {
    using namespace std::string_view_literals;
    // An embedded NUL makes a different text, not a shorter one.
    EXPECT_EQ(findRecord("Workspace added\0 twice"sv, ""), nullptr);
    EXPECT_EQ(numberOf(findRecord("Workspace added\0"sv, "")), 0);
    EXPECT_EQ(findRecord("workspace_not_found\0"sv, ""), nullptr);
    // A key of punctuation alone, or one naming a record only up to a NUL.
    EXPECT_EQ(findRecord("", "."), nullptr);
    EXPECT_EQ(findRecord("", "document.commit_preview_active\0"sv), nullptr);
    // Braces in the text are plain bytes.
    EXPECT_EQ(findRecord("{reason}", ""), nullptr);
    EXPECT_EQ(numberOf(findRecord("MorviCAD stays open: {reason}", "")), 1019);
    EXPECT_EQ(findRecord("}}}{{{", ""), nullptr);
    // Multi-byte text and a megabyte of filler.
    EXPECT_EQ(findRecord("Arbeitsbereich hinzugef\xC3\xBCgt \xE2\x80\x94 \xF0\x9F\x98\x80", ""), nullptr);
    const std::string huge(1 << 20, 'a');
    EXPECT_EQ(findRecord(huge, ""), nullptr);
    EXPECT_EQ(numberOf(findRecord("MorviCAD stays open: " + huge, "")), 1019);
    const CataloguedMessage resolved = resolveMessage(huge, "", 2);
    EXPECT_EQ(resolved.record, nullptr);
    EXPECT_EQ(resolved.text.size(), huge.size());
}

TEST(MessageTemplateMatch, MalformedTemplatesNeverReadPastTheirEnds) {
    struct Case {
        std::string_view templ;
        std::string_view text;
        bool matched;
    };
    const Case cases[] = {
        {"}", "}", true},        {"}", "x", false},        {"{", "{", true},       {"{}", "", true},
        {"{}{}{}", "abc", true}, {"a}b{c", "a}b{c", true}, {"{a}}b", "x}b", true}, {"{a}}b", "xb", false},
        {"x{", "x{", true},      {"x{", "xy", false},      {"{{a}", "q", true},    {"a{b}c{", "aZc{", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(matchTemplate(c.templ, c.text).matched, c.matched) << c.templ << " / " << c.text;
    }
}

// Fixture rows: two sharing a code with templates of different strength, one
// that only a short word identifies, one excluded, and a tie.
const CatalogueRecord kFixture[] = {
    {10, 3, "test.first", "shared", "Nothing {x} here at all", false},
    {20, 3, "test.weak", "shared", "Open {what}", false},
    {30, 3, "test.strong", "shared", "Open {what} in the repository", false},
    {40, 2, "test.short", "short_code", "{item} failed", false},
    {50, 3, "test.hidden", "hidden_code", "Hidden record sentence", true},
    {60, 3, "test.tie_a", "tie", "{x} same words {y}", false},
    {70, 3, "test.tie_b", "tie", "{y} same words {x}", false},
    {80, 2, "test.bare", "bare_code", "A plain sentence.", false},
    {90, 2, "test.filled", "filled_code", "Filled {value}", false},
};

TEST(MessageFindRecord, TieBreaksShortMatchesAndExclusionOnAFixture) {
    struct Case {
        std::string_view text;
        std::string_view key;
        std::uint16_t expected;
    };
    const Case cases[] = {
        // Shared code: more literal bytes win; a non-matching first is replaced.
        {"Open model.mdl in the repository", "shared", 30},
        {"Open model.mdl", "shared", 20},
        {"Close it", "shared", 10},
        // Equal scores: the lower number keeps it, by code and by text.
        {"one same words two", "tie", 60},
        {"one same words two", "", 60},
        // Fewer than 8 literal bytes are not enough for the text step alone.
        {"disk failed", "", 0},
        {"disk failed", "short_code", 40},
        {"disk failed", "test.short", 40},
        // Excluded rows are invisible to every step.
        {"Hidden record sentence", "", 0},
        {"", "test.hidden", 0},
        {"", "hidden_code", 0},
        {"hidden_code", "", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(numberOf(findRecord(kFixture, c.text, c.key)), c.expected)
            << "'" << c.text << "' / '" << c.key << "'";
    }
    EXPECT_EQ(numberOf(findByNumber(kFixture, 50)), 50);  // the number lookup does not filter
    EXPECT_EQ(findByNumber(kFixture, 55), nullptr);
    EXPECT_EQ(findByNumber(std::span<const CatalogueRecord>{}, 1), nullptr);
}

TEST(MessageResolve, BareCodesBecomeSentencesOnlyWithoutPlaceholders) {
    struct Case {
        std::string_view text;
        std::string_view key;
        std::uint16_t record;
        std::int32_t severity;
        std::string_view resolved;
    };
    const Case cases[] = {
        {"bare_code", "", 80, 2, "A plain sentence."},
        {"  bare_code.\n", "", 80, 2, "A plain sentence."},
        {"bare_code", "bare_code", 80, 2, "A plain sentence."},
        // The sentence needs filling in, so the code stays.
        {"filled_code", "", 90, 2, "filled_code"},
        // Found through the key, but the text is not the record's code.
        {"disk failed", "short_code", 40, 2, "disk failed"},
        {"bare_code", "test.short", 40, 2, "bare_code"},
        // Not found: the caller's severity and the untrimmed text.
        {"  Nothing known here  ", "", 0, 1, "  Nothing known here  "},
        {"", "", 0, 1, ""},
    };
    for (const Case& c : cases) {
        const CataloguedMessage message = resolveMessage(kFixture, c.text, c.key, 1);
        EXPECT_EQ(numberOf(message.record), c.record) << c.text;
        EXPECT_EQ(message.severity, c.severity) << c.text;
        EXPECT_EQ(message.text, c.resolved) << c.text;
    }

    const CataloguedMessage known = resolveMessage("workspace_not_found", "", 1);
    EXPECT_EQ(known.severity, 3);
    EXPECT_EQ(known.text, "Workspace does not exist");
    const CataloguedMessage placeholder = resolveMessage("new_model_failed", "", 1);
    EXPECT_EQ(numberOf(placeholder.record), 1011);
    EXPECT_EQ(placeholder.text, "new_model_failed");
    EXPECT_EQ(resolveMessage("unheard of", "", 2).severity, 2);
}

TEST(MessageResolve, DisplayTextShowsCodesForWarningsAndErrorsOnly) {
    EXPECT_EQ(resolveMessage("workspace_not_found", "", 1).displayText(), "E0012 Workspace does not exist");
    EXPECT_EQ(resolveMessage("Captured workspace no longer exists", "workspace_not_found", 1).displayText(),
              "E0101 Captured workspace no longer exists");
    EXPECT_EQ(resolveMessage("Workspace added", "", 3).displayText(), "Workspace added");
    EXPECT_EQ(resolveMessage(kFixture, "bare_code", "", 1).displayText(), "W0080 A plain sentence.");
    // A record that was not found shows no code, whatever the default severity.
    EXPECT_EQ(resolveMessage("Nothing known", "", 3).displayText(), "Nothing known");
    CataloguedMessage information{findByNumber(1), 1, "Workspace added"};
    EXPECT_EQ(information.displayText(), "Workspace added");
}

}  // namespace
}  // namespace morvi::messages
