#pragma once

// Turns one kernel or document failure message into the two lines a preview
// panel shows: a plain-language summary and a technical line.

#include <optional>
#include <string>
#include <string_view>

namespace morvi::application {

struct FriendlyEvaluationError {
    std::string summary;
    std::string code;
    std::string detail;  // the message's own sentence, without prefixes and face-pair note

    [[nodiscard]] std::string technicalText() const;
};

[[nodiscard]] FriendlyEvaluationError friendlyEvaluationError(std::string_view message);

// "between <face> and <face>" from the message's face-pair note; empty without one.
[[nodiscard]] std::string facePairDescription(std::string_view message);

// A face from its surface kind number (as text) and its optional label.
[[nodiscard]] std::string faceDescription(std::string_view surfaceKind, const std::optional<std::string>& label);

// The technical line of a failed evaluation: the rewritten code and detail,
// then the faces of its face-pair note.
[[nodiscard]] std::string evaluationFailureText(std::string_view message);

}  // namespace morvi::application
