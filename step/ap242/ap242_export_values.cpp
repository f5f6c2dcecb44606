#include "step/ap242/ap242_export_values.h"

#include <utility>

#include "geometry/primitives/direction3.h"
#include "geometry/primitives/point3.h"

namespace morvi::application {

using step::noPart21Position;
using step::Part21Value;

Part21Value ap242String(std::string text) { return Part21Value::string(std::move(text), noPart21Position); }

Part21Value ap242Logical(bool value) { return Part21Value::enumeration(value ? "T" : "F", noPart21Position); }

Part21Value ap242Enumeration(std::string name) { return Part21Value::enumeration(std::move(name), noPart21Position); }

Part21Value ap242Real(double value) { return Part21Value::real(value, noPart21Position); }

Part21Value ap242Integer(std::int64_t value) { return Part21Value::integer(value, noPart21Position); }

Part21Value ap242Reference(std::uint64_t instance) { return Part21Value::reference(instance, noPart21Position); }

Part21Value ap242ReferenceList(const std::vector<std::uint64_t>& instances) {
    std::vector<Part21Value> elements;
    elements.reserve(instances.size());
    for (const std::uint64_t instance : instances) elements.push_back(ap242Reference(instance));
    return ap242Aggregate(std::move(elements));
}

Part21Value ap242Triple(const geometry::Point3& point) {
    return ap242Aggregate({ap242Real(point.x()), ap242Real(point.y()), ap242Real(point.z())});
}

Part21Value ap242Triple(const geometry::Direction3& direction) {
    return ap242Aggregate({ap242Real(direction.x()), ap242Real(direction.y()), ap242Real(direction.z())});
}

Part21Value ap242Aggregate(std::vector<Part21Value> elements) {
    return Part21Value::aggregate(std::move(elements), noPart21Position);
}

std::vector<Part21Value> ap242IntegerList(const std::vector<std::uint32_t>& values) {
    std::vector<Part21Value> elements;
    elements.reserve(values.size());
    for (const std::uint32_t value : values) elements.push_back(ap242Integer(value));
    return elements;
}

std::vector<Part21Value> ap242RealList(const std::vector<double>& values) {
    std::vector<Part21Value> elements;
    elements.reserve(values.size());
    for (const double value : values) elements.push_back(ap242Real(value));
    return elements;
}

Part21Value ap242TrimParameter(double t) {
    return ap242Aggregate({Part21Value::typed("PARAMETER_VALUE", ap242Real(t), noPart21Position)});
}

step::Part21EntityRecord ap242Record(std::string name, std::vector<Part21Value> values) {
    step::Part21EntityRecord record;
    record.name = std::move(name);
    record.parameters = std::move(values);
    return record;
}

}  // namespace morvi::application
