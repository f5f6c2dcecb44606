#include "application/previews/evaluation_failure_text.h"

#include <array>
#include <charconv>
#include <cstdint>

// GCC 12 with the sanitizers' -O1 reports its own <regex> internals as
// maybe uninitialized; the warning is about the library, not this file.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#pragma GCC diagnostic pop

namespace morvi::application {
namespace {

struct FailureRewrite {
    std::string_view fragment;
    std::string_view summary;
    bool advice;
};

constexpr std::string_view kAdvice = " Adjust the geometry or use New body.";
constexpr std::string_view kNearTouching = "Faces meet within the modelling tolerance but not exactly (near-touching faces).";
constexpr std::string_view kCurvedUnsupported = "This curved combination is not supported yet.";

// Searched in this order; the first fragment found anywhere wins.
constexpr std::array<FailureRewrite, 18> kFailureRewrites{{
    {"union_surface_unsupported", kCurvedUnsupported, true},
    {"union_trim_unsupported", kCurvedUnsupported, true},
    {"union_arrangement_required",
     "This curved combination needs intersection reconstruction, which is not supported yet.", true},
    {"face_trim_missing", "This curved combination needs native face trims that are not available yet.", true},
    {"union_shell_unsupported", "This combination has a shell arrangement that is not supported yet.", true},
    {"union_intersection_cover",
     "Two faces intersect in a way the solver cannot resolve yet, often where faces only touch, such as a plane "
     "tangent to a cylinder, or where cylinders of equal radius cross.",
     true},
    {"intersection_path_", "An intersection curve could not be reconstructed.", true},
    {"intersection_fit_", "An intersection curve could not be fitted accurately enough.", true},
    {"union_pole_event", "An intersection passes through a surface pole that is not supported yet.", true},
    {"trim_unresolved", "An intersection curve could not be placed against a face boundary.", true},
    {"union_junction_precision", kNearTouching, true},
    {"union_junction_error", kNearTouching, true},
    {"planar_contact_", "Touching coplanar faces could not be resolved.", true},
    {"face_arrangement_", "A face could not be split into regions.", true},
    {"union_shared_edge", "The resulting regions do not form a closed solid.", true},
    {"union_budget", "The combination exceeded its work budget.", true},
    {"union_cancelled", "Evaluation was cancelled.", false},
    {"boolean_empty", "The result would be empty.", false},
}};

constexpr std::array<std::string_view, 7> kSurfaceKindNames{
    "planar", "cylindrical", "conical", "spherical", "toroidal", "B-spline", "rational B-spline"};

struct FailurePatterns {
    std::regex leadingCode{"^([a-z0-9_]+): "};
    std::regex detailPrefixes{R"(^\s*(?:[a-z0-9_]+: )*)"};
    std::regex facePairNote{R"( ?\(face pair \d+,\d+; surfaces \d+,\d+(?:; faces \w+,\w+)?\))"};
    std::regex facePairFields{R"(face pair \d+,\d+; surfaces (\d+),(\d+)(?:; faces (\w+),(\w+))?)"};
};

const FailurePatterns& failurePatterns() {
    static const FailurePatterns patterns;
    return patterns;
}

}  // namespace

std::string FriendlyEvaluationError::technicalText() const {
    if (detail.empty()) return code;
    if (code.empty()) return detail;
    return code + ": " + detail;
}

FriendlyEvaluationError friendlyEvaluationError(std::string_view message) {
    const FailurePatterns& patterns = failurePatterns();
    FriendlyEvaluationError error;
    for (const FailureRewrite& row : kFailureRewrites) {
        const std::size_t at = message.find(row.fragment);
        if (at == std::string_view::npos) continue;
        const std::size_t colon = message.find(':', at);
        error.code = std::string(message.substr(at, colon == std::string_view::npos ? std::string_view::npos : colon - at));
        if (colon != std::string_view::npos) {
            std::string rest(message.substr(colon + 1));
            rest = std::regex_replace(rest, patterns.detailPrefixes, "", std::regex_constants::format_first_only);
            error.detail = std::regex_replace(rest, patterns.facePairNote, "");
        }
        error.summary = std::string(row.summary);
        if (row.advice) error.summary += kAdvice;
        return error;
    }
    std::string summary(message);
    bool first = true;
    std::smatch match;
    while (std::regex_search(summary, match, patterns.leadingCode)) {
        if (first) error.code = match[1].str();
        first = false;
        summary.erase(0, static_cast<std::size_t>(match.length(0)));
    }
    error.summary = std::move(summary);
    return error;
}

std::string faceDescription(std::string_view surfaceKind, const std::optional<std::string>& label) {
    std::string_view name = "curved";
    std::uint32_t kind = 0;
    const char* end = surfaceKind.data() + surfaceKind.size();
    // A number too large to read is as unknown as any other kind.
    const auto parsed = std::from_chars(surfaceKind.data(), end, kind);
    if (parsed.ec == std::errc() && parsed.ptr == end && kind < kSurfaceKindNames.size()) name = kSurfaceKindNames[kind];
    if (!label) return "a " + std::string(name) + " face";
    if (*label == "new") return "a " + std::string(name) + " face of the new feature";
    return std::string(name) + " face " + *label;
}

std::string facePairDescription(std::string_view message) {
    const std::string text(message);
    std::smatch match;
    if (!std::regex_search(text, match, failurePatterns().facePairFields)) return {};
    auto label = [&](int group) -> std::optional<std::string> {
        if (!match[group].matched) return std::nullopt;
        return match[group].str();
    };
    return "between " + faceDescription(match[1].str(), label(3)) + " and " + faceDescription(match[2].str(), label(4));
}

std::string evaluationFailureText(std::string_view message) {
    std::string text = friendlyEvaluationError(message).technicalText();
    const std::string faces = facePairDescription(message);
    if (faces.empty()) return text;
    if (!text.empty()) text += " - ";
    return text + faces;
}

}  // namespace morvi::application
