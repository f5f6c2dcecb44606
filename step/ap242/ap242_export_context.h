#pragma once

// One export of one B-rep: its data, the transforms that place the written
// geometry and the canonical lists the profile check fills and the writers
// read. The canonical order makes the file depend on geometry and topology
// only, never on the order of the B-rep's tables.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry/primitives/transform3.h"
#include "step/ap242/ap242_export_records.h"
#include "topology/brep/brep_records.h"
#include "topology/validation/brep_validation_policy.h"

namespace morvi::geometry {
class AnalyticSurface;
}
namespace morvi::topology {
class Brep;
}

namespace morvi::application {

struct Ap242ExportLoop {
    const topology::FaceBound* bound = nullptr;
    // The vertex each use starts at, parallel to `edgeUses`; both rotated to
    // begin at the least vertex, the cyclic order kept as stored.
    std::vector<const topology::Vertex*> vertices;
    std::vector<const topology::EdgeUse*> edgeUses;
    std::vector<double> key;
};

struct Ap242ExportFace {
    const topology::Face* face = nullptr;
    const geometry::AnalyticSurface* surface = nullptr;
    std::vector<Ap242ExportLoop> loops;  // sorted by key
    std::vector<double> key;
};

struct Ap242ExportContext {
    // Throws std::invalid_argument when a placement is not invertible and
    // right-handed.
    Ap242ExportContext(const topology::Brep* exported, topology::BrepValidationPolicy validationPolicy,
                       Ap242ExportMetadata metadata, step::Part21WriteObserver* writeObserver, int seamsPlacedCopy);

    const topology::Brep* brep;
    topology::BrepValidationPolicy policy;
    std::string productId;
    std::string productName;
    std::string fileName;
    std::string timeStamp;
    double uncertainty;
    geometry::Transform3 representationPlacement;
    bool hasRepresentationPlacement;
    geometry::Transform3 bodyPlacement;
    bool hasBodyPlacement;
    bool placeSeams;
    step::Part21WriteObserver* observer;
    int seamsPlaced;
    geometry::Transform3 placement;
    // Maps kernel coordinates to the written ones: body placement first,
    // then the inverse of the representation placement.
    geometry::Transform3 exportTransform;
    std::vector<Ap242ExportFace> faces;
    std::vector<const topology::Shell*> shells;
    std::vector<std::vector<const topology::Shell*>> bodyShells;
    bool openBody = false;
    bool hasVoids = false;
    std::string_view profile = ap242AdvancedLineSolidProfile;
};

// By position x, y, z in B-rep coordinates, then by identity.
[[nodiscard]] bool compareExportVertices(const topology::Vertex& a, const topology::Vertex& b);

// Each sets `valid` false when a record it needs is missing.
[[nodiscard]] Ap242ExportLoop makeExportLoop(const topology::Brep& brep, const topology::FaceBound& bound,
                                             bool& valid);
[[nodiscard]] Ap242ExportFace makeExportFace(const topology::Brep& brep, const topology::Face& face, bool& valid);

}  // namespace morvi::application
