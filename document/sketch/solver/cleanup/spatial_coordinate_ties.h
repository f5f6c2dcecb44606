#pragma once

// The working record of the 3-D tied-coordinate clean-up: the model-space
// points that carry coordinates of their own (line ends, centres and point
// positions at their frame's origin), three variables each, classes of
// variables the relations force to be equal, and the stages that give each
// class one value and write the points back into the placements.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "document/sketch/solver/cleanup/coordinate_ties.h"
#include "document/sketch/solver/cleanup/tied_variable_classes.h"
#include "geometry/primitives/point3.h"

namespace morvi::document::sketch_solver {

struct SpatialCoordinateVariable {
    double value = 0.0;
    CoordinateSource source = CoordinateSource::entityPoint;
    std::optional<std::size_t> point;                   // entity points: the index into `positions`
    std::uint32_t axis = 0;                             // 0 x, 1 y, 2 z
    std::optional<SketchSelectionReference> reference;  // curve ends: what they stand for
};

// The x, y and z variables of one point.
using VariableTriple = std::array<std::size_t, 3>;

class SpatialCoordinateTies : public TiedVariableClasses<SpatialCoordinateVariable> {
public:
    explicit SpatialCoordinateTies(SketchFeature& sketch);

    // The stages, in the order the clean-up runs them.
    void tieRelations();
    void propagateAlignment();
    void writeClasses();  // ends with writeCurveEndClasses
    void projectOntoCurves();
    void writeCurveEndClasses();
    // Writes the points' positions into the entities and placements that
    // changed.
    void writePlacements();

    [[nodiscard]] std::optional<VariableTriple> memberVariables(const SketchSelectionReference& member);
    [[nodiscard]] std::optional<std::size_t> lineIndex(const SketchSelectionReference& member) const;
    bool tieParallelToAxis(std::size_t line, std::uint32_t axis);
    void moveClass(const std::optional<VariableTriple>& triple, const geometry::Point3& point);

    SketchFeature& sketch;
    std::map<SketchEntityId, std::size_t> entityIndex;
    std::vector<std::size_t> entityFirstPoint;
    std::vector<std::size_t> entityPointCount;
    std::vector<std::pair<std::size_t, std::size_t>> points;  // (entity index, slot)
    std::vector<geometry::Point3> positions;
    std::vector<VariableTriple> pointVariables;
    std::vector<std::pair<std::size_t, std::size_t>> axisLinePairs;
    std::vector<std::pair<VariableTriple, std::size_t>> pointsOnLines;

private:
    std::size_t newVariable(CoordinateSource source, double value, std::uint32_t axis,
                            const std::optional<SketchSelectionReference>& reference);
    VariableTriple newTriple(CoordinateSource source, const geometry::Point3& at,
                             const std::optional<SketchSelectionReference>& reference);
    std::optional<VariableTriple> curveEnd(const SketchSelectionReference& member);
    std::optional<VariableTriple> ownPoint(std::size_t entity, const SketchSelectionReference& member);
    bool tieAll(const VariableTriple& a, const VariableTriple& b);
    void tieSnap(const SketchConstraint& relation);
    void tieConstraint(const SketchConstraint& relation);
    [[nodiscard]] bool parallelToAxis(std::size_t line, std::uint32_t axis);
    void writeValue(std::size_t variable, double value);
};

}  // namespace morvi::document::sketch_solver
