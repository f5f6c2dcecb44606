#pragma once
// Test support only, no tests here: the tests that use it make the assertions.
// Part documents for the exchange tests: imported B-rep features holding
// kernel solids (boxes, cylinders, spheres, tori from the topology
// fixtures), each body with its record, optional placements and display
// modes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/records/document_ids.h"
#include "document/state/document_state.h"
#include "geometry/primitives/transform3.h"
#include "topology/brep/brep_ids.h"

namespace morvi::document {
class Document;
}
namespace morvi::topology {
class Brep;
}

namespace morvi::application::testing {

inline constexpr std::uint64_t kExchangeNamespace = 0x77;

class ExchangeDocumentBuilder {
public:
    ExchangeDocumentBuilder();

    document::DocumentState state;

    // An imported B-rep feature publishing one body record per kernel body
    // of `brep`, in its body order; returns the body identities.
    std::vector<document::BodyId> addFeature(std::shared_ptr<const topology::Brep> brep, const std::string& name,
                                             const geometry::Transform3& placement = geometry::Transform3::identity());
    void setVisibility(const document::BodyId& body, std::uint8_t mode);
    [[nodiscard]] document::FeatureId lastFeature() const { return state.features.back().id(); }

    [[nodiscard]] std::unique_ptr<document::Document> build() const;

private:
    std::uint64_t next_ = 100;
};

// A kernel solid of the given body kind flag (false turns it into an open
// surface model).
[[nodiscard]] std::shared_ptr<const topology::Brep> withSolidFlag(const topology::Brep& brep, bool solid);

}  // namespace morvi::application::testing
