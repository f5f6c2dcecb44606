#pragma once

// Cold throwing paths of the geometry value types. Keeping them out of line
// keeps <stdexcept> out of every header that checks a coordinate.
namespace morvi::geometry::detail {

[[noreturn]] void throwInvalidArgument(const char* message);
[[noreturn]] void throwOutOfRange(const char* message);
[[noreturn]] void throwRuntimeError(const char* message);
[[noreturn]] void throwLogicError(const char* message);
[[noreturn]] void throwOverflowError(const char* message);

[[noreturn]] void throwNonFiniteCoordinates();  // "Geometry coordinates must be finite"

}  // namespace morvi::geometry::detail
