// The catalogue installed into the application log's resolver slot.

#include "core/messages/log_connection.h"

#include <gtest/gtest.h>

#include "runtime/log/event_log.h"
#include "runtime/log/log_catalogue_slot.h"

namespace morvi::messages {
namespace {

// Leaves the slot as the test found it, so other tests see no change.
class LogConnectionTest : public testing::Test {
protected:
    void SetUp() override {
        savedResolve_ = application::logCatalogueResolver();
        savedEventCode_ = application::logEventCodeLookup();
    }
    void TearDown() override { application::setLogCatalogueResolver(savedResolve_, savedEventCode_); }

private:
    application::LogCatalogueResolveFn savedResolve_ = nullptr;
    application::LogEventCodeFn savedEventCode_ = nullptr;
};

TEST_F(LogConnectionTest, ResolverReplacesLevelAndBareCodes) {
    connectApplicationLog();
    const auto resolve = application::logCatalogueResolver();
    ASSERT_NE(resolve, nullptr);

    const auto bare = resolve("workspace_not_found", "", 1);
    EXPECT_EQ(bare.recordNumber, 12);
    EXPECT_EQ(bare.severity, 3);
    EXPECT_EQ(bare.message, "Workspace does not exist");

    const auto keyed = resolve("Workspace added", "document.commit_preview_active", 1);
    EXPECT_EQ(keyed.recordNumber, 1106);
    EXPECT_EQ(keyed.severity, 3);
    EXPECT_EQ(keyed.message, "Workspace added");

    const auto unknown = resolve("A line the catalogue does not know", "", 2);
    EXPECT_EQ(unknown.recordNumber, 0);
    EXPECT_EQ(unknown.severity, 2);
}

TEST_F(LogConnectionTest, EventCodesByNumberAndDisconnect) {
    connectApplicationLog();
    const auto eventCode = application::logEventCodeLookup();
    ASSERT_NE(eventCode, nullptr);
    EXPECT_EQ(eventCode(101), "E0101");
    EXPECT_EQ(eventCode(1), "I0001");
    EXPECT_EQ(eventCode(1004), "W1004");
    EXPECT_EQ(eventCode(13), "");
    EXPECT_EQ(eventCode(0), "");

    disconnectApplicationLog();
    EXPECT_EQ(application::logCatalogueResolver(), nullptr);
    EXPECT_EQ(application::logEventCodeLookup(), nullptr);
}

// Entries pass through the event log exactly as the application log keeps
// them: level and sentence replaced, number kept, code shown in the line.
TEST_F(LogConnectionTest, EventLogEntriesAreResolvedThroughTheCatalogue) {
    connectApplicationLog();
    application::EventLog log;
    using application::LogLevel;

    const auto bare = log.append("t", false, LogLevel::information, "command", "workspace_not_found", {}, "");
    EXPECT_EQ(bare.catalogueNumber, 12);
    EXPECT_EQ(bare.level, LogLevel::error);
    EXPECT_EQ(bare.message, "Workspace does not exist");
    EXPECT_EQ(application::eventCodeText(bare), "E0012");
    EXPECT_NE(application::formatLogLine(bare, "run").find("] E0012 Workspace does not exist\n"), std::string::npos);

    const auto keyed = log.append("t", false, LogLevel::information, "Document",
                                  "Complete or cancel the active preview before Commit", {}, "transaction_active");
    EXPECT_EQ(keyed.catalogueNumber, 1106);
    EXPECT_EQ(application::eventCodeText(keyed), "E1106");

    const auto information = log.append("t", false, LogLevel::warning, "workspace", "Workspace added", {}, "");
    EXPECT_EQ(information.catalogueNumber, 1);
    EXPECT_EQ(information.level, LogLevel::information);
    EXPECT_EQ(application::eventCodeText(information), "I0001");

    const auto uncatalogued = log.append("t", true, LogLevel::warning, "command", "workspace_not_found", {}, "");
    EXPECT_EQ(uncatalogued.catalogueNumber, 0);
    EXPECT_EQ(uncatalogued.level, LogLevel::warning);
    EXPECT_EQ(uncatalogued.message, "workspace_not_found");
    EXPECT_EQ(application::eventCodeText(uncatalogued), "");

    disconnectApplicationLog();
    const auto unresolved = log.append("t", false, LogLevel::information, "command", "workspace_not_found", {}, "");
    EXPECT_EQ(unresolved.catalogueNumber, 0);
    EXPECT_EQ(unresolved.message, "workspace_not_found");
}

}  // namespace
}  // namespace morvi::messages
