#pragma once

// What every hole of a Hole feature looks like: its type, the standard and
// size it was chosen from, its dimensions and extent, and its thread. The
// dimensions come from the standard's size table until the user overrides
// one of them; a Custom callout takes every dimension as typed. Every
// change works on a copy and is committed only when the table lookup
// succeeded, so a refused change leaves the callout as it was.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace morvi::document {

enum class HoleKind : std::uint8_t { simple = 0, counterbore = 1, countersink = 2, tapped = 3 };
enum class HoleFit : std::uint8_t { close = 0, normal = 1, loose = 2 };
enum class HoleStandard : std::uint8_t { isoMetric = 0, unifiedInch = 1, custom = 2 };
enum class HoleExtent : std::uint8_t { blind = 0, throughAll = 1 };
enum class HoleBottom : std::uint8_t { point118 = 0, point90 = 1, point120 = 2, flat = 3 };

struct HoleThread {
    std::string designation;
    double majorDiameter = 0.0;   // mm
    double pitch = 0.0;           // mm
    double threadsPerInch = 0.0;  // 0 for ISO metric threads
    std::string toleranceClass;
    bool rightHand = true;
    bool throughAll = false;
    double depth = 0.0;  // mm

    friend bool operator==(const HoleThread&, const HoleThread&) = default;
};

// Dimension indexes: 0 bore diameter, 1 counterbore diameter, 2 counterbore
// depth, 3 countersink diameter, 4 countersink angle, 5 depth, 6 thread
// depth.
using HoleDimension = std::uint8_t;

// "bore_diameter", ..., "thread_depth"; "depth" for any index above 6.
[[nodiscard]] std::string_view holeDimensionKey(HoleDimension dimension) noexcept;

// The dimensions a type uses as a bit set: simple and tapped the bore (1),
// counterbore also the counterbore diameter and depth (7), countersink the
// bore, countersink diameter and angle (25).
[[nodiscard]] std::uint32_t holeTypeMask(HoleKind kind) noexcept;

struct HoleCallout {
    HoleKind type = HoleKind::simple;
    HoleStandard standard = HoleStandard::isoMetric;
    std::string size;
    HoleStandard basisStandard = HoleStandard::isoMetric;
    HoleFit fit = HoleFit::normal;
    std::uint32_t tableRevision = 0;
    double boreDiameter = 0.0;         // mm
    double counterboreDiameter = 0.0;  // mm
    double counterboreDepth = 0.0;     // mm
    double countersinkDiameter = 0.0;  // mm
    double countersinkAngle = 0.0;     // degrees
    std::uint32_t overridden = 0;      // bit i: dimension i was typed
    HoleExtent extent = HoleExtent::blind;
    double depth = 0.0;  // mm, for a blind hole
    HoleBottom bottom = HoleBottom::point118;
    std::optional<HoleThread> thread;

    // The default callout of a standard: a simple hole of "M6" ("1/4"
    // for Unified inch), normal fit, blind, from the table; all zero for
    // Custom.
    [[nodiscard]] static HoleCallout forStandard(HoleStandard standard);

    // Loads the size's row of a table standard for the current type; Custom
    // is refused. Every dimension is reloaded; only depth and thread-depth
    // overrides survive.
    bool chooseSize(HoleStandard standard, std::string_view size, HoleFit fit);
    // Custom keeps the values and marks those of the type overridden; a table
    // standard reloads its row (the size kept when returning from Custom to
    // the standard it was based on, else the standard's default size).
    bool setStandard(HoleStandard standard);
    // Reloads the row for the new type from the basis standard, keeping the
    // overridden values the new type uses.
    bool setType(HoleKind type);
    // Stores a typed value (0 to 4 the dimensions, 5 the depth, 6 the thread
    // depth) and marks it overridden; the thread depth also turns the thread's
    // through-all off. False, with nothing changed, for the thread depth of a
    // callout without a thread or an index above 6.
    bool setDimension(HoleDimension dimension, double value);
    // Without a thread nothing happens; turning it on forgets the thread-depth
    // override.
    void setThreadThroughAll(bool throughAll);

    // Empty for the thread depth without a thread and indexes above 6.
    [[nodiscard]] std::optional<double> dimension(HoleDimension dimension) const;
    [[nodiscard]] bool isOverridden(HoleDimension dimension) const noexcept;

    friend bool operator==(const HoleCallout&, const HoleCallout&) = default;
};

// Loads the table row of (standard, type, size, fit) into the callout,
// keeping the values of the dimensions in `keep` that the type uses. The size
// may be given as a clearance size or a thread designation. False, with
// nothing changed, when the table has no such row.
bool applyHoleTableEntry(HoleCallout& callout, HoleStandard standard, HoleKind type, std::string_view size, HoleFit fit,
                         std::uint32_t keep);

// Twice the diameter rounded up to whole pitches (an exact multiple is not
// rounded up); twice the diameter without a pitch.
[[nodiscard]] double defaultThreadDepth(double diameter, double pitch);

// The size, or "Custom (from M6, Normal)" when the standard is Custom or a
// value of the type is overridden (without the fit for a tapped hole).
[[nodiscard]] std::string holeSizeLabel(const HoleCallout& callout);

// "Counterbore M6 Normal, blind, 4 holes".
[[nodiscard]] std::string holeDescription(const HoleCallout& callout, std::uint64_t count);

struct HoleProblem {
    std::string code;  // "hole_size_unknown" or "hole_dimension"
    std::string message;

    friend bool operator==(const HoleProblem&, const HoleProblem&) = default;
};

// The first problem that keeps the callout from describing a buildable
// hole; empty when it is complete and consistent. Never throws.
[[nodiscard]] std::optional<HoleProblem> resolveHoleSize(const HoleCallout& callout);

// As a stream writes it with precision 12: 6.6 reads 6.6, 10 reads 10.
[[nodiscard]] std::string formatHoleNumber(double value);

}  // namespace morvi::document
