#include "document/holes/hole_callout.h"

#include <array>
#include <charconv>
#include <cmath>

#include "document/holes/hole_names.h"
#include "document/holes/hole_tables.h"

namespace morvi::document {

namespace {

constexpr std::uint32_t kDepthBit = 1U << 5;
constexpr std::uint32_t kThreadDepthBit = 1U << 6;
constexpr double kLargestDepth = 1000000.0;

// Dimensions 0 to 4 of a callout, in index order.
std::array<double*, 5> tableDimensions(HoleCallout& s) {
    return {&s.boreDiameter, &s.counterboreDiameter, &s.counterboreDepth, &s.countersinkDiameter, &s.countersinkAngle};
}

std::array<double, 5> tableValues(const HoleCallout& s) {
    return {s.boreDiameter, s.counterboreDiameter, s.counterboreDepth, s.countersinkDiameter, s.countersinkAngle};
}

std::array<double, 5> tableValues(const HoleTableEntry& e) {
    return {e.boreDiameter, e.counterboreDiameter, e.counterboreDepth, e.countersinkDiameter, e.countersinkAngle};
}

std::string capitalised(std::string_view text) {
    std::string result(text);
    if (!result.empty() && result.front() >= 'a' && result.front() <= 'z') result.front() = char(result.front() - 32);
    return result;
}

std::string defaultSizeOf(HoleStandard standard) { return standard == HoleStandard::unifiedInch ? "1/4" : "M6"; }

bool typeValuesOverridden(const HoleCallout& s) { return (s.overridden & holeTypeMask(s.type)) != 0; }

bool finiteAbove(double value, double bound) { return std::isfinite(value) && value > bound; }

HoleProblem dimensionProblem(std::string message) { return {"hole_dimension", std::move(message)}; }

}  // namespace

std::string_view holeDimensionKey(HoleDimension dimension) noexcept {
    static constexpr std::array<std::string_view, 7> keys{
        "bore_diameter", "counterbore_diameter", "counterbore_depth", "countersink_diameter", "countersink_angle",
        "depth",         "thread_depth"};
    return dimension < keys.size() ? keys[dimension] : "depth";
}

std::uint32_t holeTypeMask(HoleKind kind) noexcept {
    switch (kind) {
        case HoleKind::counterbore:
            return 7;
        case HoleKind::countersink:
            return 25;
        default:
            return 1;
    }
}

bool applyHoleTableEntry(HoleCallout& callout, HoleStandard standard, HoleKind type, std::string_view size, HoleFit fit,
                         std::uint32_t keep) {
    const std::optional<std::string> resolved =
        type == HoleKind::tapped ? holeThreadDesignation(standard, size) : holeClearanceSize(standard, size);
    if (!resolved) return false;
    const std::optional<HoleTableEntry> row = lookupHoleTableEntry(standard, type, *resolved, fit);
    const std::optional<double> nominal = holeNominalDiameter(standard, *resolved);
    if (!row || !nominal) return false;

    HoleCallout loaded = callout;
    loaded.type = type;
    loaded.size = *resolved;
    loaded.basisStandard = standard;
    loaded.fit = fit;
    loaded.tableRevision = row->tableRevision;
    const std::uint32_t mask = holeTypeMask(type);
    const std::array<double, 5> rowValues = tableValues(*row);
    const std::array<double*, 5> fields = tableDimensions(loaded);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const std::uint32_t bit = 1U << i;
        if (!(mask & bit))
            *fields[i] = 0.0;
        else if (!(keep & bit))
            *fields[i] = rowValues[i];
    }
    loaded.overridden &= (keep & mask) | kDepthBit | kThreadDepthBit;

    const std::optional<HoleThread>& previous = callout.thread;
    if (row->thread) {
        HoleThread thread;
        thread.designation = row->thread->designation;
        thread.majorDiameter = row->thread->majorDiameter;
        thread.pitch = row->thread->pitch;
        thread.threadsPerInch = row->thread->threadsPerInch;
        thread.toleranceClass = row->thread->toleranceClass;
        thread.rightHand = previous ? previous->rightHand : true;
        thread.throughAll = previous ? previous->throughAll : false;
        thread.depth = previous && (loaded.overridden & kThreadDepthBit)
                           ? previous->depth
                           : defaultThreadDepth(thread.majorDiameter, thread.pitch);
        loaded.thread = std::move(thread);
    } else {
        loaded.thread.reset();
        loaded.overridden &= ~kThreadDepthBit;
    }
    if (!(loaded.overridden & kDepthBit))
        loaded.depth = loaded.thread ? 4.0 * loaded.thread->pitch + loaded.thread->depth : 2.0 * *nominal;
    callout = std::move(loaded);
    return true;
}

HoleCallout HoleCallout::forStandard(HoleStandard standard) {
    HoleCallout callout;
    callout.size = defaultSizeOf(standard);
    (void)applyHoleTableEntry(callout, standard, HoleKind::simple, callout.size, HoleFit::normal, 0);
    callout.standard = standard;
    callout.extent = HoleExtent::blind;
    callout.bottom = HoleBottom::point118;
    return callout;
}

bool HoleCallout::chooseSize(HoleStandard tableStandard, std::string_view newSize, HoleFit newFit) {
    if (tableStandard == HoleStandard::custom) return false;
    HoleCallout copy = *this;
    if (!applyHoleTableEntry(copy, tableStandard, type, newSize, newFit, 0)) return false;
    copy.standard = tableStandard;
    *this = std::move(copy);
    return true;
}

bool HoleCallout::setStandard(HoleStandard newStandard) {
    if (newStandard == standard) return true;
    if (newStandard == HoleStandard::custom) {
        basisStandard = standard;
        standard = HoleStandard::custom;
        overridden |= holeTypeMask(type);
        return true;
    }
    const std::string newSize =
        standard == HoleStandard::custom && newStandard == basisStandard ? size : defaultSizeOf(newStandard);
    HoleCallout copy = *this;
    if (!applyHoleTableEntry(copy, newStandard, type, newSize, fit, 0)) return false;
    copy.standard = newStandard;
    *this = std::move(copy);
    return true;
}

bool HoleCallout::setType(HoleKind newType) {
    HoleCallout copy = *this;
    if (!applyHoleTableEntry(copy, basisStandard, newType, size, fit, overridden)) return false;
    if (standard == HoleStandard::custom) copy.overridden |= holeTypeMask(newType);
    *this = std::move(copy);
    return true;
}

bool HoleCallout::setDimension(HoleDimension index, double value) {
    if (index < 5) {
        *tableDimensions(*this)[index] = value;
    } else if (index == 5) {
        depth = value;
    } else if (index == 6 && thread) {
        thread->depth = value;
        thread->throughAll = false;
    } else {
        return false;
    }
    overridden |= 1U << index;
    return true;
}

void HoleCallout::setThreadThroughAll(bool throughAll) {
    if (!thread) return;
    thread->throughAll = throughAll;
    if (throughAll) overridden &= ~kThreadDepthBit;
}

std::optional<double> HoleCallout::dimension(HoleDimension index) const {
    if (index < 5) return tableValues(*this)[index];
    if (index == 5) return depth;
    if (index == 6 && thread) return thread->depth;
    return std::nullopt;
}

bool HoleCallout::isOverridden(HoleDimension index) const noexcept {
    return index < 32 && ((overridden >> index) & 1U) != 0;
}

double defaultThreadDepth(double diameter, double pitch) {
    if (!(pitch > 0.0)) return 2.0 * diameter;
    return pitch * std::ceil(2.0 * diameter / pitch - 1e-9);
}

std::string holeSizeLabel(const HoleCallout& s) {
    if (s.standard != HoleStandard::custom && !typeValuesOverridden(s)) return s.size;
    if (s.type == HoleKind::tapped) return "Custom (from " + s.size + ")";
    return "Custom (from " + s.size + ", " + capitalised(holeFitName(s.fit)) + ")";
}

std::string holeDescription(const HoleCallout& s, std::uint64_t count) {
    std::string text = capitalised(holeKindName(s.type)) + " " + holeSizeLabel(s);
    if (s.type != HoleKind::tapped && s.standard != HoleStandard::custom && !typeValuesOverridden(s))
        text += " " + capitalised(holeFitName(s.fit));
    text += s.extent == HoleExtent::throughAll ? ", through all, " : ", blind, ";
    text += std::to_string(count) + (count == 1 ? " hole" : " holes");
    return text;
}

std::optional<HoleProblem> resolveHoleSize(const HoleCallout& s) {
    if (s.standard != HoleStandard::custom && !lookupHoleTableEntry(s.standard, s.type, s.size, s.fit)) {
        return HoleProblem{"hole_size_unknown", "The " + std::string(holeStandardDisplayName(s.standard)) +
                                                    " table has no " + std::string(holeKindName(s.type)) +
                                                    " hole of size " + s.size + "."};
    }
    const std::string bore = formatHoleNumber(s.boreDiameter);
    const std::string depth = formatHoleNumber(s.depth);
    const bool blind = s.extent != HoleExtent::throughAll;
    if (!finiteAbove(s.boreDiameter, 0.0)) return dimensionProblem("The bore diameter must be greater than zero.");
    if (blind && !(finiteAbove(s.depth, 0.0) && s.depth <= kLargestDepth))
        return dimensionProblem("The depth must be greater than zero and at most 1 000 000 mm.");
    if (s.type == HoleKind::counterbore) {
        if (!finiteAbove(s.counterboreDiameter, s.boreDiameter))
            return dimensionProblem("The counterbore diameter must be greater than the bore diameter " + bore + " mm.");
        if (!finiteAbove(s.counterboreDepth, 0.0))
            return dimensionProblem("The counterbore depth must be greater than zero.");
        if (blind && !(s.depth > s.counterboreDepth))
            return dimensionProblem("The counterbore depth must be less than the depth " + depth + " mm.");
    } else if (s.type == HoleKind::countersink) {
        if (!finiteAbove(s.countersinkDiameter, s.boreDiameter))
            return dimensionProblem("The countersink diameter must be greater than the bore diameter " + bore + " mm.");
        if (!(finiteAbove(s.countersinkAngle, 0.0) && s.countersinkAngle < 180.0))
            return dimensionProblem("The countersink angle must be greater than 0 and less than 180 degrees.");
    } else if (s.type == HoleKind::tapped) {
        if (!s.thread) return dimensionProblem("A tapped hole needs its thread.");
        const HoleThread& thread = *s.thread;
        if (!finiteAbove(thread.pitch, 0.0)) return dimensionProblem("The thread pitch must be greater than zero.");
        if (!finiteAbove(thread.majorDiameter, s.boreDiameter))
            return dimensionProblem("The tap drill " + bore + " mm must be smaller than the thread's major diameter " +
                                    formatHoleNumber(thread.majorDiameter) + " mm.");
        if (thread.throughAll) {
            if (blind) return dimensionProblem("A thread through all needs a hole through all.");
        } else {
            if (!finiteAbove(thread.depth, 0.0)) return dimensionProblem("The thread depth must be greater than zero.");
            if (blind && thread.depth > s.depth)
                return dimensionProblem("The thread depth must be no greater than the depth " + depth + " mm.");
        }
    }
    return std::nullopt;
}

std::string formatHoleNumber(double value) {
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 12);
    return std::string(buffer, written.ptr);
}

}  // namespace morvi::document
