#pragma once

#include <string>

namespace morvi::document {

// One named parameter of a model.
struct DocumentVariable {
    std::string name;
    std::string expression;  // normalised, implicit units written out
    std::string comment;

    friend bool operator==(const DocumentVariable&, const DocumentVariable&) = default;
};

}  // namespace morvi::document
