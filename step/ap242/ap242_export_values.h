#pragma once

// Small constructors of the Part 21 values every export writer builds.
// Each value carries the neutral position of a programmatic graph.

#include <cstdint>
#include <string>
#include <vector>

#include "step/part21/part21_graph.h"
#include "step/part21/part21_value.h"

namespace morvi::geometry {
class Point3;
class Direction3;
}  // namespace morvi::geometry

namespace morvi::application {

[[nodiscard]] step::Part21Value ap242String(std::string text);
// .T. or .F.
[[nodiscard]] step::Part21Value ap242Logical(bool value);
[[nodiscard]] step::Part21Value ap242Enumeration(std::string name);
[[nodiscard]] step::Part21Value ap242Real(double value);
[[nodiscard]] step::Part21Value ap242Integer(std::int64_t value);
[[nodiscard]] step::Part21Value ap242Reference(std::uint64_t instance);
[[nodiscard]] step::Part21Value ap242ReferenceList(const std::vector<std::uint64_t>& instances);
// Throw std::invalid_argument "Part 21 real must be finite" for a
// non-finite coordinate.
[[nodiscard]] step::Part21Value ap242Triple(const geometry::Point3& point);
[[nodiscard]] step::Part21Value ap242Triple(const geometry::Direction3& direction);
[[nodiscard]] step::Part21Value ap242Aggregate(std::vector<step::Part21Value> elements);
[[nodiscard]] std::vector<step::Part21Value> ap242IntegerList(const std::vector<std::uint32_t>& values);
[[nodiscard]] std::vector<step::Part21Value> ap242RealList(const std::vector<double>& values);
// The trimming select (PARAMETER_VALUE(t)).
[[nodiscard]] step::Part21Value ap242TrimParameter(double t);
[[nodiscard]] step::Part21EntityRecord ap242Record(std::string name, std::vector<step::Part21Value> values);

}  // namespace morvi::application
