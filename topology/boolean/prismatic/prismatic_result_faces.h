#pragma once

// The result B-rep of the prismatic Boolean, built directly: one side face
// per boundary arc of every slab, extruded exactly between its two levels
// (a plane, a cylinder or a degree-1 spline extrusion); planar cap faces
// where the result has material on one side of a level only; shells as the
// faces' connected components, voids placed in the one outer shell around
// them, a body per outer shell. Every face records the operand face it
// comes from.

#include <memory>
#include <span>
#include <vector>

#include "geometry/primitives/point3.h"
#include "topology/boolean/prismatic/prismatic_body.h"
#include "topology/boolean/prismatic/result_welding.h"
#include "topology/boolean/solid_boolean_types.h"
#include "topology/boolean/solid_union_result.h"

namespace morvi::topology {
class BrepBuilder;
struct BrepLimits;
struct SolidUnionOperand;
}  // namespace morvi::topology

namespace morvi::topology::prismatic {

class Engine;
class RegionClassifier;

// The limits of the result's builder.
[[nodiscard]] BrepLimits prismaticResultLimits() noexcept;

class PrismaticResultFaces {
public:
    // `operands` is the engine's sorted list; body i belongs to operand i.
    PrismaticResultFaces(Engine& engine, BrepBuilder& builder, const std::vector<PrismaticBody>& bodies,
                         std::span<const SolidUnionOperand> operands);
    ~PrismaticResultFaces();
    PrismaticResultFaces(const PrismaticResultFaces&) = delete;
    PrismaticResultFaces& operator=(const PrismaticResultFaces&) = delete;

    // The side faces of the slab between the levels.
    void addSideFaces(const std::vector<Arc>& fragments, RegionClassifier& classifier, double lower, double upper);
    // The top caps (facing +axis) then the bottom caps of the level at
    // `depth`, classified between the depths below and above it.
    void addCapFaces(const std::vector<Arc>& fragments, RegionClassifier& classifier, double depth, double below,
                     double above);
    [[nodiscard]] bool empty() const noexcept { return faces_.empty(); }
    // Shells and bodies of all faces built.
    void addShellsAndBodies(SolidBooleanOperation operation);

    [[nodiscard]] const std::vector<ResultFaceSource>& provenance() const noexcept { return provenance_; }

private:
    struct FaceRecord {
        FaceId id;
        double volumeTerm = 0.0;
        geometry::Point3 probe{0, 0, 0};
        std::vector<Arc> capArcs;
        double depth = 0.0;
    };
    struct ShellRecord {
        ShellId id;
        double volume = 0.0;
        std::vector<std::size_t> faces;
    };

    void addSideFace(const Arc& arc, double lower, double upper);
    void addCapSide(const std::vector<Arc>& fragments, RegionClassifier& classifier, double depth, double below,
                    double above, int side);
    void addCapFace(const std::vector<std::vector<Arc>>& loops, const std::vector<std::size_t>& group,
                    const std::vector<double>& areas, double depth, int side);
    [[nodiscard]] bool capSource(const std::vector<Arc>& resultArcs, const std::vector<Arc>& operandArcs);
    [[nodiscard]] SectionPoint voidProbe(const ShellRecord& shell, double& depth);
    [[nodiscard]] bool containsVoid(const ShellRecord& outer, SectionPoint probe, double depth);

    Engine& engine_;
    BrepBuilder& builder_;
    const std::vector<PrismaticBody>& bodies_;
    std::span<const SolidUnionOperand> operands_;
    VertexWelder vertices_;
    EdgeWelder edges_;
    std::vector<FaceRecord> faces_;
    std::vector<ResultFaceSource> provenance_;
};

}  // namespace morvi::topology::prismatic
