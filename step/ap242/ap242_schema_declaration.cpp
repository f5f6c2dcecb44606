#include <optional>
#include <string>
#include <string_view>

#include "step/ap242/ap242_schema_registry.h"
#include "step/ap242/ap242_semantic_resolver.h"
#include "step/ap242/ap242_value_readers.h"
#include "step/part21/part21_graph.h"

namespace morvi::application {
namespace {

constexpr std::uint32_t headerSection = 1;

}  // namespace

std::optional<Ap242SchemaDeclaration> Ap242SemanticResolver::resolveSchemaDeclaration() {
    const auto refuse = [&](Ap242DiagnosticCode code, const char* message, const step::Part21Range& range) {
        addDiagnostic(code, message, range, nullptr, headerSection);
        return std::nullopt;
    };
    const step::Part21EntityRecord* declaration = nullptr;
    for (const step::Part21EntityRecord& record : graph_.header) {
        if (record.name != "FILE_SCHEMA") continue;
        if (declaration != nullptr)
            return refuse(Ap242DiagnosticCode::ambiguousSchemaDeclaration,
                          "exactly one FILE_SCHEMA declaration is required", declaration->range);
        declaration = &record;
    }
    if (declaration == nullptr)
        return refuse(Ap242DiagnosticCode::missingSchemaDeclaration, "FILE_SCHEMA declaration is missing",
                      step::noPart21Position);
    if (declaration->parameters.size() != 1 || !declaration->parameters[0].isAggregate())
        return refuse(Ap242DiagnosticCode::malformedSchemaDeclaration,
                      "FILE_SCHEMA must contain one aggregate of schema strings", declaration->range);
    const step::Part21Value& aggregate = declaration->parameters[0];
    const auto& entries = aggregate.asAggregate().elements;
    if (entries.empty())
        return refuse(Ap242DiagnosticCode::missingSchemaDeclaration, "FILE_SCHEMA contains no schema declaration",
                      aggregate.range());
    if (entries.size() > 1)
        return refuse(Ap242DiagnosticCode::ambiguousSchemaDeclaration, "multiple FILE_SCHEMA entries are unsupported",
                      aggregate.range());
    const step::Part21Value& element = entries[0];
    if (element.kind() != step::Part21ValueKind::string)
        return refuse(Ap242DiagnosticCode::malformedSchemaDeclaration, "FILE_SCHEMA entry must be a string",
                      element.range());

    const std::string entry = upperCaseAscii(step::trimPart21Text(element.text()));
    const std::string_view ap203Name = ap203Schema.schemaName;
    const std::string_view ap214Name = ap214Edition2Schema.schemaName;
    const std::string_view ap242Name = ap242Edition4Schema.schemaName;
    if (entry == ap203Name) return Ap242SchemaDeclaration{std::string(ap203Name), "", 1, Ap242SchemaKind::ap203};
    if (entry.starts_with(ap203Name))
        return refuse(Ap242DiagnosticCode::unsupportedSchema,
                      "schema is not the exact bounded AP203 CONFIG_CONTROL_DESIGN profile", element.range());
    if (entry == ap214Name) return Ap242SchemaDeclaration{std::string(ap214Name), "", 2, Ap242SchemaKind::ap214};
    const std::string ap214Edition2Entry =
        std::string(ap214Name) + " " + std::string(ap214Edition2Schema.objectIdentifier);
    if (entry == ap214Edition2Entry)
        return Ap242SchemaDeclaration{std::string(ap214Name), std::string(ap214Edition2Schema.objectIdentifier), 2,
                                      Ap242SchemaKind::ap214};
    if (entry == ap242Name)
        return refuse(Ap242DiagnosticCode::malformedSchemaDeclaration,
                      "AP242 schema declaration must include the Edition 4 schema identifier", element.range());
    const char* unsupportedAp242 = "schema is not the supported AP242 Edition 4 MIM long-form schema";
    const std::size_t brace = entry.find('{');
    if (brace == std::string::npos)
        return refuse(Ap242DiagnosticCode::unsupportedSchema, unsupportedAp242, element.range());
    const std::string name = step::trimPart21Text(std::string_view(entry).substr(0, brace));
    const std::string identifier = step::trimPart21Text(std::string_view(entry).substr(brace));
    if (name == ap214Name && identifier == ap214Edition1Identifier)
        return Ap242SchemaDeclaration{std::string(ap214Name), identifier, 1, Ap242SchemaKind::ap214};
    if (name == ap242Name) {
        for (const Ap242EarlierEdition& edition : ap242EarlierEditions())
            if (identifier == edition.schema->objectIdentifier)
                return Ap242SchemaDeclaration{std::string(ap242Name), identifier,
                                              static_cast<std::uint32_t>(edition.profile->edition), edition.kind};
        if (identifier == ap242Edition4Schema.objectIdentifier)
            return Ap242SchemaDeclaration{std::string(ap242Name), identifier, 4, Ap242SchemaKind::ap242Edition4};
    }
    return refuse(Ap242DiagnosticCode::unsupportedSchema, unsupportedAp242, element.range());
}

}  // namespace morvi::application
