#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "geometry/kernel/coded_failure.h"
#include "topology/boolean/solid_union_operand.h"
#include "topology/brep/brep_ids.h"
#include "topology/copy/placed_geometry.h"

namespace morvi::topology {

class BrepBuilder;
struct NativeBodySubstitution;

enum class OperandEntityKind : std::uint8_t { face = 0, edge = 1, vertex = 2 };

// Where a result entity came from: an entity of one operand.
struct OperandEntitySource {
    IdentityWords operand;
    IdentityWords entity;
    OperandEntityKind kind = OperandEntityKind::face;

    friend bool operator==(const OperandEntitySource&, const OperandEntitySource&) = default;
};

struct NativeEntityCopy {
    IdentityWords id;
    OperandEntityKind kind = OperandEntityKind::face;
    std::vector<OperandEntitySource> sources;
    bool sameOrientation = true;

    friend bool operator==(const NativeEntityCopy&, const NativeEntityCopy&) = default;
};

struct NativeFaceCopy {
    FaceId face;
    IdentityWords operand;
    FaceId source;

    friend bool operator==(const NativeFaceCopy&, const NativeFaceCopy&) = default;
};

struct NativeBodyCopy {
    std::uint64_t workUnits = 0;
    std::vector<ShellId> shells;
    std::vector<NativeFaceCopy> faces;       // ascending source face
    std::vector<NativeEntityCopy> entities;  // vertices, edges, rejoined seams, faces
};

// Budget exhaustion ("union_budget") and cancellation ("union_cancelled") of a
// body copy; callers turn it into their own status.
class NativeBodyCopyError : public geometry::CodedFailure {
public:
    using CodedFailure::CodedFailure;
};

// Copies one placed body into the builder (never the body record itself).
// Every step is charged against `budget` and polls `cancel` (an empty
// callback is never asked). Throws std::invalid_argument "Missing native
// body" and "Native body copy requires a proper rigid placement".
NativeBodyCopy appendNativeBody(BrepBuilder& builder, const SolidUnionOperand& operand, bool flip, std::size_t budget,
                                std::function<bool()> cancel);
NativeBodyCopy appendMirroredNativeBody(BrepBuilder& builder, const SolidUnionOperand& operand,
                                        const geometry::Point3& planeOrigin, const geometry::Direction3& planeNormal,
                                        std::size_t budget, std::function<bool()> cancel);
NativeBodyCopy appendNativeBodyFaces(BrepBuilder& builder, const SolidUnionOperand& operand,
                                     const std::set<FaceId>& faces, std::size_t budget, std::function<bool()> cancel);
NativeBodyCopy appendSubstitutedNativeBody(BrepBuilder& builder, const SolidUnionOperand& operand,
                                           const NativeBodySubstitution& substitution, std::size_t budget,
                                           std::function<bool()> cancel);

// The shared worker of the four entries.
NativeBodyCopy copyNativeBody(BrepBuilder& builder, const SolidUnionOperand& operand, bool flip,
                              const MirrorPlacement& mirror, std::size_t budget, std::function<bool()> cancel,
                              const std::set<FaceId>* faceFilter, const NativeBodySubstitution* substitution);

}  // namespace morvi::topology
