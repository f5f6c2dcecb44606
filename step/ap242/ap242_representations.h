#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "step/part21/part21_position.h"

namespace morvi::application {

// A shape representation of the file: its items and its context.
struct Ap242ShapeRepresentation {
    std::uint64_t instanceId = 0;
    std::string entityName;  // the record that made it one, e.g. ADVANCED_BREP_SHAPE_REPRESENTATION
    std::vector<std::uint64_t> items;
    std::uint64_t context = 0;
    step::Part21Range range;
};

struct Ap242RepresentationRelationship {
    std::uint64_t instanceId = 0;
    std::uint64_t representation1 = 0;
    std::uint64_t representation2 = 0;
    std::uint64_t transformation = 0;  // meaningful only when transformed
    bool transformed = false;
};

// The single product whose shape the file carries, and the representation
// holding its solids.
struct Ap242ProductEnvelope {
    std::uint64_t product = 0;
    std::uint64_t formation = 0;
    std::uint64_t definition = 0;
    std::uint64_t definitionShape = 0;
    std::uint64_t shapeDefinitionRepresentation = 0;
    std::uint64_t representation = 0;
    std::uint64_t primarySolid = 0;
    std::vector<std::uint64_t> solids;  // in item order
    std::string productIdentifier;
    std::string productName;
};

}  // namespace morvi::application
