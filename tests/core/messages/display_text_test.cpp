// The per-thread display-text cache: results, first-in-first-out eviction,
// hits that do not refresh, and one cache per thread.

#include "core/messages/display_text.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace morvi::messages {
namespace {

std::string distinctText(int index) { return "Status line number " + std::to_string(index); }

TEST(MessageDisplayText, ResolvesWithInformationAsDefault) {
    struct Case {
        std::string_view text;
        std::string_view key;
        std::string_view expected;
    };
    const Case cases[] = {
        {"Workspace added", "", "Workspace added"},
        {"workspace_not_found", "", "E0012 Workspace does not exist"},
        {"Captured workspace no longer exists", "workspace_not_found", "E0101 Captured workspace no longer exists"},
        {"Complete or cancel the active preview before Commit", "transaction_active",
         "E1106 Complete or cancel the active preview before Commit"},
        {"Nothing the catalogue knows", "", "Nothing the catalogue knows"},
        {"  \r\n\t. ", "workspace_not_found", "  \r\n\t. "},
        {"", "document.commit_preview_active", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(displayText(c.text, c.key), c.expected) << c.text;
        // The second answer comes from the cache and must not differ.
        EXPECT_EQ(displayText(c.text, c.key), c.expected) << c.text;
    }
}

TEST(MessageDisplayText, BlankTextsBypassTheCache) {
    std::thread([] {
        EXPECT_EQ(displayText("", ""), "");
        EXPECT_EQ(displayText(" \n ", "k"), " \n ");
        EXPECT_EQ(displayTextCacheSize(), 0u);
    }).join();
}

TEST(MessageDisplayText, KeyIsPartOfTheCacheEntry) {
    std::thread([] {
        EXPECT_EQ(displayText("Workspace does not exist", "workspace_not_found"), "E0012 Workspace does not exist");
        EXPECT_EQ(displayText("Workspace does not exist", "document.commit_preview_active"),
                  "E1106 Workspace does not exist");
        EXPECT_EQ(displayTextCacheSize(), 2u);
    }).join();
}

// Keys and texts may both hold line feeds; a pair must never be answered
// from another pair's entry.
TEST(MessageDisplayText, PairsThatJoinToTheSameTextStayApart) {
    std::thread([] {
        EXPECT_EQ(displayText("added", "document.commit_preview_active\nWorkspace"), "added");
        EXPECT_EQ(displayText("Workspace\nadded", "document.commit_preview_active"), "E1106 Workspace\nadded");
        EXPECT_EQ(displayTextCacheSize(), 2u);
    }).join();
}

TEST(MessageDisplayText, ThirtyThirdEntryEvictsTheOldestAndHitsDoNotRefresh) {
    // A fresh thread starts with an empty cache, whatever other tests did.
    std::thread([] {
        for (int index = 0; index < 32; ++index) displayText(distinctText(index), "");
        EXPECT_EQ(displayTextCacheSize(), 32u);
        for (int index = 0; index < 32; ++index) EXPECT_TRUE(isDisplayTextCached(distinctText(index), ""));

        // A hit on the oldest entry leaves it the oldest.
        EXPECT_EQ(displayText(distinctText(0), ""), distinctText(0));
        displayText(distinctText(32), "");
        EXPECT_EQ(displayTextCacheSize(), 32u);
        EXPECT_FALSE(isDisplayTextCached(distinctText(0), ""));
        EXPECT_TRUE(isDisplayTextCached(distinctText(1), ""));

        // Asking for the evicted text again recomputes it and evicts the next one.
        EXPECT_EQ(displayText(distinctText(0), ""), distinctText(0));
        EXPECT_TRUE(isDisplayTextCached(distinctText(0), ""));
        EXPECT_FALSE(isDisplayTextCached(distinctText(1), ""));
        EXPECT_TRUE(isDisplayTextCached(distinctText(2), ""));
    }).join();
}

TEST(MessageDisplayText, EachThreadHasItsOwnCache) {
    std::thread([] {
        displayText("Workspace added", "");
        EXPECT_TRUE(isDisplayTextCached("Workspace added", ""));
        std::thread([] { EXPECT_FALSE(isDisplayTextCached("Workspace added", "")); }).join();
    }).join();
}

}  // namespace
}  // namespace morvi::messages
