#pragma once

// What a person or the agent types into a value field, a sketch dimension or
// an equation-curve field: a plain value ("12", "20 mm + 1 in"), an
// expression of parameters ("3 * wall"), or a new parameter with its
// expression ("wall = 2"). Parsed into the value, the expression that should
// drive the field from now on and the parameter to create, or into the one
// sentence that tells the user what to type instead. Nothing here throws and
// nothing is changed: a new parameter is only proposed.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/parameters/document_variable.h"
#include "document/parameters/quantity_kind.h"
#include "geometry/units/length_unit.h"

namespace morvi::document {

struct ParameterEntry {
    double value = 0.0;  // internal units; meaningful only when ok
    bool ok = false;
    // Drives the field from now on; empty for a plain value (which removes
    // an existing link) or when creation and linking are not allowed.
    std::string linkExpression;
    std::optional<DocumentVariable> newVariable;
    std::string message;  // empty on success
};

struct EquationEntry {
    std::string expression;  // a normalized expression, or the new parameter's name
    std::optional<DocumentVariable> newVariable;
    std::string message;  // empty on success
};

// A value of the expected kind; bare numbers of a length field are in the
// document unit. Without `allowCreation` the entry yields a value only.
[[nodiscard]] ParameterEntry parseParameterEntry(std::string_view text, QuantityKind kind,
                                                 geometry::LengthUnit lengthUnit,
                                                 const std::vector<DocumentVariable>& variables, bool allowCreation);

// A field of an equation-driven curve: in equation mode a formula of t,
// checked at t = 1 only for syntax and kind; otherwise the start or end of t.
// Creating parameters is always allowed here.
[[nodiscard]] EquationEntry parseEquationEntry(std::string_view text, QuantityKind kind, bool equationMode,
                                               geometry::LengthUnit lengthUnit,
                                               const std::vector<DocumentVariable>& variables);

}  // namespace morvi::document
