#include "application/stl/stl_export_options.h"

#include <string_view>
#include <utility>

#include "application/stl/stl_export_report.h"

namespace morvi::application {
namespace {

StlExportQuality stlQualityOf(std::string_view text, std::string_view fallback) {
    if (text == "coarse") return StlExportQuality::coarse;
    if (text == "standard") return StlExportQuality::standard;
    if (text == "fine") return StlExportQuality::fine;
    if (fallback == "coarse") return StlExportQuality::coarse;
    if (fallback == "fine") return StlExportQuality::fine;
    return StlExportQuality::standard;
}

StlFormat stlFormatOf(std::string_view text, std::string_view fallback) {
    if (text == "binary") return StlFormat::binary;
    if (text == "ascii") return StlFormat::ascii;
    return fallback == "ascii" ? StlFormat::ascii : StlFormat::binary;
}

}  // namespace

display::TessellationTolerances stlQualityTolerances(StlExportQuality quality) noexcept {
    switch (quality) {
        case StlExportQuality::coarse: return {0.1, 0.3490658503988659};
        case StlExportQuality::fine: return {0.005, 0.08726646259971647};
        default: return {0.02, 0.17453292519943295};
    }
}

StlExportOptions stlExportOptionsFromText(std::string_view quality, std::string_view format,
                                          std::string_view fallbackQuality, std::string_view fallbackFormat) {
    StlExportOptions options;
    options.tolerances = stlQualityTolerances(stlQualityOf(quality, fallbackQuality));
    options.format = stlFormatOf(format, fallbackFormat);
    return options;
}

StlExportReport StlExportReport::failure(std::string code, std::string message) {
    StlExportReport report;
    report.code = std::move(code);
    report.message = std::move(message);
    return report;
}

StlExportReport StlExportReport::cancellation() {
    StlExportReport report = failure("operation_cancelled", "STL export was cancelled");
    report.cancelled = true;
    return report;
}

}  // namespace morvi::application
