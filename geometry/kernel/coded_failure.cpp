#include "geometry/kernel/coded_failure.h"

#include <utility>

namespace morvi::geometry {

CodedFailure::CodedFailure(std::string failureCode, const std::string& message)
    : std::runtime_error(message), code(std::move(failureCode)) {}

CodedFailure::~CodedFailure() = default;

}  // namespace morvi::geometry
