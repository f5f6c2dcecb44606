#pragma once

// The size tables of the ISO metric and Unified inch hole standards:
// clearance holes (by fit), counterbores and countersinks, and the threads
// with their tap drills. Lookups answer in millimetres; nothing here throws:
// an unknown text, a size of the wrong form and the Custom standard give an
// empty result, and callers word the failure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/holes/hole_callout.h"

namespace morvi::document {

struct HoleTableThread {
    std::string designation;
    double majorDiameter = 0.0;   // mm
    double pitch = 0.0;           // mm
    double threadsPerInch = 0.0;  // 0 for a metric thread
    std::string toleranceClass;   // "6H" metric, "2B" inch
    double tapDrillDiameter = 0.0;
    std::string tapDrillLabel;
};

struct HoleTableEntry {
    double boreDiameter = 0.0;  // the drill; for a tapped hole the tap drill
    double counterboreDiameter = 0.0;
    double counterboreDepth = 0.0;
    double countersinkDiameter = 0.0;
    double countersinkAngle = 0.0;  // included angle, degrees
    std::optional<HoleTableThread> thread;
    unsigned tableRevision = 0;
};

struct HoleSizeOption {
    std::string size;
    double nominalDiameter = 0.0;  // mm

    friend bool operator==(const HoleSizeOption&, const HoleSizeOption&) = default;
};

// The clearance size a text names: a clearance size itself, or the size a
// thread designation belongs to ("M10x1.25" gives "M10").
[[nodiscard]] std::optional<std::string> holeClearanceSize(HoleStandard standard, std::string_view text);

// The thread designation a text names: a designation itself, or the coarse
// thread of a size ("M8" gives "M8x1.25").
[[nodiscard]] std::optional<std::string> holeThreadDesignation(HoleStandard standard, std::string_view text);

// The nominal diameter of a size, else the major diameter of a thread.
[[nodiscard]] std::optional<double> holeNominalDiameter(HoleStandard standard, std::string_view text);

// In table order: the threads for a tapped hole, otherwise the clearance
// sizes (for a countersink only those that offer one).
[[nodiscard]] std::vector<HoleSizeOption> listHoleSizes(HoleStandard standard, HoleKind kind);

// The row of a size (a thread designation for a tapped hole, a clearance size
// otherwise) for a kind and fit; dimensions the kind does not use are 0.
[[nodiscard]] std::optional<HoleTableEntry> lookupHoleTableEntry(HoleStandard standard, HoleKind kind,
                                                                 std::string_view text, HoleFit fit);

}  // namespace morvi::document
