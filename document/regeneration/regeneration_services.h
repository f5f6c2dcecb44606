#pragma once

// Fills the state model's slots that regeneration provides: the feature
// version table, the body operation check, the canonical body Boolean
// parameters, the vertex mapping check, the world points of sketch
// references and the source checks of Delete Body and Save Bodies.

namespace morvi::document {

struct StateServices;

void addRegenerationServices(StateServices& services);

}  // namespace morvi::document
