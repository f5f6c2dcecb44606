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

}  // namespace

std::vector<std::string> splitCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  if (argv == nullptr) return arguments;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != nullptr) arguments.emplace_back(argv[i]);
  }
  return arguments;
}

std::vector<std::string> absoluteModelArguments(std::vector<std::string> arguments,
                                                const fs::path& workingFolder) {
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
        request.ignoredArguments.push_back(arguments[i]);
      }
    }
    return request;
  }
  for (const std::string& argument : arguments) {
    if (!request.modelPath) {
      if (auto path = validateModelPath(argument)) {
        request.modelPath = std::move(path);
        continue;
      }
    }
    request.ignoredArguments.push_back(argument);
  }
  return request;
}

std::optional<fs::path> validateModelPath(std::string_view text) {
  if (text.empty() || text.find('\0') != std::string_view::npos) return std::nullopt;
  const auto units = utf8ToUtf16(text);
  if (!units || units->empty() || units->size() > kMaxModelPathUnits) return std::nullopt;
  if (text.front() != '/') return std::nullopt;
  if (recognisedExtensionOf(text).empty()) return std::nullopt;
  // The file checked is the file returned: the normal form is what callers
  // open, and "name/.." may differ from the kernel's walk through a link.
  fs::path normal = fs::path(std::string(text)).lexically_normal();
  if (recognisedExtensionOf(normal.native()).empty()) return std::nullopt;
  std::error_code error;
  if (!isRegularFile(normal, error)) return std::nullopt;
  return normal;
}

std::string_view recognisedModelExtension(const fs::path& path) {
  return recognisedExtensionOf(path.native());
}

bool hasRecognisedModelExtension(const fs::path& path) {
  return !recognisedModelExtension(path).empty();
}

bool isRegularFile(const fs::path& path, std::error_code& error) {
  error.clear();
  const fs::file_status status = fs::status(path, error);
  return !error && status.type() == fs::file_type::regular;
}

}  // namespace morvi::application
