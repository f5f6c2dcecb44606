#pragma once

#include <cstdio>
#include <string>

namespace morvi::geometry {

// A double written so the reader can rebuild it bit for bit; failure messages
// quote ranges and bounds this way so a report can be replayed exactly.
inline std::string diagnosticNumber(double x) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.17g", x);
    return buffer;
}

}  // namespace morvi::geometry
