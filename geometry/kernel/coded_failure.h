#pragma once

// The failure a kernel module raises inside itself: a snake_case status code
// beside its sentence (`what()`). Each module derives its own named type from
// it, so that a handler for one module's failure never catches another's; the
// module's entry turns its failure into a result.

#include <stdexcept>
#include <string>

namespace morvi::geometry {

class CodedFailure : public std::runtime_error {
public:
    CodedFailure(std::string failureCode, const std::string& message);
    CodedFailure(const CodedFailure&) = default;
    CodedFailure& operator=(const CodedFailure&) = default;
    ~CodedFailure() override;

    std::string code;
};

}  // namespace morvi::geometry
