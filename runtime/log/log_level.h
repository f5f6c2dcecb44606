#pragma once
#include <string_view>

namespace morvi::application {

// Severity of an application log entry. Values outside 0..3 that reach the log
// are treated as information.
enum class LogLevel : int { verbose = 0, information = 1, warning = 2, error = 3 };

// 0, 2 and 3 stay; every other value becomes information.
LogLevel normaliseLogLevel(LogLevel level);
// "verbose", "information", "warning", "error"; any other value is "information".
std::string_view logLevelName(LogLevel level);
// Whether an entry of this level reaches the file when the minimum is given.
bool logLevelPasses(LogLevel minimum, LogLevel level);
// "error", "warning" and "verbose" (exact spelling) name their levels; any
// other text is information.
LogLevel logLevelFromName(std::string_view name);

}  // namespace morvi::application
