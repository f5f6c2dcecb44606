#pragma once

// Part states for the regeneration tests: an origin with its datums ((7, 901)
// to (7, 907), types 1 to 7: 901 is the X axis), sketches, and body
// features holding real B-reps (prisms of the extrusion builder, revolves)
// whose bodies are published with every face, edge and vertex.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "document/state/document_state.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document::testing {

inline constexpr std::uint64_t regenerationNamespace = 7;

// The text of the std::invalid_argument `run` throws, "ok" when it throws
// nothing.
[[nodiscard]] std::string refusalText(const std::function<void()>& run);

// A rectangle [x0, x1] x [y0, y1] in the XY plane.
[[nodiscard]] SketchFeature rectangleSketch(double x0, double y0, double x1, double y1);
// The prism of the sketch's first region between two levels, its identities
// in `idNamespace`.
[[nodiscard]] std::shared_ptr<const topology::Brep> prismOf(const SketchFeature& sketch, double start, double end,
                                                            std::uint64_t idNamespace);

class RegenerationState {
public:
    RegenerationState();

    DocumentState state;

    std::uint64_t next() { return next_++; }
    [[nodiscard]] FeatureId nextFeatureId() { return FeatureId(regenerationNamespace, next()); }

    // Appends the sketch under a fresh identity; returns it.
    FeatureId addSketch(SketchFeature sketch);
    // Appends an Extrude (3/20/11 unless given) holding the B-rep and
    // publishes each of its bodies with document faces, edges and vertices.
    FeatureId addBodyFeature(const FeatureId& id, const FeatureId& sketch, std::shared_ptr<const topology::Brep> brep,
                             FeatureVersion version = {3, 20, 11});
    // A prism of a rectangle sketch, published.
    FeatureId addBox(double x0, double y0, double x1, double y1, double z0, double z1);
    // A full revolve of the rectangle from x = 0 to `length`, radius `radius`,
    // about the x axis (a cylinder with one round face), published.
    FeatureId addCylinder(double length, double radius);

    [[nodiscard]] const SketchFeature& sketch(const FeatureId& id) const;
    [[nodiscard]] BodyId bodyOf(const FeatureId& producer) const;
    [[nodiscard]] const BrepBodyRecord& body(const BodyId& id) const;
    [[nodiscard]] std::size_t indexOf(const FeatureId& feature) const { return *state.featureIndex(feature); }

private:
    std::uint64_t next_ = 10;
};

}  // namespace morvi::document::testing
