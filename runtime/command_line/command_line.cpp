#include "runtime/command_line/command_line.h"

#include <array>

#include "runtime/command_line/utf16_text.h"

namespace morvi::application {
namespace fs = std::filesystem;
namespace {

constexpr std::array<std::string_view, 2> kModelExtensions = {".mrv", ".osv"};

char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view found, std::string_view entry) {
    if (found.size() != entry.size()) return false;
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (static_cast<unsigned char>(found[i]) >= 128) return false;
        if (foldAscii(found[i]) != entry[i]) return false;
    }
    return true;
}

// The extension of the last path element: from its last full stop to its
// end. "." and "..", and names whose only full stop is the first byte, have none.
std::string_view lastElementExtension(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    const std::string_view element = slash == std::string_view::npos ? path : path.substr(slash + 1);
    if (element == "." || element == "..") return {};
    const std::size_t dot = element.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return element.substr(dot);
}

std::string_view recognisedExtensionOf(std::string_view path) {
    const std::string_view extension = lastElementExtension(path);
    for (const std::string_view entry : kModelExtensions) {
        if (equalsIgnoringAsciiCase(extension, entry)) return entry;
    }
    return {};
}

// The decision of validateModelPath with its reason.
struct ModelPathCheck {
    std::optional<fs::path> path;
    std::string refusal;
};

ModelPathCheck refused(std::string reason) { return {std::nullopt, std::move(reason)}; }

ModelPathCheck checkModelPath(std::string_view text) {
    if (text.empty()) return refused("it is empty");
    if (text.find('\0') != std::string_view::npos) return refused("it contains a NUL character");
    const auto units = utf8ToUtf16(text);
    if (!units) {
        std::error_code error;
        const bool exists = fs::exists(fs::status(fs::path(std::string(text)), error));
        return refused(exists ? "the file exists, but its name is not UTF-8 text and cannot be opened as a model"
                              : "it is not UTF-8 text");
    }
    if (units->size() > kMaxModelPathUnits) {
        return refused("it is longer than " + std::to_string(kMaxModelPathUnits) + " UTF-16 units");
    }
    if (text.front() == '-') return refused("it is not an option the program knows");
    if (text.front() != '/') return refused("it is not an absolute path");
    if (recognisedExtensionOf(text).empty()) return refused("it does not end in .mrv or .osv");
    // The file checked is the file returned: the normal form is what callers
    // open, and "name/.." may differ from the kernel's walk through a link.
    fs::path normal = fs::path(std::string(text)).lexically_normal();
    if (recognisedExtensionOf(normal.native()).empty()) return refused("it does not end in .mrv or .osv");
    std::error_code error;
    if (!isRegularFile(normal, error)) {
        return refused(error ? "it cannot be found (" + error.message() + ")" : "it is not a regular file");
    }
    return {std::move(normal), {}};
}

bool isPrintableAscii(unsigned char c) { return c >= 0x20 && c < 0x7F; }

// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t utf8SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    if (length == 0 || at + length > text.size()) return 0;
    return utf8ToUtf16(text.substr(at, length)) ? length : 0;
}

}  // namespace

std::vector<std::string> splitCommandLine(int argc, const char* const* argv) {
    std::vector<std::string> arguments;
    if (argv == nullptr) return arguments;
    for (int i = 1; i < argc; ++i) {
        if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
    }
    return arguments;
}

std::vector<std::string> absoluteModelArguments(std::vector<std::string> arguments, const fs::path& workingFolder) {
    if (workingFolder.empty() || !workingFolder.is_absolute()) return arguments;
    for (std::string& argument : arguments) {
        if (argument.empty() || argument.front() == '/' || argument.front() == '-') continue;
        if (argument.find('\0') != std::string::npos) continue;
        if (recognisedExtensionOf(argument).empty()) continue;
        argument = (workingFolder / argument).native();
    }
    return arguments;
}

StartRequest parseStartRequest(const std::vector<std::string>& arguments) {
    StartRequest request;
    if (!arguments.empty() && arguments.front() == kImportLegacyDataOption) {
        request.mode = StartMode::legacyImport;
        for (std::size_t i = 1; i < arguments.size(); ++i) {
            if (arguments[i] == kReplaceExistingOption) {
                request.replaceExisting = true;
            } else {
                request.ignoredArguments.push_back({arguments[i], "the legacy data import takes no argument but " +
                                                                      std::string(kReplaceExistingOption)});
            }
        }
        return request;
    }
    for (const std::string& argument : arguments) {
        ModelPathCheck check = checkModelPath(argument);
        if (!request.modelPath && check.path) {
            request.modelPath = std::move(check.path);
            continue;
        }
        if (check.path) check.refusal = "only the first model path is opened";
        request.ignoredArguments.push_back({argument, std::move(check.refusal)});
    }
    return request;
}

std::optional<fs::path> validateModelPath(std::string_view text) { return checkModelPath(text).path; }

std::string modelPathRefusal(std::string_view text) { return checkModelPath(text).refusal; }

std::string quotedArgument(std::string_view text, std::size_t limit) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        if (out.size() > limit) {
            out += "...\"";
            return out;
        }
        const auto byte = static_cast<unsigned char>(text[at]);
        if (isPrintableAscii(byte)) {
            if (byte == '"' || byte == '\\') out.push_back('\\');
            out.push_back(static_cast<char>(byte));
            ++at;
        } else if (const std::size_t length = byte >= 0x80 ? utf8SequenceLength(text, at) : 0) {
            out.append(text.substr(at, length));
            at += length;
        } else {
            out += "\\x";
            out.push_back(kHex[byte >> 4]);
            out.push_back(kHex[byte & 0x0F]);
            ++at;
        }
    }
    out.push_back('"');
    return out;
}

std::string_view recognisedModelExtension(const fs::path& path) { return recognisedExtensionOf(path.native()); }

bool hasRecognisedModelExtension(const fs::path& path) { return !recognisedModelExtension(path).empty(); }

bool isRegularFile(const fs::path& path, std::error_code& error) {
    error.clear();
    const fs::file_status status = fs::status(path, error);
    return !error && status.type() == fs::file_type::regular;
}

}  // namespace morvi::application
