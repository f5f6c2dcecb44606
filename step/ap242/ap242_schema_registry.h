#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace morvi::application {

enum class Ap242SchemaKind : std::uint32_t {
    ap242Edition4 = 0,
    ap242Edition3 = 1,
    ap242Edition2 = 2,
    ap242Edition1 = 3,
    ap214 = 4,  // geometry only
    ap203 = 5,  // geometry only
};

// What the FILE_SCHEMA declaration named.
struct Ap242SchemaDeclaration {
    std::string schemaName;
    std::string schemaIdentifier;  // empty when none was declared
    std::uint32_t edition = 0;
    Ap242SchemaKind kind = Ap242SchemaKind::ap242Edition4;
};

// The registry rows are constant reference data; only the schema names and
// object identifiers take part in any check. The project carries no copy of
// the published schema texts, so their links, digests and usage notices are
// left empty.
struct Ap242SchemaRegistryEntry {
    std::string_view schemaLink;
    std::string_view reviewDate;
    std::string_view title;
    std::string_view versionDescription;
    std::string_view schemaName;
    std::string_view objectIdentifier;
    std::string_view schemaDigest;  // SHA-256, 64 upper-case hexadecimal digits
    std::string_view usageNotice;
};

struct Ap203SchemaRegistryEntry {
    std::string_view schemaLink;
    std::string_view reviewDate;
    std::string_view title;
    std::string_view versionDescription;
    std::string_view schemaName;
    std::string_view objectIdentifier;  // repeats the schema name
    std::uint64_t protocolYear = 0;     // what the AP203 content check expects
    std::string_view usageNotice;
};

struct Ap214SchemaRegistryEntry {
    std::string_view schemaLink;
    std::string_view reviewDate;
    std::string_view title;
    std::string_view versionDescription;
    std::string_view schemaName;
    std::string_view objectIdentifier;
    std::string_view usageNotice;
};

extern const Ap242SchemaRegistryEntry ap242Edition4Schema;
extern const Ap242SchemaRegistryEntry ap242Edition3Schema;
extern const Ap242SchemaRegistryEntry ap242Edition2Schema;
extern const Ap242SchemaRegistryEntry ap242Edition1Schema;
extern const Ap203SchemaRegistryEntry ap203Schema;
extern const Ap214SchemaRegistryEntry ap214Edition2Schema;
// AP214 edition 1 has no registry row, only its identifier.
inline constexpr std::string_view ap214Edition1Identifier = "{ 1 0 10303 214 1 1 1 1 }";

// What an import under a schema accepts; slots past the listed names are empty.
struct Ap242SemanticProfile {
    std::string_view identifier;
    std::uint64_t edition = 0;
    std::array<std::string_view, 3> representationTypes;
    std::array<std::string_view, 4> solidItemTypes;
};

extern const Ap242SemanticProfile ap242Edition4Profile;
extern const Ap242SemanticProfile ap242Edition3Profile;
extern const Ap242SemanticProfile ap242Edition2Profile;
extern const Ap242SemanticProfile ap242Edition1Profile;
extern const Ap242SemanticProfile ap214Edition1Profile;
extern const Ap242SemanticProfile ap214Edition2Profile;
extern const Ap242SemanticProfile ap203Profile;

// The earlier AP242 editions, newest first: each kind with its registry row
// and profile. FILE_SCHEMA matching and profile choice both walk it.
struct Ap242EarlierEdition {
    Ap242SchemaKind kind;
    const Ap242SchemaRegistryEntry* schema;
    const Ap242SemanticProfile* profile;
};
[[nodiscard]] std::span<const Ap242EarlierEdition> ap242EarlierEditions();

// The profile an accepted declaration imports under: AP242 edition 4 for
// kind 0 and any unknown kind, the paired profile for the earlier editions,
// AP214 edition 1 or 2 by the declared edition, and AP203.
[[nodiscard]] const Ap242SemanticProfile& ap242ProfileFor(Ap242SchemaKind kind, std::uint32_t declaredEdition);

}  // namespace morvi::application
