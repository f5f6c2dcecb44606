// The settings values read at start-up: the start-up display mode and the
// diagnostics group, from well-formed, odd and hostile file texts.

#include "application/settings_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "application/settings_markup.h"
#include "runtime/log/application_log.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"
#include "tests/support/text_file.h"

namespace morvi::settings {
namespace {

using namespace std::string_literals;

struct Expected {
    std::string mode = "fullscreen";
    std::string level = "information";
    unsigned days = 14;
};

TEST(SettingsFileTest, ReadsTheStartupValuesOverTheDefaults) {
    struct Case {
        const char* name;
        std::string text;
        Expected expected;
    };
    const Case cases[] = {
        {"empty file", "", {}},
        {"as written by the program",
         R"(<?xml version="1.0" encoding="utf-8"?>
<morviCadSettings version="56">
  <display appearanceMode="dark" startupDisplayMode="windowed" floorEnabled="true"/>
  <diagnostics fileLoggingLevel="verbose" logRetentionDays="30"/>
</morviCadSettings>)",
         {"windowed", "verbose", 30}},
        {"maximized", R"(<display startupDisplayMode="maximized"/>)", {"maximized", "information", 14}},
        {"values outside the sets keep the defaults",
         R"(<display startupDisplayMode="Windowed"/><diagnostics fileLoggingLevel="debug" logRetentionDays="20"/>)",
         {}},
        {"retention clamped above", R"(<diagnostics logRetentionDays="365"/>)", {"fullscreen", "information", 90}},
        {"retention clamped below", R"(<diagnostics logRetentionDays="0"/>)", {"fullscreen", "information", 1}},
        {"negative retention gives the lower bound",
         R"(<diagnostics logRetentionDays="-7"/>)",
         {"fullscreen", "information", 1}},
        {"retention read like strtoll",
         R"(<diagnostics logRetentionDays="  +7 days"/>)",
         {"fullscreen", "information", 7}},
        {"retention that overflows is ignored", R"(<diagnostics logRetentionDays="99999999999999999999999"/>)", {}},
        {"retention without a number", R"(<diagnostics logRetentionDays="seven"/>)", {}},
        {"first element of the name wins",
         R"(<display startupDisplayMode="windowed"/><display startupDisplayMode="maximized"/>)",
         {"windowed", "information", 14}},
        {"element names match as prefixes",
         R"(<displayGroup startupDisplayMode="maximized"/>)",
         {"maximized", "information", 14}},
        {"attributes are looked up only inside the start tag",
         R"(<display x="1"/><other startupDisplayMode="windowed"/>)",
         {}},
        {"entities are undone",
         R"(<display startupDisplayMode="&#119;indowed"/><diagnostics fileLoggingLevel="&amp;error"/>)",
         {}},
        {"unterminated start tag", R"(<display startupDisplayMode="windowed")", {}},
        {"unterminated value", R"(<display startupDisplayMode="windowed/>)", {}},
        {"NUL bytes inside the text",
         "<display startupDisplayMode=\"win\0dowed\"/><diagnostics fileLoggingLevel=\"error\"/>"s,
         {"fullscreen", "error", 14}},
        {"binary noise", std::string(300, '\xFF') + "<<<\"\"\"===>>>" + std::string(50, '\0'), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ApplicationSettings settings = readSettingsText(c.text);
        EXPECT_EQ(settings.display.startupDisplayMode, c.expected.mode);
        EXPECT_EQ(settings.fileLoggingLevel, c.expected.level);
        EXPECT_EQ(settings.logRetentionDays, c.expected.days);
    }
}

TEST(SettingsFileTest, MarkupReaderFindsTagsAndValuesByteForByte) {
    EXPECT_EQ(findStartTag("a <b x=\"1\"> <c>", "b"), "<b x=\"1\">");
    EXPECT_EQ(findStartTag("<b x=\"1\"", "b"), "");
    EXPECT_EQ(findStartTag("", "b"), "");
    EXPECT_EQ(attributeValue("<b ax=\"1\" x=\"2\">", "x"), "1") << "no attribute boundary is checked";
    EXPECT_EQ(attributeValue("<b x=\"\">", "x"), "");
    EXPECT_EQ(attributeValue("<b x=\"open>", "x"), std::nullopt);
    EXPECT_EQ(attributeValue("<b y=\"1\">", "x"), std::nullopt);
    // Each entity is undone in its own pass, so an escaped ampersand never starts another entity.
    EXPECT_EQ(unescapeMarkup("&quot;&apos;&lt;&gt;&amp;"), "\"'<>&");
    EXPECT_EQ(unescapeMarkup("&amp;lt;"), "&lt;");
    EXPECT_EQ(unescapeMarkup("&&amp;&amp"), "&&&amp");
    EXPECT_EQ(readInteger("9223372036854775807"), 9223372036854775807LL);
    EXPECT_EQ(readInteger("-9223372036854775808"), std::numeric_limits<long long>::min());
    EXPECT_EQ(readInteger("9223372036854775808"), std::nullopt);
    EXPECT_EQ(readInteger("-9223372036854775809"), std::nullopt);
    EXPECT_EQ(readInteger("\t\n 12abc"), 12);
    EXPECT_EQ(readInteger("- 1"), std::nullopt);
    EXPECT_EQ(readInteger("+"), std::nullopt);
    EXPECT_EQ(readInteger(""), std::nullopt);
}

class SettingsFolderTest : public testing::Test {
protected:
    void SetUp() override { std::filesystem::create_directories(root_.path() / "MorviCAD"); }
    test::TempDir root_;
    test::ScopedVariable dataFolder_{"LOCALAPPDATA", root_.path().string()};
};

TEST_F(SettingsFolderTest, FileInTheDataFolderIsReadAndAnUnreadableOneGivesDefaults) {
    const auto file = root_.path() / "MorviCAD" / "settings.xml";
    EXPECT_EQ(settingsFilePath(), file);
    EXPECT_EQ(readSettingsFile().display.startupDisplayMode, "fullscreen") << "no file";

    std::ofstream(file, std::ios::binary)
        << R"(<morviCadSettings><display startupDisplayMode="windowed"/></morviCadSettings>)";
    EXPECT_EQ(readSettingsFile().display.startupDisplayMode, "windowed");

    std::filesystem::remove(file);
    std::filesystem::create_directory(file);
    EXPECT_EQ(readSettingsFile().display.startupDisplayMode, "fullscreen") << "a folder in its place";
    std::filesystem::remove(file);

    // A file too large to be settings is not read at all.
    {
        std::ofstream out(file, std::ios::binary);
        out << R"(<display startupDisplayMode="windowed"/>)";
        out.seekp(static_cast<std::streamoff>(kMaxSettingsFileBytes));
        out << ' ';
    }
    EXPECT_EQ(readSettingsFile().display.startupDisplayMode, "fullscreen");
}

// The warnings the settings reader logged since `from` (a snapshot size).
std::vector<std::string> settingsWarningsSince(std::size_t from) {
    std::vector<std::string> warnings;
    const auto records = application::eventLogSnapshot();
    for (std::size_t i = from; i < records.size(); ++i) {
        if (records[i].category == "settings" && records[i].level == application::LogLevel::warning) {
            warnings.push_back(records[i].message);
        }
    }
    return warnings;
}

TEST_F(SettingsFolderTest, DamagedOrUnreadableFilesAreReportedAndLeftAsTheyAre) {
    namespace fs = std::filesystem;
    const fs::path file = root_.path() / "MorviCAD" / "settings.xml";
    const std::string where = "Settings file \"" + file.string() + "\" ";
    const std::string damaged = "; the values that can be read are used and the file is left as it is";
    const std::string notRead = "; the defaults are used";
    const std::string brokenTag = R"(<morviCadSettings><display startupDisplayMode="windowed")";
    struct Case {
        const char* name;
        std::function<void()> make;
        std::string warning;
        std::string mode;  // what the reader still takes from it
    };
    const Case cases[] = {
        {"broken markup", [&] { test::writeText(file, brokenTag + "</morviCadSettings>"); },
         where + "is damaged: its markup is broken at byte " + std::to_string(brokenTag.size()) + damaged, "windowed"},
        {"binary junk",
         [&] { test::writeText(file, "\x89PNG\r\n\x1a\n\0\0\0\rIHDR<display startupDisplayMode=\"windowed\"/>"s); },
         where + "is damaged: it is not UTF-8 text" + damaged, "windowed"},
        {"cut short", [&] { test::writeText(file, R"(<morviCadSettings><display startupDisplayMode="maximized"/>)"); },
         where + "is damaged: it ends before its morviCadSettings element is closed" + damaged, "maximized"},
        {"ends inside a tag", [&] { test::writeText(file, R"(<morviCadSettings></morviCadSettings><display )"); },
         where + "is damaged: it ends inside a tag" + damaged, "fullscreen"},
        {"another root",
         [&] { test::writeText(file, R"(<settings><display startupDisplayMode="windowed"/></settings>)"); },
         where + "is damaged: it has no morviCadSettings element" + damaged, "windowed"},
        {"over the size cap",
         [&] {
             test::writeText(file, R"(<morviCadSettings><display startupDisplayMode="windowed"/></morviCadSettings>)");
             fs::resize_file(file, kMaxSettingsFileBytes + 1);
         },
         where + "is not read: it is larger than 16777216 bytes" + notRead, "fullscreen"},
        {"a folder", [&] { fs::create_directory(file); }, where + "is not read: it is a folder" + notRead,
         "fullscreen"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         where + "is not read: it is not a regular file" + notRead, "fullscreen"},
        {"a link to an endless device", [&] { fs::create_symlink("/dev/zero", file); },
         where + "is not read: it is not a regular file" + notRead, "fullscreen"},
    };
    const std::string clean = R"(<morviCadSettings><display startupDisplayMode="windowed"/></morviCadSettings>)";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const fs::file_status before = fs::symlink_status(file);
        const std::string bytes = fs::is_regular_file(before) ? test::readText(file) : std::string();
        const auto written = fs::is_regular_file(before) ? fs::last_write_time(file) : fs::file_time_type();

        std::size_t mark = application::eventLogSnapshot().size();
        EXPECT_EQ(readSettingsFile().display.startupDisplayMode, c.mode);
        EXPECT_EQ(settingsWarningsSince(mark), std::vector<std::string>{c.warning});
        mark = application::eventLogSnapshot().size();
        readSettingsFile();
        EXPECT_TRUE(settingsWarningsSince(mark).empty()) << "the same problem is reported once";

        EXPECT_EQ(fs::symlink_status(file).type(), before.type());
        if (fs::is_regular_file(before)) {
            EXPECT_EQ(test::readText(file), bytes);
            EXPECT_EQ(fs::last_write_time(file), written);
        }
        fs::remove_all(file);
        // A clean file says nothing, and lets the next problem be reported.
        test::writeText(file, clean);
        mark = application::eventLogSnapshot().size();
        EXPECT_EQ(readSettingsFile().display.startupDisplayMode, "windowed");
        EXPECT_TRUE(settingsWarningsSince(mark).empty());
        fs::remove(file);
    }
    const std::size_t mark = application::eventLogSnapshot().size();
    readSettingsFile();
    EXPECT_TRUE(settingsWarningsSince(mark).empty()) << "a missing file is the ordinary first start";
}

}  // namespace
}  // namespace morvi::settings
