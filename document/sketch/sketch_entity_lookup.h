#pragma once

// How a routine finds a sketch's entities by identity. Routines search the
// sketch's list by default; the solver, which evaluates the same sketch many
// times over, passes its own index instead.

#include "document/sketch/sketch_entity.h"

namespace morvi::document {

class SketchFeature;

class SketchEntityLookup {
public:
    using Find = const SketchEntity* (*)(const void* context, const SketchEntityId& id);

    constexpr SketchEntityLookup(const void* context, Find find) noexcept : context_(context), find_(find) {}

    // The first entity of the sketch with the identity, or null.
    [[nodiscard]] static SketchEntityLookup searching(const SketchFeature& sketch) noexcept;

    [[nodiscard]] const SketchEntity* operator()(const SketchEntityId& id) const { return find_(context_, id); }

private:
    const void* context_;
    Find find_;
};

}  // namespace morvi::document
