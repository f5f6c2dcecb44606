#include "runtime/legacy_import.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "runtime/log/application_log.h"
#include "tests/runtime/runtime_test_support.h"
#include "tests/support/temp_dir.h"

namespace morvi::application {
namespace {
namespace fs = std::filesystem;

const std::string kLegacySettings =
    "<?xml version=\"1.0\"?>\n<ostrivaneCadSettings version=\"3\">\n"
    "  <documents repositoryRoot=\"/srv/models\" />\n</ostrivaneCadSettings>\n";
const std::string kConvertedSettings =
    "<?xml version=\"1.0\"?>\n<morviCadSettings version=\"3\">\n"
    "  <documents repositoryRoot=\"/srv/models\" />\n</morviCadSettings>\n";

class LegacyImportTest : public ::testing::Test {
protected:
    LegacyImportRequest request(bool replaceExisting = false) const {
        return {legacy(), data(), "20260301T140509Z", replaceExisting};
    }
    fs::path legacy() const { return root_.path() / "OstrivaneCAD"; }
    fs::path data() const { return root_.path() / "MorviCAD"; }
    fs::path backup() const { return data() / "legacy-migration" / "20260301T140509Z"; }
    void legacyFile(const std::string& name, const std::string& content) const {
        fs::create_directories(legacy());
        test::writeText(legacy() / name, content);
    }
    void dataFile(const std::string& name, const std::string& content) const {
        fs::create_directories(data());
        test::writeText(data() / name, content);
    }
    static const LegacyFileReport* reportFor(const LegacyImportResult& result, const std::string& name) {
        for (const auto& file : result.files) {
            if (file.name == name) return &file;
        }
        return nullptr;
    }
    static bool anyTemporaryLeft(const fs::path& folder) {
        if (!fs::exists(folder)) return false;
        for (const auto& entry : fs::recursive_directory_iterator(folder)) {
            if (entry.path().string().ends_with(".migration-tmp")) return true;
        }
        return false;
    }

    test::TempDir root_;
};

TEST_F(LegacyImportTest, NothingToImportWithoutFolderOrFiles) {
    LegacyImportResult result = importLegacyData(request());
    EXPECT_EQ(result.status, LegacyImportStatus::nothingToImport);
    EXPECT_EQ(result.notes, std::vector<std::string>{"No legacy settings folder exists."});
    EXPECT_EQ(legacyImportReport(result),
              "Legacy OstrivaneCAD data import: nothing_to_import\nNote: No legacy settings folder exists.\n");

    legacyFile("readme.txt", "unrelated");
    fs::create_directories(legacy() / "materials.json");  // not a regular file: passed over
    result = importLegacyData(request());
    EXPECT_EQ(result.status, LegacyImportStatus::nothingToImport);
    EXPECT_EQ(result.notes, std::vector<std::string>{"The legacy folder holds no settings or session files."});
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(LegacyImportTest, RefusesIncompleteRequestsAndOverlappingFolders) {
    legacyFile("settings.ini", "a=1");
    const std::string incomplete = "The migration request is incomplete.";
    const std::string overlap = "The legacy and Morvi settings folders overlap; nothing was changed.";
    struct RequestCase {
        const char* label;
        fs::path dataFolder;
        std::string timestamp;
        std::string note;
    };
    const std::vector<RequestCase> cases = {
        {"no data folder", fs::path(), "20260301T140509Z", incomplete},
        {"no time stamp", data(), "", incomplete},
        {"slash in the time stamp", data(), "2026/03", incomplete},
        {"backslash in the time stamp", data(), "2026\\03", incomplete},
        {"colon in the time stamp", data(), "14:05", incomplete},
        {"dot in the time stamp", data(), "..", incomplete},
        {"same folder", legacy(), "20260301T140509Z", overlap},
        {"same folder spelled differently", legacy() / "." / "", "20260301T140509Z", overlap},
        {"data inside legacy", legacy() / "MorviCAD", "20260301T140509Z", overlap},
        {"legacy inside data", root_.path(), "20260301T140509Z", overlap},
    };
    for (const RequestCase& c : cases) {
        const LegacyImportResult result = importLegacyData({legacy(), c.dataFolder, c.timestamp, false});
        EXPECT_EQ(result.status, LegacyImportStatus::failed) << c.label;
        EXPECT_EQ(result.notes, std::vector<std::string>{c.note}) << c.label;
        EXPECT_TRUE(result.files.empty()) << c.label;
    }
    EXPECT_FALSE(fs::exists(legacy() / "MorviCAD"));
    EXPECT_FALSE(fs::exists(legacy() / "legacy-migration"));

    fs::create_directories(root_ / "elsewhere");
    fs::create_directory_symlink(legacy(), root_ / "elsewhere" / "link");
    EXPECT_EQ(importLegacyData({legacy(), root_ / "elsewhere" / "link" / "sub", "t", false}).notes,
              std::vector<std::string>{overlap})
        << "links are resolved before comparing";
    EXPECT_FALSE(foldersOverlap(root_ / "Ostrivane", root_ / "OstrivaneCAD")) << "element-wise, not by prefix";
}

TEST_F(LegacyImportTest, CopiesConvertsVerifiesAndReports) {
    legacyFile("settings.xml", kLegacySettings);
    legacyFile("materials.json", "{\"materials\":[]}");
    legacyFile("open-session.ovs", std::string("\x00\x01\xff session", 11));

    const LegacyImportResult result = importLegacyData(request());
    ASSERT_EQ(result.status, LegacyImportStatus::imported) << legacyImportReport(result);
    EXPECT_EQ(result.backupFolder, backup());
    ASSERT_EQ(result.files.size(), 3u);
    EXPECT_EQ(result.files[0].name, "settings.xml") << "files are taken in their fixed order";
    EXPECT_EQ(result.files[1].name, "open-session.ovs");
    EXPECT_EQ(result.files[2].name, "materials.json");
    for (const auto& file : result.files) {
        EXPECT_EQ(file.outcome, LegacyFileOutcome::copied) << file.name;
        EXPECT_EQ(file.detail, "copied and verified");
    }
    EXPECT_EQ(test::readText(data() / "settings.xml"), kConvertedSettings);
    EXPECT_EQ(test::readText(data() / "open-session.ovs"), std::string("\x00\x01\xff session", 11));
    EXPECT_EQ(test::readText(backup() / "legacy" / "settings.xml"), kLegacySettings);
    EXPECT_EQ(test::readText(backup() / "legacy" / "materials.json"), "{\"materials\":[]}");
    EXPECT_FALSE(anyTemporaryLeft(root_.path()));
    EXPECT_EQ(result.notes,
              std::vector<std::string>{"Models stay in the repository folder /srv/models; they were not moved."});

    const std::string report = test::readText(backup() / "report.txt");
    EXPECT_EQ(report, legacyImportReport(result));
    EXPECT_EQ(report,
              "Legacy OstrivaneCAD data import: imported\n"
              "Backup: " +
                  backup().string() +
                  "\n"
                  "settings.xml: copied - copied and verified\n"
                  "open-session.ovs: copied - copied and verified\n"
                  "materials.json: copied - copied and verified\n"
                  "Note: Models stay in the repository folder /srv/models; they were not moved.\n");
}

TEST_F(LegacyImportTest, KeepsOrReplacesADifferentCopy) {
    legacyFile("settings.xml", kLegacySettings);
    legacyFile("settings.ini", "legacy ini");
    dataFile("settings.xml", kConvertedSettings);
    dataFile("settings.ini", "morvi ini");

    LegacyImportResult kept = importLegacyData(request());
    EXPECT_EQ(kept.status, LegacyImportStatus::conflictsRetained);
    ASSERT_NE(reportFor(kept, "settings.xml"), nullptr);
    EXPECT_EQ(reportFor(kept, "settings.xml")->outcome, LegacyFileOutcome::alreadyPresent);
    EXPECT_EQ(reportFor(kept, "settings.xml")->detail, "the Morvi copy already matches");
    ASSERT_NE(reportFor(kept, "settings.ini"), nullptr);
    EXPECT_EQ(reportFor(kept, "settings.ini")->outcome, LegacyFileOutcome::conflictRetained);
    EXPECT_EQ(reportFor(kept, "settings.ini")->detail,
              "a different Morvi copy exists and was kept; the legacy copy is in the backup");
    EXPECT_EQ(test::readText(data() / "settings.ini"), "morvi ini");
    EXPECT_EQ(test::readText(backup() / "legacy" / "settings.ini"), "legacy ini");
    EXPECT_FALSE(fs::exists(backup() / "replaced"));

    LegacyImportRequest again = request(true);
    again.timestamp = "20260301T140510Z";
    const LegacyImportResult replaced = importLegacyData(again);
    EXPECT_EQ(replaced.status, LegacyImportStatus::imported);
    ASSERT_NE(reportFor(replaced, "settings.ini"), nullptr);
    EXPECT_EQ(reportFor(replaced, "settings.ini")->outcome, LegacyFileOutcome::replaced);
    EXPECT_EQ(reportFor(replaced, "settings.ini")->detail, "the previous Morvi copy is in the backup");
    EXPECT_EQ(test::readText(data() / "settings.ini"), "legacy ini");
    EXPECT_EQ(test::readText(replaced.backupFolder / "replaced" / "settings.ini"), "morvi ini");
    EXPECT_FALSE(fs::exists(replaced.backupFolder / "replaced" / "settings.xml")) << "matching copies stay";
    EXPECT_FALSE(anyTemporaryLeft(root_.path()));
}

TEST_F(LegacyImportTest, StopsBeforeWritingWhenADestinationOrTheBackupIsInTheWay) {
    legacyFile("settings.xml", kLegacySettings);
    legacyFile("materials.json", "[]");
    fs::create_directories(data() / "materials.json");
    LegacyImportResult result = importLegacyData(request());
    EXPECT_EQ(result.status, LegacyImportStatus::failed);
    EXPECT_EQ(result.notes,
              std::vector<std::string>{"The destination materials.json is not a file; nothing was changed."});
    EXPECT_FALSE(fs::exists(data() / "legacy-migration"));
    EXPECT_FALSE(fs::exists(data() / "settings.xml"));

    fs::remove(data() / "materials.json");
    fs::create_directories(backup());
    result = importLegacyData(request());
    EXPECT_EQ(result.notes, std::vector<std::string>{"The backup folder already exists; nothing was changed."});
    EXPECT_EQ(result.backupFolder, backup());
    EXPECT_FALSE(fs::exists(data() / "settings.xml"));
    EXPECT_FALSE(fs::exists(backup() / "report.txt")) << "a run that stops early writes no report file";

    fs::remove_all(data());
    test::writeText(data(), "a file where the data folder should be");
    result = importLegacyData(request());
    EXPECT_EQ(result.status, LegacyImportStatus::failed);
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_EQ(result.notes[0].rfind("Could not create the backup folder: ", 0), 0u) << result.notes[0];
}

TEST_F(LegacyImportTest, OneFailedFileLeavesTheOthersProcessed) {
    legacyFile("settings.ini", "ini");
    legacyFile("materials.json", "[]");
    fs::create_directories(data());
    // A link planted at the temporary name must not be written through.
    test::writeText(root_ / "victim.txt", "untouched");
    fs::create_symlink(root_ / "victim.txt", data() / "settings.ini.migration-tmp");

    const LegacyImportResult result = importLegacyData(request());
    EXPECT_EQ(result.status, LegacyImportStatus::failed);
    ASSERT_NE(reportFor(result, "settings.ini"), nullptr);
    EXPECT_EQ(reportFor(result, "settings.ini")->outcome, LegacyFileOutcome::failed);
    EXPECT_EQ(reportFor(result, "settings.ini")->detail, "could not write settings.ini.migration-tmp");
    ASSERT_NE(reportFor(result, "materials.json"), nullptr);
    EXPECT_EQ(reportFor(result, "materials.json")->outcome, LegacyFileOutcome::copied);
    EXPECT_EQ(test::readText(root_ / "victim.txt"), "untouched");
    EXPECT_FALSE(fs::exists(data() / "settings.ini"));
    EXPECT_EQ(test::readText(backup() / "report.txt").rfind("Legacy OstrivaneCAD data import: failed\n", 0), 0u);
}

TEST_F(LegacyImportTest, RepositoryNotes) {
    const fs::path repository = root_ / "models";
    fs::create_directories(repository / ".ostrivane" / "work");
    legacyFile("settings.xml", "<ostrivaneCadSettings><documents repositoryRoot=\"" + repository.string() +
                                   "\"/></ostrivaneCadSettings>");
    LegacyImportResult result = importLegacyData(request());
    EXPECT_EQ(result.notes,
              (std::vector<std::string>{
                  "Models stay in the repository folder " + repository.string() + "; they were not moved.",
                  "Uncommitted working files remain in " + (repository / ".ostrivane" / "work").string() +
                      " and were not moved."}));

    fs::remove_all(data());
    legacyFile("settings.xml", "<ostrivaneCadSettings><documents repositoryRoot=\"\"/></ostrivaneCadSettings>");
    result = importLegacyData(request());
    EXPECT_EQ(result.notes,
              std::vector<std::string>{"The legacy settings name no repository folder, so the default Morvi repository "
                                       "folder applies; no models were moved."});
}

TEST(LegacySettingsText, RepositoryRootAndRootElement) {
    struct RootCase {
        const char* settings;
        std::optional<std::string> root;
    };
    const std::vector<RootCase> cases = {
        {"<documents repositoryRoot=\"/m\"/>", "/m"},
        {"<x repositoryRoot=\"/no\"/><documents repositoryRoot=\"/yes\">", "/yes"},
        {"<documents other=\"1\" repositoryRoot=\"a&amp;b\">", "a&amp;b"},
        {"<documents repositoryRoot=\"\">", ""},
        {"<documents></documents><y repositoryRoot=\"/late\"/>", std::nullopt},
        {"<documents repositoryRoot=\"/open", std::nullopt},
        {"<documents repositoryRoot='/single'>", std::nullopt},
        {"<documents repositoryRoot=\"/no-end-of-tag\"", "/no-end-of-tag"},
        {"<settings/>", std::nullopt},
        {"", std::nullopt},
    };
    for (const RootCase& c : cases) EXPECT_EQ(legacyRepositoryRoot(c.settings), c.root) << c.settings;

    EXPECT_EQ(renameLegacySettingsRoot("settings.xml",
                                       "<ostrivaneCadSettings a=\"1\"><ostrivaneCadSettings/>"
                                       "</ostrivaneCadSettings></ostrivaneCadSettings>"),
              "<morviCadSettings a=\"1\"><morviCadSettings/></morviCadSettings></morviCadSettings>");
    EXPECT_EQ(renameLegacySettingsRoot("settings.ini", "<ostrivaneCadSettings>"), "<ostrivaneCadSettings>");
    EXPECT_EQ(renameLegacySettingsRoot("Settings.xml", "<ostrivaneCadSettings>"), "<ostrivaneCadSettings>");
    EXPECT_EQ(renameLegacySettingsRoot("settings.xml", "<ostrivaneCadSettingsX/>"), "<morviCadSettingsX/>");
    EXPECT_EQ(legacyImportTimestamp(2026, 3, 1, 14, 5, 9), "20260301T140509Z");
}

TEST(PublishVerified, WritesThroughAVerifiedTemporaryFile) {
    test::TempDir dir;
    std::string error;
    EXPECT_TRUE(publishVerified(dir / "a.txt", "content", error)) << error;
    EXPECT_EQ(test::readText(dir / "a.txt"), "content");
    EXPECT_FALSE(fs::exists(dir / "a.txt.migration-tmp"));
    EXPECT_TRUE(fileHasContent(dir / "a.txt", "content"));
    EXPECT_FALSE(fileHasContent(dir / "a.txt", "conten"));
    EXPECT_FALSE(fileHasContent(dir / "none.txt", ""));
    EXPECT_EQ(readWholeFile(dir / "none.txt"), std::nullopt);

    EXPECT_FALSE(publishVerified(dir / "missing" / "b.txt", "x", error));
    EXPECT_EQ(error, "could not write b.txt.migration-tmp");

    fs::create_directories(dir / "c.txt" / "inside");
    EXPECT_FALSE(publishVerified(dir / "c.txt", "x", error));
    EXPECT_EQ(error.rfind("could not publish the file: ", 0), 0u) << error;
    EXPECT_FALSE(fs::exists(dir / "c.txt.migration-tmp"));
}

class LegacyImportRun : public ::testing::Test {
protected:
    void legacyFile(const std::string& name, const std::string& content) const {
        fs::create_directories(root_ / "OstrivaneCAD");
        test::writeText(root_ / "OstrivaneCAD" / name, content);
    }
    static std::vector<EventLogRecord> migrationEntriesSince(std::uint64_t sequence) {
        std::vector<EventLogRecord> entries;
        for (auto& record : eventLogSnapshot()) {
            if (record.sequence > sequence && record.category == "migration") entries.push_back(record);
        }
        return entries;
    }
    static std::uint64_t lastSequence() {
        const auto snapshot = eventLogSnapshot();
        return snapshot.empty() ? 0 : snapshot.back().sequence;
    }

    test::TempDir root_;
    test::ScopedVariable localAppData_{"LOCALAPPDATA", root_.path().string()};
};

TEST_F(LegacyImportRun, ExitCodesAndLoggedReport) {
    std::uint64_t since = lastSequence();
    EXPECT_EQ(runLegacyDataImport(false), 5);
    auto entries = migrationEntriesSince(since);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Legacy OstrivaneCAD data import: nothing_to_import");
    EXPECT_EQ(entries[0].level, LogLevel::information);
    EXPECT_TRUE(entries[0].uncatalogued);
    EXPECT_EQ(entries[1].message, "Note: No legacy settings folder exists.");

    legacyFile("settings.ini", "legacy");
    since = lastSequence();
    EXPECT_EQ(runLegacyDataImport(false), 0);
    EXPECT_EQ(test::readText(root_ / "MorviCAD" / "settings.ini"), "legacy");
    entries = migrationEntriesSince(since);
    ASSERT_GE(entries.size(), 3u);
    EXPECT_EQ(entries[0].message, "Legacy OstrivaneCAD data import: imported");
    EXPECT_EQ(entries[1].message.rfind("Backup: " + (root_ / "MorviCAD" / "legacy-migration").string(), 0), 0u);

    // A fresh root, so that this run cannot share the previous run's second.
    test::TempDir other;
    test::ScopedVariable otherRoot("LOCALAPPDATA", other.path().string());
    fs::create_directories(other / "OstrivaneCAD");
    fs::create_directories(other / "MorviCAD");
    test::writeText(other / "OstrivaneCAD" / "settings.ini", "legacy");
    test::writeText(other / "MorviCAD" / "settings.ini", "different");
    since = lastSequence();
    EXPECT_EQ(runLegacyDataImport(false), 3);
    EXPECT_EQ(test::readText(other / "MorviCAD" / "settings.ini"), "different");
    entries = migrationEntriesSince(since);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].message, "Legacy OstrivaneCAD data import: conflicts_retained");
    for (const auto& entry : entries) EXPECT_EQ(entry.level, LogLevel::warning) << entry.message;
}

TEST_F(LegacyImportRun, FailuresExitWithFour) {
    fs::create_directories(root_ / "MorviCAD" / "settings.ini");
    legacyFile("settings.ini", "legacy");
    std::uint64_t since = lastSequence();
    EXPECT_EQ(runLegacyDataImport(true), 4);
    auto entries = migrationEntriesSince(since);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].message, "Legacy OstrivaneCAD data import: failed");
    EXPECT_EQ(entries[0].level, LogLevel::error);

    test::ScopedVariable unset("LOCALAPPDATA", std::nullopt);
    since = lastSequence();
    EXPECT_EQ(runLegacyDataImport(false), 4);
    entries = migrationEntriesSince(since);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].message, "Legacy data import failed: LOCALAPPDATA is not set");
    EXPECT_EQ(entries[0].level, LogLevel::error);
}

}  // namespace
}  // namespace morvi::application
