#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>

#include "geometry/units/length_unit.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

using step::Part21EntityRecord;
using step::Part21Instance;
using step::Part21Value;
using step::Part21ValueKind;

// Real files convert through at most two units. Without a bound a hostile
// file chaining conversion units would exhaust the stack, and every context
// naming the chain would walk all of it again.
constexpr std::size_t maxUnitConversionDepth = 8;

constexpr const char* unsupportedUnitMessage = "declared length or plane-angle unit is unsupported or malformed";

std::size_t countRecords(const Part21Instance& instance, std::string_view name) {
    return static_cast<std::size_t>(std::count_if(instance.records.begin(), instance.records.end(),
                                                  [&](const Part21EntityRecord& r) { return r.name == name; }));
}

bool isEnumeration(const Part21Value& value, std::string_view name) {
    return value.kind() == Part21ValueKind::enumeration && value.text() == name;
}

bool isZeroNumber(const Part21Value& value) {
    if (value.kind() == Part21ValueKind::integer) return value.asInteger() == 0;
    if (value.kind() == Part21ValueKind::real) return value.asReal() == 0.0;
    return false;
}

// Enters `unitId` on the conversion path; false for a cycle or a path too
// deep. The path is a stack: a unit entered leaves with pop_back once its
// base is resolved.
bool enterUnit(Ap242UnitVisitSet& visiting, std::uint64_t unitId) {
    if (std::find(visiting.begin(), visiting.end(), unitId) != visiting.end()) return false;
    if (visiting.size() >= maxUnitConversionDepth) return false;
    visiting.push_back(unitId);
    return true;
}

// A CONVERSION_BASED_UNIT's name and measure, when it has exactly that shape.
struct ConversionOperands {
    std::string name;
    Ap242MeasureWithUnit measure;
};

std::optional<ConversionOperands> conversionOperands(const step::Part21Graph& graph,
                                                     const Part21EntityRecord& conversion) {
    const auto& parameters = conversion.parameters;
    if (parameters.size() != 2 || parameters[0].kind() != Part21ValueKind::string || !parameters[1].isReference())
        return std::nullopt;
    const Part21Instance* measureInstance = graph.find(parameters[1].asReference());
    if (measureInstance == nullptr) return std::nullopt;
    const std::optional<Ap242MeasureWithUnit> measure = readMeasureWithUnit(*measureInstance);
    if (!measure) return std::nullopt;
    return ConversionOperands{parameters[0].text(), *measure};
}

}  // namespace

bool nearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-10 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

std::optional<Ap242MeasureWithUnit> readMeasureWithUnit(const Part21Instance& instance) {
    const Part21EntityRecord* record = nullptr;
    for (const char* name : {"MEASURE_WITH_UNIT", "LENGTH_MEASURE_WITH_UNIT", "PLANE_ANGLE_MEASURE_WITH_UNIT",
                             "UNCERTAINTY_MEASURE_WITH_UNIT"}) {
        record = findRecord(instance, name);
        if (record != nullptr) break;
    }
    if (record == nullptr || record->parameters.size() < 2) return std::nullopt;
    const std::optional<double> value = numericValue(record->parameters[0]);
    if (!value || !std::isfinite(*value) || !record->parameters[1].isReference()) return std::nullopt;
    return Ap242MeasureWithUnit{*value, record->parameters[1].asReference()};
}

std::optional<double> readLengthMeasureMillimetres(Ap242SemanticResolver& resolver, const Part21Instance& instance) {
    const std::optional<Ap242MeasureWithUnit> measure = readMeasureWithUnit(instance);
    if (!measure || measure->value < 0.0) return std::nullopt;
    Ap242UnitVisitSet visiting;
    const std::optional<Ap242LengthUnit> unit = resolver.resolveLengthUnit(measure->unit, visiting);
    if (!unit) return std::nullopt;
    const double millimetres = geometry::convertLength(measure->value, unit->kind, geometry::LengthUnit::millimetres);
    if (!std::isfinite(millimetres)) return std::nullopt;
    return millimetres;
}

std::optional<Ap242LengthUnit> Ap242SemanticResolver::resolveLengthUnit(std::uint64_t unitId,
                                                                        Ap242UnitVisitSet& visiting) {
    if (const auto memo = lengthUnits_.find(unitId); memo != lengthUnits_.end()) return memo->second;
    if (!enterUnit(visiting, unitId)) return std::nullopt;
    std::optional<Ap242LengthUnit> unit;
    const Part21Instance* instance = graph_.find(unitId);
    if (instance != nullptr && findRecord(*instance, "LENGTH_UNIT") != nullptr) {
        if (const Part21EntityRecord* si = findRecord(*instance, "SI_UNIT")) {
            const auto& parameters = si->parameters;
            if (parameters.size() == 2 && isEnumeration(parameters[1], "METRE")) {
                if (parameters[0].kind() == Part21ValueKind::unset)
                    unit = Ap242LengthUnit{unitId, geometry::LengthUnit::metres, 1000.0, "METRE"};
                else if (isEnumeration(parameters[0], "MILLI"))
                    unit = Ap242LengthUnit{unitId, geometry::LengthUnit::millimetres, 1.0, "MILLIMETRE"};
            }
        } else if (const Part21EntityRecord* conversion = findRecord(*instance, "CONVERSION_BASED_UNIT")) {
            if (std::optional<ConversionOperands> operands = conversionOperands(graph_, *conversion)) {
                const std::optional<Ap242LengthUnit> base = resolveLengthUnit(operands->measure.unit, visiting);
                if (base && nearlyEqual(base->millimetresPerUnit * operands->measure.value, 25.4))
                    unit = Ap242LengthUnit{unitId, geometry::LengthUnit::inches, 25.4, std::move(operands->name)};
            }
        }
    }
    visiting.pop_back();
    if (unit) lengthUnits_.emplace(unitId, *unit);
    return unit;
}

std::optional<Ap242PlaneAngleUnit> Ap242SemanticResolver::resolvePlaneAngleUnit(std::uint64_t unitId,
                                                                                Ap242UnitVisitSet& visiting) {
    if (const auto memo = planeAngleUnits_.find(unitId); memo != planeAngleUnits_.end()) return memo->second;
    if (!enterUnit(visiting, unitId)) return std::nullopt;
    const auto resolveHere = [&]() -> std::optional<Ap242PlaneAngleUnit> {
        const Part21Instance* instance = graph_.find(unitId);
        if (instance == nullptr || findRecord(*instance, "PLANE_ANGLE_UNIT") == nullptr) return std::nullopt;
        if (const Part21EntityRecord* named = findRecord(*instance, "NAMED_UNIT")) {
            if (named->parameters.size() == 1 && named->parameters[0].isReference()) {
                const Part21Instance* exponents = graph_.find(named->parameters[0].asReference());
                const Part21EntityRecord* record =
                    exponents != nullptr ? findRecord(*exponents, "DIMENSIONAL_EXPONENTS") : nullptr;
                if (record == nullptr || record->parameters.size() != 7 ||
                    !std::all_of(record->parameters.begin(), record->parameters.end(), isZeroNumber))
                    return std::nullopt;
            }
        }
        if (const Part21EntityRecord* si = findRecord(*instance, "SI_UNIT")) {
            const auto& parameters = si->parameters;
            if (parameters.size() == 2 && parameters[0].kind() == Part21ValueKind::unset &&
                isEnumeration(parameters[1], "RADIAN"))
                return Ap242PlaneAngleUnit{unitId, Ap242AngleUnitKind::radian, 1.0, "RADIAN"};
            return std::nullopt;
        }
        const Part21EntityRecord* conversion = findRecord(*instance, "CONVERSION_BASED_UNIT");
        if (conversion == nullptr) return std::nullopt;
        std::optional<ConversionOperands> operands = conversionOperands(graph_, *conversion);
        if (!operands) return std::nullopt;
        const std::optional<Ap242PlaneAngleUnit> base = resolvePlaneAngleUnit(operands->measure.unit, visiting);
        if (!base || !nearlyEqual(base->radiansPerUnit * operands->measure.value, ap242RadiansPerDegree))
            return std::nullopt;
        return Ap242PlaneAngleUnit{unitId, Ap242AngleUnitKind::degree, ap242RadiansPerDegree,
                                   std::move(operands->name)};
    };
    std::optional<Ap242PlaneAngleUnit> unit = resolveHere();
    visiting.pop_back();
    if (unit) planeAngleUnits_.emplace(unitId, *unit);
    return unit;
}

std::optional<Ap242RepresentationContext> Ap242SemanticResolver::resolveContext(std::uint64_t contextId) {
    if (const auto memo = contextIndex_.find(contextId); memo != contextIndex_.end()) return contexts_[memo->second];
    const Part21Instance* instance = graph_.find(contextId);
    const auto refuse = [&](Ap242DiagnosticCode code, const char* message, const step::Part21Range& range,
                            const Part21Instance* named) {
        addDiagnostic(code, message, range, named);
        return std::nullopt;
    };
    if (instance == nullptr)
        return refuse(Ap242DiagnosticCode::missingContext,
                      "representation context must combine representation, geometric, and unit contexts",
                      step::noPart21Position, nullptr);
    const Part21EntityRecord* representation = findRecord(*instance, "REPRESENTATION_CONTEXT");
    const Part21EntityRecord* geometric = findRecord(*instance, "GEOMETRIC_REPRESENTATION_CONTEXT");
    const Part21EntityRecord* units = findRecord(*instance, "GLOBAL_UNIT_ASSIGNED_CONTEXT");
    if (representation == nullptr || geometric == nullptr || units == nullptr)
        return refuse(Ap242DiagnosticCode::missingContext,
                      "representation context must combine representation, geometric, and unit contexts",
                      instance->range, instance);
    if (countRecords(*instance, "REPRESENTATION_CONTEXT") != 1 ||
        countRecords(*instance, "GEOMETRIC_REPRESENTATION_CONTEXT") != 1 ||
        countRecords(*instance, "GLOBAL_UNIT_ASSIGNED_CONTEXT") != 1 ||
        countRecords(*instance, "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT") > 1)
        return refuse(Ap242DiagnosticCode::ambiguousContext,
                      "representation context contains duplicate semantic components", instance->range, instance);
    std::optional<double> dimension;
    if (geometric->parameters.size() == 1) dimension = numericValue(geometric->parameters[0]);
    if (representation->parameters.size() != 2 || !dimension || units->parameters.size() != 1 ||
        !units->parameters[0].isAggregate())
        return refuse(Ap242DiagnosticCode::malformedContext, "representation context components are malformed",
                      instance->range, instance);
    if (*dimension != 3.0)
        return refuse(Ap242DiagnosticCode::malformedContext, "only a three-dimensional geometric context is supported",
                      geometric->range, instance);

    std::vector<Ap242LengthUnit> lengths;
    std::vector<Ap242PlaneAngleUnit> angles;
    for (const Part21Value& entry : units->parameters[0].asAggregate().elements) {
        if (!entry.isReference())
            return refuse(Ap242DiagnosticCode::malformedUnit, "context unit entry must be an entity reference",
                          entry.range(), instance);
        Ap242UnitVisitSet visiting;
        if (std::optional<Ap242LengthUnit> length = resolveLengthUnit(entry.asReference(), visiting)) {
            lengths.push_back(std::move(*length));
            continue;
        }
        visiting.clear();
        if (std::optional<Ap242PlaneAngleUnit> angle = resolvePlaneAngleUnit(entry.asReference(), visiting)) {
            angles.push_back(std::move(*angle));
            continue;
        }
        const Part21Instance* unit = graph_.find(entry.asReference());
        if (unit != nullptr &&
            (findRecord(*unit, "LENGTH_UNIT") != nullptr || findRecord(*unit, "PLANE_ANGLE_UNIT") != nullptr))
            return refuse(Ap242DiagnosticCode::malformedUnit, unsupportedUnitMessage, unit->range, unit);
    }
    if (lengths.empty())
        return refuse(Ap242DiagnosticCode::missingLengthUnit, "geometric context has no supported length unit",
                      units->range, instance);
    if (angles.empty())
        return refuse(Ap242DiagnosticCode::missingAngleUnit, "geometric context has no supported plane-angle unit",
                      units->range, instance);
    if (lengths.size() > 1 || angles.size() > 1) {
        const bool conflicting =
            std::any_of(lengths.begin(), lengths.end(),
                        [&](const Ap242LengthUnit& u) {
                            return !nearlyEqual(u.millimetresPerUnit, lengths.front().millimetresPerUnit);
                        }) ||
            std::any_of(angles.begin(), angles.end(), [&](const Ap242PlaneAngleUnit& u) {
                return !nearlyEqual(u.radiansPerUnit, angles.front().radiansPerUnit);
            });
        if (conflicting)
            return refuse(Ap242DiagnosticCode::conflictingUnit,
                          "geometric context contains conflicting canonical units", units->range, instance);
        return refuse(Ap242DiagnosticCode::ambiguousUnit, "geometric context contains ambiguous duplicate units",
                      units->range, instance);
    }

    Ap242RepresentationContext context{contextId,    3,           std::move(lengths.front()), std::move(angles.front()),
                                       std::nullopt, std::nullopt};
    if (const Part21EntityRecord* uncertainty = findRecord(*instance, "GLOBAL_UNCERTAINTY_ASSIGNED_CONTEXT")) {
        if (uncertainty->parameters.size() != 1 || !uncertainty->parameters[0].isAggregate())
            return refuse(Ap242DiagnosticCode::malformedUncertainty, "global uncertainty context is malformed",
                          uncertainty->range, instance);
        const auto& entries = uncertainty->parameters[0].asAggregate().elements;
        if (entries.size() != 1 || !entries[0].isReference())
            return refuse(Ap242DiagnosticCode::conflictingUncertainty,
                          "the initial profile requires exactly one global uncertainty", uncertainty->range, instance);
        const Part21Instance* measure = graph_.find(entries[0].asReference());
        if (measure == nullptr || findRecord(*measure, "UNCERTAINTY_MEASURE_WITH_UNIT") == nullptr)
            return refuse(Ap242DiagnosticCode::wrongEntityType,
                          "global uncertainty must reference UNCERTAINTY_MEASURE_WITH_UNIT", entries[0].range(),
                          measure);
        const std::optional<double> millimetres = readLengthMeasureMillimetres(*this, *measure);
        if (!millimetres)
            return refuse(Ap242DiagnosticCode::malformedUncertainty,
                          "global uncertainty is not a finite supported length measure", measure->range, measure);
        context.uncertainty = *millimetres;
        context.uncertaintyMeasure = measure->id;
    }
    contextIndex_.emplace(contextId, contexts_.size());
    contexts_.push_back(context);
    return context;
}

bool Ap242SemanticResolver::resolveRepresentationContexts() {
    bool allResolved = true;
    std::unordered_set<std::uint64_t> met;
    for (const step::Part21DataSection& section : graph_.dataSections) {
        for (const Part21Instance& instance : section.instances) {
            pollCancellation();
            const auto representation = shapeRepresentations_.find(instance.id);
            if (representation == shapeRepresentations_.end()) continue;
            const std::uint64_t contextId = representation->second.context;
            if (!met.insert(contextId).second) continue;
            if (!resolveContext(contextId)) allResolved = false;
        }
    }
    return allResolved && diagnostics_.empty();
}

const Ap242RepresentationContext* Ap242SemanticResolver::contextOfRepresentation(std::uint64_t representationId) const {
    const auto representation = shapeRepresentations_.find(representationId);
    if (representation == shapeRepresentations_.end()) return nullptr;
    const auto context = contextIndex_.find(representation->second.context);
    if (context == contextIndex_.end()) return nullptr;
    return &contexts_[context->second];
}

}  // namespace morvi::application
