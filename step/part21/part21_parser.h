#pragma once

#include <cstddef>

#include "step/part21/part21_graph.h"

namespace morvi::step {

struct Part21Limits;
class Part21ParseObserver;

// Reads a whole exchange structure into an indexed graph whose references
// all resolve, or refuses it with exactly one diagnostic. Never throws for
// any input; the observer (may be null) sees byte progress and may cancel.
Part21ParseResult parsePart21(const char* data, std::size_t size, const Part21Limits& limits,
                              Part21ParseObserver* observer = nullptr);

}  // namespace morvi::step
