#include "platform/user_key_store.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/platform/platform_test_support.h"
#include "tests/support/child_process.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_data.h"

namespace morvi::platform {
namespace {

using test::ChildProcess;
using test::readWholeFile;
using test::TempDir;

std::filesystem::path storeFileIn(const TempDir& folder) { return folder / "config" / "MorviCAD" / "user-environment"; }

std::optional<std::string> readPlain(const UserKeyStore& store, std::string_view name) {
    std::error_code error;
    auto value = store.read(name, error);
    EXPECT_FALSE(error) << error.message();
    if (!value) return std::nullopt;
    return value->reveal();
}

// Writes keys K<args[1]>_0 .. K<args[1]>_<args[2]-1> into the store args[0].
MORVI_TEST_CHILD(writeManyKeys) {
    UserKeyStore store(args.at(0));
    const int count = std::stoi(args.at(2));
    for (int i = 0; i < count; ++i) {
        if (store.write("K" + args.at(1) + "_" + std::to_string(i), "v" + std::to_string(i))) return 2;
    }
    return 0;
}

TEST(UserKeyStoreTest, ValuesSurviveAReloadInAPrivateFile) {
    TempDir folder;
    const auto file = storeFileIn(folder);
    const std::pair<std::string, std::string> entries[] = {
        {"MORVI_OPENAI_API_KEY", "sk-abc123"},
        {"EMPTY_VALUE", ""},
        {"WITH_EQUALS", "a=b=c"},
        {"LINES", "line one\nline two\r\n"},
        {"BACKSLASHES", "C:\\path\\n-not-a-newline\\"},
        {"back\\slash.name", "x"},
        {"UNICODE", "\xC3\xBC\xC3\xB1\xC3\xAF"},
        {"LONG", std::string(20000, 'k')},
    };
    {
        UserKeyStore store(file);
        for (const auto& [name, value] : entries) ASSERT_FALSE(store.write(name, value)) << name;
        ASSERT_FALSE(store.write("MORVI_OPENAI_API_KEY", "sk-replaced"));
    }
    EXPECT_EQ(test::permissionBits(file), 0600u);
    EXPECT_EQ(test::permissionBits(file.parent_path()), 0700u);

    const UserKeyStore reloaded(file);
    EXPECT_EQ(readPlain(reloaded, "MORVI_OPENAI_API_KEY"), "sk-replaced");
    for (const auto& [name, value] : entries) {
        if (name != "MORVI_OPENAI_API_KEY") {
            EXPECT_EQ(readPlain(reloaded, name), value) << name;
        }
    }
    EXPECT_EQ(readPlain(reloaded, "NOT_STORED"), std::nullopt);
    std::error_code error;
    EXPECT_EQ(reloaded.readAll(error).size(), std::size(entries));

    const auto text = readWholeFile(file);
    EXPECT_EQ(text.rfind("# MorviCAD user keys\n", 0), 0u);
    EXPECT_NE(text.find("LINES=line one\\nline two\\r\\n\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + static_cast<long>(std::size(entries)))
        << "one line per entry: no raw line breaks from values";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"user-environment", "user-environment.lock"}));
}

TEST(UserKeyStoreTest, RemovingEntriesAndRefusingBadInput) {
    TempDir folder;
    const auto file = storeFileIn(folder);
    UserKeyStore store(file);
    EXPECT_FALSE(store.remove("ABSENT"));
    EXPECT_FALSE(std::filesystem::exists(file.parent_path())) << "removing from nothing creates nothing";

    ASSERT_FALSE(store.write("KEEP", "1"));
    ASSERT_FALSE(store.write("DROP", "2"));
    EXPECT_FALSE(store.remove("DROP"));
    EXPECT_FALSE(store.remove("DROP"));
    EXPECT_EQ(readPlain(store, "DROP"), std::nullopt);
    EXPECT_EQ(readPlain(store, "KEEP"), "1");

    const auto before = readWholeFile(file);
    const std::string nul("A\0B", 3);
    for (const std::string& name : {std::string(), std::string("A=B"), nul, std::string("A\nB")}) {
        EXPECT_EQ(store.write(name, "v"), std::errc::invalid_argument);
        EXPECT_EQ(store.remove(name), std::errc::invalid_argument);
        EXPECT_EQ(readPlain(store, name), std::nullopt);
    }
    EXPECT_EQ(store.write("VALUE_WITH_NUL", std::string_view(nul)), std::errc::invalid_argument);
    EXPECT_EQ(readWholeFile(file), before);
}

TEST(UserKeyStoreTest, HandEditedFileIsReadLeniently) {
    TempDir folder;
    const auto file = storeFileIn(folder);
    std::filesystem::create_directories(file.parent_path());
    std::filesystem::copy_file(test::testDataFolder() / "platform" / "user-environment-damaged", file);
    ::chmod(file.c_str(), 0644);
    UserKeyStore store(file);
    EXPECT_EQ(readPlain(store, "MORVI_API_KEY"), "sk-second") << "the later line wins";
    EXPECT_EQ(readPlain(store, "MULTI"), "line one\nline two\\end");
    EXPECT_EQ(readPlain(store, "EMPTY"), "");
    EXPECT_EQ(readPlain(store, "BAD_ESCAPE"), std::nullopt);

    ASSERT_FALSE(store.write("MORVI_API_KEY", "sk-third"));
    EXPECT_EQ(readPlain(store, "MORVI_API_KEY"), "sk-third");
    EXPECT_EQ(test::permissionBits(file), 0600u) << "a loose file is tightened when rewritten";
    const auto text = readWholeFile(file);
    for (const char* kept :
         {"# saved by hand\n", "no equals sign here\n", "BAD_ESCAPE=abc\\qdef\n", "=value without a name\n"}) {
        EXPECT_NE(text.find(kept), std::string::npos) << "unreadable lines are kept: " << kept;
    }
    EXPECT_EQ(text.find("sk-first"), std::string::npos);
    EXPECT_EQ(text.find("sk-second"), std::string::npos);
    EXPECT_EQ(text.find("# MorviCAD user keys"), text.rfind("# MorviCAD user keys"));
}

TEST(UserKeyStoreTest, UnusableFilesAreReportedAndNeverOverwritten) {
    TempDir folder;
    const auto file = storeFileIn(folder);
    std::filesystem::create_directories(file.parent_path());

    test::writeWholeFile(folder / "elsewhere", "A=1\n");
    std::filesystem::create_symlink(folder / "elsewhere", file);
    UserKeyStore linked(file);
    std::error_code error;
    EXPECT_FALSE(linked.read("A", error));
    EXPECT_EQ(error, std::errc::too_many_symbolic_link_levels);
    EXPECT_TRUE(linked.write("A", "2"));
    EXPECT_EQ(readWholeFile(folder / "elsewhere"), "A=1\n");
    std::filesystem::remove(file);

    test::writeWholeFile(file, std::string((1 << 20) + 1, 'x'));
    UserKeyStore huge(file);
    EXPECT_FALSE(huge.read("A", error));
    EXPECT_EQ(error, std::errc::file_too_large);
    EXPECT_EQ(huge.write("A", "1"), std::errc::file_too_large);
    EXPECT_EQ(std::filesystem::file_size(file), (1u << 20) + 1);

    UserKeyStore nowhere("");
    EXPECT_TRUE(nowhere.write("A", "1"));

    // The store's folder must be private: a loose one of this user is tightened,
    // one of another user refused.
    TempDir other;
    const auto looseFile = other / "loose" / "user-environment";
    std::filesystem::create_directory(looseFile.parent_path());
    ::chmod(looseFile.parent_path().c_str(), 0777);
    EXPECT_FALSE(UserKeyStore(looseFile).write("A", "1"));
    EXPECT_EQ(test::permissionBits(looseFile.parent_path()), 0700u);
    if (::geteuid() == 0) {
        const auto foreignFile = other / "foreign" / "user-environment";
        std::filesystem::create_directory(foreignFile.parent_path());
        ASSERT_EQ(::chown(foreignFile.parent_path().c_str(), 65534, 65534), 0);
        EXPECT_EQ(UserKeyStore(foreignFile).write("A", "1"), std::errc::permission_denied);
        EXPECT_FALSE(std::filesystem::exists(foreignFile));
    }
}

TEST(UserKeyStoreTest, ConcurrentWritersInTwoProcessesLoseNothing) {
    TempDir folder;
    const auto file = storeFileIn(folder);
    constexpr int kPerChild = 25;
    auto first = ChildProcess::start("writeManyKeys", {file.string(), "1", std::to_string(kPerChild)});
    auto second = ChildProcess::start("writeManyKeys", {file.string(), "2", std::to_string(kPerChild)});
    EXPECT_EQ(first.wait(), 0);
    EXPECT_EQ(second.wait(), 0);
    const UserKeyStore store(file);
    for (const char* child : {"1", "2"}) {
        for (int i = 0; i < kPerChild; ++i) {
            const auto name = std::string("K") + child + "_" + std::to_string(i);
            EXPECT_EQ(readPlain(store, name), "v" + std::to_string(i)) << name;
        }
    }
}

TEST(UserKeyStoreTest, StoredKeysFillTheEnvironmentWithoutOverridingIt) {
    TempDir folder;
    UserKeyStore store(storeFileIn(folder));
    ASSERT_FALSE(store.write("MORVI_TEST_GIVEN", "stored"));
    ASSERT_FALSE(store.write("MORVI_TEST_SAVED", "stored"));
    test::ScopedEnvironment scope;
    scope.set("MORVI_TEST_GIVEN", "explicit");
    scope.set("MORVI_TEST_SAVED", std::nullopt);
    EXPECT_FALSE(applyUserKeysToEnvironment(store));
    EXPECT_EQ(environmentValue("MORVI_TEST_GIVEN"), "explicit");
    EXPECT_EQ(environmentValue("MORVI_TEST_SAVED"), "stored");

    EXPECT_FALSE(applyUserKeysToEnvironment(UserKeyStore(folder / "no-such-file")));

    // A copy of the keys that a killed writer left beside the store goes at
    // start, before anything writes.
    const auto stale = storeFileIn(folder).parent_path() / ".user-environment.tmp-5ca1ab1e0000";
    { std::ofstream(stale) << "# MorviCAD user keys\nMORVI_TEST_REMOVED=secret\n"; }
    EXPECT_FALSE(applyUserKeysToEnvironment(store));
    EXPECT_FALSE(std::filesystem::exists(stale));
    EXPECT_TRUE(std::filesystem::exists(storeFileIn(folder)));

    scope.set("XDG_CONFIG_HOME", "/cfg");
    EXPECT_EQ(UserKeyStore::defaultFile(), "/cfg/MorviCAD/user-environment");
    scope.set("XDG_CONFIG_HOME", std::nullopt);
    scope.set("HOME", "/home/someone");
    EXPECT_EQ(UserKeyStore::defaultFile(), "/home/someone/.config/MorviCAD/user-environment");
}

TEST(SecretValueTest, PrintingNeverShowsTheValue) {
    const SecretValue secret(std::string("sk-live-0123456789"));
    std::ostringstream out;
    out << secret;
    EXPECT_EQ(out.str(), "<hidden>");
    EXPECT_EQ(testing::PrintToString(secret).find("sk-live"), std::string::npos);
    EXPECT_EQ(testing::PrintToString(std::optional<SecretValue>(secret)).find("sk-live"), std::string::npos);
    EXPECT_EQ(secret.reveal(), "sk-live-0123456789");

    SecretValue copy(secret);
    SecretValue moved(std::move(copy));
    EXPECT_TRUE(copy.empty()) << "a moved-from value keeps nothing";
    SecretValue assigned;
    assigned = moved;
    EXPECT_EQ(assigned, secret);
    assigned = SecretValue(std::string("other"));
    EXPECT_EQ(assigned.reveal(), "other");
}

}  // namespace
}  // namespace morvi::platform
