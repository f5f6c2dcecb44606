#include "document/holes/hole_tables.h"

#include <span>

namespace morvi::document {

namespace {

constexpr double kInch = 25.4;

// Lengths in the table's own unit: millimetres or inches.
struct ClearanceHoleRow {
    std::string_view size;
    double nominal;
    double clearance[3];  // close, normal, loose: indexed by the fit
    double counterboreDiameter;
    double counterboreDepth;
    double countersinkDiameter;  // 0: the size offers no countersink
};

// Within each size the coarse thread comes first.
struct ThreadRow {
    std::string_view designation;
    std::string_view size;
    double majorDiameter;
    double pitchOrThreads;  // pitch (metric) or threads per inch (inch)
    double tapDrill;
    std::string_view tapDrillLabel;
};

constexpr ClearanceHoleRow kMetricClearance[] = {
    {"M1.6", 1.6, {1.7, 1.8, 2}, 3.5, 1.8, 0},     {"M2", 2, {2.2, 2.4, 2.6}, 4.4, 2.3, 0},
    {"M2.5", 2.5, {2.7, 2.9, 3.1}, 5.5, 2.8, 0},   {"M3", 3, {3.2, 3.4, 3.6}, 6.5, 3.4, 6.72},
    {"M4", 4, {4.3, 4.5, 4.8}, 8, 4.4, 8.96},      {"M5", 5, {5.3, 5.5, 5.8}, 10, 5.4, 11.2},
    {"M6", 6, {6.4, 6.6, 7}, 11, 6.4, 13.44},      {"M8", 8, {8.4, 9, 10}, 15, 8.6, 17.92},
    {"M10", 10, {10.5, 11, 12}, 18, 10.6, 22.4},   {"M12", 12, {13, 13.5, 14.5}, 20, 12.6, 26.88},
    {"M14", 14, {15, 15.5, 16.5}, 24, 14.6, 30.8}, {"M16", 16, {17, 17.5, 18.5}, 26, 16.6, 33.6},
    {"M20", 20, {21, 22, 24}, 33, 20.6, 40.32},    {"M24", 24, {25, 26, 28}, 40, 24.8, 0},
    {"M30", 30, {31, 33, 35}, 48, 30.8, 0},        {"M36", 36, {37, 39, 42}, 57, 37, 0},
};

constexpr ThreadRow kMetricThreads[] = {
    {"M1.6x0.35", "M1.6", 1.6, 0.35, 1.25, "1.25"},
    {"M2x0.4", "M2", 2, 0.4, 1.6, "1.6"},
    {"M2.5x0.45", "M2.5", 2.5, 0.45, 2.05, "2.05"},
    {"M3x0.5", "M3", 3, 0.5, 2.5, "2.5"},
    {"M4x0.7", "M4", 4, 0.7, 3.3, "3.3"},
    {"M5x0.8", "M5", 5, 0.8, 4.2, "4.2"},
    {"M6x1", "M6", 6, 1, 5, "5.0"},
    {"M8x1.25", "M8", 8, 1.25, 6.8, "6.8"},
    {"M8x1", "M8", 8, 1, 7, "7.0"},
    {"M10x1.5", "M10", 10, 1.5, 8.5, "8.5"},
    {"M10x1.25", "M10", 10, 1.25, 8.8, "8.8"},
    {"M10x1", "M10", 10, 1, 9, "9.0"},
    {"M12x1.75", "M12", 12, 1.75, 10.2, "10.2"},
    {"M12x1.5", "M12", 12, 1.5, 10.5, "10.5"},
    {"M12x1.25", "M12", 12, 1.25, 10.8, "10.8"},
    {"M14x2", "M14", 14, 2, 12, "12.0"},
    {"M14x1.5", "M14", 14, 1.5, 12.5, "12.5"},
    {"M16x2", "M16", 16, 2, 14, "14.0"},
    {"M16x1.5", "M16", 16, 1.5, 14.5, "14.5"},
    {"M20x2.5", "M20", 20, 2.5, 17.5, "17.5"},
    {"M20x2", "M20", 20, 2, 18, "18.0"},
    {"M20x1.5", "M20", 20, 1.5, 18.5, "18.5"},
    {"M24x3", "M24", 24, 3, 21, "21.0"},
    {"M24x2", "M24", 24, 2, 22, "22.0"},
    {"M30x3.5", "M30", 30, 3.5, 26.5, "26.5"},
    {"M30x2", "M30", 30, 2, 28, "28.0"},
    {"M36x4", "M36", 36, 4, 32, "32.0"},
    {"M36x3", "M36", 36, 3, 33, "33.0"},
};

// The counterbore depth equals the nominal diameter in every inch row.
constexpr ClearanceHoleRow kInchClearance[] = {
    {"No. 2", 0.086, {0.089, 0.096, 0.11}, 0.1875, 0.086, 0.197},
    {"No. 4", 0.112, {0.116, 0.12, 0.14}, 0.21875, 0.112, 0.255},
    {"No. 5", 0.125, {0.128, 0.136, 0.15}, 0.25, 0.125, 0.281},
    {"No. 6", 0.138, {0.144, 0.15, 0.169}, 0.28125, 0.138, 0.307},
    {"No. 8", 0.164, {0.169, 0.177, 0.196}, 0.3125, 0.164, 0.359},
    {"No. 10", 0.19, {0.196, 0.201, 0.228}, 0.375, 0.19, 0.411},
    {"No. 12", 0.216, {0.221, 0.228, 0.257}, 0.40625, 0.216, 0.463},
    {"1/4", 0.25, {0.257, 0.281, 0.344}, 0.4375, 0.25, 0.531},
    {"5/16", 0.3125, {0.323, 0.344, 0.406}, 0.53125, 0.3125, 0.656},
    {"3/8", 0.375, {0.386, 0.406, 0.469}, 0.625, 0.375, 0.781},
    {"7/16", 0.4375, {0.453, 0.469, 0.531}, 0.71875, 0.4375, 0.844},
    {"1/2", 0.5, {0.516, 0.531, 0.594}, 0.8125, 0.5, 0.938},
    {"9/16", 0.5625, {0.578, 0.594, 0.656}, 0.90625, 0.5625, 0},
    {"5/8", 0.625, {0.641, 0.656, 0.781}, 1, 0.625, 1.188},
    {"3/4", 0.75, {0.766, 0.781, 0.906}, 1.1875, 0.75, 1.438},
    {"7/8", 0.875, {0.891, 0.906, 1.031}, 1.375, 0.875, 1.688},
    {"1", 1, {1.016, 1.031, 1.156}, 1.625, 1, 1.938},
};

constexpr ThreadRow kInchThreads[] = {
    {"2-56 UNC", "No. 2", 0.086, 56, 0.07, "No. 50"},
    {"2-64 UNF", "No. 2", 0.086, 64, 0.07, "No. 50"},
    {"4-40 UNC", "No. 4", 0.112, 40, 0.089, "No. 43"},
    {"4-48 UNF", "No. 4", 0.112, 48, 0.0935, "No. 42"},
    {"5-40 UNC", "No. 5", 0.125, 40, 0.1015, "No. 38"},
    {"5-44 UNF", "No. 5", 0.125, 44, 0.104, "No. 37"},
    {"6-32 UNC", "No. 6", 0.138, 32, 0.1065, "No. 36"},
    {"6-40 UNF", "No. 6", 0.138, 40, 0.113, "No. 33"},
    {"8-32 UNC", "No. 8", 0.164, 32, 0.136, "No. 29"},
    {"8-36 UNF", "No. 8", 0.164, 36, 0.136, "No. 29"},
    {"10-24 UNC", "No. 10", 0.19, 24, 0.1495, "No. 25"},
    {"10-32 UNF", "No. 10", 0.19, 32, 0.159, "No. 21"},
    {"12-24 UNC", "No. 12", 0.216, 24, 0.177, "No. 16"},
    {"12-28 UNF", "No. 12", 0.216, 28, 0.182, "No. 14"},
    {"1/4-20 UNC", "1/4", 0.25, 20, 0.201, "No. 7"},
    {"1/4-28 UNF", "1/4", 0.25, 28, 0.213, "No. 3"},
    {"5/16-18 UNC", "5/16", 0.3125, 18, 0.257, "F"},
    {"5/16-24 UNF", "5/16", 0.3125, 24, 0.272, "I"},
    {"3/8-16 UNC", "3/8", 0.375, 16, 0.3125, "5/16"},
    {"3/8-24 UNF", "3/8", 0.375, 24, 0.332, "Q"},
    {"7/16-14 UNC", "7/16", 0.4375, 14, 0.368, "U"},
    {"7/16-20 UNF", "7/16", 0.4375, 20, 0.390625, "25/64"},
    {"1/2-13 UNC", "1/2", 0.5, 13, 0.421875, "27/64"},
    {"1/2-20 UNF", "1/2", 0.5, 20, 0.453125, "29/64"},
    {"9/16-12 UNC", "9/16", 0.5625, 12, 0.484375, "31/64"},
    {"9/16-18 UNF", "9/16", 0.5625, 18, 0.515625, "33/64"},
    {"5/8-11 UNC", "5/8", 0.625, 11, 0.53125, "17/32"},
    {"5/8-18 UNF", "5/8", 0.625, 18, 0.578125, "37/64"},
    {"3/4-10 UNC", "3/4", 0.75, 10, 0.65625, "21/32"},
    {"3/4-16 UNF", "3/4", 0.75, 16, 0.6875, "11/16"},
    {"7/8-9 UNC", "7/8", 0.875, 9, 0.765625, "49/64"},
    {"7/8-14 UNF", "7/8", 0.875, 14, 0.8125, "13/16"},
    {"1-8 UNC", "1", 1, 8, 0.875, "7/8"},
    {"1-12 UNF", "1", 1, 12, 0.921875, "59/64"},
};

// One standard's tables and how their lengths and threads read.
struct StandardTables {
    std::span<const ClearanceHoleRow> clearance;
    std::span<const ThreadRow> threads;
    double scale;  // millimetres per table unit
    bool inch;
    double countersinkAngle;
    std::string_view toleranceClass;
};

std::optional<StandardTables> tablesOf(HoleStandard standard) {
    if (standard == HoleStandard::isoMetric)
        return StandardTables{kMetricClearance, kMetricThreads, 1.0, false, 90.0, "6H"};
    if (standard == HoleStandard::unifiedInch)
        return StandardTables{kInchClearance, kInchThreads, kInch, true, 82.0, "2B"};
    return std::nullopt;
}

const ClearanceHoleRow* findClearanceRow(const StandardTables& tables, std::string_view size) {
    for (const ClearanceHoleRow& row : tables.clearance) {
        if (row.size == size) return &row;
    }
    return nullptr;
}

const ThreadRow* findThreadRow(const StandardTables& tables, std::string_view designation) {
    for (const ThreadRow& row : tables.threads) {
        if (row.designation == designation) return &row;
    }
    return nullptr;
}

HoleTableThread threadEntry(const StandardTables& tables, const ThreadRow& row) {
    HoleTableThread thread;
    thread.designation = std::string(row.designation);
    thread.majorDiameter = tables.scale * row.majorDiameter;
    thread.pitch = tables.inch ? kInch / row.pitchOrThreads : row.pitchOrThreads;
    thread.threadsPerInch = tables.inch ? row.pitchOrThreads : 0.0;
    thread.toleranceClass = std::string(tables.toleranceClass);
    thread.tapDrillDiameter = tables.scale * row.tapDrill;
    thread.tapDrillLabel = std::string(row.tapDrillLabel);
    return thread;
}

}  // namespace

std::optional<std::string> holeClearanceSize(HoleStandard standard, std::string_view text) {
    const std::optional<StandardTables> tables = tablesOf(standard);
    if (!tables) return std::nullopt;
    if (findClearanceRow(*tables, text)) return std::string(text);
    if (const ThreadRow* thread = findThreadRow(*tables, text)) return std::string(thread->size);
    return std::nullopt;
}

std::optional<std::string> holeThreadDesignation(HoleStandard standard, std::string_view text) {
    const std::optional<StandardTables> tables = tablesOf(standard);
    const std::optional<std::string> size = holeClearanceSize(standard, text);
    if (!tables || !size) return std::nullopt;
    if (findThreadRow(*tables, text)) return std::string(text);
    for (const ThreadRow& row : tables->threads) {
        if (row.size == *size) return std::string(row.designation);
    }
    return std::nullopt;
}

std::optional<double> holeNominalDiameter(HoleStandard standard, std::string_view text) {
    const std::optional<StandardTables> tables = tablesOf(standard);
    if (!tables) return std::nullopt;
    if (const ClearanceHoleRow* row = findClearanceRow(*tables, text)) return tables->scale * row->nominal;
    if (const ThreadRow* row = findThreadRow(*tables, text)) return tables->scale * row->majorDiameter;
    return std::nullopt;
}

std::vector<HoleSizeOption> listHoleSizes(HoleStandard standard, HoleKind kind) {
    std::vector<HoleSizeOption> options;
    const std::optional<StandardTables> tables = tablesOf(standard);
    if (!tables) return options;
    if (kind == HoleKind::tapped) {
        for (const ThreadRow& row : tables->threads)
            options.push_back({std::string(row.designation), tables->scale * row.majorDiameter});
        return options;
    }
    for (const ClearanceHoleRow& row : tables->clearance) {
        if (kind == HoleKind::countersink && !(row.countersinkDiameter > 0.0)) continue;
        options.push_back({std::string(row.size), tables->scale * row.nominal});
    }
    return options;
}

std::optional<HoleTableEntry> lookupHoleTableEntry(HoleStandard standard, HoleKind kind, std::string_view text,
                                                   HoleFit fit) {
    const std::optional<StandardTables> tables = tablesOf(standard);
    if (!tables) return std::nullopt;
    HoleTableEntry entry;
    entry.tableRevision = 1;
    if (kind == HoleKind::tapped) {
        const ThreadRow* row = findThreadRow(*tables, text);
        if (!row) return std::nullopt;
        entry.boreDiameter = tables->scale * row->tapDrill;
        entry.thread = threadEntry(*tables, *row);
        return entry;
    }
    const ClearanceHoleRow* row = findClearanceRow(*tables, text);
    if (!row) return std::nullopt;
    const auto column = static_cast<std::size_t>(fit);
    entry.boreDiameter = tables->scale * row->clearance[column < 3 ? column : 1];
    if (kind == HoleKind::counterbore) {
        entry.counterboreDiameter = tables->scale * row->counterboreDiameter;
        entry.counterboreDepth = tables->scale * row->counterboreDepth;
    } else if (kind == HoleKind::countersink) {
        if (!(row->countersinkDiameter > 0.0)) return std::nullopt;
        entry.countersinkDiameter = tables->scale * row->countersinkDiameter;
        entry.countersinkAngle = tables->countersinkAngle;
    }
    return entry;
}

}  // namespace morvi::document
