#pragma once

// The exception of the face move. It ends the operation unless one of the
// few callers that may try another construction catches it; the entry turns
// its code and sentence into the operation's result.

#include <string>

#include "geometry/kernel/coded_failure.h"

namespace morvi::topology::face_move {

class Failure : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
    Failure(const Failure&) = default;
    Failure& operator=(const Failure&) = default;
    ~Failure() override;
};

// Throws the Failure; kept out of line so callers stay small.
[[noreturn]] void raiseFailure(const std::string& code, const std::string& message);

}  // namespace morvi::topology::face_move
