#pragma once

namespace morvi::document {

// Throws std::invalid_argument whose text is the code when the condition is
// false; the sketch geometry operations report their refusals this way.
void requireCondition(bool condition, const char* code);

}  // namespace morvi::document
