#pragma once
// The start request taken from the command line and the model path check that
// the command line and the single-instance hand-over share.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace morvi::application {

enum class StartMode { normal, legacyImport };

// An argument the start request does not use, with the reason.
struct IgnoredArgument {
    std::string text;
    std::string reason;  // a clause such as "it is not an absolute path"
    friend bool operator==(const IgnoredArgument&, const IgnoredArgument&) = default;
};

struct StartRequest {
    StartMode mode = StartMode::normal;
    bool replaceExisting = false;
    // The first argument that names an existing model file, normalised.
    std::optional<std::filesystem::path> modelPath;
    // Every argument that was not used, in command-line order.
    std::vector<IgnoredArgument> ignoredArguments;
};

inline constexpr std::string_view kImportLegacyDataOption = "--import-legacy-data";
inline constexpr std::string_view kReplaceExistingOption = "--replace-existing";
// Longest accepted model path, in UTF-16 units.
inline constexpr std::size_t kMaxModelPathUnits = 32767;

// The arguments of main without the program name.
std::vector<std::string> splitCommandLine(int argc, const char* const* argv);

// Shells here pass model paths as the user typed them, often relative to the
// working folder; the start request and the hand-over take only absolute
// paths, so a relative argument with a model extension is made absolute
// against the given folder before parsing. Other arguments are unchanged.
std::vector<std::string> absoluteModelArguments(std::vector<std::string> arguments,
                                                const std::filesystem::path& workingFolder);

StartRequest parseStartRequest(const std::vector<std::string>& arguments);

// The path in lexically normal form when it is absolute, well-formed UTF-8 of
// 1 to 32,767 UTF-16 units without NUL, has a model extension and names an
// existing regular file; none otherwise.
std::optional<std::filesystem::path> validateModelPath(std::string_view text);
// Why validateModelPath refuses the text, as a clause ("it is not an absolute
// path"); empty when it accepts it. A name that is not UTF-8 is told apart
// from a missing file, since such a file may well exist.
std::string modelPathRefusal(std::string_view text);

// The argument as a log line shows it: in double quotes, bytes that are not
// printable UTF-8 as \xNN, cut after about `limit` bytes with "..." added.
std::string quotedArgument(std::string_view text, std::size_t limit = 160);

// ".mrv" or ".osv" when the last element's extension is one of them (ASCII case
// ignored), the empty text otherwise.
std::string_view recognisedModelExtension(const std::filesystem::path& path);
bool hasRecognisedModelExtension(const std::filesystem::path& path);

// Whether the path names an existing regular file, links followed; the error
// of the status query is passed out.
bool isRegularFile(const std::filesystem::path& path, std::error_code& error);

}  // namespace morvi::application
