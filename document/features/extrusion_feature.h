#pragma once

#include "document/features/body_feature.h"
#include "document/features/extrusion_parameters.h"

namespace morvi::document {

// Alternative 3: every profile-based kind.
struct ExtrusionFeature : BodyFeature {
    ExtrusionParameters parameters;

    // The kind the flags and payloads make of the record, which the stored
    // kind of a valid record equals: the surface kinds by their flags; else
    // Hole, Rib, Split Line, Emboss, Sheet Metal Base by payload, then Loft,
    // Sweep, Revolve, and Extrude when nothing else is present.
    [[nodiscard]] FeatureKind kind() const noexcept;

    // The body-feature base, then the parameters.
    friend bool operator==(const ExtrusionFeature&, const ExtrusionFeature&);
};

}  // namespace morvi::document
