#pragma once

// The assembly content a document state holds: constraints and joints,
// explodes and motion studies. These carry what the document state model
// keeps and compares; the assembly model owns their rules.

#include <cstdint>
#include <string>
#include <vector>

#include "document/records/document_ids.h"

namespace morvi::document {

struct AssemblyConstraint {
    EntityId id;
    std::uint32_t kind = 0;
    std::vector<FeatureId> components;
    std::vector<EntityId> entities;
    double value = 0.0;

    friend bool operator==(const AssemblyConstraint&, const AssemblyConstraint&) = default;
};

struct AssemblyExplodeStep {
    std::vector<FeatureId> components;
    double x = 0.0;  // mm
    double y = 0.0;
    double z = 0.0;

    friend bool operator==(const AssemblyExplodeStep&, const AssemblyExplodeStep&) = default;
};

struct AssemblyExplode {
    EntityId id;
    std::string name;
    std::vector<AssemblyExplodeStep> steps;

    friend bool operator==(const AssemblyExplode&, const AssemblyExplode&) = default;
};

struct AssemblyMotionStudy {
    EntityId id;
    std::string name;
    double duration = 0.0;  // seconds
    std::vector<EntityId> drivers;

    friend bool operator==(const AssemblyMotionStudy&, const AssemblyMotionStudy&) = default;
};

}  // namespace morvi::document
