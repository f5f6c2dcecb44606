#pragma once

// The working record of the planar tied-coordinate clean-up: every point
// coordinate of the sketch as a variable, classes of variables that the
// relations force to be equal (a union-find whose root is always the
// smallest index), and the stages that give each class one value.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "document/sketch/sketch_references.h"
#include "document/sketch/solver/cleanup/tied_variable_classes.h"
#include "geometry/primitives/parameter_point2.h"

namespace morvi::document {

class SketchFeature;
struct SketchCoincidence;
struct SketchConstraint;

namespace sketch_solver {

struct CoordinateVariable {
    double value = 0.0;
    CoordinateSource source = CoordinateSource::entityPoint;
    std::optional<std::size_t> point;                 // entity points: the index into `points`
    std::uint32_t axis = 0;                           // 0 x, 1 y
    std::optional<SketchEndpointReference> endpoint;  // curve ends: the end they stand for
};

// An x variable and its y variable.
using VariablePair = std::pair<std::size_t, std::size_t>;

class CoordinateTies : public TiedVariableClasses<CoordinateVariable> {
public:
    explicit CoordinateTies(SketchFeature& sketch);

    // The stages, in the order the clean-up runs them.
    void tieRelations();
    void propagateAlignment();
    void writeClasses();  // ends with writeCurveEndClasses
    void projectOntoCurves();
    void writeCurveEndClasses();

    [[nodiscard]] std::optional<VariablePair> endpointVariables(const SketchEndpointReference& endpoint);
    [[nodiscard]] std::optional<VariablePair> memberVariables(const SketchSelectionReference& member);
    [[nodiscard]] std::optional<std::size_t> lineIndex(const SketchEntityId& entity) const;

    bool tiePairs(const VariablePair& a, const VariablePair& b);
    void moveClass(const std::optional<VariablePair>& pair, const geometry::ParameterPoint2& point);

    SketchFeature& sketch;
    std::map<SketchEntityId, std::size_t> entityIndex;
    std::vector<std::size_t> entityFirstPoint;
    std::vector<std::int64_t> pointVariables;                                      // x variable per point, or -1
    std::vector<std::pair<std::size_t, std::size_t>> points;                       // (entity index, slot)
    std::vector<std::tuple<std::uint8_t, std::size_t, std::size_t>> linePairs;     // (kind, line, line)
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> pointsOnLines;  // (x, y, line)

private:
    [[nodiscard]] std::optional<VariablePair> slotVariables(std::size_t entity, std::size_t slot) const;
    VariablePair newPair(CoordinateSource source, double x, double y,
                         const std::optional<SketchEndpointReference>& endpoint);
    std::size_t newVariable(CoordinateSource source, double value, std::uint32_t axis,
                            const std::optional<SketchEndpointReference>& endpoint);
    void tieFixed(const SketchConstraint& relation);
    void tieConstraint(const SketchConstraint& relation);
    void tieCoincidence(const SketchCoincidence& coincidence);
    [[nodiscard]] bool isHorizontal(std::size_t line);
    [[nodiscard]] bool isVertical(std::size_t line);
    void writeValue(std::size_t variable, double value);
};

}  // namespace sketch_solver

}  // namespace morvi::document
