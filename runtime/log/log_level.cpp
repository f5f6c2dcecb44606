#include "runtime/log/log_level.h"

namespace morvi::application {

LogLevel normaliseLogLevel(LogLevel level) {
    switch (level) {
        case LogLevel::verbose:
        case LogLevel::warning:
        case LogLevel::error:
            return level;
        default:
            return LogLevel::information;
    }
}

std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::verbose:
            return "verbose";
        case LogLevel::warning:
            return "warning";
        case LogLevel::error:
            return "error";
        default:
            return "information";
    }
}

bool logLevelPasses(LogLevel minimum, LogLevel level) {
    const LogLevel normal = normaliseLogLevel(level);
    switch (minimum) {
        case LogLevel::verbose:
            return true;
        case LogLevel::warning:
            return normal == LogLevel::warning || normal == LogLevel::error;
        case LogLevel::error:
            return normal == LogLevel::error;
        default:
            return normal != LogLevel::verbose;
    }
}

LogLevel logLevelFromName(std::string_view name) {
    if (name == "error") return LogLevel::error;
    if (name == "warning") return LogLevel::warning;
    if (name == "verbose") return LogLevel::verbose;
    return LogLevel::information;
}

}  // namespace morvi::application
