#pragma once
// Shared pieces of the process entry's tests: a private data folder, runtime
// folder and configuration folder for one test, and readers of the log.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scoped_variable.h"
#include "tests/support/temp_dir.h"

namespace morvi::test {

// LOCALAPPDATA, XDG_RUNTIME_DIR and XDG_CONFIG_HOME pointed at folders of
// one temporary folder, so that nothing reaches the user's own instance.
class PrivateFolders {
public:
    PrivateFolders();
    const std::filesystem::path& root() const { return root_.path(); }
    std::filesystem::path dataFolder() const { return root_.path() / "data" / "MorviCAD"; }
    std::filesystem::path runtimeFolder() const { return root_.path() / "run"; }
    // The same variables as "NAME=value" entries for a child process.
    std::vector<std::string> environment() const;
    // Every line of every log file, in file order.
    std::vector<std::string> logLines() const;
    void writeSettings(const std::string& text) const;

private:
    TempDir root_;
    std::optional<ScopedVariable> data_;
    std::optional<ScopedVariable> runtime_;
    std::optional<ScopedVariable> config_;
};

// The messages of the in-memory event log, oldest first.
std::vector<std::string> eventMessages();
// Whether the lines contain each text, in this order (other lines between).
bool containsInOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts);

}  // namespace morvi::test
