#include "tests/app/app_test_support.h"

#include <algorithm>
#include <sys/stat.h>

#include "runtime/log/application_log.h"
#include "tests/support/text_file.h"

namespace morvi::test {

PrivateFolders::PrivateFolders() {
    std::filesystem::create_directories(root_.path() / "data");
    std::filesystem::create_directories(root_.path() / "run");
    std::filesystem::create_directories(root_.path() / "config");
    ::chmod((root_.path() / "run").c_str(), 0700);
    data_.emplace("LOCALAPPDATA", (root_.path() / "data").string());
    runtime_.emplace("XDG_RUNTIME_DIR", (root_.path() / "run").string());
    config_.emplace("XDG_CONFIG_HOME", (root_.path() / "config").string());
}

std::vector<std::string> PrivateFolders::environment() const {
    return {"LOCALAPPDATA=" + (root_.path() / "data").string(), "XDG_RUNTIME_DIR=" + (root_.path() / "run").string(),
            "XDG_CONFIG_HOME=" + (root_.path() / "config").string()};
}

std::vector<std::string> PrivateFolders::logLines() const {
    std::vector<std::string> lines;
    std::error_code error;
    const auto folder = dataFolder() / "logs";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        const auto fileLines = readLines(file);
        lines.insert(lines.end(), fileLines.begin(), fileLines.end());
    }
    return lines;
}

void PrivateFolders::writeSettings(const std::string& text) const {
    std::filesystem::create_directories(dataFolder());
    writeText(dataFolder() / "settings.xml", text);
}

std::vector<std::string> eventMessages() {
    std::vector<std::string> messages;
    for (const auto& record : application::eventLogSnapshot()) messages.push_back(record.message);
    return messages;
}

bool containsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts) {
    std::size_t next = 0;
    for (const auto& line : lines) {
        if (next < texts.size() && line.find(texts[next]) != std::string::npos) ++next;
    }
    return next == texts.size();
}

}  // namespace morvi::test
