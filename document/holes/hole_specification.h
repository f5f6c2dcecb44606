#pragma once

// What every hole of a Hole feature looks like: its type, the standard and
// size it was chosen from, its dimensions and extent, and its thread. This is
// the record alone; the operations that load table rows and track overridden
// values come with the hole standards.

#include <cstdint>
#include <optional>
#include <string>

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

struct HoleSpecification {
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

    friend bool operator==(const HoleSpecification&, const HoleSpecification&) = default;
};

}  // namespace morvi::document
