#include "runtime/command_line/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/runtime/runtime_test_support.h"
#include "tests/support/temp_dir.h"

namespace morvi::application {
namespace {
namespace fs = std::filesystem;

class CommandLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir_ / "models");
        fs::create_directories(dir_ / "deep" / "er");
        fs::create_directories(dir_ / "folder.mrv");
        for (const char* name :
             {"models/part.MRV", "models/second.mrv", "models/old.Osv", "models/note.txt", "models/.mrv",
              "models/..mrv", "models/x.mrv:1", "deep/er/only-here.mrv", "only-top.mrv", "models/bad\xff.mrv"}) {
            test::writeText(dir_ / name, "model");
        }
        fs::create_symlink(dir_ / "deep" / "er", dir_ / "models" / "link");
        fs::create_symlink(dir_ / "models" / "second.mrv", dir_ / "models" / "alias.mrv");
    }
    std::string at(const std::string& relative) const { return (dir_.path() / relative).string(); }

    test::TempDir dir_;
};

TEST_F(CommandLineTest, ModelPathCheckAndNormalForm) {
    struct PathCase {
        std::string text;
        std::optional<std::string> accepted;
    };
    const std::string root = dir_.path().string();
    const std::vector<PathCase> cases = {
        {at("models/part.MRV"), at("models/part.MRV")},
        {root + "//models///part.MRV", at("models/part.MRV")},
        {root + "/./models/../models/./part.MRV", at("models/part.MRV")},
        {at("models/old.Osv"), at("models/old.Osv")},
        {at("models/alias.mrv"), at("models/alias.mrv")},
        {at("models/..mrv"), at("models/..mrv")},
        // The checked file is the returned one: the normal form drops "link/..".
        {at("models/link/../../only-top.mrv"), at("only-top.mrv")},
        {at("models/link/../only-here.mrv"), std::nullopt},
        {at("folder.mrv"), std::nullopt},
        {at("models/missing.mrv"), std::nullopt},
        {at("models/note.txt"), std::nullopt},
        {at("models/.mrv"), std::nullopt},
        {at("models/x.mrv:1"), std::nullopt},
        {at("models/bad\xff.mrv"), std::nullopt},
        {"models/part.MRV", std::nullopt},
        {"./part.mrv", std::nullopt},
        {"part.mrv", std::nullopt},
        {"", std::nullopt},
        {at("models/part.MRV") + std::string(1, '\0') + "x.mrv", std::nullopt},
        {std::string(at("models/part.MRV")).append(1, '\0'), std::nullopt},
    };
    for (const PathCase& c : cases) {
        const auto result = validateModelPath(c.text);
        if (c.accepted) {
            ASSERT_TRUE(result.has_value()) << c.text;
            EXPECT_EQ(result->string(), *c.accepted) << c.text;
        } else {
            EXPECT_FALSE(result.has_value()) << c.text;
        }
    }
}

TEST_F(CommandLineTest, ModelPathLengthIsCountedInUtf16Units) {
    const std::string target = at("models/part.MRV");
    std::string padded = dir_.path().string();
    const std::string tail = "/models/part.MRV";
    while (padded.size() + 2 + tail.size() <= kMaxModelPathUnits) padded += "/.";
    if (padded.size() + tail.size() < kMaxModelPathUnits) padded += "/";
    padded += tail;
    ASSERT_EQ(padded.size(), kMaxModelPathUnits);
    EXPECT_EQ(validateModelPath(padded), fs::path(target));
    EXPECT_EQ(validateModelPath("/" + padded), std::nullopt);

    // "é" is two bytes but one unit; a four-byte character is two units.
    const std::string wide = "\xC3\xA9";
    test::writeText(dir_ / ("models/" + wide + ".mrv"), "model");
    EXPECT_TRUE(validateModelPath(at("models/" + wide + ".mrv")).has_value());
}

TEST(ModelExtension, RecognisesTheTwoModelExtensionsInAnyAsciiCase) {
    struct ExtensionCase {
        const char* path;
        const char* extension;
    };
    const std::vector<ExtensionCase> cases = {
        {"/a/b.mrv", ".mrv"},
        {"/a/b.MRV", ".mrv"},
        {"/a/b.Osv", ".osv"},
        {"b.tar.mrv", ".mrv"},
        {"/a/b.mrvx", ""},
        {"/a.mrv/b", ""},
        {"/a/b.mrv/", ""},
        {"/a/.mrv", ""},
        {"/a/..", ""},
        {"/a/.", ""},
        {"", ""},
        {"/a/b.", ""},
        {"/a/b.mr\xC4\xB0", ""},
        {"/a/b.m\xD2\x91v", ""},
        {"/a/b.mrv.txt", ""},
        {"/a/b.stl", ""},
    };
    for (const ExtensionCase& c : cases) {
        EXPECT_EQ(recognisedModelExtension(fs::path(c.path)), c.extension) << c.path;
        EXPECT_EQ(hasRecognisedModelExtension(fs::path(c.path)), std::string(c.extension) != "") << c.path;
    }
}

TEST_F(CommandLineTest, StartRequestFromArguments) {
    const std::string model = at("models/part.MRV");
    const std::string second = at("models/second.mrv");
    struct RequestCase {
        const char* label;
        std::vector<std::string> arguments;
        StartMode mode;
        bool replaceExisting;
        std::optional<std::string> modelPath;
        std::vector<std::string> ignored;
    };
    const std::vector<RequestCase> cases = {
        {"nothing", {}, StartMode::normal, false, std::nullopt, {}},
        {"import with replace",
         {"--import-legacy-data", "--replace-existing"},
         StartMode::legacyImport,
         true,
         std::nullopt,
         {}},
        {"options in the other order",
         {"--replace-existing", "--import-legacy-data"},
         StartMode::normal,
         false,
         std::nullopt,
         {"--replace-existing", "--import-legacy-data"}},
        {"option case matters",
         {"--IMPORT-LEGACY-DATA"},
         StartMode::normal,
         false,
         std::nullopt,
         {"--IMPORT-LEGACY-DATA"}},
        {"import ignores a model",
         {"--import-legacy-data", model},
         StartMode::legacyImport,
         false,
         std::nullopt,
         {model}},
        {"import keeps later unknowns",
         {"--import-legacy-data", "x", "--replace-existing", "--replace-existing", "--import-legacy-data"},
         StartMode::legacyImport,
         true,
         std::nullopt,
         {"x", "--import-legacy-data"}},
        {"first of two models", {model, second}, StartMode::normal, false, model, {second}},
        {"model after junk", {"-v", "part.mrv", second}, StartMode::normal, false, second, {"-v", "part.mrv"}},
        {"three unusable arguments",
         {"a", "b", at("models/missing.mrv")},
         StartMode::normal,
         false,
         std::nullopt,
         {"a", "b", at("models/missing.mrv")}},
        {"model is normalised", {dir_.path().string() + "//models/part.MRV"}, StartMode::normal, false, model, {}},
        {"replace without import",
         {"--replace-existing", model},
         StartMode::normal,
         false,
         model,
         {"--replace-existing"}},
    };
    for (const RequestCase& c : cases) {
        const StartRequest request = parseStartRequest(c.arguments);
        EXPECT_EQ(request.mode, c.mode) << c.label;
        EXPECT_EQ(request.replaceExisting, c.replaceExisting) << c.label;
        EXPECT_EQ(request.modelPath.has_value(), c.modelPath.has_value()) << c.label;
        if (request.modelPath && c.modelPath) {
            EXPECT_EQ(request.modelPath->string(), *c.modelPath) << c.label;
        }
        std::vector<std::string> ignored;
        for (const IgnoredArgument& argument : request.ignoredArguments) ignored.push_back(argument.text);
        EXPECT_EQ(ignored, c.ignored) << c.label;
    }
}

TEST_F(CommandLineTest, IgnoredArgumentsCarryTheTrueReason) {
    const std::string model = at("models/part.MRV");
    const std::string notUtf8 = at("models/bad\xff.mrv");
    const StartRequest request =
        parseStartRequest({"", "-v", "loose.txt", at("models/note.txt"), at("models/missing.mrv"), at("folder.mrv"),
                           notUtf8, at("models/gone\xff.mrv"), at("models/link/../only-here.mrv"),
                           at("models/x.mrv/.."), model, model, "/" + std::string(kMaxModelPathUnits, 'a') + ".mrv"});
    ASSERT_EQ(request.modelPath, fs::path(model));
    const std::vector<IgnoredArgument> expected = {
        {"", "it is empty"},
        {"-v", "it is not an option the program knows"},
        {"loose.txt", "it is not an absolute path"},
        {at("models/note.txt"), "it does not end in .mrv or .osv"},
        {at("models/missing.mrv"), "it cannot be found (No such file or directory)"},
        {at("folder.mrv"), "it is not a regular file"},
        {notUtf8, "the file exists, but its name is not UTF-8 text and cannot be opened as a model"},
        {at("models/gone\xff.mrv"), "it is not UTF-8 text"},
        {at("models/link/../only-here.mrv"), "it cannot be found (No such file or directory)"},
        {at("models/x.mrv/.."), "it does not end in .mrv or .osv"},
        {model, "only the first model path is opened"},
        {"/" + std::string(kMaxModelPathUnits, 'a') + ".mrv", "it is longer than 32767 UTF-16 units"},
    };
    ASSERT_EQ(request.ignoredArguments.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(request.ignoredArguments[i].text, expected[i].text);
        EXPECT_EQ(request.ignoredArguments[i].reason, expected[i].reason) << expected[i].text.substr(0, 80);
    }
    EXPECT_EQ(modelPathRefusal(std::string(model).append(1, '\0')), "it contains a NUL character");
    EXPECT_EQ(modelPathRefusal(model), "");

    const StartRequest import = parseStartRequest({"--import-legacy-data", model});
    ASSERT_EQ(import.ignoredArguments.size(), 1u);
    EXPECT_EQ(import.ignoredArguments[0].reason, "the legacy data import takes no argument but --replace-existing");
}

TEST(QuotedArgument, EscapesWhatIsNotPrintableUtf8AndClipsLongText) {
    struct Case {
        std::string text;
        std::string shown;
    };
    const Case cases[] = {
        {"/home/u/part.mrv", "\"/home/u/part.mrv\""},
        {"caf\xC3\xA9.mrv", "\"caf\xC3\xA9.mrv\""},
        {"caf\xE9.mrv", "\"caf\\xE9.mrv\""},
        {"a\tb\nc\x7F", "\"a\\x09b\\x0Ac\\x7F\""},
        {"say \"hi\" \\ bye", "\"say \\\"hi\\\" \\\\ bye\""},
        {"\xED\xA0\x80 \xF0\x9F\x98", "\"\\xED\\xA0\\x80 \\xF0\\x9F\\x98\""},
        {"", "\"\""},
    };
    for (const Case& c : cases) EXPECT_EQ(quotedArgument(c.text), c.shown) << c.text;
    const std::string shown = quotedArgument(std::string(1000, 'x'), 20);
    EXPECT_EQ(shown, "\"" + std::string(20, 'x') + "...\"");
}

TEST_F(CommandLineTest, RelativeModelArgumentsResolveAgainstTheWorkingFolder) {
    const std::vector<std::string> typed = {"models/part.MRV",       "-v",      "note.txt", "",
                                            at("models/second.mrv"), "../x.osv"};
    const auto resolved = absoluteModelArguments(typed, dir_.path());
    EXPECT_EQ(resolved, (std::vector<std::string>{at("models/part.MRV"), "-v", "note.txt", "", at("models/second.mrv"),
                                                  at("../x.osv")}));
    const StartRequest request = parseStartRequest(resolved);
    ASSERT_TRUE(request.modelPath.has_value());
    EXPECT_EQ(request.modelPath->string(), at("models/part.MRV"));
    // Without a usable working folder nothing is guessed.
    EXPECT_EQ(absoluteModelArguments(typed, fs::path()), typed);
    EXPECT_EQ(absoluteModelArguments(typed, "relative/folder"), typed);
}

TEST(SplitCommandLine, DropsTheProgramName) {
    const char* argv[] = {"/usr/bin/morvicad", "--import-legacy-data", "a b", "", nullptr};
    EXPECT_EQ(splitCommandLine(4, argv), (std::vector<std::string>{"--import-legacy-data", "a b", ""}));
    EXPECT_TRUE(splitCommandLine(1, argv).empty());
    EXPECT_TRUE(splitCommandLine(0, nullptr).empty());
    const char* withHole[] = {"prog", nullptr, "x"};
    EXPECT_EQ(splitCommandLine(3, withHole), (std::vector<std::string>{"x"}));
}

TEST_F(CommandLineTest, RegularFileCheckFollowsLinksAndReportsErrors) {
    std::error_code error;
    EXPECT_TRUE(isRegularFile(dir_ / "models/alias.mrv", error));
    EXPECT_FALSE(error);
    EXPECT_FALSE(isRegularFile(dir_ / "folder.mrv", error));
    EXPECT_FALSE(isRegularFile(dir_ / "models/part.MRV/inside", error));
    EXPECT_TRUE(error) << "a file used as a folder is an error of the query";
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling.mrv");
    EXPECT_FALSE(isRegularFile(dir_ / "dangling.mrv", error));
}

}  // namespace
}  // namespace morvi::application
