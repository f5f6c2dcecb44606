#pragma once

// What a document's bill of materials is made from: the BomSource of an
// assembly lists its components, each carrying its source model's own
// BomSource once that was read, so the whole product tree is reachable
// without opening a document; a part's BomSource carries its bodies with
// their materials, whose mass is worked out once and cached.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "document/properties/part_properties.h"
#include "document/records/document_ids.h"
#include "topology/brep/brep_ids.h"

namespace morvi::topology {
class Brep;
}

namespace morvi::document {

class BomSource;
class DocumentState;

struct BomBody {
    BodyId body;                // the document's body
    topology::BodyId brepBody;  // the same body inside the part's B-rep
    std::string materialName;
    std::optional<double> density;  // kg/m3
    bool hasMaterial = false;
};

// One component feature of an assembly.
struct BomComponent {
    FeatureId feature;
    std::string name;
    DocumentId sourceDocument;  // the key a bill of materials groups by
    std::string sourceName;
    std::uint32_t kind = 48;  // 48 part, 49 assembly
    bool suppressed = false;  // by the user; such a component is in no list and no mass
    std::string code;         // empty when the source was read
    std::shared_ptr<const BomSource> source;
};

class BomSource {
public:
    // Changes once, from not computed to computed with or without a mass.
    struct MassCache {
        std::mutex mutex;
        bool computed = false;
        std::optional<double> massKg;
    };

    DocumentId document;
    std::uint32_t kind = 48;  // 48 a part (any document that is not an assembly), 49 an assembly
    DocumentPartProperties properties;
    std::vector<BomBody> bodies;                 // a part read by component resolution
    std::shared_ptr<const topology::Brep> brep;  // same
    std::vector<BomComponent> components;        // an assembly, in feature order
    std::shared_ptr<MassCache> massCache = std::make_shared<MassCache>();

    // A part's mass in kilograms, worked out at most once: the volumes of its
    // bodies on their display tessellation times their materials' densities.
    // No value when it has no bodies or B-rep, a body lacks a material, a
    // density or a volume, or the tessellation fails.
    [[nodiscard]] std::optional<double> partMass() const;
};

// A new BomSource of the state: its document, kind and part properties, and
// for an assembly every component feature with its source's BomSource as
// the component keeps it (shared, not copied).
[[nodiscard]] std::shared_ptr<BomSource> makeBomSource(const DocumentState& state);

// A part's mass, or an assembly's as the sum over its unsuppressed
// components (each once per component feature); no value when a component
// has no source or no mass, or nesting goes deeper than 32. An assembly
// without unsuppressed components weighs 0.
[[nodiscard]] std::optional<double> sourceMass(const BomSource& source, int depth);

// The volume in cubic millimetres of each chosen body (by its identity in
// the B-rep) on the display tessellation, refined for small bodies; a body
// without triangles has none. Throws std::invalid_argument "Geometry
// coordinates must be finite" and what the tessellation throws.
[[nodiscard]] std::map<topology::BodyId, double> bodyVolumes(const topology::Brep& brep,
                                                             const std::set<topology::BodyId>& bodies);

// Kilograms with three decimals, "-" for negative values that do not round
// to 0; empty without a value, for a value that is not finite or above 1e12
// in magnitude.
[[nodiscard]] std::string formatMassKg(const std::optional<double>& massKg);

}  // namespace morvi::document
